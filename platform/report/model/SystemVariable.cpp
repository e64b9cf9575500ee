/*
 * Prints the run's date and time or its page numbering. Date and time types get their finished
 * text during layout, through the base class. Page types instead send a PageText op that carries
 * the type, leaving the wording for when the page is drawn.
 */
#include "platform/report/model/SystemVariable.h"

#include "platform/report/model/FontCache.h"
#include "platform/report/model/LayoutContext.h"
#include "platform/variant/DateTime.h"
#include "platform/variant/FormatSettings.h"

namespace pendrec::report {

SystemVariable::SystemVariable(const QString& name, Type type) : TextComponent(name), type_(type) {
    // PrintDateTime and the page types keep the header's default format. The choice is made only
    // here: a later setType() leaves the format as it is.
    if (type == Type::Date)
        displayFormat_ = QStringLiteral("dd/mm/yyyy");
    else if (type == Type::Time)
        displayFormat_ = QStringLiteral("hh:nn");
}

QString SystemVariable::pageText(int pageNo, int pageCount) const {
    // A count of 0 or less means not known yet: page 3 then reads "Página 3 de ?".
    const QString count = pageCount > 0 ? QString::number(pageCount) : QStringLiteral("?");
    switch (type_) {
    case Type::PageNo:
        return QString::number(pageNo);
    case Type::PageCount:
        return count;
    case Type::PageNoDesc:
        return QStringLiteral("Página %1 de %2").arg(pageNo).arg(count);
    default:
        return QString();
    }
}

QString SystemVariable::text(LayoutContext& ctx) const {
    switch (type_) {
    case Type::PrintDateTime:
    case Type::Date:
    case Type::Time:
        return DateTime::fromQDateTime(ctx.printDateTime()).format(displayFormat_);
    default:
        return pageText(ctx.pageNumber(), ctx.pageCount());
    }
}

void SystemVariable::layout(LayoutContext& ctx, double bandLeft, double bandTop) {
    if (ctx.measuring())
        return;
    if (!(type_ == Type::PageNo || type_ == Type::PageCount || type_ == Type::PageNoDesc)) {
        TextComponent::layout(ctx, bandLeft, bandTop);
        return;
    }
    // The page count may not be known yet (screen pages are shown while the run goes on):
    // the text is resolved when the page is drawn.
    PageOp op;
    op.type = PageOp::PageText;
    // The type travels as its enum number (PageNo is 3), so reordering the enum changes what the
    // op says.
    op.pageTextType = std::uint8_t(type_);
    op.font = fontId();
    op.color = textColor().rgba();
    op.x = float(mmToPoints(bandLeft + left()));
    op.y = float(mmToPoints(bandTop + top()));
    op.w = float(mmToPoints(width()));
    op.h = float(mmToPoints(height()));
    op.align = (alignment() & Qt::AlignRight)     ? PageOp::AlignRight
               : (alignment() & Qt::AlignHCenter) ? PageOp::AlignCenter
                                                  : PageOp::AlignLeft;
    op.text = displayFormat_;
    ctx.addOp(std::move(op));
}

} // namespace pendrec::report
