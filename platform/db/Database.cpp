/*
 * Joins an alias, its settings and its registered queries to one Connection, which is either
 * borrowed through attach or opened from the name=value lines in params_. connection() opens on
 * first use, so callers need not call open beforehand. close, detach and attach close the
 * registered queries before the connection is let go.
 */
#include "platform/db/Database.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace pendrec::db {

Database::Database(const QString& aliasName) {
    setAliasName(aliasName);
}

Database::~Database() {
    close();
    if (!aliasName_.isEmpty())
        AliasRegistry::remove(aliasName_, this);
}

void Database::setAliasName(const QString& name) {
    // Has to run while aliasName_ still holds the old name, or the old entry would stay in the
    // registry.
    if (!aliasName_.isEmpty())
        AliasRegistry::remove(aliasName_, this);
    aliasName_ = name;
    if (!aliasName_.isEmpty())
        AliasRegistry::add(aliasName_, this);
}

// The first matching line wins. Just the first equals sign splits it, so a value may contain more
// of them; the name is trimmed and compared without case, while the value comes back untrimmed.
QString Database::paramValue(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void Database::setAfterConnect(std::function<void(Database&)> handler) {
    afterConnect_ = std::move(handler);
}

void Database::attach(DriverKind kind, void* handle) {
    // Checked before close, so a null handle leaves the current connection and its queries as they
    // are.
    if (!handle)
        throw DbUsageError(QStringLiteral("Cannot attach a null database handle"));
    close();
    connection_ = Connection::attach(kind, handle);
}

void Database::detach() {
    if (!isAttached())
        return;
    closeDataSets();
    connection_.reset();
}

bool Database::isAttached() const {
    return connection_ && !connection_->owned();
}

void Database::open() {
    if (connection_)
        return;
    const bool readOnly = paramValue(QStringLiteral("OPEN MODE"))
                              .trimmed()
                              .compare(QLatin1String("READ ONLY"), Qt::CaseInsensitive) == 0;
    // Held locally until the extension and the login have succeeded. If either throws, conn is
    // destroyed and connection_ stays null, so a later open starts afresh.
    std::unique_ptr<Connection> conn =
        Connection::open(paramValue(QStringLiteral("SERVER NAME")).trimmed(), readOnly);
    const QString extension = qEnvironmentVariable("PENDREC_ERP_EXTENSION");
    if (!extension.isEmpty())
        conn->loadExtension(extension);
    const QString user = paramValue(QStringLiteral("USER NAME"));
    if (!user.isEmpty())
        conn->login(user, paramValue(QStringLiteral("PASSWORD")));
    // Set before the handler runs, so a handler that calls connection() gets this one instead of
    // entering open again.
    connection_ = std::move(conn);
    // A failing step leaves the connection open, as the after-connect handler's caller expects.
    if (afterConnect_)
        afterConnect_(*this);
}

void Database::close() {
    closeDataSets();
    connection_.reset();
}

void Database::closeDataSets() {
    // Loops over a copy, because a query that unregisters itself while closing would change
    // dataSets_ under the iteration.
    const std::vector<Query*> open = dataSets_;
    for (Query* q : open)
        q->close();
    dataSets_.clear();
}

bool Database::connected() const {
    return connection_ != nullptr;
}

Connection& Database::connection() {
    if (!connection_)
        open();
    return *connection_;
}

void Database::setRole(const QString& role, const QString& password) {
    connection().setRole(role, password);
}

sqlite3* Database::handle() const {
    return connection_ && connection_->kind() == DriverKind::Sqlite
               ? static_cast<sqlite3*>(connection_->nativeHandle())
               : nullptr;
}

void* Database::nativeHandle() const {
    return connection_ ? connection_->nativeHandle() : nullptr;
}

// Sqlite is also the answer when there is no connection; connected() tells the two cases apart.
DriverKind Database::driverKind() const {
    return connection_ ? connection_->kind() : DriverKind::Sqlite;
}

void Database::registerDataSet(Query* q) {
    // Keeps each query in the list once, however often it registers.
    if (std::find(dataSets_.begin(), dataSets_.end(), q) == dataSets_.end())
        dataSets_.push_back(q);
}

void Database::unregisterDataSet(Query* q) {
    std::erase(dataSets_, q);
}

} // namespace pendrec::db
