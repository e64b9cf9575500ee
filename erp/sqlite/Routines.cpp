#include "erp/sqlite/Routines.h"

#include "erp/DateText.h"
#include "erp/sqlite/Session.h"

#include <cstdlib>

namespace kovra {

namespace {

void releaseSession(void* p) {
    auto* session = static_cast<Session*>(p);
    if (--session->references == 0)
        delete session;
}

// Private to the connection: a TEMP table is visible to its own connection only, so two users
// running the same report never see each other's rows under a key.
// LIKE compares case-sensitively, as in Oracle: "*bde*%" does not match "*BDE*LANGUAGE".
// Values arrive as text written with the session's national settings (Brazilian: decimal comma,
// dd/mm/yyyy dates); the triggers store them as a number and as an ISO date, as Oracle would.
// The session parameter rows are as private: a host writes them and the library reads and deletes
// them over the same connection, so with a shared table four hosts starting together would read
// and delete one another's rows. Being TEMP, it hides the schema's shared table of that name, and
// writing it takes no lock on the database file.
const char* const privateTablesSql = R"SQL(
PRAGMA case_sensitive_like = ON;
CREATE TEMP TABLE IF NOT EXISTS "KOVRA.KOVRA_SESSION" (
  NAME TEXT NOT NULL, C_VALUE TEXT, N_VALUE REAL);
CREATE TEMP TABLE IF NOT EXISTS "KOVRA.CLAUSULA_IN" (
  CHAVE INTEGER NOT NULL, NUMERO REAL, DATA TEXT, CARACTER TEXT);
CREATE TEMP TRIGGER IF NOT EXISTS "KOVRA.CLAUSULA_IN_NUMERO" AFTER INSERT ON "KOVRA.CLAUSULA_IN"
WHEN typeof(NEW.NUMERO) = 'text' AND NEW.NUMERO GLOB '*,*'
BEGIN
  UPDATE "KOVRA.CLAUSULA_IN"
     SET NUMERO = CAST(replace(replace(NUMERO, '.', ''), ',', '.') AS REAL)
   WHERE rowid = NEW.rowid;
END;
CREATE TEMP TRIGGER IF NOT EXISTS "KOVRA.CLAUSULA_IN_DATA" AFTER INSERT ON "KOVRA.CLAUSULA_IN"
WHEN NEW.DATA GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*'
BEGIN
  UPDATE "KOVRA.CLAUSULA_IN"
     SET DATA = substr(DATA, 7, 4) || '-' || substr(DATA, 4, 2) || '-' || substr(DATA, 1, 2) ||
                CASE length(DATA) WHEN 10 THEN ' 00:00:00'
                                  WHEN 16 THEN substr(DATA, 11) || ':00'
                                  ELSE substr(DATA, 11, 9) END
   WHERE rowid = NEW.rowid;
END;
)SQL";

} // namespace

Session& sessionOf(sqlite3_context* ctx) {
    return *static_cast<Session*>(sqlite3_user_data(ctx));
}

std::int64_t sessionNow(sqlite3_context* ctx) {
    double offset = sessionOf(ctx).clockOffsetDays;
    if (const char* env = std::getenv("KOVRA_CLOCK_OFFSET_DAYS")) {
        char* end = nullptr;
        const double days = std::strtod(env, &end);
        if (end != env)
            offset += days;
    }
    return DateText::now() + static_cast<std::int64_t>(offset * 86400.0);
}

void resultText(sqlite3_context* ctx, const std::string& text) {
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, int code, const std::string& message) {
    sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
    sqlite3_result_error_code(ctx, code);
}

void resultLastError(sqlite3_context* ctx, sqlite3* db) {
    resultError(ctx, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

std::string valueText(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v))
             : std::string();
}

int registerAllRoutines(sqlite3* db, std::string* error) {
    std::vector<RoutineDef> defs;
    addSessionRoutines(defs);
    addTitleValueRoutines(defs);
    addMessageRoutines(defs);
    addFormatRoutines(defs);
    addDelegatedLoginRoutines(defs);

    char* msg = nullptr;
    int rc = sqlite3_exec(db, privateTablesSql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (error)
            *error = msg ? msg : "cannot create KOVRA.CLAUSULA_IN";
        sqlite3_free(msg);
        return rc;
    }

    auto* session = new Session;
    session->references = static_cast<int>(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const RoutineDef& d = defs[i];
        // The destructor runs even when registration fails, so the count stays right.
        rc = sqlite3_create_function_v2(db, d.name, d.argumentCount, SQLITE_UTF8 | d.flags, session,
                                        d.function, nullptr, nullptr, releaseSession);
        if (rc != SQLITE_OK) {
            if (error)
                *error = std::string("cannot register ") + d.name + ": " + sqlite3_errmsg(db);
            for (std::size_t j = i + 1; j < defs.size(); ++j)
                releaseSession(session);
            return rc;
        }
    }
    return SQLITE_OK;
}

} // namespace kovra
