/*
 * Carries what the drivers share: picking the driver for a handle or server name, translating each
 * Oracle text, and writing the trace. prepare answers from cache_ or goes through
 * prepareTranslation, which also records the text weakly in issued_. That second list lets
 * releaseTexts reach texts that were never cached or have left the cache while a query still holds
 * them.
 */
#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/Params.h"
#include "platform/db/PgConnection_p.h"
#include "platform/db/SqliteConnection_p.h"

#include <QDateTime>
#include <QFile>
#include <atomic>

namespace pendrec::db {

namespace {

// Atomic, so connections created on different threads still get distinct ids.
std::atomic<quint64> nextConnectionId{1};
constexpr int kMaxCachedTexts = 256;

QString typeLabel(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    default:
        break;
    }
    if (v.isString())
        return QStringLiteral("String");
    if (v.type() == VarType::Array)
        return QStringLiteral("Blob");
    if (v.type() == VarType::Single || v.type() == VarType::Double || v.type() == VarType::Currency)
        return QStringLiteral("Float");
    return QStringLiteral("Integer");
}

// Null and empty are tested first and both become NULL; a string such as d'or is written as
// 'd''or', and a blob shows its size instead of its content.
QString traceValue(const Variant& v) {
    if (v.isNullOrEmpty())
        return QStringLiteral("NULL");
    if (v.type() == VarType::Date)
        return v.toDateTime().toIso();
    if (v.isString())
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    if (v.type() == VarType::Array)
        return QStringLiteral("<%1 bytes>").arg(v.toBlob().size());
    return v.toString();
}

} // namespace

Connection::Connection(bool owned, SqlTarget target)
    : owned_(owned), target_(target), id_(nextConnectionId++),
      traceFile_(qEnvironmentVariable("PENDREC_SQL_TRACE")) {}

Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::attach(DriverKind kind, void* handle) {
    if (!handle)
        throw DbUsageError(QStringLiteral("Cannot attach a null database handle"));
    // The declared kind decides, and only that library is asked about the handle: nothing
    // can tell one library's object from another's by reading it.
    if (kind == DriverKind::Postgresql)
        return PgConnection::attach(handle);
    return SqliteConnection::attach(handle);
}

std::unique_ptr<Connection> Connection::open(const QString& server, bool readOnly) {
    if (isPostgresqlUri(server))
        return PgConnection::open(server.trimmed(), readOnly);
    return SqliteConnection::open(server, readOnly);
}

// forget is virtual and implemented by the driver, so this must run in the driver's own
// destructor; in the base destructor the derived part would already be gone. Texts whose weak
// pointer has expired need nothing.
void Connection::releaseTexts() {
    for (auto& w : issued_)
        if (auto p = w.lock())
            forget(*p);
    issued_.clear();
    cache_.clear();
}

std::shared_ptr<PreparedText> Connection::prepare(const QString& parsedSql) {
    if (auto it = cache_.constFind(parsedSql); it != cache_.constEnd())
        return it.value();
    auto p = prepareTranslation(OracleDialect::translate(parsedSql, target_));
    p->source = parsedSql;
    // Index 0 means the text carries no password. One that does is handed out uncached, so it
    // lives no longer than its holders.
    if (p->translation.passwordIndex == 0) {
        // A use count of 1 means the cache is the sole holder. Texts still in use stay, so the
        // cache can grow past 256 when all of them are held.
        if (cache_.size() >= kMaxCachedTexts) {
            // Forget texts nobody holds; their statements go with them.
            for (auto it = cache_.begin(); it != cache_.end();)
                it = it.value().use_count() == 1 ? cache_.erase(it) : std::next(it);
        }
        cache_.insert(parsedSql, p);
    }
    return p;
}

std::shared_ptr<PreparedText> Connection::prepareTranslation(Translation translation) {
    auto p = newPreparedText();
    p->translation = std::move(translation);
    p->columns.resize(p->translation.statements.size());
    // Expired entries are swept once the list passes 512, which spares most calls the scan; live
    // ones must stay for releaseTexts.
    if (issued_.size() > 2 * kMaxCachedTexts)
        std::erase_if(issued_, [](const auto& w) { return w.expired(); });
    issued_.push_back(p);
    return p;
}

void Connection::trace(const QString& text, const Params& params) const {
    if (traceFile_.isEmpty())
        return;
    QString rec = QStringLiteral("-- ") +
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                  QLatin1Char('\n') + OracleDialect::maskPasswords(text) + QLatin1Char('\n');
    for (const Param& p : params)
        rec += QStringLiteral("-- :%1 = %2 [%3]\n")
                   .arg(p.name(), traceValue(p.value()), typeLabel(p.value()));
    rec += QLatin1Char('\n');
    // The trace holds customer data: a new file is the owner's alone; an existing one keeps
    // the permissions its owner gave it.
    QFile f(traceFile_);
    // When the file cannot be opened the record is dropped silently, so tracing does not stop the
    // statement.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.write(rec.toUtf8());
}

} // namespace pendrec::db
