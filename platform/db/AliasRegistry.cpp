/*
 * Maps alias names to Database objects regardless of case, by lowering the name on every access.
 * The map holds plain pointers and owns none of them, so a Database has to be removed before it is
 * destroyed.
 */
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QHash>

namespace pendrec::db {

namespace {
// Never destroyed: database components living in static storage unregister at exit.
QHash<QString, Database*>& registry() {
    static auto* map = new QHash<QString, Database*>;
    return *map;
}
} // namespace

void AliasRegistry::add(const QString& name, Database* db) {
    registry().insert(name.toLower(), db);
}

void AliasRegistry::remove(const QString& name, Database* db) {
    auto it = registry().find(name.toLower());
    // A later add under the same name replaces the entry; the earlier database must not then
    // remove its successor.
    if (it != registry().end() && it.value() == db)
        registry().erase(it);
}

Database* AliasRegistry::find(const QString& name) {
    return registry().value(name.toLower());
}

Database& AliasRegistry::resolve(const QString& name) {
    if (Database* db = find(name))
        return *db;
    throw DbError(QStringLiteral("Unknown database: %1").arg(name));
}

} // namespace pendrec::db
