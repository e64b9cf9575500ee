/*
 * Finds parameters by a linear, case-insensitive scan, which rebuild also uses to carry values
 * over to a new list.
 */
#include "platform/db/Params.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"

namespace pendrec::db {

Param* Params::find(const QString& name) {
    for (Param& p : items_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param* Params::find(const QString& name) const {
    return const_cast<Params*>(this)->find(name);
}

Param& Params::byName(const QString& name) {
    if (Param* p = find(name))
        return *p;
    throw DbUsageError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Params::rebuild(const QStringList& names) {
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        Param p(n);
        // Searches the old items_, still intact here; a name new to the list stays null.
        if (const Param* old = find(n))
            p.setValue(old->value());
        next.push_back(std::move(p));
    }
    // Destroys the old entries, so pointers and references got earlier from find or byName dangle
    // afterwards.
    items_ = std::move(next);
}

} // namespace pendrec::db
