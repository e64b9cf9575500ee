// kovra-erp: creates demo ERP databases and runs plain SQLite statements on them with the ERP
// routines registered.
#include "erp/KovraErp.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage:\n"
                 "  kovra-erp create FILE [--titles N] [--seed S] [--force]\n"
                 "                        [--reference-date YYYY-MM-DD] [--no-unified-chart]\n"
                 "                        [--document-label TEXT]\n"
                 "  kovra-erp sql FILE \"SQL\"\n"
                 "settings: KOVRA_DEMO_PASSWORD (password of the demo login, stored hashed;\n"
                 "          required by create), KOVRA_DEMO_USER (demo login, default DEMO),\n"
                 "          KOVRA_ROLE_PASSWORD (role password, stored hashed)\n");
    return 2;
}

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
    const kovra::DemoSummary s =
        kovra::createDemoDatabase(path, titles, static_cast<std::uint64_t>(seed), options);
    if (options.rolePassword.empty())
        std::fprintf(stderr, "kovra-erp: KOVRA_ROLE_PASSWORD is not set; the database has no "
                             "role password and SET ROLE KOVRA_USER will fail\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %lld titles, %lld settlements, %lld instructions, %lld customers in %.2f s\n",
                path.c_str(), s.titles, s.settlements, s.instructions, s.customers, seconds);
    return 0;
}

int sql(int argc, char** argv) {
    if (argc != 4)
        return usage();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "kovra-erp: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return 1;
    }
    // Another program working on the file makes this one wait instead of failing at once.
    sqlite3_busy_timeout(db, kovra::busyTimeoutMs);
    int status = 0;
    if (kovra::registerRoutines(db) != SQLITE_OK) {
        std::fprintf(stderr, "kovra-erp: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    const char* tail = argv[3];
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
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
                if (sqlite3_column_type(st, c) == SQLITE_BLOB)
                    std::printf("<blob %d bytes>", sqlite3_column_bytes(st, c));
                else if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    std::fputs(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), stdout);
            }
            std::fputc('\n', stdout);
        }
        if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "kovra-erp: %s\n", sqlite3_errmsg(db));
            status = 1;
        }
        sqlite3_finalize(st);
        if (status)
            break;
    }
    sqlite3_close(db);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "create")
            return create(argc, argv);
        if (command == "sql")
            return sql(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kovra-erp: %s\n", e.what());
        return 1;
    }
    return usage();
}
