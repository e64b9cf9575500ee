#pragma once

#include "platform/report/model/Component.h"

#include <QColor>
#include <QFont>

namespace pendrec::report {

struct PageOp;

// Common settings of the components that print text.
class TextComponent : public Component {
public:
    explicit TextComponent(const QString& name);

    const QFont& font() const { return font_; }
    void setFont(const QFont& font) {
        font_ = font;
        fontId_ = -1;
    }
    // Convenience: family, point size, bold, italic.
    void setFont(const QString& family, double pointSize, bool bold = false, bool italic = false);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a) { alignment_ = a; }

    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& c) { textColor_ = c; }

    // A filled background behind the text (transparent by default).
    bool transparent() const { return transparent_; }
    void setTransparent(bool on) { transparent_ = on; }
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& c) { background_ = c; }

    // Width follows the printed text (keeping the right edge for right-aligned text).
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on) { autoSize_ = on; }

    // What a text wider than its box prints: cut after the last character that fits (Cut);
    // in a smaller size of the same font, just small enough to fit, on the same baseline
    // (Shrink: amounts that must be read whole); or cut after a whole character and ended with
    // "…" (Ellipsis: names, so the reader sees that more follows).
    enum class Overflow { Cut, Shrink, Ellipsis };
    Overflow overflow() const { return overflow_; }
    void setOverflow(Overflow o) { overflow_ = o; }

    // The text this component prints now.
    virtual QString text(LayoutContext& ctx) const = 0;

    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

protected:
    quint16 fontId() const;

private:
    void shrink(PageOp& op) const;
    static void elide(PageOp& op);

    QFont font_;
    mutable int fontId_ = -1; // FontCache id of font_, looked up once
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QColor textColor_ = Qt::black;
    QColor background_ = Qt::white;
    bool transparent_ = true;
    bool autoSize_ = false;
    Overflow overflow_ = Overflow::Cut;
};

} // namespace pendrec::report
