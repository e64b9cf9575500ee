// Cost of the title value routines per call on a demo database, as a report query calls them.
#include "erp/sqlite/KovraErp.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
    double wall = 0;
    double cpu = 0; // this process only: meaningful on a machine shared with other jobs
};

// Runs the statement with the base date bound, returns the seconds it took.
Timing timeQuery(sqlite3* db, const std::string& sql, const char* date, double& sum) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so date must outlive the
    // statement; main passes a literal. One bind serves every ?1 in the text.
    sqlite3_bind_text(st, 1, date, -1, SQLITE_STATIC);
    // Both clocks start after the prepare and the bind, so only stepping and reading count.
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    // The sum starts afresh on each call, so after several runs the caller holds the total of the
    // last one, not of all.
    sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        sum += sqlite3_column_double(st, 0);
    Timing t{seconds(start), double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
    sqlite3_finalize(st);
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: erp_bench DEMO.db [runs]\n");
        return 2;
    }
    // At least one run is forced, since median and min_element need a sample; text that is not a
    // number gives 0 from atoi and so becomes 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        kovra::registerRoutines(db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // A negative cache_size is in KiB, so this allows 256 MiB of page cache.
    sqlite3_exec(db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
    const char* date = "2026-06-30 12:00:00";
    // This is the divisor for the per-call figures and matches the key limit of 100000 written in
    // each case's text. The two must change together, and the demo database needs a title for each
    // key from 1 to 100000.
    const long long calls = 100000;
    const std::string t = "\"KOVRA_FIN.TITULO_RECEBER\"";
    // The opening quote is closed by the text that follows each use, after the routine's name, so
    // package and routine form one quoted function name.
    const std::string f = "\"KOVRA_FIN.PKG_TITULO_RECEBER.";

    // callsPerRow tells how many routine calls one result row makes, so that the five-value case
    // compares per call with the others. The scattered case turns key k into k * 7919 % MAX + 1,
    // which stays within 1 to MAX: with MAX at 100000, keys 1 and 2 become 7920 and 15839.
    struct Case {
        const char* name;
        std::string sql;
        int callsPerRow;
    } cases[] = {
        {"VALOR_ATUALIZADO, titles in key order",
         "SELECT " + f + "VALOR_ATUALIZADO\"(SEQUENCIAL_TITULO_RECEBER, ?1) FROM " + t +
             " WHERE SEQUENCIAL_TITULO_RECEBER <= 100000",
         1},
        {"VALOR_ATUALIZADO, titles in scattered order",
         "SELECT " + f +
             "VALOR_ATUALIZADO\"((SEQUENCIAL_TITULO_RECEBER * 7919) % (SELECT "
             "MAX(SEQUENCIAL_TITULO_RECEBER) FROM " +
             t + ") + 1, ?1) FROM " + t + " WHERE SEQUENCIAL_TITULO_RECEBER <= 100000",
         1},
        {"five values of each title (a report row)",
         "SELECT " + f + "VALOR_ABERTO\"(K, ?1) + " + f + "VALOR_ATUALIZADO\"(K, ?1) + " + f +
             "VALOR_MORA\"(K, ?1) + " + f + "VALOR_MULTA\"(K, ?1) + " + f +
             "VALOR_DESCONTO\"(K, ?1) FROM (SELECT SEQUENCIAL_TITULO_RECEBER K FROM " + t +
             " WHERE SEQUENCIAL_TITULO_RECEBER <= 100000)",
         5},
    };
    double sum = 0;
    timeQuery(db, cases[0].sql, date, sum); // warm the page cache
    for (const Case& c : cases) {
        std::vector<double> wall, cpu;
        for (int r = 0; r < runs; ++r) {
            const Timing t = timeQuery(db, c.sql, date, sum);
            // Seconds become microseconds per call: 0.5 s for the five-value case is spread over
            // 500,000 calls, giving 1 us.
            wall.push_back(t.wall * 1e6 / double(calls * c.callsPerRow));
            cpu.push_back(t.cpu * 1e6 / double(calls * c.callsPerRow));
        }
        std::printf("%-45s median %.2f us per call, cpu %.2f us (wall min %.2f, max %.2f, %d "
                    "runs)\n",
                    c.name, median(wall), median(cpu), *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()), runs);
    }

    // The rows a pending receivables run reads: open titles of type P issued by the date.
    const std::string open =
        "SELECT " + f +
        "VALOR_ATUALIZADO\"(V.SEQUENCIAL_TITULO_RECEBER, ?1) FROM "
        "\"KOVRA_FIN.V_TITULO_RECEBER_GERAL\" V WHERE V.TIPO = 'P' AND (V.DATA_BAIXA IS NULL OR "
        "V.DATA_BAIXA > ?1) AND V.DATA_EMISSAO <= ?1 AND " +
        f + "VALOR_ABERTO\"(V.SEQUENCIAL_TITULO_RECEBER, ?1) > 0";
    // How many rows pass the filter depends on the database, so this query is reported in seconds
    // for the whole run rather than per call.
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
        const Timing t = timeQuery(db, open, date, sum);
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    std::printf("%-45s median %.3f s, cpu %.3f s (total updated value %.2f)\n",
                "open titles with their updated values", median(wall), median(cpu), sum);
    sqlite3_close(db);
    return 0;
}
