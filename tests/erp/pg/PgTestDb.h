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

    // Who the session is: the cluster's login signed in to the ERP with the role set (with the
    // passwords of useErpPasswords; without them, as Login), the cluster's login alone (a member
    // of kovra_user that set no role), or the cluster's superuser.
    enum class As { ErpRole, Login, Admin };

    // The cluster's database, optionally with libpq options ("-c kovra.clock_offset_days=3");
    // another login's URI may stand in for the cluster's.
    explicit PgTestDb(const std::string& options = {}, As as = As::ErpRole,
                      const std::string& otherUri = {});
    explicit PgTestDb(As as) : PgTestDb({}, as) {}
    ~PgTestDb();
    PgTestDb(const PgTestDb&) = delete;
    PgTestDb& operator=(const PgTestDb&) = delete;

    // The URI of the cluster's database; empty outside scripts/pg-cluster.
    static std::string uri();
    // The demo and role passwords of the database the suite made, for As::ErpRole sessions.
    static void useErpPasswords(const std::string& demo, const std::string& role);
    // Makes the suite's demo database anew (titles at 2026-06-30) and uses its passwords.
    static void createDemo(long long titles, unsigned long long seed, const std::string& demo,
                           const std::string& role);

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
