#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

// A libpq session for the ERP's PostgreSQL tests, on the throwaway cluster that scripts/pg-cluster
// starts (PENDREC_PG_URI). Values come back as text, NULL as nullopt.
class PgTestDb {
public:
    using Row = std::vector<std::optional<std::string>>;

    // The cluster's database, optionally with libpq options ("-c kovra.clock_offset_days=3").
    explicit PgTestDb(const std::string& options = {});
    ~PgTestDb();
    PgTestDb(const PgTestDb&) = delete;
    PgTestDb& operator=(const PgTestDb&) = delete;

    // The URI of the cluster's database; empty outside scripts/pg-cluster.
    static std::string uri();

    PGconn* handle() const { return conn_; }
    // Runs one statement with parameters bound as text; throws std::runtime_error on failure.
    std::vector<Row> rows(const std::string& sql, const std::vector<std::string>& params = {});
    std::optional<std::string> text(const std::string& sql,
                                    const std::vector<std::string>& params = {});
    void exec(const std::string& sql, const std::vector<std::string>& params = {}) {
        rows(sql, params);
    }
    // The server's primary message of a statement expected to fail; empty when it succeeded.
    std::string error(const std::string& sql, const std::vector<std::string>& params = {});

private:
    PGconn* conn_ = nullptr;
};
