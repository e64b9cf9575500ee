/*
 * Describes a coloured rectangle whose fill and outline settings are only stored here and take
 * effect when layout() builds its page op.
 */
#pragma once

#include "platform/report/model/Component.h"

#include <QColor>

namespace pendrec::report {

// A rectangle, filled with a colour, with or without an outline.
class Shape : public Component {
public:
    explicit Shape(const QString& name);

    ComponentKind kind() const override { return ComponentKind::Shape; }

    QColor fillColor() const { return fill_; }
    void setFillColor(const QColor& c) { fill_ = c; }
    bool outline() const { return outline_; }
    void setOutline(bool on) { outline_ = on; }
    QColor outlineColor() const { return outlineColor_; }
    void setOutlineColor(const QColor& c) { outlineColor_ = c; }

    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    // With these defaults a new shape prints as an opaque white box with a black outline.
    QColor fill_ = Qt::white;
    QColor outlineColor_ = Qt::black;
    bool outline_ = true;
};

} // namespace pendrec::report
