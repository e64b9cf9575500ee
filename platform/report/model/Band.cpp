/*
 * Owns a band's components; adopt() sets the back pointer and stores the component before it tells
 * the report, if there is one, that its components changed.
 */
#include "platform/report/model/Band.h"

#include "platform/report/model/Component.h"
#include "platform/report/model/Report.h"

namespace pendrec::report {

Band::Band(Report* report, BandKind kind, const QString& name, Group* group)
    : report_(report), kind_(kind), name_(name), group_(group) {}

Band::~Band() = default;

void Band::adopt(std::unique_ptr<Component> component) {
    component->band_ = this;
    components_.push_back(std::move(component));
    if (report_)
        report_->componentsChanged();
}

Component* Band::findComponent(const QString& name) const {
    // Ignores case; among equal names the one added first wins.
    for (const auto& c : components_)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

} // namespace pendrec::report
