#include "erp/DemoData.h"
#include "erp/pg/KovraErpPg.h"
#include "erp/pg/PgConnection.h"
#include "erp/pg/PgCopySink.h"
#include "erp/pg/PgSchema.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kovra {

namespace {

std::string schemaList(const char* separator, bool quoted) {
    std::string out;
    for (const char* s : PgSchema::schemas) {
        if (!out.empty())
            out += separator;
        out += quoted ? "'" + std::string(s) + "'" : std::string(s);
    }
    return out;
}

// Statements that use no parameters but one bound text value.
bool execWith(PGconn* conn, const char* sql, const std::string& value) {
    const char* values[] = {value.c_str()};
    std::unique_ptr<PGresult, decltype(&PQclear)> r(
        PQexecParams(conn, sql, 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
    return r && (PQresultStatus(r.get()) == PGRES_TUPLES_OK ||
                 PQresultStatus(r.get()) == PGRES_COMMAND_OK);
}

} // namespace

DemoSummary createPostgresDemoDatabase(const std::string& uri, long long titles, std::uint64_t seed,
                                       const DemoOptions& options) {
    const DemoOptions resolved = resolveDemoOptions(options, titles);
    PgConnection db(uri);
    db.exec("SET client_min_messages = warning", "demo database");
    // The load's commit is flushed before the vacuum below: until it is, no row's commit can be
    // noted on its page, and no page marked visible to all.
    db.exec("SET synchronous_commit = on", "demo database");
    db.exec("BEGIN", "demo database");
    // Two creates on one database take turns instead of failing on each other's half-made objects.
    db.exec("SELECT pg_advisory_xact_lock(1263927295)", "demo database");
    db.exec(PgSchema::roles(), "demo database");
    db.exec(PgSchema::delegatedLoginRoles(), "demo database");
    const std::string existing =
        db.scalar("SELECT string_agg(nspname, ', ' ORDER BY nspname) FROM pg_namespace "
                  "WHERE nspname IN (" +
                  schemaList(", ", true) + ")");
    if (!existing.empty()) {
        if (!options.overwrite)
            throw std::runtime_error("demo database: the database already holds the schemas " +
                                     existing + " (use --force to replace them)");
        db.exec("DROP SCHEMA IF EXISTS " + schemaList(", ", false) + " CASCADE", "demo database");
    }
    db.exec("CREATE EXTENSION IF NOT EXISTS pgcrypto", "demo database");
    const std::string pgcrypto =
        db.scalar("SELECT quote_ident(n.nspname) FROM pg_extension e "
                  "JOIN pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'pgcrypto'");
    db.exec(PgSchema::tables(), "demo database");
    PgCopySink sink(db);
    const DemoSummary summary = generateDemoData(sink, titles, seed, resolved);
    db.exec(PgSchema::indexes(), "demo database");
    db.exec(PgSchema::routines(pgcrypto), "demo database");
    db.exec(PgSchema::grants(), "demo database");
    db.exec(PgSchema::delegatedLogin(), "demo database");
    db.exec("ANALYZE kovra_fin.titulo_receber, kovra_fin.baixa_titulo_receber, "
            "kovra_fin.instrucao_titulo, kovra_fin.cliente, kovra_ven.entidade, kovra_fin.bordero",
            "demo database");
    db.exec(PgSchema::ownerRoleDropped(), "demo database");
    db.exec("COMMIT", "demo database");
    // A bulk load leaves every row without its hint bits and the visibility map empty: the first
    // reports would pay for setting them, and autovacuum would do it meanwhile on the same cores,
    // so the tables are vacuumed at once, as after any bulk load (the large ones were analyzed
    // above, while this login still owned them). The database's owner may vacuum them; for
    // another login the server skips them (a warning this connection does not show) and
    // autovacuum sees to them later.
    const std::string tables =
        db.scalar("SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') "
                  "FROM pg_tables WHERE schemaname IN (" +
                  schemaList(", ", true) + ")");
    db.exec("VACUUM " + tables, "demo database");
    return summary;
}

void grantErpRole(const std::string& uri, const std::string& login) {
    PgConnection db(uri);
    db.exec("SET client_min_messages = warning");
    // The login is quoted as an identifier by the server, so it can only ever name a role.
    db.exec(db.scalar("SELECT format('GRANT kovra_user TO %I', $1::text)", {login}));
}

bool armAccountingFailure(pg_conn* conn, int inconsistencies) {
    return execWith(conn, "SELECT kovra_fis.pkg_contabilizacao$arma_falha($1::integer)",
                    std::to_string(inconsistencies));
}

} // namespace kovra
