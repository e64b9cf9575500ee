// One query read to its end through one of the ways libpq can deliver rows, on a connection of
// its own:
//
//   pg_fetch_bench URI WAY SQLFILE [PARAMFILE] [--twice]
//
// WAY is one of
//   hold        DECLARE ... WITH HOLD with no transaction open, FETCH 200 then 2000 a time
//   hold-tx     the same inside a transaction opened for it and committed after CLOSE
//   savepoint   inside a transaction opened beforehand (a host's), cursor without HOLD; the
//               DECLARE and every FETCH in a savepoint of their own
//   scroll-tx   hold-tx with a SCROLL cursor
//   single-row  PQsendQueryParams in single-row mode: one round trip, the connection busy until
//               the last row
//   whole       PQexecParams: the whole result in the client's memory
// --twice reads the result a second time after the first: the cursor ways that can scroll back
// with MOVE ABSOLUTE 0 (scroll-tx), the others by running the query again.
//
// PARAMFILE holds one parameter a line, "TYPE VALUE" (TYPE a type OID, 0 to let the server infer
// it) or "null TYPE". Each value read is looked at (its length summed), as a reader would.
//
// The connection logs in to the ERP as pendrec-host does (KOVRA_DEMO_USER, KOVRA_DEMO_PASSWORD,
// KOVRA_ROLE_PASSWORD), company 1, with the report's session rows (the kinds of titles it lists).
//
// Prints one line: time to the first row and to the last (ms), rows, the server's temporary
// file bytes for this connection (pg_stat_database, read after its backend ended), and the
// growth of this process's peak resident memory (MB).

#include "erp/pg/KovraErpPg.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double peakMb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

[[noreturn]] void die(const char* what, PGconn* c, PGresult* r = nullptr) {
    std::fprintf(stderr, "pg_fetch_bench: %s: %s", what,
                 r ? PQresultErrorMessage(r) : PQerrorMessage(c));
    std::exit(1);
}

void exec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        die(sql.c_str(), c, r);
    PQclear(r);
}

struct Params {
    std::vector<Oid> types;
    std::vector<std::string> values;
    std::vector<const char*> pointers;
};

Params readParams(const char* path) {
    Params p;
    if (!path)
        return p;
    std::ifstream f(path);
    std::string line;
    std::vector<bool> nulls;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        const bool null = first == "null";
        Oid type = 0;
        if (null)
            in >> type;
        else
            type = Oid(std::strtoul(first.c_str(), nullptr, 10));
        std::string value;
        std::getline(in, value);
        if (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        p.types.push_back(type);
        p.values.push_back(value);
        nulls.push_back(null);
    }
    for (size_t i = 0; i < p.values.size(); ++i)
        p.pointers.push_back(nulls[i] ? nullptr : p.values[i].c_str());
    return p;
}

struct Reading {
    long rows = 0;
    long bytes = 0;
    double firstMs = -1;
    Clock::time_point start;

    void take(const PGresult* r) {
        auto* res = const_cast<PGresult*>(r);
        const int n = PQntuples(res), cols = PQnfields(res);
        if (n > 0 && firstMs < 0)
            firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < cols; ++j)
                bytes += PQgetlength(res, i, j);
        rows += n;
    }
};

// FETCH in batches until a short one; `guarded` wraps each in a savepoint.
void fetchAll(PGconn* c, const std::string& cursor, Reading& reading, bool guarded) {
    int batch = 200;
    for (;;) {
        if (guarded)
            exec(c, "SAVEPOINT bench_statement");
        const std::string sql = "FETCH FORWARD " + std::to_string(batch) + " FROM " + cursor;
        PGresult* r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die("FETCH", c, r);
        if (guarded)
            exec(c, "RELEASE SAVEPOINT bench_statement");
        reading.take(r);
        const bool last = PQntuples(r) < batch;
        PQclear(r);
        if (last)
            return;
        batch = 2000;
    }
}

void declare(PGconn* c, const std::string& head, const std::string& sql, const Params& p,
             bool guarded) {
    if (guarded)
        exec(c, "SAVEPOINT bench_statement");
    const std::string text = head + sql;
    PGresult* r = PQexecParams(c, text.c_str(), int(p.types.size()), p.types.data(),
                               p.pointers.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        die("DECLARE", c, r);
    PQclear(r);
    if (guarded)
        exec(c, "RELEASE SAVEPOINT bench_statement");
}

void readOnce(PGconn* c, const std::string& way, const std::string& sql, const Params& p,
              Reading& reading, bool again) {
    if (way == "hold" || way == "hold-tx" || way == "scroll-tx") {
        const bool tx = way != "hold";
        const bool scroll = way == "scroll-tx";
        if (again && scroll) {
            exec(c, "MOVE ABSOLUTE 0 IN bench_c");
            fetchAll(c, "bench_c", reading, false);
            exec(c, "CLOSE bench_c");
            exec(c, "COMMIT");
            return;
        }
        if (tx)
            exec(c, "BEGIN");
        declare(c,
                std::string("DECLARE bench_c ") + (scroll ? "SCROLL" : "NO SCROLL") +
                    " CURSOR WITH HOLD FOR ",
                sql, p, false);
        fetchAll(c, "bench_c", reading, false);
        if (scroll)
            return; // read again or closed by the caller
        exec(c, "CLOSE bench_c");
        if (tx)
            exec(c, "COMMIT");
    } else if (way == "savepoint") {
        declare(c, "DECLARE bench_c NO SCROLL CURSOR FOR ", sql, p, true);
        fetchAll(c, "bench_c", reading, true);
        exec(c, "CLOSE bench_c");
    } else if (way == "single-row") {
        if (!PQsendQueryParams(c, sql.c_str(), int(p.types.size()), p.types.data(),
                               p.pointers.data(), nullptr, nullptr, 0))
            die("send", c);
        if (!PQsetSingleRowMode(c))
            die("single-row mode", c);
        while (PGresult* r = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK)
                die("single row", c, r);
            reading.take(r);
            PQclear(r);
        }
    } else if (way == "whole") {
        PGresult* r = PQexecParams(c, sql.c_str(), int(p.types.size()), p.types.data(),
                                   p.pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            die("query", c, r);
        reading.take(r);
        PQclear(r);
    } else {
        std::fprintf(stderr, "pg_fetch_bench: unknown way %s\n", way.c_str());
        std::exit(2);
    }
}

long long tempBytes(PGconn* c) {
    PGresult* r = PQexec(c, "SELECT temp_bytes FROM pg_stat_database "
                            "WHERE datname = current_database()");
    const long long v = PQntuples(r) ? std::atoll(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    return v;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pg_fetch_bench URI WAY SQLFILE [PARAMFILE] [--twice]\n");
        return 2;
    }
    const std::string way = argv[2];
    std::ifstream f(argv[3]);
    const std::string sql((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const bool twice = std::strcmp(argv[argc - 1], "--twice") == 0;
    const char* paramFile = argc > 4 && std::strcmp(argv[4], "--twice") != 0 ? argv[4] : nullptr;
    const Params params = readParams(paramFile);

    PGconn* watcher = PQconnectdb(argv[1]);
    PGconn* c = PQconnectdb(argv[1]);
    if (PQstatus(c) != CONNECTION_OK || PQstatus(watcher) != CONNECTION_OK)
        die("connect", c);
    const char* user = std::getenv("KOVRA_DEMO_USER");
    const char* password = std::getenv("KOVRA_DEMO_PASSWORD");
    const char* role = std::getenv("KOVRA_ROLE_PASSWORD");
    try {
        kovra::erpLogin(c, user && *user ? user : "DEMO", password ? password : "");
        if (role && *role)
            kovra::erpSetRole(c, "KOVRA_USER", role);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_fetch_bench: %s\n", e.what());
        return 1;
    }
    exec(c, "SELECT kovra.set_nls_parameters()");
    exec(c, "SELECT kovra.pkg_kovra$set_empresa(1::bigint)");
    exec(c, "DELETE FROM kovra.clausula_in WHERE chave = 5");
    exec(c, "INSERT INTO kovra.clausula_in (chave, caracter) VALUES (5, 'A'), (5, 'O'), (5, 'D'), "
            "(5, 'F')");
    PGresult* pidResult = PQexec(c, "SELECT pg_backend_pid()");
    const std::string pid = PQgetvalue(pidResult, 0, 0);
    PQclear(pidResult);
    if (way == "savepoint")
        exec(c, "BEGIN"); // the host's transaction
    const long long tempBefore = tempBytes(watcher);
    const double memBefore = peakMb();

    Reading reading;
    reading.start = Clock::now();
    readOnce(c, way, sql, params, reading, false);
    const double firstTotal =
        std::chrono::duration<double, std::milli>(Clock::now() - reading.start).count();
    if (twice)
        readOnce(c, way, sql, params, reading, true);
    else if (way == "scroll-tx") {
        exec(c, "CLOSE bench_c");
        exec(c, "COMMIT");
    }
    const double total =
        std::chrono::duration<double, std::milli>(Clock::now() - reading.start).count();
    if (way == "savepoint")
        exec(c, "COMMIT");
    const double memGrowth = peakMb() - memBefore;
    PQfinish(c);

    // A backend reports its statistics when it ends.
    const std::string gone = "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid;
    for (int i = 0; i < 100; ++i) {
        PGresult* r = PQexec(watcher, gone.c_str());
        const bool ended = std::atoi(PQgetvalue(r, 0, 0)) == 0;
        PQclear(r);
        if (ended)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exec(watcher, "SELECT pg_stat_clear_snapshot()");
    const long long temp = tempBytes(watcher) - tempBefore;
    PQfinish(watcher);
    std::printf("%-10s %s first %8.1f ms  read %8.1f ms  total %8.1f ms  rows %8ld  temp %6.1f MB  "
                "host %6.1f MB\n",
                way.c_str(), twice ? "twice" : "once ", reading.firstMs, firstTotal, total,
                reading.rows, double(temp) / 1e6, memGrowth);
    return 0;
}
