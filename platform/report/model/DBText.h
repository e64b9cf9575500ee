#pragma once

#include "platform/report/model/DisplayFormat.h"
#include "platform/report/model/TextComponent.h"

namespace pendrec::report {

// The current row's value of a pipeline field, through an optional display format:
// numbers "#,0.00;(#,0.00)" (positive;negative[;zero]), dates "dd/mm/yyyy".
class DBText : public TextComponent {
public:
    DBText(const QString& name, const QString& fieldName = QString());

    ComponentKind kind() const override { return ComponentKind::DBText; }

    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& field) { fieldName_ = field; }
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }
    // Printed right after the formatted value (empty by default).
    const QString& suffix() const { return suffix_; }
    void setSuffix(const QString& suffix) { suffix_ = suffix; }

    QString text(LayoutContext& ctx) const override;
    void prepare(LayoutContext& ctx) override;

private:
    QString fieldName_;
    QString displayFormat_;
    QString suffix_;
    mutable DisplayFormat format_; // parsed displayFormat_
    int fieldIndex_ = -1;
};

} // namespace pendrec::report
