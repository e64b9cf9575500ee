#pragma once
// Internal to platform/db.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/PgDateStyle_p.h"

#include <QByteArray>

struct pg_conn;
struct pg_result;

namespace pendrec::db {

struct PgParam;

// The PostgreSQL driver over libpq. Statements that read rows lazily go through a WITH HOLD
// cursor fetched in batches, so other statements can run on the connection meanwhile and the
// client never holds a whole large result; the others run as statements prepared once per
// connection and text.
class PgConnection final : public Connection {
public:
    // Takes the handle as a PGconn* and refuses one that libpq does not report as open.
    static std::unique_ptr<Connection> attach(void* handle);
    // A connection of its own waits this long for another session's lock, unless the deployment
    // set a limit of its own.
    static constexpr int kLockTimeoutMs = 5000;
    // Connects to a postgresql:// URI; messages quote it with its password masked.
    static std::unique_ptr<Connection> open(const QString& uri, bool readOnly);
    ~PgConnection() override;

    DriverKind kind() const override { return DriverKind::Postgresql; }
    void* nativeHandle() const override { return conn_; }

    std::unique_ptr<Statement> statement(std::shared_ptr<PreparedText> text, int index,
                                         RowReading rows) override;

    bool inTransaction() const override;
    void beginUnit() override;
    void commitUnit() override;
    void rollbackUnit() noexcept override;

    void loadExtension(const QString& path) override; // nothing to load on a server
    // sys.login(user, proof); a database without it accepts anyone.
    void login(const QString& user, const QString& password) override;
    // sys.set_role(role, proof).
    void setRole(const QString& role, const QString& password) override;
    QString lastError() const override;
    // How the session writes dates now (libpq keeps the server's DateStyle report).
    PgDateStyle dateStyle() const;

    struct ResultDeleter {
        void operator()(pg_result* r) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    // Runs one statement with its parameters and returns its result; throws DbError with the
    // server's primary message. Inside a transaction the host keeps open, the statement runs in
    // a savepoint of its own: a failure then undoes only the statement, as on Oracle, instead
    // of aborting the host's transaction.
    Result run(const QByteArray& sql, const std::vector<PgParam>& params, bool prepared);
    // Gives every untyped parameter the type the server infers for it in `sql` (remembered per
    // text and types). A cursor needs them: DECLARE checks its query's parameters against the
    // types it was given, and "unknown" is none.
    void inferTypes(const QByteArray& sql, std::vector<PgParam>& params);
    // setRole, giving the role routine's result (a SET ROLE text run as a statement).
    Result proveRole(const QString& role, const QString& password);
    // The Oracle error code ("ORA-00001") a PostgreSQL SQLSTATE corresponds to, or empty.
    static QString oracleCodeOf(const QString& sqlState);
    // A transaction of the connection's own for a cursor read straight through while no
    // transaction is open: inside a transaction a WITH HOLD cursor is computed as its rows are
    // fetched, instead of whole (into temporary files) when it is declared, so the first rows
    // come at once and no work is done twice. Statements meanwhile run in savepoints of their
    // own, as inside a host's transaction. It is committed when the last cursor holding it
    // closes, and at the latest when control returns to the event loop, so that a host never
    // finds it open. Returns 0 when another transaction is open (the cursor is read as it is
    // fetched there anyway), else a token for releaseCursorTransaction().
    quint64 holdCursorTransaction();
    void releaseCursorTransaction(quint64 token) noexcept;
    // Runs a statement without parameters, ignoring a failure (clean-up).
    void runQuietly(const char* sql) noexcept;
    // A cursor name no other statement of this session uses.
    static QByteArray newCursorName();

private:
    PgConnection(pg_conn* conn, bool owned);
    std::shared_ptr<PreparedText> newPreparedText() override;
    void forget(PreparedText&) override {}
    // `reused` says a statement prepared before was run.
    pg_result* execute(const QByteArray& sql, const std::vector<PgParam>& params, bool prepared,
                       bool* reused);
    // Deallocates the statements this object prepared that the session still holds, and
    // forgets them all.
    void deallocatePrepared() noexcept;
    // The failure a result reports, with its SQLSTATE, and the message behind the Oracle code
    // that SQLSTATE stands for (oracleCodeOf), when the message has none of its own.
    DbError errorOf(const pg_result* r) const;
    void simple(const char* sql);
    // Runs a routine call with two bound texts (login, role), each statement a savepoint of its
    // own inside a host's transaction.
    Result callWithTexts(const char* sql, const QString& first, const QByteArray& second);
    // Calls sql(name, proof) with the password proven against the server's challenge for the
    // login ("USUARIO") or role ("ROLE") name.
    Result prove(const char* kind, const char* sql, const QString& name, const QString& password);
    void endCursorTransaction() noexcept;

    pg_conn* conn_;
    int unitDepth_ = 0;
    quint64 cursorTransaction_ = 0; // the open one, or 0
    quint64 cursorTransactions_ = 0;
    int cursorTransactionUsers_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for work queued on the event loop
    bool unitOwnsTransaction_ = false;
    QHash<QByteArray, QByteArray> prepared_; // text and parameter types -> statement name
    QHash<QByteArray, std::vector<unsigned>> inferred_; // text and given types -> inferred
};

} // namespace pendrec::db
