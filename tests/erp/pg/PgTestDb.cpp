/*
 * Opens a libpq connection for tests and runs single statements on it with text parameters. The
 * constructor picks a URI, connects and, for an ERP-role session, signs in with the passwords held
 * in two file-wide strings. Call createDemo or useErpPasswords before constructing such a session,
 * because with an empty demo password the sign-in is skipped. Queries share one helper that
 * returns an owning result; rows turns a failure into an exception, while error returns it as a
 * string.
 */
#include "tests/erp/pg/PgTestDb.h"

#include "erp/pg/KovraErpPg.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The pointers in values borrow from params, which outlives this blocking call. The null type
// array leaves the parameter types to the server, and the last 0 asks for results as text.
Result execParams(PGconn* conn, const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return Result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0),
                  &PQclear);
}

// A null result counts as failure, and so does the status libpq gives for an empty statement.
bool succeeded(const PGresult* r) {
    return r && (PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK);
}

} // namespace

std::string PgTestDb::uri() {
    const char* v = std::getenv("PENDREC_PG_URI");
    return v ? v : "";
}

namespace {
std::string demoPassword, rolePassword;
}

void PgTestDb::useErpPasswords(const std::string& demo, const std::string& role) {
    demoPassword = demo;
    rolePassword = role;
}

void PgTestDb::createDemo(long long titles, unsigned long long seed, const std::string& demo,
                          const std::string& role) {
    kovra::DemoOptions o;
    o.referenceDate = "2026-06-30";
    o.demoPassword = demo;
    o.rolePassword = role;
    o.overwrite = true;
    kovra::createPostgresDemoDatabase(uri(), titles, seed, o);
    // Runs only after the creation returned, so a throw leaves the earlier passwords in place.
    useErpPasswords(demo, role);
}

PgTestDb::PgTestDb(const std::string& options, As as, const std::string& otherUri) {
    const char* admin = std::getenv("PENDREC_PG_ADMIN_URI");
    const std::string u = !otherUri.empty() ? otherUri
                          : as == As::Admin ? std::string(admin ? admin : "")
                                            : uri();
    if (u.empty())
        throw std::runtime_error("PENDREC_PG_URI is not set (run under scripts/pg-cluster)");
    // The final 1 passed to PQconnectdbParams makes libpq expand a URI given as dbname. A null
    // options value is ignored, so options inside the URI still apply.
    const char* keys[] = {"dbname", "options", nullptr};
    const char* values[] = {u.c_str(), options.empty() ? nullptr : options.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error("cannot connect: " + message);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    if (as == As::ErpRole && !demoPassword.empty()) {
        try {
            kovra::erpLogin(conn_, "DEMO", demoPassword);
            kovra::erpSetRole(conn_, "KOVRA_USER", rolePassword);
        } catch (...) {
            // A constructor that throws never reaches the destructor, so the connection is closed
            // here.
            PQfinish(conn_);
            conn_ = nullptr;
            throw;
        }
    }
}

PgTestDb::~PgTestDb() {
    if (conn_)
        PQfinish(conn_);
}

std::vector<PgTestDb::Row> PgTestDb::rows(const std::string& sql,
                                          const std::vector<std::string>& params) {
    const Result r = execParams(conn_, sql, params);
    if (!succeeded(r.get()))
        throw std::runtime_error(std::string(PQerrorMessage(conn_)) + " in: " + sql);
    std::vector<Row> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Row row;
        for (int c = 0; c < PQnfields(r.get()); ++c) {
            // PQgetvalue returns an empty string for NULL too; only this check tells them apart.
            if (PQgetisnull(r.get(), i, c))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(PQgetvalue(r.get(), i, c));
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<std::string> PgTestDb::text(const std::string& sql,
                                          const std::vector<std::string>& params) {
    const auto r = rows(sql, params);
    // The caller gets nullopt both for no row and for a NULL in the first column.
    if (r.empty() || r[0].empty())
        return std::nullopt;
    return r[0][0];
}

std::string PgTestDb::error(const std::string& sql, const std::vector<std::string>& params) {
    const Result r = execParams(conn_, sql, params);
    if (succeeded(r.get()))
        return {};
    const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return primary ? primary : PQerrorMessage(conn_);
}
