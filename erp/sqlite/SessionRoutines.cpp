#include "erp/DateText.h"
#include "erp/PasswordHash.h"
#include "erp/sqlite/Routines.h"
#include "erp/sqlite/Session.h"

#include <cctype>
#include <cmath>

namespace kovra {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The stored hash of one name from a credentials table. A name without a row is no failure
// (found stays false); a table that cannot be read is, and must never pass for a wrong password:
// under a lock held by another connection the caller reports the lock, not the password.
struct StoredHash {
    bool found = false;
    PasswordHash hash;
    int errorCode = SQLITE_OK;
    std::string error;
};

StoredHash storedHash(sqlite3* db, const char* sql, const std::string& name) {
    StoredHash result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        result.errorCode = sqlite3_extended_errcode(db);
        result.error = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return result;
    }
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        result.found = true;
        result.hash.salt = valueText(sqlite3_column_value(st, 0));
        result.hash.iterations = static_cast<unsigned>(sqlite3_column_int(st, 1));
        result.hash.hash = valueText(sqlite3_column_value(st, 2));
    } else if (rc != SQLITE_DONE) {
        result.errorCode = sqlite3_extended_errcode(db);
        result.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return result;
}

// Hands a read failure on as the routine's own, with SQLite's code, so that a caller sees
// "database is locked" as a lock (SQLITE_BUSY) and not as a failed check.
bool failedToRead(sqlite3_context* ctx, const StoredHash& h) {
    if (h.errorCode == SQLITE_OK)
        return false;
    resultError(ctx, h.errorCode, h.error);
    return true;
}

// A hash made with fewer iterations than the database's count is made anew with it, now that
// the password is at hand (a login or SET ROLE that just matched it). A database without the
// count keeps its hashes; a write that fails (a lock) leaves the upgrade to the next login.
void renewIfWeaker(sqlite3* db, const char* table, const char* key, const std::string& name,
                   const PasswordHash& stored, const std::string& password) {
    sqlite3_stmt* st = nullptr;
    unsigned target = 0;
    if (sqlite3_prepare_v2(db, "SELECT ITERACOES FROM \"KOVRA.POLITICA_SENHA\"", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        target = static_cast<unsigned>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    if (target == 0 || stored.iterations >= target)
        return;
    const PasswordHash renewed = PasswordHash::make(password, target);
    const std::string sql = std::string("UPDATE \"") + table +
                            "\" SET SALT = ?1, ITERACOES = ?2, HASH = ?3 WHERE " + key + " = ?4";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, renewed.salt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, renewed.iterations);
        sqlite3_bind_text(st, 3, renewed.hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

void sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, DateText::format(sessionNow(ctx)));
}

void user(sqlite3_context* ctx, int, sqlite3_value**) {
    const Session& s = sessionOf(ctx);
    if (s.user)
        resultText(ctx, *s.user);
    else
        sqlite3_result_null(ctx);
}

void login(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* denied = "ORA-01017: invalid username/password; logon denied";
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_error(ctx, denied, -1);
        return;
    }
    const std::string name = upper(valueText(argv[0]));
    const StoredHash h = storedHash(sqlite3_context_db_handle(ctx),
                                    "SELECT SALT, ITERACOES, HASH FROM \"KOVRA.USUARIO_SENHA\" "
                                    "WHERE USERNAME = ?1",
                                    name);
    if (failedToRead(ctx, h))
        return;
    if (!h.found || !h.hash.matches(valueText(argv[1]))) {
        sqlite3_result_error(ctx, denied, -1);
        return;
    }
    renewIfWeaker(sqlite3_context_db_handle(ctx), "KOVRA.USUARIO_SENHA", "USERNAME", name, h.hash,
                  valueText(argv[1]));
    Session& s = sessionOf(ctx);
    s.user = name;
    s.role.reset(); // a new login starts without roles, as a new Oracle session would
    sqlite3_result_null(ctx);
}

void setRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string role = upper(valueText(argv[0]));
    const StoredHash h = storedHash(sqlite3_context_db_handle(ctx),
                                    "SELECT SALT, ITERACOES, HASH FROM \"KOVRA.ROLE_SENHA\" "
                                    "WHERE ROLE = ?1",
                                    role);
    if (failedToRead(ctx, h))
        return;
    if (!h.found && role != "KOVRA_USER") {
        const std::string msg = "ORA-01919: role '" + role + "' does not exist";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    // The message names the role only; the password never appears in it.
    if (!h.found || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        !h.hash.matches(valueText(argv[1]))) {
        const std::string msg = "ORA-01979: missing or invalid password for role '" + role + "'";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    renewIfWeaker(sqlite3_context_db_handle(ctx), "KOVRA.ROLE_SENHA", "ROLE", role, h.hash,
                  valueText(argv[1]));
    sessionOf(ctx).role = role;
    sqlite3_result_null(ctx);
}

void setClockOffset(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sessionOf(ctx).clockOffsetDays =
        sqlite3_value_type(argv[0]) == SQLITE_NULL ? 0.0 : sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

void resultNumber(sqlite3_context* ctx, double v) {
    if (std::floor(v) == v && std::fabs(v) < 9e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    else
        sqlite3_result_double(ctx, v);
}

// Lets tools and tests see what the connection steps have set.
void sessionState(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const Session& s = sessionOf(ctx);
    const std::string what = upper(valueText(argv[0]));
    if (what == "USER" && s.user)
        resultText(ctx, *s.user);
    else if (what == "ROLE" && s.role)
        resultText(ctx, *s.role);
    else if (what == "NLS")
        sqlite3_result_int(ctx, s.nlsSet ? 1 : 0);
    else if (what == "EMPRESA" && s.company)
        resultNumber(ctx, *s.company);
    else if (what == "CLOCK_OFFSET")
        sqlite3_result_double(ctx, s.clockOffsetDays);
    else
        sqlite3_result_null(ctx);
}

void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    // Dates and numbers travel as ISO text and plain numbers already; the call only marks the
    // session as configured.
    sessionOf(ctx).nlsSet = true;
    sqlite3_result_null(ctx);
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Session& s = sessionOf(ctx);
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        s.company.reset();
    } else {
        const int type = sqlite3_value_numeric_type(v);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            sqlite3_result_error(ctx, "ORA-06502: PL/SQL: numeric or value error", -1);
            return;
        }
        s.company = sqlite3_value_double(v);
    }
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    const Session& s = sessionOf(ctx);
    if (s.company)
        resultNumber(ctx, *s.company);
    else
        sqlite3_result_null(ctx);
}

} // namespace

void addSessionRoutines(std::vector<RoutineDef>& out) {
    out.push_back({"SYS.SYSDATE", 0, 0, sysdate});
    out.push_back({"SYS.USER", 0, 0, user});
    out.push_back({"SYS.LOGIN", 2, SQLITE_DIRECTONLY, login});
    out.push_back({"SYS.SET_ROLE", 2, SQLITE_DIRECTONLY, setRole});
    out.push_back({"SYS.SET_CLOCK_OFFSET", 1, SQLITE_DIRECTONLY, setClockOffset});
    out.push_back({"SYS.SESSION_STATE", 1, 0, sessionState});
    out.push_back({"KOVRA.SET_NLS_PARAMETERS", 0, 0, setNlsParameters});
    out.push_back({"KOVRA.PKG_KOVRA.SET_EMPRESA", 1, 0, setEmpresa});
    out.push_back({"KOVRA.PKG_KOVRA.GET_EMPRESA", 0, 0, getEmpresa});
}

} // namespace kovra
