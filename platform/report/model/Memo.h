#pragma once

#include "platform/report/model/TextComponent.h"

namespace pendrec::report {

// Multi-line text, either fixed (lines()) or a pipeline field (fieldName()). A stretching memo
// grows downwards with its text and makes a dynamic band taller.
class Memo : public TextComponent {
public:
    enum class Wrap { Words, AnyCharacter };

    explicit Memo(const QString& name, const QString& fieldName = QString());

    ComponentKind kind() const override { return ComponentKind::Memo; }

    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& field) { fieldName_ = field; }
    const QString& lines() const { return lines_; }
    void setLines(const QString& text) { lines_ = text; }

    bool stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; }
    Wrap wrap() const { return wrap_; }
    void setWrap(Wrap w) { wrap_ = w; }

    QString text(LayoutContext& ctx) const override;
    void prepare(LayoutContext& ctx) override;
    double printHeight(LayoutContext& ctx) override;
    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    QString fieldName_;
    QString lines_;
    bool stretch_ = true;
    Wrap wrap_ = Wrap::Words;
    int fieldIndex_ = -1;
};

} // namespace pendrec::report
