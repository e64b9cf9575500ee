#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

struct sqlite3;
struct pg_conn;

// The host's own side of the database: the demo file (made by --create-demo), its connection
// with the ERP routines and a login, and the session parameter rows it leaves for the plug-in.
// A postgresql:// URI instead of a file connects to that server (its database made beforehand
// by kovra-erp create); the plug-in is then told so through PENDREC_DB_DRIVER.
class HostDatabase {
public:
    // Another program held the database locked longer than the host waits.
    class Busy : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Options {
        QString path;
        long long titles = 3000;
        int language = 1;
        int company = 1;
        // A report server's run: the login (KOVRA_DEMO_USER, a server's) opens the session as
        // this user with the ERP's delegated login, the reference (run or schedule) audited.
        QString delegatedUser;
        QString delegationReference;
    };

    explicit HostDatabase(const Options& options);
    ~HostDatabase();
    HostDatabase(const HostDatabase&) = delete;
    HostDatabase& operator=(const HostDatabase&) = delete;

    // Why the demo login cannot run (KOVRA_DEMO_PASSWORD unset); empty when it can. The
    // password is a deployment setting with no built-in value.
    static QString missingPasswordMessage();
    // Takes the demo login's password from standard input (its first line, without the line
    // end) in place of KOVRA_DEMO_PASSWORD, so that a caller can hand it over without leaving it
    // in this process's environment. Returns why it was refused (nothing given, longer than
    // 4096 bytes, a NUL byte), or empty.
    static QString readPasswordFromStandardInput();

    // Creates the demo database when the file does not exist yet. Returns true when created.
    bool ensureCreated();
    // Opens the connection: routines registered, login, role (when a role password is set),
    // national settings and current company, as the ERP program's own session would.
    void open();
    // Writes the "*BDE*" rows: LANGUAGE, DEFAULT COMPANY and the connection parameters.
    void writeSessionRows();
    // The ERP program's own transaction around the plug-in's work: opened before the session
    // rows are written and the connection handed over, committed after the plug-in let it go.
    // commitTransaction() throws when the transaction is no longer open and usable then.
    void beginTransaction();
    void commitTransaction();
    // The native handle handed to DBSync: a sqlite3*, or a PGconn* for a server.
    void* handle() const;
    sqlite3* sqliteHandle() const { return db_; }
    pg_conn* pgHandle() const { return pg_; }
    bool postgresql() const { return pg_ != nullptr || isServer(); }

    // True once a statement on the host's connection (the plug-in's included: it works over
    // this connection) gave up waiting for another program's lock (on a server: for another
    // session's, SQLSTATE 55P03).
    bool gaveUpWaiting() const { return busy_.gaveUp; }

    // Runs one statement with text arguments bound in order; throws on failure. On a server
    // the text is PostgreSQL's ($1, $2, ...).
    void exec(const char* sql, const QStringList& args = {});

private:
    // The demo login's password: the one read from standard input, else KOVRA_DEMO_PASSWORD.
    static QString password();

    // Throws the connection's last error, after context; a lock that outlasted the wait throws
    // Busy, with a message naming the database file.
    [[noreturn]] void fail(const std::string& context = std::string()) const;

    bool isServer() const;
    void openServer();
    // Busy's text for a server that kept the database locked past the wait.
    std::string serverLockedMessage(const std::string& why) const;

    // The wait for a lock, kept by the connection's busy handler (SQLite); on a server, which
    // bounds the wait itself (lock_timeout), told by libpq of every result on the connection.
    struct BusyWait {
        long long startedMs = 0;
        bool gaveUp = false;
    };
    static int waitForLock(void* wait, int attempt);

    Options options_;
    BusyWait busy_;
    sqlite3* db_ = nullptr;
    pg_conn* pg_ = nullptr;
};
