/*
 * Prints a field of the current row; prepare() resolves the name to the index that text() reads
 * through.
 */
#include "platform/report/model/DBText.h"

#include "platform/report/model/DisplayFormat.h"
#include "platform/report/model/LayoutContext.h"

namespace pendrec::report {

DBText::DBText(const QString& name, const QString& fieldName)
    : TextComponent(name), fieldName_(fieldName) {}

void DBText::prepare(LayoutContext& ctx) {
    fieldIndex_ = ctx.fieldIndex(fieldName_);
}

QString DBText::text(LayoutContext& ctx) const {
    // Parses the pattern again only when it has changed, not for each row.
    if (format_.pattern() != displayFormat_)
        format_ = DisplayFormat(displayFormat_);
    return suffix_.isEmpty() ? format_.format(ctx.value(fieldIndex_))
                             : format_.format(ctx.value(fieldIndex_)) + suffix_;
}

} // namespace pendrec::report
