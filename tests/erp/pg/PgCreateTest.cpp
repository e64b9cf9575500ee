// kovra-erp create on a PostgreSQL URI: refuses a database that holds the schemas unless
// --force, and leaves nothing half-made when it fails.
#include "erp/pg/PgConnection.h"
#include "erp/pg/PgCopySink.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

struct CommandResult {
    int status;
    std::string output;
};

// Runs kovra-erp with the cluster's URI (passed through the environment, never on a command line
// that a process listing shows).
CommandResult kovraErp(const std::string& arguments, const std::string& environment = {}) {
    const std::string command = environment + " KOVRA_DEMO_PASSWORD=create-test-password " +
                                KOVRA_ERP_COMMAND + " " + arguments + " 2>&1";
    CommandResult r{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe))
        r.output += buf.data();
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class PgCreate : public ::testing::Test {
protected:
    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
        PgTestDb db(PgTestDb::As::Admin);
        db.exec("SET client_min_messages = warning");
        db.exec("DROP SCHEMA IF EXISTS kovra, kovra_fis, kovra_fin, kovra_ger, kovra_ven, "
                "kovra_rh, sys, kovra_dados CASCADE");
    }

    static std::string schemas(PgTestDb& db) {
        return db
            .text("SELECT count(*) FROM pg_namespace WHERE nspname IN ('kovra', 'kovra_fis', "
                  "'kovra_fin', 'kovra_ger', 'kovra_ven', 'kovra_rh', 'sys', 'kovra_dados')")
            .value_or("?");
    }
};

TEST_F(PgCreate, RefusesExistingSchemasUnlessForcedAndNeverLeavesHalfAWork) {
    PgTestDb db(PgTestDb::As::Admin);
    const std::string uri = "\"$PENDREC_PG_URI\"";

    // A failure after the schemas were made (an impossible reference date) leaves none of them.
    auto r = kovraErp("create " + uri + " --titles 50 --reference-date 2026-13-45");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("invalid reference date"), std::string::npos) << r.output;
    EXPECT_EQ(schemas(db), "0");

    r = kovraErp("create " + uri + " --titles 50 --seed 2 --reference-date 2026-06-30");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("postgresql://"), std::string::npos) << "the URI may hold a password";
    EXPECT_EQ(schemas(db), "8");
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.titulo_receber"), "50");
    // Vacuumed after the load: every page of the loaded tables is marked all-visible, so the
    // first reports do not set hint bits while autovacuum competes for the same cores.
    EXPECT_EQ(db.text("SELECT bool_and(relpages > 0 AND relallvisible = relpages) FROM pg_class "
                      "WHERE oid IN ('kovra_dados.\"kovra_fin$titulo_receber\"'::regclass, "
                      "'kovra_dados.\"kovra_fin$cliente\"'::regclass)"),
              "t");

    r = kovraErp("create " + uri + " --titles 80");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("already holds the schemas"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--force"), std::string::npos);
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.titulo_receber"), "50");

    // A forced create that fails keeps the database as it was.
    r = kovraErp("create " + uri + " --titles 80 --force --reference-date 2026-02-30");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.titulo_receber"), "50");

    db.exec("CREATE TABLE kovra.leftover (x integer)");
    r = kovraErp("create " + uri + " --titles 80 --force --reference-date 2026-06-30");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_fin.titulo_receber"), "80");
    EXPECT_EQ(db.text("SELECT to_regclass('kovra.leftover') IS NULL"), "t");

    // The sql command prints rows tab-separated, NULL empty, as for SQLite.
    r = kovraErp("sql " + uri +
                 " \"SELECT kovra.formata_cnpj('12345678000195'), NULL, 3; SELECT 'b'\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "12.345.678/0001-95\t\t3\nb\n");
    // As on SQLite, the tool's session takes KOVRA_CLOCK_OFFSET_DAYS as SYSDATE's shift.
    r = kovraErp("sql " + uri + " \"SELECT sys.sysdate()::date - localtimestamp::date\"",
                 "KOVRA_CLOCK_OFFSET_DAYS=2");
    EXPECT_EQ(r.output, "2\n");
    // A wrong login password: the server's message, never the password.
    const std::string wrongUri =
        "\"postgresql://$PENDREC_PG_USER:not-the-password-31@/$PENDREC_PG_DATABASE"
        "?host=$PENDREC_PG_HOST&port=$PENDREC_PG_PORT\"";
    r = kovraErp("sql " + wrongUri + " \"SELECT 1\"");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("password authentication failed"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not-the-password-31"), std::string::npos) << r.output;
    r = kovraErp("create " + wrongUri + " --titles 10 --force");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output.find("not-the-password-31"), std::string::npos) << r.output;
    r = kovraErp("sql " + uri + " \"SELECT sys.login('DEMO', 'wrong')\"");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("ORA-01017"), std::string::npos);
}

} // namespace

namespace {

// The COPY writer's text format survives every awkward value, and a row the server refuses
// fails finish() with the server's message.
TEST_F(PgCreate, CopyRowsArriveAsWrittenAndARefusedRowFails) {
    PgTestDb db(PgTestDb::As::Login);
    db.exec("DROP TABLE IF EXISTS kovra_copy_probe");
    db.exec("CREATE TABLE kovra_copy_probe (k bigint PRIMARY KEY, t text, b bytea, "
            "m numeric(15,2), r numeric, d timestamp(0))");
    const std::string awkward = "tab\there\nnew line\\back\\slash\r'quote' ção";
    const std::string bytes("\x00\x01\\\xff\t\n", 6);
    {
        kovra::PgConnection connection(PgTestDb::uri());
        kovra::PgCopySink sink(connection);
        kovra::RowWriter& w = sink.table("KOVRA_COPY_PROBE", 6);
        w.i(1).t(awkward).blob(bytes).money(-123456).d(2.35).t("2026-06-30 10:15:00").run();
        w.i(2).null().null().money(5).d(0.1).null().run();
        for (long long k = 3; k <= 20000; ++k) // several batches
            w.i(k).t(std::string(500, 'x')).null().money(k).d(1.5).null().run();
        sink.finish();
    }
    EXPECT_EQ(
        db.rows("SELECT t, encode(b, 'hex'), m::text, r::text, d::text FROM "
                "kovra_copy_probe WHERE k <= 2 ORDER BY k"),
        (std::vector<PgTestDb::Row>{{awkward,
                                     "0001"
                                     "5cff"
                                     "090a",
                                     "-1234.56", "2.35", "2026-06-30 10:15:00"},
                                    {std::nullopt, std::nullopt, "0.05", "0.1", std::nullopt}}));
    EXPECT_EQ(db.text("SELECT count(*) FROM kovra_copy_probe"), "20000");

    kovra::PgConnection connection(PgTestDb::uri());
    connection.exec("BEGIN");
    kovra::PgCopySink sink(connection);
    kovra::RowWriter& w = sink.table("KOVRA_COPY_PROBE", 6);
    w.i(1).null().null().null().null().null().run(); // the key is taken
    try {
        sink.finish();
        ADD_FAILURE() << "a refused row must fail the load";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("duplicate key"), std::string::npos) << e.what();
    }
    db.exec("DROP TABLE kovra_copy_probe");
}

} // namespace
