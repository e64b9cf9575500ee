#pragma once

#include "platform/report/model/TextComponent.h"

namespace pendrec::report {

// Values the engine knows: the date and time the run started, the page number, the page count,
// and "Página X de Y".
class SystemVariable : public TextComponent {
public:
    enum class Type { PrintDateTime, Date, Time, PageNo, PageCount, PageNoDesc };

    SystemVariable(const QString& name, Type type = Type::PageNoDesc);

    ComponentKind kind() const override { return ComponentKind::SystemVariable; }

    Type type() const { return type_; }
    void setType(Type t) { type_ = t; }
    // Date/time pattern (d dd m mm yy yyyy h hh n nn s ss); "dd/mm/yyyy hh:nn" by default.
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }

    bool needsPageCount() const { return type_ == Type::PageCount || type_ == Type::PageNoDesc; }
    // The text for a page number and page count.
    QString pageText(int pageNo, int pageCount) const;

    QString text(LayoutContext& ctx) const override;
    void layout(LayoutContext& ctx, double bandLeft, double bandTop) override;

private:
    Type type_;
    QString displayFormat_ = QStringLiteral("dd/mm/yyyy hh:nn");
};

} // namespace pendrec::report
