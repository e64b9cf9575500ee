/*
 * Opens a short-lived connection to the ERP database for each question and closes it through a
 * smart pointer on every way out. The form of the database text decides between PostgreSQL and
 * SQLite. Inside, failures travel as exceptions; answers() and login() turn them into false, while
 * useWriteAheadLog() lets them through to its caller.
 */
#include "server/web/ErpDatabase.h"

#include "erp/pg/KovraErpPg.h"
#include "erp/sqlite/KovraErp.h"

#include <QFile>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using SqliteHandle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using PgHandle = std::unique_ptr<pg_conn, decltype(&PQfinish)>;

SqliteHandle openSqlite(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails. It is owned before the result is
    // checked, so that it is closed on the throw too, and its message can still be read.
    SqliteHandle handle(db, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("cannot open the database: ") +
                                 (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_busy_timeout(db, kovra::busyTimeoutMs);
    return handle;
}

PgHandle openPg(const QString& uri) {
    const QByteArray u = uri.toUtf8();
    const char* const keys[] = {"dbname", "client_encoding", "fallback_application_name",
                                "connect_timeout", nullptr};
    const char* const values[] = {u.constData(), "UTF8", "pendrec-server", "10", nullptr};
    // The final 1 lets "dbname" hold a whole connection URI. Entries after it win over the same
    // settings in the URI, so the 10-second connect limit and UTF-8 hold whatever the URI says.
    PgHandle handle(PQconnectdbParams(keys, values, 1), &PQfinish);
    if (PQstatus(handle.get()) != CONNECTION_OK)
        throw std::runtime_error(
            "cannot connect: " +
            QString::fromUtf8(PQerrorMessage(handle.get())).trimmed().toStdString());
    return handle;
}

// Runs one statement with text parameters; throws with SQLite's message.
void execSqlite(sqlite3* db, const char* sql, const std::initializer_list<QByteArray>& args = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(st, &sqlite3_finalize);
    int i = 0;
    // Parameters are numbered from 1, hence the increment first. SQLITE_TRANSIENT makes SQLite
    // take its own copy of the text.
    for (const QByteArray& a : args)
        sqlite3_bind_text(st, ++i, a.constData(), int(a.size()), SQLITE_TRANSIENT);
    int rc;
    // Rows are discarded, but stepping goes on to the end because an error may only appear while
    // the statement runs.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

bool ErpDatabase::postgresql() const {
    return database_.startsWith(QLatin1String("postgresql://")) ||
           database_.startsWith(QLatin1String("postgres://"));
}

bool ErpDatabase::answers() const {
    try {
        if (postgresql()) {
            PgHandle pg = openPg(database_);
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(pg.get(), "SELECT 1"), &PQclear);
            return PQresultStatus(r.get()) == PGRES_TUPLES_OK;
        }
        SqliteHandle db = openSqlite(database_, SQLITE_OPEN_READONLY);
        // Opening a SQLite file does not read it yet; this query does, so a file that is not a
        // database fails here.
        execSqlite(db.get(), "SELECT count(*) FROM sqlite_master");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ErpDatabase::login(const QString& user, const QString& password, QString* failure) const {
    try {
        // Refused before any connection is opened.
        if (user.isEmpty() || password.isEmpty())
            throw std::runtime_error("empty user or password");
        if (postgresql()) {
            PgHandle pg = openPg(database_);
            kovra::erpLogin(pg.get(), user.toStdString(), password.toStdString());
            return true;
        }
        SqliteHandle db = openSqlite(database_, SQLITE_OPEN_READWRITE);
        // SYS.LOGIN is called as an SQL function, and such functions belong to one connection, so
        // they are registered on each new one before the query.
        if (kovra::registerRoutines(db.get()) != SQLITE_OK)
            throw std::runtime_error("cannot register the ERP routines");
        // The quotes make the dotted name a single identifier. User and password are bound as
        // parameters and do not become part of the SQL.
        execSqlite(db.get(), "SELECT \"SYS.LOGIN\"(?, ?)", {user.toUtf8(), password.toUtf8()});
        return true;
    } catch (const std::exception& e) {
        if (failure)
            *failure = QString::fromUtf8(e.what());
        return false;
    }
}

void ErpDatabase::useWriteAheadLog() const {
    if (postgresql())
        return;
    SqliteHandle db = openSqlite(database_, SQLITE_OPEN_READWRITE);
    // The mode is stored in the database file, so it outlasts this connection and holds for later
    // ones.
    execSqlite(db.get(), "PRAGMA journal_mode=WAL");
}
