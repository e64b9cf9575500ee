/*
 * Returns the caption as it stands at each call, so a change shows at the next one.
 */
#include "platform/report/model/Label.h"

namespace pendrec::report {

Label::Label(const QString& name, const QString& caption)
    : TextComponent(name), caption_(caption) {}

QString Label::text(LayoutContext&) const {
    return caption_;
}

} // namespace pendrec::report
