/*
 * Opens a PostgreSQL session through libpq, runs SQL on it and turns failures into exceptions
 * carrying libpq's text. The constructor either leaves a usable connection or throws, so the other
 * methods use conn_ without testing it. Results are held by Result, which clears them on the
 * throwing paths too. Nothing here locks conn_, so only one thread may use it at a time.
 */
#include "erp/pg/PgConnection.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace kovra {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

bool isPostgresUri(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

PgConnection::PgConnection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (!conn_)
        throw std::runtime_error("kovra-erp: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish frees it. The close
        // is needed here because a destructor does not run when its constructor throws.
        const std::string message = error();
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error("cannot connect to the database: " + message);
    }
    // Notices (an object already there, a cascade) are for people at a psql prompt.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    if (conn_)
        PQfinish(conn_);
}

std::string PgConnection::error() const {
    return trimmed(PQerrorMessage(conn_));
}

void PgConnection::exec(const std::string& sql, const char* context) {
    const Result r(PQexec(conn_, sql.c_str()), &PQclear);
    // PQexec gives a null result when memory runs out or the command cannot be sent; there is then
    // no result to ask, and the message comes from the connection.
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(context) + ": " +
                                 (r ? trimmed(PQresultErrorMessage(r.get())) : error()));
}

std::string PgConnection::scalar(const std::string& sql,
                                 const std::vector<std::string>& parameters) {
    // These pointers borrow the strings in parameters, which outlive the call. No types are
    // passed, so the server infers each one or takes it from a cast such as $1::integer.
    std::vector<const char*> values;
    for (const std::string& p : parameters)
        values.push_back(p.c_str());
    const Result r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0),
                   &PQclear);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("kovra-erp: " +
                                 (r ? trimmed(PQresultErrorMessage(r.get())) : error()));
    // A caller cannot tell no row, NULL and an empty string apart.
    if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
        return {};
    return PQgetvalue(r.get(), 0, 0);
}

} // namespace kovra
