#pragma once
// Internal to platform/db.

#include "platform/db/Connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pendrec::db {

// A translated text and the SQLite statements kept for it between runs.
struct SqlitePreparedText : PreparedText {
    std::vector<std::vector<sqlite3_stmt*>> idle; // per statement of the translation
    ~SqlitePreparedText() override;
};

// The SQLite driver: the private functions the translation calls, the ERP extension and a
// statement cache per translated text.
class SqliteConnection final : public Connection {
public:
    // Refuses a pointer that SQLite's own check does not take for an open connection.
    static std::unique_ptr<Connection> attach(void* handle);
    static constexpr int kBusyTimeoutMs = 5000;
    // Opens a database file of its own (never creates one); it waits up to kBusyTimeoutMs for
    // a lock another connection holds. An attached handle keeps the settings its owner gave it.
    static std::unique_ptr<Connection> open(const QString& file, bool readOnly);
    // True when SQLite recognises the pointer as a connection it opened (see attach()).
    static bool isSqliteHandle(void* handle);
    ~SqliteConnection() override;

    DriverKind kind() const override { return DriverKind::Sqlite; }
    void* nativeHandle() const override { return db_; }
    sqlite3* handle() const { return db_; }

    std::unique_ptr<Statement> statement(std::shared_ptr<PreparedText> text, int index,
                                         RowReading rows) override;
    sqlite3_stmt* acquire(SqlitePreparedText& p, int statement);
    void release(SqlitePreparedText& p, int statement, sqlite3_stmt* stmt);

    bool inTransaction() const override;
    void beginUnit() override;
    void commitUnit() override;
    void rollbackUnit() noexcept override;

    void loadExtension(const QString& path) override;
    // Calls "SYS.LOGIN"(user, password) when the database provides it.
    void login(const QString& user, const QString& password) override;
    // Through "SYS.SET_ROLE"(role, password).
    void setRole(const QString& role, const QString& password) override;

    // SQLite's message; a lock that outlasted the wait also names the database file.
    QString lastError() const override;

    // Column names as Oracle reports them: upper case unless written in double quotes.
    static QStringList columnNames(sqlite3_stmt* stmt, const QString& sql);

private:
    SqliteConnection(sqlite3* db, bool owned);
    std::shared_ptr<PreparedText> newPreparedText() override;
    void forget(PreparedText& text) override;
    void run(const char* sql);
    // Runs a routine call with two bound texts (login, role): its step result, or the prepare
    // failure's code with prepared false. The message is SQLite's, read before finalising.
    struct CallResult {
        bool prepared;
        int rc;
        QString message;
    };
    CallResult callWithTexts(const char* sql, const QString& first, const QString& second);

    sqlite3* db_;
};

} // namespace pendrec::db
