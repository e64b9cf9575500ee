// The delegated login on SQLite: a login the ERP marked as a server's ("KOVRA.LOGIN_SERVIDOR",
// made by kovra-erp grant --server) opens the session as another user without that user's
// password, and each such session leaves a row in "KOVRA.SESSAO_DELEGADA" (the server's real
// clock, not the session's shifted one: the audit tells when it happened). The server proves who
// it is with its own SYS.LOGIN first: SQLite has no logins of its own to tell it apart.
#include "erp/sqlite/Routines.h"
#include "erp/sqlite/Session.h"

#include <cctype>
#include <memory>

namespace kovra {

namespace {

// In the loadable extension sqlite3_finalize is a macro over the API table, not a function.
struct Finalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether sql with text parameters returns a row; rc receives SQLite's code of the step (a
// missing table counts as no row: a database nobody granted a server login has none).
bool hasRow(sqlite3* db, const char* sql, const std::string& a, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw);
    if (rc != SQLITE_OK) {
        rc = SQLITE_OK;
        return false;
    }
    sqlite3_bind_text(st.get(), 1, a.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st.get());
    const bool row = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        rc = SQLITE_OK;
    return row;
}

void loginDelegado(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    Session& s = sessionOf(ctx);
    int rc = SQLITE_OK;
    const bool server =
        s.user &&
        hasRow(db, "SELECT 1 FROM \"KOVRA.LOGIN_SERVIDOR\" WHERE USERNAME = ?1", *s.user, rc);
    if (rc != SQLITE_OK)
        return resultLastError(ctx, db);
    if (!server) {
        sqlite3_result_error(ctx, "ORA-01031: insufficient privileges", -1);
        return;
    }
    const std::string name =
        sqlite3_value_type(argv[0]) == SQLITE_NULL ? std::string() : upper(valueText(argv[0]));
    const bool known =
        hasRow(db, "SELECT 1 FROM \"KOVRA.USUARIO_SENHA\" WHERE USERNAME = ?1", name, rc);
    if (rc != SQLITE_OK)
        return resultLastError(ctx, db);
    if (!known) {
        const std::string msg = "ORA-01918: user '" + name + "' does not exist";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO \"KOVRA.SESSAO_DELEGADA\" "
                           "(LOGIN_SERVIDOR, USUARIO, MOMENTO, REFERENCIA) "
                           "VALUES (?1, ?2, datetime('now', 'localtime'), ?3)",
                           -1, &raw, nullptr) != SQLITE_OK)
        return resultLastError(ctx, db);
    Statement insert(raw);
    sqlite3_bind_text(insert.get(), 1, s.user->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL)
        sqlite3_bind_text(insert.get(), 3, valueText(argv[1]).c_str(), -1, SQLITE_TRANSIENT);
    // No audit row, no session: a failed write fails the login.
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return resultLastError(ctx, db);
    s.user = name;
    s.role.reset(); // as after SYS.LOGIN: the new identity sets the role itself
    sqlite3_result_null(ctx);
}

} // namespace

void addDelegatedLoginRoutines(std::vector<RoutineDef>& out) {
    out.push_back({"SYS.LOGIN_DELEGADO", 1, SQLITE_DIRECTONLY, loginDelegado});
    out.push_back({"SYS.LOGIN_DELEGADO", 2, SQLITE_DIRECTONLY, loginDelegado});
}

} // namespace kovra
