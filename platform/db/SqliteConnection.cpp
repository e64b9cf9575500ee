/*
 * Runs translated Oracle SQL on a SQLite handle that is either opened here or lent by a host.
 * Prepared statements live in idle lists beside their translated text: a SqliteStatement takes one
 * through acquire() and gives it back through release(), which resets it for the next run. Units
 * of work are savepoints, and login and role changes are calls to SQL functions. SQLite failures
 * in opening, preparing and running units become DbError, with lock errors expanded to name the
 * file.
 */
#include "platform/db/SqliteConnection_p.h"

#include "platform/db/DbError.h"
#include "platform/db/DbUsageError.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/SqliteStatement_p.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace pendrec::db {

namespace {

// Several queries may run the same text at once, each with its own statement; release() keeps up
// to this many and finalizes the rest.
constexpr size_t kMaxIdlePerStatement = 4;

// The name Oracle gives an unnamed expression column, from the name SQLite gives its
// translation: "SYS.USER"() is USER, "KOVRA.PKG.F"() is KOVRA.PKG.F, ORA_TO_CHAR is TO_CHAR.
QString oracleExpressionName(QString name) {
    // Plain column names contain neither character and skip the replacements.
    if (name.contains(QLatin1Char('(')) || name.contains(QLatin1Char('"'))) {
        name.replace(QStringLiteral("\"SYS.SYSDATE\"()"), QStringLiteral("SYSDATE"));
        name.replace(QStringLiteral("\"SYS.USER\"()"), QStringLiteral("USER"));
        // Three-part routine names go first, losing quotes and the empty parentheses together. The
        // object pattern below removes only the quotes, so in the other order "KOVRA.PKG.F"()
        // would keep its ().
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
    // Holds the quote character that is open, or null outside quotes. Blanks within quotes stay: a
    // || 'x y' becomes a||'x y', and the final upper-casing, which covers literals too, gives
    // A||'X Y'.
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

// Finalizes only idle statements. One on loan has been taken off its list by acquire(), so it is
// not touched here.
SqlitePreparedText::~SqlitePreparedText() {
    for (auto& list : idle)
        for (sqlite3_stmt* s : list)
            sqlite3_finalize(s);
}

// Registration happens for attached handles as well as opened ones, because translated statements
// call these functions in both cases.
SqliteConnection::SqliteConnection(sqlite3* db, bool owned)
    : Connection(owned, SqlTarget::Sqlite), db_(db) {
    OracleFunctions::registerAll(db_);
}

bool SqliteConnection::isSqliteHandle(void* handle) {
    // SQLite's own answer about one of its connections: SQLITE_MISUSE for one that is closed.
    // Asked only of a handle declared to be an sqlite3*.
    return handle && sqlite3_errcode(static_cast<sqlite3*>(handle)) != SQLITE_MISUSE;
}

std::unique_ptr<Connection> SqliteConnection::attach(void* handle) {
    if (!handle)
        throw DbUsageError(QStringLiteral("Cannot attach a null database handle"));
    if (!isSqliteHandle(handle))
        throw DbError(QStringLiteral("The database handle handed over is not an open SQLite "
                                     "connection (PENDREC_DB_DRIVER is sqlite)"));
    // The constructor is private, so std::make_unique cannot reach it. Passing false leaves
    // closing the handle to its owner.
    return std::unique_ptr<Connection>(new SqliteConnection(static_cast<sqlite3*>(handle), false));
}

std::unique_ptr<Connection> SqliteConnection::open(const QString& file, bool readOnly) {
    if (file.trimmed().isEmpty())
        throw DbError(QStringLiteral("No database file given (SERVER NAME is empty)"));
    sqlite3* db = nullptr;
    // Neither mode includes SQLITE_OPEN_CREATE, so a missing file is an error instead of a new
    // empty database. SQLITE_OPEN_URI also admits names in the file: form.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails. The message is copied from it
        // first, and it must still be closed; closing a null handle does nothing.
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database '%1': %2").arg(file, msg), QString(),
                      rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new SqliteConnection(db, true));
}

SqliteConnection::~SqliteConnection() {
    // Done here and not left to the base destructor, since by then db_ would be closed and this
    // class's overrides no longer in force.
    releaseTexts();
    // sqlite3_close_v2 puts off the real close until the last statement is finalized, so one still
    // on loan does not make it fail.
    if (owned())
        sqlite3_close_v2(db_);
}

std::shared_ptr<PreparedText> SqliteConnection::newPreparedText() {
    return std::make_shared<SqlitePreparedText>();
}

// The lists are emptied after finalizing so that neither acquire() nor the text's destructor meets
// a dead pointer. Statements on loan are not in them and come back later through release().
void SqliteConnection::forget(PreparedText& text) {
    for (auto& list : static_cast<SqlitePreparedText&>(text).idle) {
        for (sqlite3_stmt* s : list)
            sqlite3_finalize(s);
        list.clear();
    }
}

std::unique_ptr<Statement> SqliteConnection::statement(std::shared_ptr<PreparedText> text,
                                                       int index, RowReading) {
    auto& p = static_cast<SqlitePreparedText&>(*text);
    // The SqliteStatement constructor calls acquire(), which indexes idle without a check, so
    // there must be a list for each statement before it is built.
    if (p.idle.size() < p.translation.statements.size())
        p.idle.resize(p.translation.statements.size());
    return std::make_unique<SqliteStatement>(*this, std::move(text), index);
}

bool SqliteConnection::inTransaction() const {
    // SQLite leaves autocommit mode for an outermost savepoint too, so this is also true inside a
    // unit begun by beginUnit().
    return !sqlite3_get_autocommit(db_);
}

void SqliteConnection::run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(lastError(), QString(), sqlite3_extended_errcode(db_));
}

// A savepoint nests in a transaction the host may have open on its connection.
void SqliteConnection::beginUnit() {
    run("SAVEPOINT pendrec_block");
}

// Inside an outer transaction the release only merges the changes into it; they become permanent
// when that transaction commits. With no outer transaction, the release itself commits.
void SqliteConnection::commitUnit() {
    run("RELEASE pendrec_block");
}

void SqliteConnection::rollbackUnit() noexcept {
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so the RELEASE after
    // it is needed to end the unit. Results are ignored because this function may not throw.
    sqlite3_exec(db_, "ROLLBACK TO pendrec_block", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "RELEASE pendrec_block", nullptr, nullptr, nullptr);
}

QString SqliteConnection::lastError() const {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    // The low byte is the primary code. Extended codes add to it in steps of 256:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
        return message;
    // "database is locked" alone does not say which database, nor that waiting longer or
    // trying again is the cure, nor that the login had nothing to do with it.
    const char* file = sqlite3_db_filename(db_, "main");
    // In-memory and temporary databases have no file name to report.
    if (!file || !*file)
        return message;
    return QStringLiteral("%1: another connection kept the database file '%2' locked longer than "
                          "this one waits; try again when it is free")
        .arg(message, QString::fromUtf8(file));
}

// Hands out an idle statement when there is one and otherwise prepares a new one. The caller holds
// it alone until it passes it to release() with the same p and k.
sqlite3_stmt* SqliteConnection::acquire(SqlitePreparedText& p, int k) {
    auto& idle = p.idle[size_t(k)];
    if (!idle.empty()) {
        sqlite3_stmt* s = idle.back();
        idle.pop_back();
        return s;
    }
    const QByteArray sql = p.translation.statements[size_t(k)].toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long, which suits the
    // idle lists.
    const int rc = sqlite3_prepare_v3(db_, sql.constData(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK)
        throw DbError(lastError(), QString(), rc);
    // SQLite reports success with a null statement when the text holds only blanks or comments.
    if (!stmt)
        throw DbError(QStringLiteral("The statement is empty"));
    // SQLite compiles just the first statement and points tail at what follows. Blanks, comments
    // and further semicolons may remain: SELECT 1; -- x passes, while SELECT 1; SELECT 2 is
    // refused, and the prepared statement is finalized before the throw.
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

QStringList SqliteConnection::columnNames(sqlite3_stmt* stmt, const QString& sql) {
    QStringList cols;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // The test looks for the quoted name anywhere in the text. With SELECT x AS "Total" the
        // name stays Total; with AS Total it becomes TOTAL.
        const bool quoted = sql.contains(QLatin1Char('"') + name + QLatin1Char('"'));
        cols.append(quoted ? name : oracleExpressionName(name));
    }
    return cols;
}

void SqliteConnection::release(SqlitePreparedText& p, int k, sqlite3_stmt* stmt) {
    // A reset keeps the bindings, so they are cleared separately; otherwise the next borrower
    // could run with old values in slots it does not bind. The reset's result only repeats an
    // error that step() has already reported.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& idle = p.idle[size_t(k)];
    if (idle.size() < kMaxIdlePerStatement)
        idle.push_back(stmt);
    else
        sqlite3_finalize(stmt);
}

void SqliteConnection::loadExtension(const QString& path) {
    // Loading is enabled for this one C call and disabled again before the result is examined, so
    // a failed load does not leave it on. This setting does not enable the SQL function
    // load_extension().
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* err = nullptr;
    const int rc = sqlite3_load_extension(db_, path.toUtf8().constData(), nullptr, &err);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : lastError();
        // The text was allocated by SQLite and must go back through sqlite3_free, which accepts
        // null.
        sqlite3_free(err);
        throw DbError(QStringLiteral("Cannot load extension '%1': %2").arg(path, msg), QString(),
                      rc);
    }
}

SqliteConnection::CallResult SqliteConnection::callWithTexts(const char* sql, const QString& first,
                                                             const QString& second) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = lastError();
        sqlite3_finalize(stmt);
        return {false, rc, msg};
    }
    const QByteArray a = first.toUtf8(), b = second.toUtf8();
    sqlite3_bind_text(stmt, 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    // Rows are discarded; the call is made for its effect. The loop leaves rc at SQLITE_DONE or at
    // the error that stopped it.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const QString msg = lastError();
    sqlite3_finalize(stmt);
    return {true, rc, msg};
}

void SqliteConnection::login(const QString& user, const QString& password) {
    static const char sql[] = "SELECT \"SYS.LOGIN\"(?1, ?2)";
    const CallResult r = callWithTexts(sql, user, password);
    if (!r.prepared) {
        // A database without the login routine (a plain file) accepts anyone.
        if (r.message.startsWith(QLatin1String("no such function")))
            return;
        throw DbError(r.message, QString::fromLatin1(sql));
    }
    if (r.rc != SQLITE_DONE)
        throw DbError(r.message, QString::fromLatin1(sql), r.rc);
}

void SqliteConnection::setRole(const QString& role, const QString& password) {
    trace(OracleDialect::setRoleText(role, password), Params());
    const CallResult r = callWithTexts("SELECT \"SYS.SET_ROLE\"(?1, ?2)", role, password);
    // Unlike login(), a database without the routine is an error here.
    if (!r.prepared)
        throw DbError(r.message);
    if (r.rc != SQLITE_DONE)
        throw DbError(r.message, QString(), r.rc);
}

} // namespace pendrec::db
