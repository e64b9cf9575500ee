#pragma once

#include "platform/db/OracleDialect.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pendrec::db {

class Params;

// A translated text and the prepared statements kept for it between runs.
struct PreparedText {
    Translation translation;
    std::vector<std::vector<sqlite3_stmt*>> idle; // per statement of the translation
    std::vector<QStringList> columns;             // column names, known once prepared
    ~PreparedText();
};

// One SQLite connection as the engine uses it: the handle (owned, or borrowed from the host),
// the private functions the translation calls, the translation and statement cache, the ERP
// extension and login for connections of its own, and the SQL monitor.
class Connection {
public:
    // Borrows a handle that stays open when this object goes away.
    static std::unique_ptr<Connection> attach(sqlite3* handle);
    static constexpr int kBusyTimeoutMs = 5000;
    // Opens a database file of its own (never creates one); it waits up to
    // kBusyTimeoutMs for a lock another connection holds. An attached handle keeps the
    // settings its owner gave it.
    static std::unique_ptr<Connection> open(const QString& file, bool readOnly);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    bool owned() const { return owned_; }
    // Distinguishes connections over the process lifetime (handles and addresses are reused).
    quint64 id() const { return id_; }

    // The translation of a text whose parameters are already ?N placeholders; cached by text,
    // except for texts that carry a password.
    std::shared_ptr<PreparedText> prepare(const QString& parsedSql);
    sqlite3_stmt* acquire(PreparedText& p, int statement);
    void release(PreparedText& p, int statement, sqlite3_stmt* stmt);

    void loadExtension(const QString& path);
    // Calls "SYS.LOGIN"(user, password) when the database provides it.
    void login(const QString& user, const QString& password);

    // SET ROLE through "SYS.SET_ROLE"(role, password) with both bound, so the password is never
    // statement text; the trace shows the Oracle text with the password masked. Throws DbError
    // without the statement.
    void setRole(const QString& role, const QString& password);

    // SQL monitor: appends the statement as received and its parameter values to the trace file
    // named by PENDREC_SQL_TRACE when it was set as the connection opened.
    bool tracing() const { return !traceFile_.isEmpty(); }
    void trace(const QString& text, const Params& params) const;

    // SQLite's message; a lock that outlasted the wait also names the database file.
    QString lastError() const;

    // Column names as Oracle reports them: upper case unless written in double quotes.
    static QStringList columnNames(sqlite3_stmt* stmt, const QString& sql);

private:
    Connection(sqlite3* db, bool owned);

    sqlite3* db_;
    bool owned_;
    quint64 id_;
    QString traceFile_;
    QHash<QString, std::shared_ptr<PreparedText>> cache_;
    std::vector<std::weak_ptr<PreparedText>> issued_;
};

} // namespace pendrec::db
