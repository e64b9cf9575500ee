#pragma once

#include <string>
#include <vector>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace kovra {

// One libpq connection for the ERP tools: opened from a postgresql:// URI, closed with the object.
// Failures become std::runtime_error carrying the server's message, never the URI (which may hold
// a password).
class PgConnection {
public:
    explicit PgConnection(const std::string& uri);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PGconn* handle() const { return conn_; }
    // Runs every statement of sql (no parameters); throws on failure.
    void exec(const std::string& sql, const char* context = "kovra-erp");
    // The first value of the first row, or empty when there is none or it is NULL.
    // Parameters are bound as text ($1, $2…), never spliced into the SQL.
    std::string scalar(const std::string& sql, const std::vector<std::string>& parameters = {});
    // The primary error message of the connection, trimmed.
    std::string error() const;

private:
    PGconn* conn_ = nullptr;
};

// True for a text that names a PostgreSQL database rather than a file.
bool isPostgresUri(const std::string& text);

} // namespace kovra
