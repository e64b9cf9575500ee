/*
 * Runs an Oracle-style receivables report through Query on a SQLite database and checks the rows
 * against figures worked out independently. The fixture fills the Oracle-named tables and
 * registers the value routine, so each test starts from the same 40 titles. One test walks the
 * report beside a hand-written SQLite statement, one rewrites the template to switch its sections,
 * and one checks ROWNUM together with COUNT. The expected values depend on the formulas that
 * generate the titles, so both must change together.
 */
#include "DbFixture.h"

#include "platform/db/DbError.h"

#include <sqlite3.h>

namespace pendrec::db::test {
namespace {

// Open value stand-in of a title at a date: nothing for every fourth title.
void valorAberto(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Only the title number is read; the date argument plays no part. Title 13 yields 136.5 and
    // title 12 yields 0, so the report's VALOR_ABERTO > 0 drops multiples of 4, which the
    // comparison statement writes as SEQ % 4 <> 0.
    const sqlite3_int64 k = sqlite3_value_int64(argv[0]);
    if (k % 4 == 0)
        sqlite3_result_double(ctx, 0);
    else
        sqlite3_result_double(ctx, double(k) * 10.5);
}

// A query shaped like the pending receivables report: three nested selects, switched sections
// in comments holding "::", ANSI outer joins, a ROWNUM = 1 configuration row, DECODE/NVL,
// TO_CHAR, a routine per row and an analytic total.
const char* const kTemplate = R"(SELECT Q.*, SUM(Q.ATUALIZADO) OVER () TOTAL, USER USUARIO
FROM (
  SELECT
/*GRUPO1(I)*/
    T.CODIGO_CLIENTE QUEBRA1,
    'Cliente: ' || T.CODIGO_CLIENTE || ' - ' || NVL(T.RAZAO, '') DESCRICAO_QUEBRA1,
/*GRUPO1(F)*/
/*GRUPO2(R)
    TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY') QUEBRA1,
    'Emissão:: ' || TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA1,
GRUPO2(R)*/
    T.SEQ, T.DATA_EMISSAO,
    DECODE(T.TIPO_DOC, 'CHE', 0, T.VALOR_ABERTO) ATUALIZADO,
    DECODE(T.CODIGO_INDICE, NVL(T.MOEDA_NACIONAL, 0), T.CIFRA, T.CIFRA_NACIONAL) CIFRA2
  FROM (
    SELECT VT.*, IVT.CIFRA, ICS.CIFRA CIFRA_NACIONAL, CS.MOEDA_NACIONAL,
           KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(VT.SEQ, :DATA_BASE) VALOR_ABERTO
    FROM KOVRA_FIN.V_TITULO VT
    LEFT JOIN KOVRA_FIN.INDICE IVT ON IVT.CODIGO_INDICE = VT.CODIGO_INDICE
    LEFT JOIN (SELECT * FROM KOVRA.CONFIG_KOVRA WHERE ROWNUM = 1) CS ON 1 = 1
    LEFT JOIN KOVRA_FIN.INDICE ICS ON ICS.CODIGO_INDICE = CS.MOEDA_NACIONAL
    WHERE (VT.DATA_BAIXA IS NULL OR VT.DATA_BAIXA > :DATA_BASE)
      AND VT.DATA_EMISSAO <= :DATA_BASE
      AND (:CLIENTE = 0 OR VT.CODIGO_CLIENTE = :CLIENTE)
      /*BORDERO(R)AND VT.SEQ = ::SEQUENCIAL_BORDERO BORDERO(R)*/
  ) T
  WHERE T.VALOR_ABERTO > 0
) Q
ORDER BY QUEBRA1, SEQ)";

class ReportQuery : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // The dots are part of the name: SQLite has no packages, so the whole Oracle path is
        // registered as one two-argument function.
        sqlite3_create_function_v2(handle_, "KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", 2,
                                   SQLITE_UTF8, nullptr, valorAberto, nullptr, nullptr, nullptr);
        // A quoted name such as "KOVRA_FIN.V_TITULO" is one table name containing dots, not a
        // table in an attached database. Title columns follow from i: title 13 gets customer 1 +
        // 13 % 3 = 2, date 2024-02-14, type DUP and no DATA_BAIXA. Currency 3 has titles but no
        // INDICE row, so only an outer join keeps them.
        exec(R"(
CREATE TABLE "KOVRA_FIN.V_TITULO"(SEQ INTEGER, CODIGO_CLIENTE INTEGER, RAZAO TEXT,
  DATA_EMISSAO TEXT, CODIGO_INDICE INTEGER, TIPO_DOC TEXT, DATA_BAIXA TEXT);
CREATE TABLE "KOVRA_FIN.INDICE"(CODIGO_INDICE INTEGER, CIFRA TEXT);
INSERT INTO "KOVRA_FIN.INDICE" VALUES (1, 'R$'), (2, 'US$');
CREATE TABLE "KOVRA.CONFIG_KOVRA"(MOEDA_NACIONAL INTEGER);
INSERT INTO "KOVRA.CONFIG_KOVRA" VALUES (1), (2);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO "KOVRA_FIN.V_TITULO"
SELECT i, 1 + i % 3, CASE WHEN i % 5 = 0 THEN NULL ELSE 'Cliente ' || (1 + i % 3) END,
       printf('2024-%02d-%02d 00:00:00', 1 + i % 6, 1 + i % 27), 1 + i % 3,
       CASE WHEN i % 7 = 0 THEN 'CHE' WHEN i % 7 = 1 THEN NULL ELSE 'DUP' END,
       CASE WHEN i % 6 = 0 THEN '2024-02-01 00:00:00' END
FROM n;
)");
    }
};

TEST_F(ReportQuery, MatchesAnIndependentComputation) {
    Query q(QStringLiteral("Data_Base"));
    q.setSql(QString::fromUtf8(kTemplate));
    // DATA_BASE occurs three times and CLIENTE twice, yet each name counts once.
    EXPECT_EQ(q.params().count(), 2) << "the switched-off borderô reference is no parameter";
    q.paramByName(QStringLiteral("data_base"))
        .setAsDateTime(DateTime::fromDateTime(2024, 4, 10, 12, 0, 0));
    // Zero makes :CLIENTE = 0 true for every row, which turns the customer filter off.
    q.paramByName(QStringLiteral("CLIENTE")).setAsFloat(0);
    q.setUnidirectional(true);
    q.open();

    // The same rows computed in plain SQLite straight from the data.
    sqlite3_stmt* s = nullptr;
    // The bare NULL holds a column position that no check reads. A NULL TIPO_DOC takes the ELSE
    // branch here and the DECODE default in the report, so title 1 counts 10.5 in both.
    ASSERT_EQ(sqlite3_prepare_v2(handle_, R"(
SELECT CODIGO_CLIENTE, SEQ,
       CASE WHEN TIPO_DOC = 'CHE' THEN 0 ELSE SEQ * 10.5 END,
       NULL,
       'Cliente: ' || CODIGO_CLIENTE || ' - ' || IFNULL(RAZAO, ''),
       SUM(CASE WHEN TIPO_DOC = 'CHE' THEN 0 ELSE SEQ * 10.5 END) OVER ()
FROM "KOVRA_FIN.V_TITULO"
WHERE (DATA_BAIXA IS NULL OR DATA_BAIXA > '2024-04-10 12:00:00')
  AND DATA_EMISSAO <= '2024-04-10 12:00:00' AND SEQ % 4 <> 0
ORDER BY CODIGO_CLIENTE, SEQ)",
                                 -1, &s, nullptr),
              SQLITE_OK);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ASSERT_FALSE(q.eof()) << "engine returned fewer rows";
        ++rows;
        EXPECT_EQ(q.fieldByName(QStringLiteral("QUEBRA1")).asInteger(), sqlite3_column_int(s, 0));
        EXPECT_EQ(q.fieldByName(QStringLiteral("SEQ")).asInteger(), sqlite3_column_int(s, 1));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("ATUALIZADO")).asFloat(),
                         sqlite3_column_double(s, 2));
        // The first configuration row makes currency 1 national: its titles show its own symbol,
        // every other title the national one. A second configuration row leaking through the
        // join would double the rows or turn the symbols into US$.
        EXPECT_EQ(q.fieldByName(QStringLiteral("CIFRA2")).asString(), QStringLiteral("R$"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO_QUEBRA1")).asString(),
                  QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4))));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("TOTAL")).asFloat(),
                         sqlite3_column_double(s, 5));
        EXPECT_EQ(q.fieldByName(QStringLiteral("USUARIO")).asString(), QStringLiteral("ANA"));
        // The table stores this column as TEXT, so the date type has to come from the engine's
        // conversion.
        EXPECT_EQ(q.fieldByName(QStringLiteral("DATA_EMISSAO")).value().type(), VarType::Date);
        q.next();
    }
    sqlite3_finalize(s);
    // With the check inside the loop this makes both row counts equal; the lower bound then rules
    // out a pass on a nearly empty result.
    EXPECT_TRUE(q.eof()) << "engine returned more rows";
    EXPECT_GT(rows, 10);
}

TEST_F(ReportQuery, SwitchedSectionsAndCustomerFilter) {
    QString text = QString::fromUtf8(kTemplate);
    // Switch GRUPO1 off and GRUPO2 and BORDERO on, the way the section switch rewrites text.
    text.replace(QStringLiteral("/*GRUPO1(I)*/"), QStringLiteral("/*GRUPO1(R)"));
    text.replace(QStringLiteral("    T.CODIGO_CLIENTE QUEBRA1,\n    'Cliente: '"),
                 QStringLiteral("    T.CODIGO_CLIENTE QUEBRA1,\n    'Cliente:: '"));
    text.replace(QStringLiteral("/*GRUPO1(F)*/"), QStringLiteral("GRUPO1(R)*/"));
    text.replace(QStringLiteral("/*GRUPO2(R)"), QStringLiteral("/*GRUPO2(I)*/"));
    text.replace(QStringLiteral("'Emissão:: '"), QStringLiteral("'Emissão: '"));
    text.replace(QStringLiteral("GRUPO2(R)*/"), QStringLiteral("/*GRUPO2(F)*/"));
    // Outside the comment and with a single colon, the name becomes a third parameter that can be
    // set below.
    text.replace(QStringLiteral("/*BORDERO(R)AND VT.SEQ = ::SEQUENCIAL_BORDERO BORDERO(R)*/"),
                 QStringLiteral("/*BORDERO(I)*/AND VT.SEQ = :SEQUENCIAL_BORDERO /*BORDERO(F)*/"));
    Query q(QStringLiteral("Data_Base"));
    q.setSql(text);
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(DateTime::fromDate(2024, 12, 31));
    // Title 13 belongs to customer 2, so both filters agree on one row; another customer number
    // would leave none.
    q.paramByName(QStringLiteral("CLIENTE")).setAsFloat(2);
    q.paramByName(QStringLiteral("sequencial_bordero")).setAsFloat(13);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("SEQ")).asInteger(), 13);
    // Title 13: emitted on 2024-02-14.
    EXPECT_EQ(q.fieldByName(QStringLiteral("QUEBRA1")).asString(), QStringLiteral("14/02/2024"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO_QUEBRA1")).asString(),
              QStringLiteral("Emissão: 14/02/2024"));
}

// Oracle numbers the rows before counting them: the count stops at the ROWNUM bound.
TEST_F(ReportQuery, RownumWithAggregatesCountsTheFirstRows) {
    // A limit applied to the finished aggregate would still give 40, because COUNT returns a
    // single row.
    Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.V_TITULO WHERE ROWNUM <= 2"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
    q.close();
    // The bound exceeds the 40 titles, so it must not change the count.
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.V_TITULO WHERE ROWNUM <= 100000"));
    q.open();
    Query all(QStringLiteral("Data_Base"));
    all.setSql(QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.V_TITULO"));
    all.open();
    EXPECT_EQ(q.field(0).asInteger(), all.field(0).asInteger());
}

} // namespace
} // namespace pendrec::db::test
