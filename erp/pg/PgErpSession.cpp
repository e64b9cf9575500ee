/*
 * Logs a session in as an ERP user and sets its role by answering a challenge, so the password
 * itself is not sent to the server. prove() asks sys.desafio for a challenge and passes the answer
 * to sys.login or sys.set_role. Both steps must run on the same connection, because the challenge
 * is kept in that session's state. Log in before setting the role: sys.login drops a role the
 * session already holds.
 */
#include "erp/PasswordHash.h"
#include "erp/pg/KovraErpPg.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace kovra {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// One statement with text parameters; the first value of its result, or the server's message.
std::string call(pg_conn* conn, const char* sql, const std::string& a, const std::string& b) {
    const char* values[] = {a.c_str(), b.c_str()};
    const Result r(PQexecParams(conn, sql, 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        // The primary field is the bare message, such as the ORA- text the routines raise, without
        // the severity prefix of PQerrorMessage, which serves when there is no result or field.
        const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw std::runtime_error(primary ? primary : PQerrorMessage(conn));
    }
    return PQntuples(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0) ? PQgetvalue(r.get(), 0, 0)
                                                                 : std::string();
}

void prove(pg_conn* conn, const char* kind, const char* sql, const std::string& name,
           const std::string& password) {
    // A new challenge replaces the pending one, so nothing may request another between these two
    // calls. The second call's value is ignored: a refusal arrives as an exception.
    const std::string challenge = call(conn, "SELECT sys.desafio($1, $2)", kind, name);
    call(conn, sql, name, challengeAnswer(challenge, password));
}

} // namespace

std::string challengeAnswer(const std::string& challenge, const std::string& password) {
    return PasswordHash::answerChallenge(challenge, password);
}

void erpLogin(pg_conn* conn, const std::string& user, const std::string& password) {
    prove(conn, "USUARIO", "SELECT sys.login($1, $2)", user, password);
}

void erpSetRole(pg_conn* conn, const std::string& role, const std::string& password) {
    prove(conn, "ROLE", "SELECT sys.set_role($1, $2)", role, password);
}

} // namespace kovra
