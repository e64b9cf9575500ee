#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <sqlite3.h>

namespace pendrec::db {

namespace {

std::atomic<quint64> nextConnectionId{1};
constexpr int kMaxCachedTexts = 256;
constexpr size_t kMaxIdlePerStatement = 4;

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

// The name Oracle gives an unnamed expression column, from the name SQLite gives its
// translation: "SYS.USER"() is USER, "KOVRA.PKG.F"() is KOVRA.PKG.F, ORA_TO_CHAR is TO_CHAR.
QString oracleExpressionName(QString name) {
    if (name.contains(QLatin1Char('(')) || name.contains(QLatin1Char('"'))) {
        name.replace(QStringLiteral("\"SYS.SYSDATE\"()"), QStringLiteral("SYSDATE"));
        name.replace(QStringLiteral("\"SYS.USER\"()"), QStringLiteral("USER"));
        static const QRegularExpression routine(
            QStringLiteral("\"(KOVRA[^\".]*\\.[^\".]+\\.[^\"]+)\"\\(\\)"),
            QRegularExpression::CaseInsensitiveOption);
        name.replace(routine, QStringLiteral("\\1"));
        static const QRegularExpression object(QStringLiteral("\"(KOVRA[^\"]*)\""),
                                               QRegularExpression::CaseInsensitiveOption);
        name.replace(object, QStringLiteral("\\1"));
        static const QRegularExpression own(QStringLiteral(
            "\\bORA_(UPPER|LOWER|SUBSTR|TO_CHAR|TO_DATE|TO_NUMBER|TRUNC|LPAD|RPAD)\\("));
        name.replace(own, QStringLiteral("\\1("));
        name.replace(QStringLiteral("IFNULL("), QStringLiteral("NVL("));
    }
    // Oracle writes the expression without its blanks.
    QString compact;
    QChar quote;
    for (QChar c : std::as_const(name)) {
        if (quote.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"')))
            quote = c;
        else if (c == quote)
            quote = QChar();
        if (quote.isNull() && c.isSpace())
            continue;
        compact += c;
    }
    return compact.toUpper();
}

} // namespace

PreparedText::~PreparedText() {
    for (auto& list : idle)
        for (sqlite3_stmt* s : list)
            sqlite3_finalize(s);
}

Connection::Connection(sqlite3* db, bool owned)
    : db_(db), owned_(owned), id_(nextConnectionId++),
      traceFile_(qEnvironmentVariable("PENDREC_SQL_TRACE")) {
    OracleFunctions::registerAll(db_);
}

std::unique_ptr<Connection> Connection::attach(sqlite3* handle) {
    if (!handle)
        throw DbError(QStringLiteral("Cannot attach a null database handle"));
    return std::unique_ptr<Connection>(new Connection(handle, false));
}

std::unique_ptr<Connection> Connection::open(const QString& file, bool readOnly) {
    if (file.trimmed().isEmpty())
        throw DbError(QStringLiteral("No database file given (SERVER NAME is empty)"));
    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database '%1': %2").arg(file, msg), QString(),
                      rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db, true));
}

Connection::~Connection() {
    for (auto& w : issued_) {
        if (auto p = w.lock()) {
            for (auto& list : p->idle) {
                for (sqlite3_stmt* s : list)
                    sqlite3_finalize(s);
                list.clear();
            }
        }
    }
    cache_.clear();
    if (owned_)
        sqlite3_close_v2(db_);
}

QString Connection::lastError() const {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
        return message;
    // "database is locked" alone does not say which database, nor that waiting longer or
    // trying again is the cure, nor that the login had nothing to do with it.
    const char* file = sqlite3_db_filename(db_, "main");
    if (!file || !*file)
        return message;
    return QStringLiteral("%1: another connection kept the database file '%2' locked longer than "
                          "this one waits; try again when it is free")
        .arg(message, QString::fromUtf8(file));
}

std::shared_ptr<PreparedText> Connection::prepare(const QString& parsedSql) {
    if (auto it = cache_.constFind(parsedSql); it != cache_.constEnd())
        return it.value();
    auto p = std::make_shared<PreparedText>();
    p->translation = OracleDialect::translate(parsedSql);
    p->idle.resize(p->translation.statements.size());
    p->columns.resize(p->translation.statements.size());
    if (p->translation.passwordIndex == 0) {
        if (cache_.size() >= kMaxCachedTexts) {
            // Forget texts nobody holds; their statements go with them.
            for (auto it = cache_.begin(); it != cache_.end();)
                it = it.value().use_count() == 1 ? cache_.erase(it) : std::next(it);
        }
        cache_.insert(parsedSql, p);
    }
    if (issued_.size() > 2 * kMaxCachedTexts)
        std::erase_if(issued_, [](const auto& w) { return w.expired(); });
    issued_.push_back(p);
    return p;
}

sqlite3_stmt* Connection::acquire(PreparedText& p, int k) {
    auto& idle = p.idle[size_t(k)];
    if (!idle.empty()) {
        sqlite3_stmt* s = idle.back();
        idle.pop_back();
        return s;
    }
    const QByteArray sql = p.translation.statements[size_t(k)].toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK)
        throw DbError(lastError(), QString(), rc);
    if (!stmt)
        throw DbError(QStringLiteral("The statement is empty"));
    const QString rest = QString::fromUtf8(tail, int(sql.constData() + sql.size() - tail));
    for (const Token& t : SqlTokenizer::tokenize(rest)) {
        if (SqlTokenizer::isSignificant(t) && rest.mid(t.pos, t.len) != QLatin1String(";")) {
            sqlite3_finalize(stmt);
            throw DbError(QStringLiteral("Only one statement can be run at a time"));
        }
    }
    QStringList& cols = p.columns[size_t(k)];
    if (cols.isEmpty())
        cols = columnNames(stmt, p.translation.statements[size_t(k)]);
    return stmt;
}

QStringList Connection::columnNames(sqlite3_stmt* stmt, const QString& sql) {
    QStringList cols;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const bool quoted = sql.contains(QLatin1Char('"') + name + QLatin1Char('"'));
        cols.append(quoted ? name : oracleExpressionName(name));
    }
    return cols;
}

void Connection::release(PreparedText& p, int k, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& idle = p.idle[size_t(k)];
    if (idle.size() < kMaxIdlePerStatement)
        idle.push_back(stmt);
    else
        sqlite3_finalize(stmt);
}

void Connection::loadExtension(const QString& path) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* err = nullptr;
    const int rc = sqlite3_load_extension(db_, path.toUtf8().constData(), nullptr, &err);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : lastError();
        sqlite3_free(err);
        throw DbError(QStringLiteral("Cannot load extension '%1': %2").arg(path, msg), QString(),
                      rc);
    }
}

void Connection::login(const QString& user, const QString& password) {
    sqlite3_stmt* stmt = nullptr;
    static const char sql[] = "SELECT \"SYS.LOGIN\"(?1, ?2)";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        // A database without the login routine (a plain file) accepts anyone.
        if (lastError().startsWith(QLatin1String("no such function")))
            return;
        throw DbError(lastError(), QString::fromLatin1(sql));
    }
    const QByteArray u = user.toUtf8(), pw = password.toUtf8();
    sqlite3_bind_text(stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, pw.constData(), int(pw.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const QString msg = lastError();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(msg, QString::fromLatin1(sql), rc);
}

void Connection::setRole(const QString& role, const QString& password) {
    trace(OracleDialect::setRoleText(role, password), Params());
    sqlite3_stmt* stmt = nullptr;
    static const char sql[] = "SELECT \"SYS.SET_ROLE\"(?1, ?2)";
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        const QString msg = lastError();
        sqlite3_finalize(stmt);
        throw DbError(msg);
    }
    const QByteArray r = role.toUtf8(), pw = password.toUtf8();
    sqlite3_bind_text(stmt, 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, pw.constData(), int(pw.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const QString msg = lastError();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(msg, QString(), rc);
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
    if (f.open(QIODevice::WriteOnly | QIODevice::Append,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.write(rec.toUtf8());
}

} // namespace pendrec::db
