#include "erp/DemoData.h"
#include "erp/pg/KovraErpPg.h"
#include "erp/pg/PgConnection.h"
#include "erp/pg/PgCopySink.h"
#include "erp/pg/PgSchema.h"

#include <libpq-fe.h>

#include <cstdlib>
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

// KOVRA_LOGIN_ATTEMPTS when it is a whole number, else 5.
int loginAttempts() {
    if (const char* v = std::getenv("KOVRA_LOGIN_ATTEMPTS"); v && *v) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (*end == '\0' && n >= 0 && n <= 1000000)
            return static_cast<int>(n);
    }
    return 5;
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
    // SYSDATE is the database server's clock, in the database's zone: the zone this session has
    // (the server's, unless PGTZ or the URI set another), kept in sys.fuso_horario(), not each
    // client's. A database setting would do as well, but PostgreSQL 15 lets only a superuser set
    // a custom one for a database.
    db.exec("DO $$ BEGIN EXECUTE format('CREATE FUNCTION sys.fuso_horario() RETURNS text "
            "LANGUAGE sql IMMUTABLE AS %L', format('SELECT %L::text', "
            "current_setting('TimeZone'))); END $$",
            "demo database");
    PgCopySink sink(db);
    const DemoSummary summary = generateDemoData(sink, titles, seed, resolved);
    db.exec(PgSchema::indexes(), "demo database");
    db.exec(PgSchema::routines(pgcrypto), "demo database");
    db.exec("ANALYZE kovra_fin.titulo_receber, kovra_fin.baixa_titulo_receber, "
            "kovra_fin.instrucao_titulo, kovra_fin.cliente, kovra_ven.entidade, kovra_fin.bordero",
            "demo database");
    // Logins are locked after this many attempts without success (KOVRA_LOGIN_ATTEMPTS, 0 for
    // never); each gets the sequence that counts them.
    db.scalar("INSERT INTO kovra.politica_login (tentativas) VALUES ($1::integer) "
              "RETURNING tentativas",
              {std::to_string(loginAttempts())});
    db.exec("DO $$ DECLARE u text; BEGIN FOR u IN SELECT username FROM kovra.usuario_senha LOOP "
            "EXECUTE format('CREATE SEQUENCE kovra.%I', kovra.tentativas_nome(u)); END LOOP; "
            "END $$",
            "demo database");
    db.exec(PgSchema::hiddenTables(), "demo database");
    db.exec(PgSchema::views(), "demo database");
    db.exec(PgSchema::grants(), "demo database");
    db.exec(PgSchema::delegatedLogin(), "demo database");
    db.exec("COMMIT", "demo database");
    // This login leaves the owner role whatever happens from here on: a failed vacuum costs the
    // demo nothing, a kept membership would let it read the hashes.
    struct OwnerRoleDropped {
        PgConnection& db;
        bool done = false;
        void drop() {
            done = true;
            db.exec(PgSchema::ownerRoleDropped(), "demo database");
        }
        ~OwnerRoleDropped() {
            if (!done)
                PQclear(PQexec(db.handle(), PgSchema::ownerRoleDropped().c_str()));
        }
    } owner{db};
    // A bulk load leaves every row without its hint bits and the visibility map empty: the first
    // reports would pay for setting them, and autovacuum would do it meanwhile on the same cores,
    // so the tables are vacuumed at once, as after any bulk load (the large ones were analyzed
    // above). Still acting as the owner role: the tables sit in its schema kovra_dados, which no
    // login reaches.
    const std::string tables =
        db.scalar("SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') "
                  "FROM pg_tables WHERE schemaname IN (" +
                  schemaList(", ", true) + ")");
    db.exec("VACUUM " + tables, "demo database");
    owner.drop();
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
