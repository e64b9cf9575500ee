#include "tools/host/HostDatabase.h"

#include "erp/pg/KovraErpPg.h"
#include "erp/sqlite/KovraErp.h"
#include "platform/db/DriverKind.h"

#include <QDir>
#include <QFileInfo>
#include <libpq-events.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <unistd.h>

namespace {

// A user name is no secret: the demo's own stays the default.
QString demoUser() {
    const QString v = qEnvironmentVariable("KOVRA_DEMO_USER");
    return v.isEmpty() ? QStringLiteral("DEMO") : v;
}

// libpq tells of every result made on the connection, the plug-in's too: a statement that gave
// up waiting for another session's lock (lock_timeout, or NOWAIT) sets *gaveUp.
int watchResults(PGEventId event, void* info, void* gaveUp) {
    if (event != PGEVT_RESULTCREATE)
        return 1;
    const PGresult* r = static_cast<PGEventResultCreate*>(info)->result;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    if (state && qstrcmp(state, "55P03") == 0) // lock_not_available
        *static_cast<bool*>(gaveUp) = true;
    return 1;
}

// The password read from standard input, when the caller chose that way.
QString& givenPassword() {
    static QString password;
    return password;
}

} // namespace

HostDatabase::HostDatabase(const Options& options) : options_(options) {}

QString HostDatabase::readPasswordFromStandardInput() {
    // One line, read a byte at a time so that nothing after it is taken and the run does not
    // wait for the end of the input.
    constexpr qsizetype kLongest = 4096;
    QByteArray text;
    QString problem;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        if (c == '\0') {
            problem = QStringLiteral("the password holds a NUL byte");
            break;
        }
        if (text.size() == kLongest) {
            problem = QStringLiteral("the password is longer than %1 bytes").arg(kLongest);
            break;
        }
        text.append(c);
    }
    if (text.endsWith('\r'))
        text.chop(1);
    if (problem.isEmpty() && text.isEmpty())
        problem = QStringLiteral("no password on standard input");
    if (problem.isEmpty())
        givenPassword() = QString::fromUtf8(text);
    text.fill('\0');
    return problem;
}

QString HostDatabase::password() {
    return givenPassword().isEmpty() ? qEnvironmentVariable("KOVRA_DEMO_PASSWORD")
                                     : givenPassword();
}

QString HostDatabase::missingPasswordMessage() {
    if (!password().isEmpty())
        return QString();
    return QStringLiteral("KOVRA_DEMO_PASSWORD is not set: it is the password of the demo login "
                          "(KOVRA_DEMO_USER, default DEMO); set it in the environment, as "
                          "scripts/run-demo does from scripts/demo-settings.env");
}

HostDatabase::~HostDatabase() {
    if (db_)
        sqlite3_close(db_);
    if (pg_)
        PQfinish(pg_);
}

bool HostDatabase::isServer() const {
    return pendrec::db::isPostgresqlUri(options_.path);
}

void* HostDatabase::handle() const {
    return pg_ ? static_cast<void*>(pg_) : static_cast<void*>(db_);
}

bool HostDatabase::ensureCreated() {
    if (isServer() || QFileInfo::exists(options_.path))
        return false;
    const QString dir = QFileInfo(options_.path).absolutePath();
    QDir().mkpath(dir);
    try {
        kovra::createDemoDatabase(QFile::encodeName(options_.path).toStdString(), options_.titles,
                                  1);
    } catch (const std::exception&) {
        // Another host started at the same moment and made it first.
        if (QFileInfo::exists(options_.path))
            return false;
        throw;
    }
    return true;
}

void HostDatabase::fail(const std::string& context) const {
    const std::string message = (context.empty() ? "" : context + ": ") + sqlite3_errmsg(db_);
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
        throw std::runtime_error(message);
    // A lock is no wrong password and no broken file: the user needs to know which database
    // is held and that waiting is the cure.
    throw Busy("the database file " + QFileInfo(options_.path).absoluteFilePath().toStdString() +
               " stayed locked by another program for more than " +
               std::to_string(kovra::busyTimeoutMs / 1000) +
               " seconds; nothing was written, try again when it is free (" + message + ")");
}

int HostDatabase::waitForLock(void* data, int attempt) {
    // SQLite's own busy timeout, kept by hand so that the host learns when a wait ran out:
    // a run that failed on a lock may succeed later, and the exit status says so.
    static const int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* wait = static_cast<BusyWait*>(data);
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (attempt == 0)
        wait->startedMs = now;
    if (now - wait->startedMs >= kovra::busyTimeoutMs) {
        wait->gaveUp = true;
        return 0;
    }
    const int delay =
        kDelaysMs[std::min<std::size_t>(std::size_t(attempt), std::size(kDelaysMs) - 1)];
    sqlite3_sleep(delay);
    return 1;
}

void HostDatabase::exec(const char* sql, const QStringList& args) {
    if (pg_) {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QString& a : args)
            values.push_back(a.toUtf8());
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        PGresult* r = PQexecParams(pg_, sql, int(pointers.size()), nullptr, pointers.data(),
                                   nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
            PQclear(r);
            return;
        }
        // The server's own text: a routine's ORA- message as it wrote it.
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const std::string message = primary ? primary : PQerrorMessage(pg_);
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const bool locked = state && qstrcmp(state, "55P03") == 0;
        PQclear(r);
        if (locked)
            throw Busy(serverLockedMessage(message));
        throw std::runtime_error(message);
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        fail();
    }
    for (int i = 0; i < args.size(); ++i)
        sqlite3_bind_text(st, i + 1, args[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // Finalizing keeps the step's error as the connection's last one.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail();
}

std::string HostDatabase::serverLockedMessage(const std::string& why) const {
    return "the database " + pendrec::db::maskUriPassword(options_.path).toStdString() +
           " stayed locked by another session for more than " +
           std::to_string(kovra::busyTimeoutMs / 1000) +
           " seconds; nothing was written, try again when it is free (" + why + ")";
}

void HostDatabase::openServer() {
    const QByteArray uri = options_.path.toUtf8();
    // The ERP's clock offset for tests of the clock check travels as a session setting.
    const QByteArray offset = qgetenv("KOVRA_CLOCK_OFFSET_DAYS").trimmed();
    bool number = true;
    offset.toDouble(&number);
    if (!offset.isEmpty() && !number) // only a number may become a server option
        throw std::runtime_error("KOVRA_CLOCK_OFFSET_DAYS is not a number of days");
    const QByteArray options = "-c kovra.clock_offset_days=" + offset;
    const char* const keys[] = {"dbname", "client_encoding", "fallback_application_name",
                                offset.isEmpty() ? nullptr : "options", nullptr};
    const char* const values[] = {uri.constData(), "UTF8", "pendrec-host", options.constData(),
                                  nullptr};
    pg_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(pg_) == CONNECTION_OK &&
        !PQregisterEventProc(pg_, &watchResults, "pendrec-host lock watch", &busy_.gaveUp))
        throw std::runtime_error("cannot watch the connection's results");
    if (PQstatus(pg_) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " +
                                 pendrec::db::maskUriPassword(options_.path).toStdString() + ": " +
                                 QString::fromUtf8(PQerrorMessage(pg_)).trimmed().toStdString());
    // The server bounds each wait for another session's lock, as the busy handler does on a
    // file; the plug-in's statements run on this session and wait no longer. Set by a statement,
    // since a pooler refuses the start-up option.
    exec("SELECT set_config('lock_timeout', $1, false)",
         {QString::number(kovra::busyTimeoutMs) + QStringLiteral("ms")});
    const QString password = HostDatabase::password();
    if (password.isEmpty())
        throw std::runtime_error(missingPasswordMessage().toStdString());
    // Each password is proven by answering the server's challenge: none reaches the server.
    try {
        kovra::erpLogin(pg_, demoUser().toStdString(), password.toStdString());
        if (!options_.delegatedUser.isEmpty())
            kovra::erpDelegatedLogin(pg_, options_.delegatedUser.toStdString(),
                                     options_.delegationReference.toStdString());
        const QString role = qEnvironmentVariable("KOVRA_ROLE_PASSWORD");
        if (!role.isEmpty())
            kovra::erpSetRole(pg_, "KOVRA_USER", role.toStdString());
    } catch (const std::runtime_error& e) {
        // A lock met while logging in (the challenge clears ended sessions' rows) is a lock
        // like any other.
        if (busy_.gaveUp)
            throw Busy(serverLockedMessage(e.what()));
        throw;
    }
    exec("SELECT kovra.set_nls_parameters()");
    exec("SELECT kovra.pkg_kovra$set_empresa(CAST($1 AS bigint))",
         {QString::number(options_.company)});
    // The plug-in reads this deployment setting to take the handle for what it is.
    qputenv("PENDREC_DB_DRIVER", "postgresql");
}

void HostDatabase::open() {
    if (isServer())
        return openServer();
    if (sqlite3_open_v2(QFile::encodeName(options_.path).constData(), &db_, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + options_.path.toStdString() + ": " +
                                 (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    // The host's own connection: it waits for another program's lock instead of failing at once
    // (the plug-in never changes this connection's settings; the host chooses them).
    sqlite3_busy_handler(db_, &HostDatabase::waitForLock, &busy_);
    if (kovra::registerRoutines(db_) != SQLITE_OK)
        fail("cannot register the ERP routines");
    const QString password = HostDatabase::password();
    if (password.isEmpty())
        throw std::runtime_error(missingPasswordMessage().toStdString());
    exec("SELECT \"SYS.LOGIN\"(?, ?)", {demoUser(), password});
    if (!options_.delegatedUser.isEmpty())
        exec("SELECT \"SYS.LOGIN_DELEGADO\"(?, NULLIF(?, ''))",
             {options_.delegatedUser, options_.delegationReference});
    const QString role = qEnvironmentVariable("KOVRA_ROLE_PASSWORD");
    if (!role.isEmpty())
        exec("SELECT \"SYS.SET_ROLE\"('KOVRA_USER', ?)", {role});
    exec("SELECT \"KOVRA.SET_NLS_PARAMETERS\"()");
    exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(CAST(? AS REAL))",
         {QString::number(options_.company)});
}

// As an ERP host would, the host has work of its own in its transaction before it hands the
// connection over: a row (in a table of its own, which no ERP trigger watches) and a savepoint,
// which the plug-in must leave as it found them.
void HostDatabase::beginTransaction() {
    exec("BEGIN");
    if (pg_) {
        exec("CREATE TEMPORARY TABLE pendrec_host_trabalho (n integer) ON COMMIT DROP");
        exec("INSERT INTO pendrec_host_trabalho VALUES (1)");
        exec("SAVEPOINT pendrec_host");
    }
}

void HostDatabase::commitTransaction() {
    // A lost connection takes the transaction with it: the server, not the plug-in, ended it.
    if (pg_ && PQstatus(pg_) == CONNECTION_BAD)
        throw std::runtime_error("the connection to the database " +
                                 pendrec::db::maskUriPassword(options_.path).toStdString() +
                                 " was lost while the plug-in had it; nothing was committed");
    if (pg_ && PQtransactionStatus(pg_) == PQTRANS_INERROR)
        throw std::runtime_error("the host's transaction was aborted while the plug-in had the "
                                 "connection; nothing was committed");
    if (pg_ ? PQtransactionStatus(pg_) != PQTRANS_INTRANS : sqlite3_get_autocommit(db_) != 0)
        throw std::runtime_error("the host's transaction was ended while the plug-in had the "
                                 "connection");
    if (pg_) {
        try {
            exec("RELEASE SAVEPOINT pendrec_host");
            // Division by zero when the row is gone.
            exec("SELECT 1 / count(*) FROM pendrec_host_trabalho");
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("the host's own row or savepoint was lost while "
                                                 "the plug-in had the connection; nothing was "
                                                 "committed (") +
                                     e.what() + ")");
        }
    }
    exec("COMMIT");
}

void HostDatabase::writeSessionRows() {
    const QString user =
        options_.delegatedUser.isEmpty() ? demoUser() : options_.delegatedUser.toUpper();
    // The password is not written: the plug-in works over this connection and never logs in
    // itself, and the table is readable by every session.
    // A server's URI goes without its password, for the same reason.
    const QString server = pg_ ? pendrec::db::maskUriPassword(options_.path, QString())
                               : QFileInfo(options_.path).absoluteFilePath();
    const QStringList rows[] = {
        {QStringLiteral("*BDE*SERVER NAME"), server},
        {QStringLiteral("*BDE*USER NAME"), user},
        {QStringLiteral("*BDE*LANGUAGE"), QString::number(options_.language)},
        {QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(options_.company)},
    };
    int order = 1;
    for (const QStringList& row : rows)
        exec(pg_ ? "INSERT INTO kovra.kovra_session (name, c_value, n_value) "
                   "VALUES ($1, $2, CAST($3 AS numeric))"
                 : "INSERT INTO \"KOVRA.KOVRA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)",
             {row[0], row[1], QString::number(order++)});
}
