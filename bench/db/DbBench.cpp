// Database engine benchmark over a 1,000,000-row table:
//  - first row: open() of a query over the whole table until its first row is readable;
//  - full scan: every value of every row through Query, against a plain sqlite3_step loop over
//    the same statement reading the same columns (and against stepping alone), in one run;
//  - reopen: the engine's own cost of closing and reopening the same text 10,000 times, i.e. the
//    time beyond what the same reset/bind/step/read work costs in plain SQLite.
// Prints medians over several runs.

#include "erp/sqlite/SqliteExec.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace pendrec;
using namespace pendrec::db;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 5;
constexpr int kReopens = 10000;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the samples by value, so sorting leaves the caller's vector in run order; main still reads
// first.front() as the first run. It returns the element at size / 2: the third smallest of five,
// or the upper of the two middle ones for an even count. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void exec(sqlite3* db, const char* sql) {
    kovra::execOrThrow(db, sql, "setup failed");
}

// A plain consumer of the statement: step and read every column by its type.
double plainScan(sqlite3* db, const char* sql, bool readColumns, long long* checksum) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    // The clock starts after the prepare, so the plain figure holds stepping and reading only,
    // while the clock in engineScan also covers open().
    const auto t0 = Clock::now();
    const int n = sqlite3_column_count(s);
    long long sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Without column reads the sum is simply a row count, which main checks against kRows.
        if (!readColumns) {
            ++sum;
            continue;
        }
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(s, i);
                break;
            case SQLITE_FLOAT:
                sum += (long long)sqlite3_column_double(s, i);
                break;
            case SQLITE_TEXT:
                // The text call comes first because sqlite3_column_bytes then reports the length
                // of that UTF-8 form.
                sqlite3_column_text(s, i);
                sum += sqlite3_column_bytes(s, i);
                break;
            default:
                break;
            }
        }
    }
    const double t = ms(Clock::now() - t0);
    sqlite3_finalize(s);
    *checksum = sum;
    return t;
}

double engineScan(const char* sql, long long* checksum) {
    Query q(QStringLiteral("Bench"));
    q.setSql(QString::fromLatin1(sql));
    q.setUnidirectional(true);
    // The text is set before the clock starts, but open() is inside it.
    const auto t0 = Clock::now();
    q.open();
    const int n = q.fieldCount();
    long long sum = 0;
    while (!q.eof()) {
        for (int i = 0; i < n; ++i) {
            const Variant& v = q.value(i);
            switch (v.type()) {
            case VarType::Integer:
            case VarType::Int64:
                sum += v.toInt64();
                break;
            case VarType::Double:
                sum += (long long)v.toDouble();
                break;
            case VarType::UString:
                sum += v.toString().size();
                break;
            case VarType::Date:
                // EMISSAO is stored as text such as 2024-05-21 00:00:00, which is 19 characters,
                // so a date adds what the plain loop adds for the same column.
                sum += 19;
                break;
            default:
                break;
            }
        }
        q.next();
    }
    const double t = ms(Clock::now() - t0);
    *checksum = sum;
    return t;
}

} // namespace

int main() {
    sqlite3* h = nullptr;
    sqlite3_open(":memory:", &h);
    std::printf("building %d rows...\n", kRows);
    // The quotes make KOVRA_FIN.TITULO one table name with a dot in it, not a table in a schema.
    // Statements given straight to SQLite must quote it the same way; those given to Query write
    // it unquoted.
    exec(h, "CREATE TABLE \"KOVRA_FIN.TITULO\"(SEQ INTEGER PRIMARY KEY, CLIENTE INTEGER, "
            "NOME TEXT, EMISSAO TEXT, VALOR REAL)");
    // The limit in the text must stay equal to kRows, which the scan check and the reopen keys
    // rely on. Every column follows from i: row 1000 gets CLIENTE 3, NOME Cliente 3, EMISSAO
    // 2024-05-21 00:00:00 and VALOR 10.0.
    exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO \"KOVRA_FIN.TITULO\" SELECT i, i % 997, 'Cliente ' || (i % 997), "
            "printf('2024-%02d-%02d 00:00:00', 1 + i % 12, 1 + i % 28), (i % 100000) / 100.0 "
            "FROM n");
    Database db(QStringLiteral("Bench"));
    // An in-memory database belongs to its connection, so the engine has to share h with the plain
    // loops to see the same rows.
    db.attach(h);

    // First row of a query over the whole table.
    std::vector<double> first;
    for (int r = 0; r < kRuns; ++r) {
        Query q(QStringLiteral("Bench"));
        q.setSql(QStringLiteral("SELECT SEQ, CLIENTE, NOME, EMISSAO, VALOR FROM KOVRA_FIN.TITULO "
                                "WHERE VALOR >= :v ORDER BY SEQ"));
        // No VALOR is negative, so the condition keeps every row and the query still spans the
        // whole table.
        q.paramByName(QStringLiteral("v")).setAsFloat(0);
        const auto t0 = Clock::now();
        q.open();
        // The volatile target keeps the compiler from dropping the read, so the time includes
        // fetching a value from the first row.
        volatile int seq = q.field(0).asInteger();
        (void)seq;
        first.push_back(ms(Clock::now() - t0));
    }
    std::printf("first row of %d: first open %.3f ms (translation and prepare included), "
                "median %.3f ms (target < 10 ms)\n",
                kRows, first.front(), median(first));

    // Full scan: the same statement through the engine and through plain SQLite.
    const char* oracle = "SELECT SEQ, CLIENTE, NOME, EMISSAO, VALOR FROM KOVRA_FIN.TITULO";
    const char* plain = "SELECT SEQ, CLIENTE, NOME, EMISSAO, VALOR FROM \"KOVRA_FIN.TITULO\"";
    std::vector<double> eng, raw, stepOnly, ratio, ratioStep;
    // The three scans run back to back in each round, and the ratios are taken per round before
    // the median, so a slow spell of the machine tends to affect both sides of a ratio.
    for (int r = 0; r < kRuns; ++r) {
        long long c1 = 0, c2 = 0, c3 = 0;
        const double p = plainScan(h, plain, true, &c2);
        const double e = engineScan(oracle, &c1);
        const double s = plainScan(h, plain, false, &c3);
        if (c3 != kRows) {
            std::fprintf(stderr, "plain scan saw %lld rows\n", c3);
            return 1;
        }
        eng.push_back(e);
        raw.push_back(p);
        stepOnly.push_back(s);
        // Plain time over engine time gives relative speed: 200 ms plain against 250 ms in the
        // engine is 0.8, printed as 80%. Higher means a faster engine.
        ratio.push_back(p / e);
        ratioStep.push_back(s / e);
        (void)c1;
    }
    std::printf("full scan: engine %.1f ms, plain step+read %.1f ms, plain step only %.1f ms\n",
                median(eng), median(raw), median(stepOnly));
    std::printf("full scan speed vs plain step+read loop: %.0f%% (target >= 70%%)\n",
                100 * median(ratio));
    std::printf("full scan speed vs bare step loop: %.0f%%\n", 100 * median(ratioStep));

    // Reopening the same text: engine cost beyond the SQLite work of the same reopen.
    const char* oneRow = "SELECT SEQ, NOME, VALOR FROM KOVRA_FIN.TITULO WHERE SEQ = :k";
    std::vector<double> overhead;
    for (int r = 0; r < kRuns; ++r) {
        Query q(QStringLiteral("Bench"));
        q.setSql(QString::fromLatin1(oneRow));
        // The clock starts after setSql but before the first open(), so whatever that open does
        // once for a new text is spread over all kReopens rounds.
        auto t0 = Clock::now();
        long long sum = 0;
        for (int i = 0; i < kReopens; ++i) {
            q.close();
            // The product is taken before the remainder. The largest is 9999 * 97 = 969903, below
            // kRows, so the keys are all different, run from 1 to 969904 and each match one row.
            q.paramByName(QStringLiteral("k")).setAsInteger(1 + i * 97 % kRows);
            q.open();
            sum += q.field(0).asInteger();
        }
        const double e = ms(Clock::now() - t0);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, "SELECT SEQ, NOME, VALOR FROM \"KOVRA_FIN.TITULO\" WHERE SEQ = ?1",
                           -1, &s, nullptr);
        t0 = Clock::now();
        long long sum2 = 0;
        for (int i = 0; i < kReopens; ++i) {
            // SQLite refuses to bind to a statement that has been stepped and not reset, so the
            // reset must come before the new key.
            sqlite3_reset(s);
            sqlite3_bind_int(s, 1, 1 + i * 97 % kRows);
            sqlite3_step(s);
            sum2 += sqlite3_column_int64(s, 0);
            sqlite3_column_text(s, 1);
            sqlite3_column_double(s, 2);
        }
        const double p = ms(Clock::now() - t0);
        sqlite3_finalize(s);
        // Both loops add up the SEQ they read for the same keys, so unequal sums mean the two
        // sides did not do the same work and the timing would compare nothing.
        if (sum != sum2) {
            std::fprintf(stderr, "reopen results differ\n");
            return 1;
        }
        // Milliseconds become microseconds per open: 150 ms in the engine against 50 ms plain
        // leaves 100 ms, or 10 us for each of 10,000 opens.
        overhead.push_back((e - p) * 1000.0 / kReopens);
    }
    std::printf("reopen: engine cost beyond SQLite %.2f us per open (target < 20 us)\n",
                median(overhead));
    // main opened the handle and closes it itself, once the Database has let go of it.
    db.detach();
    sqlite3_close(h);
    return 0;
}
