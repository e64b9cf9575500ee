/*
 * Grants one ERP login the right to act as a server's login, inside a single write transaction on
 * the database file. The name is upper-cased, looked up among the ERP's users, and only then are
 * the tables ensured and the row inserted. Failure is reported by exception, and closing the
 * connection on the way out rolls back whatever the transaction had done.
 */
#include "erp/sqlite/DelegatedLogin.h"

#include "erp/sqlite/KovraErp.h"
#include "erp/sqlite/SqliteExec.h"

#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <stdexcept>

namespace kovra {

namespace {

// The audit keeps one row per delegated session: which server opened it, for whom, when, and
// for which run or schedule (the reference the server passes).
const char* const tablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS "KOVRA.LOGIN_SERVIDOR" (USERNAME TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS "KOVRA.SESSAO_DELEGADA" (
  ID INTEGER PRIMARY KEY, LOGIN_SERVIDOR TEXT NOT NULL, USUARIO TEXT NOT NULL,
  MOMENTO TEXT NOT NULL, REFERENCIA TEXT);
)SQL";

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepared(sqlite3* db, const char* sql, const std::string& value) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // Owned from here on, so the statement is finalized before its connection closes;
    // sqlite3_close refuses while statements remain.
    Statement st(raw, &sqlite3_finalize);
    sqlite3_bind_text(st.get(), 1, value.c_str(), -1, SQLITE_TRANSIENT);
    return st;
}

} // namespace

void grantServerLogin(const std::string& path, const std::string& login) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a mistyped path is an error, not a new empty database.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is owned before rc is checked.
    Connection db(raw, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + path + ": " +
                                 (raw ? sqlite3_errmsg(raw) : "out of memory"));
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    std::string name = login;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Takes the write lock before the lookup, so no other connection can remove the login between
    // the check and the insert.
    execOrThrow(db.get(), "BEGIN IMMEDIATE", "grant");
    const Statement known =
        prepared(db.get(), "SELECT 1 FROM \"KOVRA.USUARIO_SENHA\" WHERE USERNAME = ?1", name);
    if (sqlite3_step(known.get()) != SQLITE_ROW)
        throw std::runtime_error("grant: the ERP has no login " + name);
    execOrThrow(db.get(), tablesSql, "grant");
    // Granting the same login twice is harmless: the duplicate is ignored and the step still
    // returns SQLITE_DONE.
    const Statement insert = prepared(
        db.get(), "INSERT OR IGNORE INTO \"KOVRA.LOGIN_SERVIDOR\" (USERNAME) VALUES (?1)", name);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        throw std::runtime_error(std::string("grant: ") + sqlite3_errmsg(db.get()));
    execOrThrow(db.get(), "COMMIT", "grant");
}

} // namespace kovra
