// Open, updated, interest, fine and discount values of receivable titles at a date.
#include "erp/sqlite/Schema.h"
#include "tests/erp/ErpTestDb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Titles with hand-checked figures: rates are percent per month (simple interest per day of
// thirty), the fine and the discount percent of the open value.
class TitleValues : public ::testing::Test {
protected:
    void SetUp() override {
        kovra::Schema::createTables(db.handle());
        kovra::Schema::createIndexes(db.handle());
        const char* insert =
            "INSERT INTO \"KOVRA_FIN.TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA,"
            " CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, CODIGO_CLIENTE,"
            " CODIGO_INDICE, VALOR_BRUTO, VALOR_LIQUIDO, TAXA_JUROS_MES, PERCENTUAL_MULTA,"
            " PERCENTUAL_DESCONTO, TIPO_DOC, TIPO) VALUES ";
        db.exec(std::string(insert) +
                "(1, 1, 1, 'T1', '2025-12-01 00:00:00', '2026-01-10 00:00:00', 1, 1,"
                " 1000, 1000, 3, 2, 5, 'DUP', 'P'),"
                "(2, 1, 1, 'T2', '2025-12-01 00:00:00', '2026-01-31 00:00:00', 1, 1,"
                " 500, 500, 2, 2, 0, 'BOL', 'P'),"
                "(3, 1, 1, 'T3', '2025-12-01 00:00:00', '2026-01-10 00:00:00', 1, 1,"
                " 800, 800, 2, 2, 5, 'CHE', 'P'),"
                "(4, 1, 1, 'T4', '2025-12-01 00:00:00', '2026-01-10 00:00:00', 1, 1,"
                " 100, 100, 2, 2, 0, NULL, 'P'),"
                "(5, 1, 1, 'T5', '2025-12-01 00:00:00', NULL, 1, 1, 300, 300, 2, 2, 5, 'DUP', 'P'),"
                "(6, 1, 1, 'T6', '2025-12-01 00:00:00', '2026-01-03 00:00:00', 1, 1,"
                " 1234.57, 1234.57, 2.5, 0, 0, 'DUP', 'P')");
        db.exec("INSERT INTO \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER,"
                " DATA_BAIXA, VALOR) VALUES (2, '2026-01-15 00:00:00', 200),"
                " (2, '2026-02-01 00:00:00', 100), (4, '2026-01-05 00:00:00', 60),"
                " (4, '2026-01-08 00:00:00', 40)");
    }

    std::optional<double> value(const std::string& routine, const std::string& key,
                                const std::string& date) {
        return db.number("SELECT \"KOVRA_FIN." + routine + "\"(" + key + ", " + date + ")");
    }

    ErpTestDb db;
};

struct Case {
    const char* routine;
    int key;
    const char* date;
    std::optional<double> expected;
};

TEST_F(TitleValues, FollowTheWrittenRules) {
    const Case cases[] = {
        // Before the due date: discount, no charges.
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 1, "2026-01-05 00:00:00", 1000.00},
        {"PKG_TITULO_RECEBER.VALOR_DESCONTO", 1, "2026-01-05 00:00:00", 50.00},
        {"PKG_TITULO_RECEBER.VALOR_MORA", 1, "2026-01-05 00:00:00", 0.0},
        {"PKG_TITULO_RECEBER.VALOR_MULTA", 1, "2026-01-05 00:00:00", 0.0},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 1, "2026-01-05 00:00:00", 950.00},
        // On the due day, whatever the hour, the title is not late yet.
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 1, "2026-01-10 23:59:59", 950.00},
        {"PKG_TITULO_RECEBER.VALOR_MULTA", 1, "2026-01-10 23:59:59", 0.0},
        // Ten days late: 1000 x 3% / 30 x 10 = 10.00 interest, 2% fine = 20.00, no discount.
        {"PKG_TITULO_RECEBER.VALOR_MORA", 1, "2026-01-20 00:00:00", 10.00},
        {"PKG_TITULO_RECEBER.VALOR_MULTA", 1, "2026-01-20 00:00:00", 20.00},
        {"PKG_TITULO_RECEBER.VALOR_DESCONTO", 1, "2026-01-20 00:00:00", 0.0},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 1, "2026-01-20 00:00:00", 1030.00},
        // A date without a time is midnight.
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 1, "2026-01-20", 1030.00},
        // Partly settled: a settlement counts from its own date on.
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 2, "2026-01-14 23:59:59", 500.00},
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 2, "2026-01-15 00:00:00", 300.00},
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 2, "2026-02-10 00:00:00", 200.00},
        // 200 x 2% / 30 x 10 = 1.333.. -> 1.33; fine 4.00.
        {"PKG_TITULO_RECEBER.VALOR_MORA", 2, "2026-02-10 00:00:00", 1.33},
        {"PKG_TITULO_RECEBER.VALOR_MULTA", 2, "2026-02-10 00:00:00", 4.00},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 2, "2026-02-10 00:00:00", 205.33},
        // A pre-dated cheque bears no charges and no discount.
        {"PKG_CHEQUE_PRE.VALOR_ABERTO", 3, "2026-01-20 00:00:00", 800.00},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 3, "2026-01-20 00:00:00", 800.00},
        {"PKG_TITULO_RECEBER.VALOR_MORA", 3, "2026-01-20 00:00:00", 0.0},
        {"PKG_TITULO_RECEBER.VALOR_DESCONTO", 3, "2026-01-05 00:00:00", 0.0},
        // The cheque routine knows cheques only.
        {"PKG_CHEQUE_PRE.VALOR_ABERTO", 1, "2026-01-20 00:00:00", std::nullopt},
        // Fully settled in two parts.
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 4, "2026-01-06 00:00:00", 40.00},
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 4, "2026-01-08 00:00:00", 0.0},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 4, "2026-03-01 00:00:00", 0.0},
        // Without a due date a title is never late and gets no discount.
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 5, "2027-01-01 00:00:00", 300.00},
        {"PKG_TITULO_RECEBER.VALOR_DESCONTO", 5, "2025-12-02 00:00:00", 0.0},
        // 1234.57 x 2.5% / 30 x 7 = 7.2016.. -> 7.20.
        {"PKG_TITULO_RECEBER.VALOR_MORA", 6, "2026-01-10 08:00:00", 7.20},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 6, "2026-01-10 08:00:00", 1241.77},
        // A missing title is NULL, not an error.
        {"PKG_TITULO_RECEBER.VALOR_ABERTO", 999, "2026-01-10 00:00:00", std::nullopt},
        {"PKG_TITULO_RECEBER.VALOR_ATUALIZADO", 999, "2026-01-10 00:00:00", std::nullopt},
        {"PKG_CHEQUE_PRE.VALOR_ABERTO", 999, "2026-01-10 00:00:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " of title " + std::to_string(c.key) + " at " +
                     c.date);
        const auto v = value(c.routine, std::to_string(c.key), std::string("'") + c.date + "'");
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (c.expected)
            EXPECT_NEAR(*v, *c.expected, 1e-9);
    }
}

TEST_F(TitleValues, NullArgumentsAndOddKeysGiveNull) {
    EXPECT_FALSE(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "NULL", "'2026-01-05'"));
    EXPECT_FALSE(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "1", "NULL"));
    EXPECT_FALSE(value("PKG_TITULO_RECEBER.VALOR_ATUALIZADO", "'abc'", "'2026-01-05'"));
    EXPECT_FALSE(value("PKG_TITULO_RECEBER.VALOR_ATUALIZADO", "1.5", "'2026-01-05'"));
    // Keys bound as text or as a whole real name the title.
    EXPECT_EQ(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "'1'", "'2026-01-05'"), 1000.0);
    EXPECT_EQ(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "1.0", "'2026-01-05'"), 1000.0);
}

TEST_F(TitleValues, AcceptsTheLibraryDateTimeNumber) {
    // 46032 days after 1899-12-30 is 2026-01-10; .5 is noon, still the due day.
    EXPECT_EQ(value("PKG_TITULO_RECEBER.VALOR_ATUALIZADO", "1", "46032.5"), 950.0);
    EXPECT_EQ(value("PKG_TITULO_RECEBER.VALOR_ATUALIZADO", "1", "46042"), 1030.0);
}

TEST_F(TitleValues, RejectsAnUnreadableDate) {
    EXPECT_NE(db.error("SELECT \"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, '10/01/2026')")
                  .find("ORA-01861"),
              std::string::npos);
    EXPECT_NE(db.error("SELECT \"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, '2026-02-30')")
                  .find("ORA-01861"),
              std::string::npos);
}

TEST_F(TitleValues, SeeSettlementsRecordedAfterAnEarlierCall) {
    const std::string date = "'2026-01-20 00:00:00'";
    ASSERT_EQ(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "1", date), 1000.0);
    db.exec("INSERT INTO \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER,"
            " DATA_BAIXA, VALOR) VALUES (1, '2026-01-12 00:00:00', 250)");
    EXPECT_EQ(value("PKG_TITULO_RECEBER.VALOR_ABERTO", "1", date), 750.0);
    // A change made through another connection to the same file is seen too.
    TempPath file("values.db");
    {
        ErpTestDb a(file.str());
        kovra::Schema::createTables(a.handle());
        kovra::Schema::createIndexes(a.handle());
        a.exec("INSERT INTO \"KOVRA_FIN.TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER,"
               " CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO,"
               " DATA_VENCIMENTO, CODIGO_CLIENTE, CODIGO_INDICE, VALOR_BRUTO, VALOR_LIQUIDO, TIPO)"
               " VALUES (1, 1, 1, 'X', '2026-01-01', '2026-02-01', 1, 1, 90, 90, 'P')");
        ErpTestDb b(file.str());
        const std::string sql =
            "SELECT \"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(1, '2026-01-20')";
        ASSERT_EQ(a.number(sql), 90.0);
        b.exec("INSERT INTO \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER,"
               " DATA_BAIXA, VALOR) VALUES (1, '2026-01-10', 30)");
        EXPECT_EQ(a.number(sql), 60.0);
    }
}

TEST_F(TitleValues, SettlementsKeepTheTitleSettlementDate) {
    // The fixture's title 4 was settled in full by its second settlement.
    EXPECT_EQ(db.text("SELECT DATA_BAIXA FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\""
                      " WHERE SEQUENCIAL_TITULO_RECEBER = 4"),
              "2026-01-08 00:00:00");
    EXPECT_EQ(db.text("SELECT DATA_BAIXA FROM \"KOVRA_FIN.TITULO_RECEBER\""
                      " WHERE SEQUENCIAL_TITULO_RECEBER = 2"),
              std::nullopt);
    db.exec("DELETE FROM \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" WHERE SEQUENCIAL_TITULO_RECEBER = 4"
            " AND VALOR = 40");
    EXPECT_EQ(db.text("SELECT DATA_BAIXA FROM \"KOVRA_FIN.TITULO_RECEBER\""
                      " WHERE SEQUENCIAL_TITULO_RECEBER = 4"),
              std::nullopt);
    db.exec("UPDATE \"KOVRA_FIN.BAIXA_TITULO_RECEBER\" SET VALOR = 100"
            " WHERE SEQUENCIAL_TITULO_RECEBER = 4");
    EXPECT_EQ(db.text("SELECT DATA_BAIXA FROM \"KOVRA_FIN.TITULO_RECEBER\""
                      " WHERE SEQUENCIAL_TITULO_RECEBER = 4"),
              "2026-01-05 00:00:00");
}

TEST_F(TitleValues, LeaveNoStatementOpenOnTheConnection) {
    // A report runs the routines over many rows; afterwards the connection must still close.
    ErpTestDb own;
    kovra::Schema::createTables(own.handle());
    own.exec("INSERT INTO \"KOVRA_FIN.TITULO_RECEBER\" (SEQUENCIAL_TITULO_RECEBER,"
             " CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO,"
             " CODIGO_CLIENTE, CODIGO_INDICE, VALOR_BRUTO, VALOR_LIQUIDO, TIPO)"
             " VALUES (1, 1, 1, 'X', '2026-01-01', 1, 1, 90, 90, 'P'),"
             " (2, 1, 1, 'Y', '2026-01-01', 1, 1, 10, 10, 'P')");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(own.handle(),
                           "SELECT SUM(\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO\"("
                           "SEQUENCIAL_TITULO_RECEBER, ?1)) FROM \"KOVRA_FIN.TITULO_RECEBER\"",
                           -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(st, 1, "2026-01-20", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_double(st, 0), 100.0);
    // Once the caller resets its statement, it is the only one the connection holds.
    sqlite3_reset(st);
    EXPECT_EQ(sqlite3_next_stmt(own.handle(), nullptr), st);
    EXPECT_EQ(sqlite3_next_stmt(own.handle(), st), nullptr);
    sqlite3_finalize(st);
    EXPECT_TRUE(own.close());
}

} // namespace
