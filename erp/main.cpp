// kovra-erp: creates demo ERP databases (an SQLite file, or a PostgreSQL database named by a
// postgresql:// URI) and runs plain SQL statements on them with the ERP routines at hand.
#include "erp/pg/KovraErpPg.h"
#include "erp/pg/PgConnection.h"
#include "erp/sqlite/DelegatedLogin.h"
#include "erp/sqlite/KovraErp.h"

#include <libpq-fe.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// Returns 2, so that a wrong command line can be told from a failed run, which exits with 1.
int usage() {
    std::fprintf(
        stderr,
        "usage:\n"
        "  kovra-erp create FILE [--titles N] [--seed S] [--force]\n"
        "                        [--reference-date YYYY-MM-DD] [--no-unified-chart]\n"
        "                        [--document-label TEXT]\n"
        "  kovra-erp sql FILE \"SQL\"   (PostgreSQL: logs in as KOVRA_DEMO_USER and sets the\n"
        "                            role when KOVRA_DEMO_PASSWORD, KOVRA_ROLE_PASSWORD are set)\n"
        "  kovra-erp grant postgresql://... LOGIN   (LOGIN may use the ERP)\n"
        "  kovra-erp grant --server FILE LOGIN      (LOGIN is a report server's: it may open\n"
        "                            sessions as other users with sys.login_delegado)\n"
        "  kovra-erp grant --admin postgresql://... LOGIN   (LOGIN reads the ERP's audit)\n"
        "FILE may be a postgresql:// URI (libpq also reads PGPASSWORD and ~/.pgpass)\n"
        "settings: KOVRA_DEMO_PASSWORD (password of the demo login, stored hashed;\n"
        "          required by create), KOVRA_DEMO_USER (demo login, default DEMO),\n"
        "          KOVRA_ROLE_PASSWORD (role password, stored hashed)\n");
    return 2;
}

// Accepts a whole decimal number with nothing after it: "12x" and "" fail and leave out untouched.
bool parseNumber(const char* text, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!end || *end || end == text)
        return false;
    out = v;
    return true;
}

int create(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string path = argv[2];
    long long titles = 500, seed = 1;
    kovra::DemoOptions options = kovra::DemoOptions::fromEnvironment();
    for (int k = 3; k < argc; ++k) {
        const std::string a = argv[k];
        // An option that takes a value counts only when one follows; as the last argument,
        // --titles matches no branch and ends in usage().
        if (a == "--titles" && k + 1 < argc) {
            if (!parseNumber(argv[++k], titles) || titles < 0)
                return usage();
        } else if (a == "--seed" && k + 1 < argc) {
            if (!parseNumber(argv[++k], seed))
                return usage();
        } else if (a == "--reference-date" && k + 1 < argc) {
            options.referenceDate = argv[++k];
        } else if (a == "--document-label" && k + 1 < argc) {
            options.documentLabel = argv[++k];
        } else if (a == "--force") {
            options.overwrite = true;
        } else if (a == "--no-unified-chart") {
            options.unifiedChartOfAccounts = false;
        } else {
            return usage();
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const bool postgres = kovra::isPostgresUri(path);
    // A negative seed wraps when cast, so -1 becomes 2^64 - 1 and is accepted like other seeds.
    const kovra::DemoSummary s =
        postgres
            ? kovra::createPostgresDemoDatabase(path, titles, static_cast<std::uint64_t>(seed),
                                                options)
            : kovra::createDemoDatabase(path, titles, static_cast<std::uint64_t>(seed), options);
    // Only a warning: the database has been made by now and the command still exits with 0.
    if (options.rolePassword.empty())
        std::fprintf(stderr, "kovra-erp: KOVRA_ROLE_PASSWORD is not set; the database has no "
                             "role password and SET ROLE KOVRA_USER will fail\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A URI may carry a password: it is never echoed.
    std::printf("%s: %lld titles, %lld settlements, %lld instructions, %lld customers in %.2f s\n",
                postgres ? "PostgreSQL database" : path.c_str(), s.titles, s.settlements,
                s.instructions, s.customers, seconds);
    return 0;
}

void printValue(const char* text) {
    std::fputs(text, stdout);
}

// Every result of the statements in turn, rows tab-separated, NULL empty, as for SQLite. The
// session gets KOVRA_CLOCK_OFFSET_DAYS as SYSDATE's shift, as the SQLite routines read it.
int sqlPostgres(const char* uri, const char* text) {
    kovra::PgConnection db(uri);
    // The last argument, false, makes the setting last for the session and not just for the
    // current transaction, so the statements below still see it.
    if (const char* offset = std::getenv("KOVRA_CLOCK_OFFSET_DAYS"); offset && *offset)
        db.scalar("SELECT set_config('kovra.clock_offset_days', $1, false)", {offset});
    PGconn* conn = db.handle();
    // The ERP's rows show only to a session that logged in and set the role with its password.
    const char* user = std::getenv("KOVRA_DEMO_USER");
    const char* password = std::getenv("KOVRA_DEMO_PASSWORD");
    // The login comes first, then the role. A refused password throws, so the caller's SQL is not
    // sent at all.
    if (password && *password)
        kovra::erpLogin(conn, user && *user ? user : "DEMO", password);
    if (const char* role = std::getenv("KOVRA_ROLE_PASSWORD"); role && *role)
        kovra::erpSetRole(conn, "KOVRA_USER", role);
    // PQsendQuery lets the results be fetched one by one, where PQexec would keep just the last:
    // "SELECT 1; SELECT 2" prints two rows. The server runs such a text as one transaction unless
    // it contains its own BEGIN or COMMIT.
    if (!PQsendQuery(conn, text)) {
        std::fprintf(stderr, "kovra-erp: %s\n", db.error().c_str());
        return 1;
    }
    int status = 0;
    // Reading goes on after an error until PQgetResult returns null, which is how libpq marks the
    // end of the query; status keeps the failure.
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(r); ++row) {
                for (int c = 0; c < PQnfields(r); ++c) {
                    if (c)
                        std::fputc('\t', stdout);
                    // A null prints nothing between its tabs: the row 1, NULL, 3 comes out as 1,
                    // two tabs and 3.
                    if (!PQgetisnull(r, row, c))
                        printValue(PQgetvalue(r, row, c));
                }
                std::fputc('\n', stdout);
            }
        } else if (st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY) {
            // libpq ends its message with a newline, hence none in the format.
            std::fprintf(stderr, "kovra-erp: %s", PQresultErrorMessage(r));
            status = 1;
        }
        PQclear(r);
    }
    return status;
}

int grant(int argc, char** argv) {
    // Counting the program and command names, five arguments mean a flag is present and four the
    // plain form with the URI in argv[2]; kind stays empty for the latter.
    const std::string kind = argc == 5 ? argv[2] : "";
    if (argc == 5 && kind == "--server") {
        if (kovra::isPostgresUri(argv[3]))
            kovra::grantServerRole(argv[3], argv[4]);
        else
            kovra::grantServerLogin(argv[3], argv[4]);
        return 0;
    }
    // --admin works on PostgreSQL only; with a file it drops to the check below, where five
    // arguments lead to usage().
    if (argc == 5 && kind == "--admin" && kovra::isPostgresUri(argv[3])) {
        kovra::grantAdminRole(argv[3], argv[4]);
        return 0;
    }
    if (argc != 4 || !kovra::isPostgresUri(argv[2]))
        return usage();
    kovra::grantErpRole(argv[2], argv[3]);
    return 0;
}

int sql(int argc, char** argv) {
    if (argc != 4)
        return usage();
    if (kovra::isPostgresUri(argv[2]))
        return sqlPostgres(argv[2], argv[3]);
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a mistyped file name is an error and does not leave a new empty
    // database behind. A failed open can still hand back a handle, which has to be closed; closing
    // null does nothing.
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "kovra-erp: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    // Another program working on the file makes this one wait instead of failing at once.
    sqlite3_busy_timeout(db, kovra::busyTimeoutMs);
    int status = 0;
    // The routines must be there before anything is prepared, because SQLite resolves function
    // names while compiling a statement.
    if (kovra::registerRoutines(db) != SQLITE_OK) {
        std::fprintf(stderr, "kovra-erp: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    const char* tail = argv[3];
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
        // Compiles the first statement in the text and moves tail past it. Preparing one at a time
        // lets a later statement use a table that an earlier one created.
        if (sqlite3_prepare_v2(db, tail, -1, &st, &tail) != SQLITE_OK) {
            std::fprintf(stderr, "kovra-erp: %s\n", sqlite3_errmsg(db));
            status = 1;
            break;
        }
        if (!st)
            continue; // only whitespace or a comment left
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                if (c)
                    std::fputc('\t', stdout);
                // A blob shows as its size, since raw bytes could hold zeros that would cut the
                // text short.
                if (sqlite3_column_type(st, c) == SQLITE_BLOB)
                    std::printf("<blob %d bytes>", sqlite3_column_bytes(st, c));
                else if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    std::fputs(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), stdout);
            }
            std::fputc('\n', stdout);
        }
        // The loop also ends on an error or a busy timeout; rows printed before that stay in the
        // output.
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "kovra-erp: %s\n", sqlite3_errmsg(db));
            status = 1;
        }
        // Finalized even after a failure, as sqlite3_close refuses to close a connection with open
        // statements. Earlier statements outside an explicit transaction remain committed.
        sqlite3_finalize(st);
        if (status)
            break;
    }
    sqlite3_close(db);
    return status;
}

} // namespace

// The commands return their own exit code; a std::exception from the database code becomes a
// message on stderr and exit code 1 here.
int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "create")
            return create(argc, argv);
        if (command == "sql")
            return sql(argc, argv);
        if (command == "grant")
            return grant(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kovra-erp: %s\n", e.what());
        return 1;
    }
    return usage();
}
