/*
 * Checks that SQL written for Oracle gives Oracle's results when the engine runs it on SQLite. The
 * Dialect fixture adds a small schema to DbFixture, and its tests send text through Query, then
 * compare a value, a row count or the error raised. The DialectTranslation tests need no database
 * and call the tokenizer and the translator directly. Raw exec() and sqlite3 calls on handle_ go
 * round the engine, to prepare data or to see what state the engine left the connection in.
 */
#include "DbFixture.h"
#include "ExpectDbError.h"

#include "platform/db/DbError.h"
#include "platform/variant/FormatSettings.h"

#include <sqlite3.h>

namespace pendrec::db::test {
namespace {

// The rows are chosen to tell rules apart: client 2 has neither CNPJ nor LIMITE, client 3 has no
// DATA_CADASTRO, and client 3 has no partner in INDICE, so an inner join on the codes yields two
// rows. A name such as "KOVRA_FIN.CLIENTE" is one quoted identifier containing a dot, not a schema
// and a table. Raw SQL must therefore quote it, while text sent through the engine writes it
// plainly. Many expected values depend on these rows and on their insertion order.
class Dialect : public DbFixture {
protected:
    void SetUp() override {
        // The base opens handle_ and attaches it, so it has to run before exec can create the
        // tables.
        DbFixture::SetUp();
        exec(R"(
CREATE TABLE "KOVRA_FIN.CLIENTE"(CODIGO_CLIENTE INTEGER, RAZAO_SOCIAL TEXT, CNPJ TEXT,
                                 DATA_CADASTRO TEXT, LIMITE REAL);
INSERT INTO "KOVRA_FIN.CLIENTE" VALUES
  (1, 'Comércio Ávila', '123', '2023-01-05 00:00:00', 1500.5),
  (2, 'beta ltda', NULL, '2023-02-10 14:20:00', NULL),
  (3, 'gama', 'xyz', NULL, 0);
CREATE TABLE "KOVRA_FIN.INDICE"(CODIGO_INDICE INTEGER, CIFRA TEXT);
INSERT INTO "KOVRA_FIN.INDICE" VALUES (1, 'R$'), (2, 'US$');
CREATE TABLE "KOVRA.CLAUSULA_IN"(CHAVE INTEGER, NUMERO REAL, DATA TEXT, CARACTER TEXT);
CREATE VIEW "KOVRA_FIN.V_CLIENTE" AS SELECT * FROM "KOVRA_FIN.CLIENTE";
)");
    }
    // Translation and execution both happen inside open(), so a refused text throws from here;
    // tests that expect a refusal wrap this call.
    int rows(const QString& sql) {
        auto q = query(sql);
        q->open();
        return q->recordCount();
    }
};

// One row of the value table below. The text is read as UTF-8 because some cases contain accented
// letters.
struct ValueCase {
    const char* sql;
    Variant expected; // what Oracle returns
};

class DialectValues : public Dialect, public ::testing::WithParamInterface<ValueCase> {};

// The time defaults to midnight, so dt(2024, 3, 15) as the result of TRUNC(SYSDATE) also states
// that 10:30 was dropped.
DateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime::fromDateTime(y, m, d, h, mi, s);
}

// Only the first column of the first row is compared. A case that returns several rows therefore
// tests what comes first: ORDER BY CNPJ must lead with '123', and with DESC the null must lead.
TEST_P(DialectValues, GiveOraclesResult) {
    const ValueCase& c = GetParam();
    const Variant v = scalar(QString::fromUtf8(c.sql));
    EXPECT_EQ(v, c.expected) << c.sql << "\n got type " << int(v.type()) << ": "
                             << v.toString().toStdString();
}

// Cases are picked so that a plausible wrong rule gives another value. ROWNUM <= 2 with a
// descending sort numbers clients 1 and 2 and then sorts, giving 2; sorting first would give 3. 5
// / 2 is 2.5, where SQLite's integer division gives 2. 2.675 must print as 2.68 although the
// nearest double lies just below it. '09' keeps a place for the sign, hence " 05", and 123 does
// not fit its two digits, hence "###". The nested DECODE yields 2, which selects NVL(NULL, 'n') ||
// 'x', so "nx". A new case needs a first row that its text fixes.
INSTANTIATE_TEST_SUITE_P(
    Rules, DialectValues,
    ::testing::Values(
        // Names of the ERP's schemas, tables, views and routines
        ValueCase{"SELECT RAZAO_SOCIAL FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
                  "beta ltda"},
        ValueCase{"select razao_social from kovra_fin.v_cliente c where c.codigo_cliente = 2",
                  "beta ltda"},
        ValueCase{"SELECT KOVRA.FORMATA_CNPJ(CNPJ) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1",
                  "[123]"},
        ValueCase{"SELECT KOVRA.PKG_KOVRA.GET_EMPRESA FROM DUAL", Variant::null()},
        // DUAL, SYSDATE, USER
        ValueCase{"SELECT SYSDATE FROM DUAL", dt(2024, 3, 15, 10, 30)},
        ValueCase{"SELECT SYSDATE \"Data\" FROM DUAL", dt(2024, 3, 15, 10, 30)},
        ValueCase{"SELECT USER FROM DUAL", "ANA"}, ValueCase{"SELECT DUMMY FROM DUAL", "X"},
        ValueCase{"SELECT D.DUMMY FROM DUAL D WHERE 1 = 1", "X"},
        ValueCase{"SELECT 1 + 1 FROM dual;", 2}, ValueCase{"SELECT 5 / 2 FROM DUAL", 2.5},
        ValueCase{"SELECT 1 - 6 / 4 * 2 FROM DUAL", -2.0},
        // NVL, DECODE (null matches null), concatenation
        ValueCase{"SELECT NVL(CNPJ, 'none') FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
                  "none"},
        ValueCase{"SELECT DECODE(CNPJ, NULL, 'null', '123', 'one', 'other') FROM KOVRA_FIN.CLIENTE "
                  "WHERE CODIGO_CLIENTE = 2",
                  "null"},
        ValueCase{"SELECT DECODE(CNPJ, NULL, 'null', '123', 'one', 'other') FROM KOVRA_FIN.CLIENTE "
                  "WHERE CODIGO_CLIENTE = 1",
                  "one"},
        ValueCase{"SELECT DECODE(CNPJ, NULL, 'null', '123', 'one', 'other') FROM KOVRA_FIN.CLIENTE "
                  "WHERE CODIGO_CLIENTE = 3",
                  "other"},
        ValueCase{"SELECT DECODE(CODIGO_CLIENTE, 1, 'a', 2, 'b') FROM KOVRA_FIN.CLIENTE WHERE "
                  "CODIGO_CLIENTE = 3",
                  Variant::null()},
        ValueCase{"SELECT DECODE(DECODE(1, 1, 2), 2, NVL(NULL, 'n') || 'x', 'y') FROM DUAL", "nx"},
        ValueCase{
            "SELECT 'a' || NVL(CNPJ, '') || 'b' FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 2",
            "ab"},
        // TO_CHAR with date formats and numeric masks
        ValueCase{"SELECT TO_CHAR(DATA_CADASTRO, 'DD/MM/YYYY') FROM KOVRA_FIN.CLIENTE WHERE "
                  "CODIGO_CLIENTE = 2",
                  "10/02/2023"},
        ValueCase{"SELECT TO_CHAR(DATA_CADASTRO, 'DD/MM/YYYY HH24:MI:SS') FROM KOVRA_FIN.CLIENTE "
                  "WHERE CODIGO_CLIENTE = 2",
                  "10/02/2023 14:20:00"},
        ValueCase{"SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD') FROM DUAL", "2024-03-15"},
        ValueCase{"SELECT TO_CHAR(5, '09') FROM DUAL", " 05"},
        ValueCase{"SELECT TO_CHAR(-5, '09') FROM DUAL", "-05"},
        ValueCase{"SELECT TO_CHAR(123, '09') FROM DUAL", "###"},
        ValueCase{"SELECT TO_CHAR(7, '999') FROM DUAL", "   7"},
        ValueCase{"SELECT TO_CHAR(0, '999') FROM DUAL", "   0"},
        ValueCase{"SELECT TO_CHAR(0.5, '990.99') FROM DUAL", "   0.50"},
        ValueCase{"SELECT TO_CHAR(0.5, '999.99') FROM DUAL", "    .50"},
        ValueCase{"SELECT TO_CHAR(2.675, '9.99') FROM DUAL", " 2.68"},
        ValueCase{"SELECT TO_CHAR(1234.5, 'FM9G990D00') FROM DUAL", "1,234.50"},
        ValueCase{"SELECT TO_CHAR(-1234.5, '9,999.9') FROM DUAL", "-1,234.5"},
        ValueCase{"SELECT TO_CHAR(1.5, 'FM999.99') FROM DUAL", "1.5"},
        ValueCase{"SELECT TO_CHAR(0.5) FROM DUAL", ".5"},
        ValueCase{"SELECT TO_CHAR(12) FROM DUAL", "12"},
        ValueCase{"SELECT TO_CHAR(LIMITE) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1",
                  "1500.5"},
        // TO_DATE, TRUNC
        ValueCase{"SELECT TO_DATE('15/03/2024', 'DD/MM/YYYY') FROM DUAL", dt(2024, 3, 15)},
        ValueCase{"SELECT TO_DATE('15/03/2024 08:05:09', 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
                  dt(2024, 3, 15, 8, 5, 9)},
        ValueCase{"SELECT TRUNC(TO_DATE('15/03/2024 08:05:09', 'DD/MM/YYYY HH24:MI:SS')) FROM DUAL",
                  dt(2024, 3, 15)},
        ValueCase{"SELECT TRUNC(SYSDATE) FROM DUAL", dt(2024, 3, 15)},
        ValueCase{"SELECT TRUNC(SYSDATE, 'MM') FROM DUAL", dt(2024, 3, 1)},
        ValueCase{"SELECT TRUNC(12.789, 2) FROM DUAL", 12.78},
        ValueCase{"SELECT TRUNC(-12.7) FROM DUAL", -12},
        // SUBSTR's positions, Unicode UPPER/LOWER
        ValueCase{"SELECT SUBSTR('Ávila', 2, 3) FROM DUAL", "vil"},
        ValueCase{"SELECT SUBSTR('abcdef', 0, 2) FROM DUAL", "ab"},
        ValueCase{"SELECT SUBSTR('abcdef', -3) FROM DUAL", "def"},
        ValueCase{"SELECT SUBSTR('abc', 5) FROM DUAL", Variant::null()},
        ValueCase{"SELECT SUBSTR('abc', 2, 0) FROM DUAL", Variant::null()},
        ValueCase{"SELECT UPPER(RAZAO_SOCIAL) FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 1",
                  "COMÉRCIO ÁVILA"},
        ValueCase{"SELECT LOWER('AÇÃO') FROM DUAL", "ação"},
        // ROWNUM in a select with joins, MINUS
        ValueCase{"SELECT I.CIFRA FROM KOVRA_FIN.CLIENTE C LEFT JOIN KOVRA_FIN.INDICE I ON "
                  "I.CODIGO_INDICE = C.CODIGO_CLIENTE WHERE ROWNUM = 1 AND C.CODIGO_CLIENTE > 1",
                  "US$"},
        ValueCase{"SELECT COUNT(*) FROM (SELECT CODIGO_INDICE FROM KOVRA_FIN.INDICE MINUS SELECT 1 "
                  "FROM DUAL)",
                  1},
        // ROWNUM numbers the source rows before they are grouped or counted
        ValueCase{"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2", 2},
        ValueCase{"SELECT SUM(C.CODIGO_CLIENTE) FROM KOVRA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE > "
                  "1 AND ROWNUM <= 1",
                  2},
        ValueCase{"SELECT COUNT(*) FROM (SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE) X WHERE "
                  "ROWNUM < 3;",
                  2},
        ValueCase{"SELECT COUNT(*) FROM (SELECT RAZAO_SOCIAL, COUNT(*) FROM KOVRA_FIN.CLIENTE "
                  "WHERE ROWNUM <= 2 GROUP BY RAZAO_SOCIAL)",
                  2},
        ValueCase{"SELECT COUNT(DISTINCT CODIGO_INDICE) FROM KOVRA_FIN.INDICE WHERE ROWNUM = 1", 1},
        // ... and before they are sorted: the sort sees only the rows numbered
        ValueCase{"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2 ORDER BY "
                  "CODIGO_CLIENTE DESC",
                  2},
        ValueCase{"SELECT C.RAZAO_SOCIAL FROM KOVRA_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE >= 2 AND "
                  "ROWNUM < 2 ORDER BY C.CODIGO_CLIENTE DESC;",
                  "beta ltda"},
        ValueCase{"SELECT MAX(CODIGO_CLIENTE) FROM (SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE "
                  "WHERE ROWNUM = 1 ORDER BY CODIGO_CLIENTE DESC)",
                  1},
        // Nulls last ascending, first descending, unless the text says otherwise
        ValueCase{"SELECT CNPJ FROM KOVRA_FIN.CLIENTE ORDER BY CNPJ", "123"},
        ValueCase{"SELECT CNPJ FROM KOVRA_FIN.CLIENTE ORDER BY CNPJ;", "123"},
        ValueCase{"SELECT CNPJ FROM KOVRA_FIN.CLIENTE ORDER BY CNPJ DESC", Variant::null()},
        ValueCase{"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY DATA_CADASTRO DESC, 1", 3},
        ValueCase{"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY LIMITE DESC NULLS LAST",
                  1},
        ValueCase{"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY CNPJ NULLS FIRST", 2},
        ValueCase{"SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE ORDER BY CASE WHEN CODIGO_CLIENTE "
                  "> 1 THEN 0 END ASC, CNPJ DESC",
                  2},
        ValueCase{"SELECT X FROM (SELECT CNPJ X FROM KOVRA_FIN.CLIENTE ORDER BY CNPJ) WHERE "
                  "ROWNUM = 1",
                  "123"},
        ValueCase{"SELECT FIRST_VALUE(CNPJ) OVER (ORDER BY CNPJ) FROM KOVRA_FIN.CLIENTE ORDER BY "
                  "CODIGO_CLIENTE",
                  "123"},
        // LIKE compares case-sensitively on every connection; % _ and ESCAPE as in Oracle, and
        // GLOB's own wildcards are plain characters
        ValueCase{"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE RAZAO_SOCIAL LIKE 'B%'", 0},
        ValueCase{"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE RAZAO_SOCIAL LIKE 'b%'", 1},
        ValueCase{"SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE WHERE RAZAO_SOCIAL NOT LIKE 'c%'", 3},
        ValueCase{"SELECT CASE WHEN '*bde*X' LIKE '*BDE*%' THEN 1 ELSE 0 END FROM DUAL", 0},
        ValueCase{"SELECT CASE WHEN '*BDE*X' LIKE '*BDE*%' THEN 1 ELSE 0 END FROM DUAL", 1},
        ValueCase{"SELECT CASE WHEN 'xBDEyX' LIKE '*BDE*%' THEN 1 ELSE 0 END FROM DUAL", 0},
        ValueCase{"SELECT CASE WHEN 'a[b?c' LIKE 'a[b?c' THEN 1 ELSE 0 END FROM DUAL", 1},
        ValueCase{"SELECT CASE WHEN 'a?c' LIKE 'a_c' AND 'Ávila' LIKE '_vila' THEN 1 ELSE 0 END "
                  "FROM DUAL",
                  1},
        ValueCase{"SELECT CASE WHEN 'ÁVILA' LIKE 'Ávila' THEN 1 ELSE 0 END FROM DUAL", 0},
        ValueCase{"SELECT CASE WHEN '50%' LIKE '50\\%' ESCAPE '\\' THEN 1 ELSE 0 END FROM DUAL", 1},
        ValueCase{"SELECT CASE WHEN '50x' LIKE '50\\%' ESCAPE '\\' THEN 1 ELSE 0 END FROM DUAL", 0},
        ValueCase{"SELECT CASE WHEN 'a_b' LIKE 'a!_b' ESCAPE '!' AND 'axb' LIKE 'a_b' THEN 1 ELSE "
                  "0 END FROM DUAL",
                  1},
        ValueCase{"SELECT CASE WHEN NULL LIKE 'a' THEN 1 ELSE 0 END FROM DUAL", 0},
        // Analytic functions run natively
        ValueCase{"SELECT SUM(CODIGO_CLIENTE) OVER () FROM KOVRA_FIN.CLIENTE", 6},
        ValueCase{"SELECT MAX(LIMITE) OVER (PARTITION BY CNPJ IS NOT NULL) FROM KOVRA_FIN.CLIENTE "
                  "ORDER BY CODIGO_CLIENTE DESC",
                  1500.5}));

TEST_F(Dialect, RownumLimitsTheSelectThatHoldsIt) {
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM = 1")), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2")), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM < 3")), 2);
    // Oracle never satisfies ROWNUM = 2: the first candidate row fails and numbering stays at 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM = 2")), 0);
    // The limit belongs to the inner select alone: it passes on two distinct codes, and the outer
    // select returns every client holding one of them, so 2 of 3.
    EXPECT_EQ(rows(QStringLiteral("SELECT C.CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE C WHERE "
                                  "C.CODIGO_CLIENTE IN (SELECT CODIGO_CLIENTE FROM "
                                  "KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2)")),
              2);
    // Here the limit is a parameter, so the text alone does not tell how many rows to keep; the
    // value set before open() must take effect.
    auto q = query(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= :n"));
    q->paramByName(QStringLiteral("n")).setAsInteger(1);
    q->open();
    EXPECT_EQ(q->recordCount(), 1);
}

// Both statements must fail rather than return a plausible wrong answer. The join matches clients
// 1 and 2, so COUNT(*) over all of it is 2, while Oracle would number the joined rows first and
// count 1. A LIMIT placed after the grouping would act on the single counted row and still show 2.
TEST_F(Dialect, RownumOverAJoinThatGroupsIsRefusedClearly) {
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM KOVRA_FIN.CLIENTE C JOIN KOVRA_FIN.INDICE I ON "
                       "I.CODIGO_INDICE = C.CODIGO_CLIENTE WHERE ROWNUM <= 1");
    expectDbError([&] { rows(sql); }, QStringLiteral("subquery"), sql);
    // Sorted rows of a join: Oracle would sort the first rows it joined, which a LIMIT after
    // the ORDER BY does not give.
    const QString sorted =
        QStringLiteral("SELECT C.CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE C JOIN KOVRA_FIN.INDICE I "
                       "ON I.CODIGO_INDICE = C.CODIGO_CLIENTE WHERE ROWNUM <= 1 ORDER BY 1 DESC");
    expectDbError([&] { rows(sorted); }, QStringLiteral("ORDER BY"), sorted);
    // The refusal is confined to joins: a sorted select over one table with ROWNUM still runs and
    // returns its two rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM KOVRA_FIN.CLIENTE WHERE ROWNUM <= 2 ORDER BY 1")),
              2);
}

// The engine's LIKE leaves the host's own connection as it was: its plain SQLite LIKE still
// ignores case.
TEST_F(Dialect, LikeLeavesTheHostConnectionAsItWas) {
    // The engine's LIKE runs first on purpose: had it switched a setting of the shared connection,
    // the raw statement below would show it by returning 0.
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM DUAL WHERE 'A' LIKE 'a'")), 0);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle_, "SELECT 'A' LIKE 'a'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite's own LIKE ignores case for ASCII letters, so 1 means that the default is still in
    // force.
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    // Once C++ has read the escapes, the pattern is the letter a followed by one backslash, which
    // is also the escape character. It has nothing after it to escape, and this must be an error,
    // not a failed match.
    auto bad = query(QStringLiteral("SELECT 1 FROM DUAL WHERE 'a' LIKE 'a\\' ESCAPE '\\'"));
    EXPECT_THROW(bad->open(), DbError);
}

// Routine calls in a block leave their effect in session_state, so each check reads the company
// back with a separate SELECT.
TEST_F(Dialect, BlocksCallEachRoutineInTurn) {
    auto q = query(QStringLiteral("BEGIN KOVRA.PKG_KOVRA.SET_EMPRESA(:empresa); END;"));
    // The value is bound as a float, yet the empresa column has INTEGER affinity, so SQLite stores
    // 12.0 as the integer 12.
    q->paramByName(QStringLiteral("empresa")).setAsFloat(12);
    q->execSql();
    EXPECT_EQ(
        scalar(QStringLiteral("select KOVRA.PKG_KOVRA.Get_Empresa EMPRESA from dual")).toInt(), 12);
    // The company goes to 3, NULL; does nothing, and the last call sets 4 + 1. Reading 5 proves
    // that the second call ran after the first and that an argument may be an expression; calls in
    // the other order would leave 3.
    auto two = query(QStringLiteral("BEGIN\n  KOVRA.PKG_KOVRA.SET_EMPRESA(3);\n  NULL;\n  "
                                    "KOVRA.PKG_KOVRA.SET_EMPRESA(4 + 1);\nEND;"));
    two->execSql();
    EXPECT_EQ(scalar(QStringLiteral("SELECT KOVRA.PKG_KOVRA.GET_EMPRESA FROM DUAL")).toInt(), 5);
}

// A block mixes routine calls and DML and runs as one unit: a statement that fails, whether the
// database refuses to prepare it or it fails while running, takes the earlier ones back with it.
TEST_F(Dialect, BlockWithDmlRunsAsOneUnit) {
    // Starts with two rows under key 5 and one under key 6. The NOT NULL table exists so that a
    // later insert can be prepared and then fail while it runs.
    exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (5, 'A'), (5, 'F'), (6, 'X');"
         "CREATE TABLE \"KOVRA.OBRIGATORIO\" (VALOR TEXT NOT NULL);");
    // Counts through the engine, on the same connection, so it also sees changes that are not yet
    // committed. The condition is pasted into the SQL as it stands.
    auto count = [&](const char* where) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA.CLAUSULA_IN WHERE ") +
                      QLatin1String(where))
            .toInt();
    };
    auto block = query(QStringLiteral(
        "BEGIN KOVRA.PKG_KOVRA.SET_EMPRESA(7); DELETE KOVRA.CLAUSULA_IN WHERE CHAVE = :c;"
        "  INSERT INTO KOVRA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:c, 'novo');"
        "  UPDATE KOVRA_FIN.INDICE SET CIFRA = CASE CODIGO_INDICE WHEN 1 THEN 'BRL' END"
        "   WHERE CODIGO_INDICE = 1; END;"));
    // The block mentions :c twice, but it is set once by name, and both the DELETE and the INSERT
    // must receive it.
    block->paramByName(QStringLiteral("c")).setAsInteger(5);
    block->execSql();
    EXPECT_EQ(scalar(QStringLiteral("SELECT KOVRA.PKG_KOVRA.GET_EMPRESA FROM DUAL")).toInt(), 7);
    // The two rows under key 5 are deleted and one is inserted, so 1 remains. With the row under
    // key 6 the table now holds 2 rows, the figure that the rollback checks below start from.
    EXPECT_EQ(count("CHAVE = 5"), 1);
    EXPECT_EQ(count("CARACTER = 'novo'"), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CIFRA FROM KOVRA_FIN.INDICE WHERE CODIGO_INDICE = 1")),
              Variant("BRL"));

    // Each text first deletes the whole table, so a delete that was not taken back would leave a
    // count of 0 instead of 2.
    const char* failing[] = {
        // fails while running
        "BEGIN DELETE KOVRA.CLAUSULA_IN; INSERT INTO KOVRA.OBRIGATORIO VALUES (NULL); END;",
        // fails to prepare after the first statement has run
        "BEGIN DELETE KOVRA.CLAUSULA_IN; DELETE KOVRA.NAO_EXISTE; END;",
    };
    for (const char* text : failing) {
        auto q = query(QString::fromLatin1(text));
        EXPECT_THROW(q->execSql(), DbError) << text;
        EXPECT_EQ(count("1 = 1"), 2) << text;
        // Nothing is left open: a later write commits on its own.
        exec("INSERT INTO \"KOVRA.OBRIGATORIO\" VALUES ('ok')");
        // SQLite reports a nonzero autocommit only outside a transaction, so this catches a block
        // that failed but left its transaction open.
        EXPECT_NE(sqlite3_get_autocommit(handle_), 0) << text;
    }

    // Inside a transaction of the host's the block's failure takes back only the block.
    exec("BEGIN; DELETE FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 6;");
    // The host's own delete has already brought the table to 1 row. After the failed block 1 must
    // remain: 0 would mean that the block's delete survived, and 2 that the host's work was rolled
    // back as well.
    EXPECT_THROW(query(QString::fromLatin1(failing[0]))->execSql(), DbError);
    // Zero means that the host's transaction is still open, which the ROLLBACK below needs.
    EXPECT_EQ(sqlite3_get_autocommit(handle_), 0);
    EXPECT_EQ(count("1 = 1"), 1);
    exec("ROLLBACK");
    EXPECT_EQ(count("1 = 1"), 2);

    // A block accepts neither a SELECT, nor transaction control, nor ROWNUM in its DML. The third
    // text would delete a row if it ran, so the unchanged count of 2 after the loop shows that it
    // did not.
    for (const char* unsupported : {"BEGIN SELECT 1 FROM DUAL; END;", "BEGIN COMMIT; END;",
                                    "BEGIN DELETE KOVRA.CLAUSULA_IN WHERE ROWNUM <= 1; END;"}) {
        auto q = query(QString::fromLatin1(unsupported));
        EXPECT_THROW(q->execSql(), DbError) << unsupported;
    }
    EXPECT_EQ(count("1 = 1"), 2);
}

TEST_F(Dialect, DeleteWithoutFromAndInsertWithParameters) {
    auto ins =
        query(QStringLiteral("INSERT INTO KOVRA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( "
                             ":CHAVE , :DADOS )"));
    // One Query is executed three times with new values, so a run must not leave it unable to
    // rebind. The text says :CHAVE and :DADOS while the lookups use lower case, so parameter names
    // have to match whatever their case.
    for (const char* letter : {"A", "F", "O"}) {
        ins->paramByName(QStringLiteral("chave")).setAsInteger(5);
        ins->paramByName(QStringLiteral("dados")).setAsString(QString::fromLatin1(letter));
        ins->execSql();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA.CLAUSULA_IN WHERE CHAVE = 5")),
              Variant(3));
    // Oracle allows DELETE without FROM and SQLite does not, so this text runs only if it is
    // translated.
    auto del = query(QStringLiteral("DELETE KOVRA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    del->paramByName(QStringLiteral("Chave")).setAsInteger(5);
    del->execSql();
    // All three rows share key 5, so the single delete reports 3 and leaves the table empty.
    EXPECT_EQ(del->rowsAffected(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KOVRA.CLAUSULA_IN")), Variant(0));
}

TEST_F(Dialect, SetRoleBindsThePasswordAndNeverQuotesIt) {
    auto ok = query(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY ") +
                    QString::fromLatin1(kRolePassword));
    EXPECT_NO_THROW(ok->execSql());
    auto bad = query(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY secret"));
    // The helper's result is tested before use because it is empty when the expected error did not
    // come. The point of the inner check is that the error text must not reveal the password that
    // was tried.
    if (const auto e = expectDbError([&] { bad->execSql(); }, QStringLiteral("ORA-01979"),
                                     QStringLiteral("a wrong role password")))
        EXPECT_EQ(QString::fromUtf8(e->what()).indexOf(QLatin1String("secret")), -1) << e->what();
}

TEST_F(Dialect, OldStyleOuterJoinIsRejectedClearly) {
    auto q = query(QStringLiteral("SELECT 1 FROM KOVRA_FIN.CLIENTE A, KOVRA_FIN.INDICE B\n"
                                  "WHERE A.CODIGO_CLIENTE = B.CODIGO_INDICE (+)"));
    // The error has to point to LEFT JOIN as the replacement for (+). Its statement() holds only
    // the first line of the query, which is why the query breaks before WHERE and the expected
    // text stops there.
    if (const auto e =
            expectDbError([&] { q->open(); }, QStringLiteral("LEFT JOIN"), QStringLiteral("(+)")))
        EXPECT_EQ(e->statement(),
                  QStringLiteral("SELECT 1 FROM KOVRA_FIN.CLIENTE A, KOVRA_FIN.INDICE B"));
}

TEST_F(Dialect, ParameterBindingFollowsOracle) {
    auto q = query(QStringLiteral("SELECT CASE WHEN :t IS NULL THEN 'null' ELSE 'value' END, :d, "
                                  ":b, :f, :i FROM DUAL"));
    // Oracle does not tell an empty string from null, so an empty text parameter must satisfy IS
    // NULL and select the 'null' branch.
    q->paramByName(QStringLiteral("t")).setAsString(QString());
    // A leap day with a full time of day, so a binding that lost the date, the seconds or the type
    // would show in the comparison below.
    const DateTime when = DateTime::fromDateTime(2024, 2, 29, 23, 59, 58);
    q->paramByName(QStringLiteral("d")).setAsDateTime(when);
    q->paramByName(QStringLiteral("b")).setValue(Variant(true));
    q->paramByName(QStringLiteral("f")).setAsFloat(2.5);
    // 1 << 40 does not fit in 32 bits, so a binding or a read that narrowed the value would change
    // it.
    q->paramByName(QStringLiteral("i")).setValue(Variant(std::int64_t(1) << 40));
    q->open();
    EXPECT_EQ(q->value(0), Variant("null"));
    EXPECT_EQ(q->value(1), Variant(when));
    // A boolean has no type of its own in SQLite or in Oracle's SQL of this style, so true comes
    // back as the number 1.
    EXPECT_EQ(q->value(2), Variant(1));
    EXPECT_EQ(q->value(3), Variant(2.5));
    EXPECT_EQ(q->value(4), Variant(std::int64_t(1) << 40));
}

} // namespace
} // namespace pendrec::db::test

#include "platform/db/OracleDialect.h"
#include "platform/db/SqlTokenizer.h"

namespace pendrec::db::test {
namespace {

// Broken fragments mixed with a few harmless texts such as "BEGIN NULL; END;". No outcome is
// recorded for an entry, because the test accepts either a translation or a DbError; a new text
// can be added without working out which it gives.
const char* const kOddTexts[] = {"",
                                 " ",
                                 "BEGIN",
                                 "BEGIN END;",
                                 "BEGIN NULL; END;",
                                 "BEGIN 1; END;",
                                 "BEGIN DELETE; END;",
                                 "BEGIN UPDATE END;",
                                 "SET ROLE",
                                 "SET ROLE R IDENTIFIED",
                                 "SET ROLE R IDENTIFIED BY",
                                 "(",
                                 ")",
                                 "))((",
                                 "DECODE(",
                                 "DECODE(1,2)",
                                 "ROWNUM",
                                 "WHERE ROWNUM =",
                                 "SELECT ((1",
                                 "'unterminated",
                                 "\"unterminated",
                                 "/* unterminated",
                                 "-- only a comment",
                                 "DELETE",
                                 "SELECT 1 FROM DUAL D (+)",
                                 "KOVRA.",
                                 "a.b.c.d",
                                 "SELECT KOVRA.X.Y.Z FROM DUAL",
                                 "?",
                                 "?1?2",
                                 "1e",
                                 ".5.5",
                                 "^=",
                                 "||||",
                                 "SELECT DATE '' FROM DUAL"};

TEST(DialectTranslation, OddTextsTranslateOrFailCleanly) {
    for (const char* text : kOddTexts) {
        const QString sql = QString::fromUtf8(text);
        QString joined;
        // Joins the tokens by position and length. The result equals the input only if they cover
        // it in order without gap or overlap, so blanks, comments and unterminated quotes need
        // tokens too.
        for (const Token& t : SqlTokenizer::tokenize(sql))
            joined += sql.mid(t.pos, t.len);
        EXPECT_EQ(joined, sql) << "tokens must give the text back: " << text;
        try {
            // Only DbError is caught, so any other exception escapes the loop and fails the test.
            const Translation t = OracleDialect::translate(sql);
            // A text that is not a block must become exactly one statement; a block may hold any
            // number, including none.
            EXPECT_TRUE(t.block || t.statements.size() == 1) << text;
        } catch (const DbError& e) {
            EXPECT_FALSE(e.message().isEmpty()) << text;
        }
    }
}

TEST(DialectTranslation, PasswordsAreMaskedWherePresent) {
    // The mask replaces the password alone: the keywords keep their case and the closing semicolon
    // stays.
    EXPECT_EQ(
        OracleDialect::maskPasswords(QStringLiteral("set role KOVRA_USER identified by Abc123;")),
        QStringLiteral("set role KOVRA_USER identified by ***;"));
    // Here the same words stand inside a string literal, so they are data and must come back
    // untouched. A plain text search for IDENTIFIED BY would get this wrong.
    EXPECT_EQ(OracleDialect::maskPasswords(QStringLiteral("SELECT 'IDENTIFIED BY x' FROM DUAL")),
              QStringLiteral("SELECT 'IDENTIFIED BY x' FROM DUAL"));
    // An unquoted password of several tokens is masked as a whole.
    EXPECT_EQ(OracleDialect::maskPasswords(QStringLiteral("SET ROLE R IDENTIFIED BY 1ABCDEFGHIJ")),
              QStringLiteral("SET ROLE R IDENTIFIED BY ***"));
    // The password runs up to the semicolon, blank included, so masking only the first token would
    // leave "-b c" readable.
    EXPECT_EQ(OracleDialect::maskPasswords(QStringLiteral("SET ROLE R IDENTIFIED BY a-b c;")),
              QStringLiteral("SET ROLE R IDENTIFIED BY ***;"));
    // A quoted password with a blank in it counts as a password as well.
    EXPECT_TRUE(OracleDialect::carriesPassword(QStringLiteral("SET ROLE R IDENTIFIED BY \"p w\"")));
    const Translation t =
        OracleDialect::translate(QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY S3CRET"));
    // An ASSERT, because the next line indexes the first statement and must not run on an empty
    // list.
    ASSERT_EQ(t.statements.size(), 1u);
    // The password must leave the SQL text and travel in its own field, so that it can be bound as
    // a value.
    EXPECT_EQ(t.statements[0].indexOf(QLatin1String("S3CRET")), -1);
    EXPECT_EQ(t.password, QStringLiteral("S3CRET"));
}

// The Oracle text of SET ROLE keeps any password Oracle accepts as one quoted token, so the
// statement reads back with the same password and nothing after it.
TEST(DialectTranslation, SetRoleTextQuotesEveryPassword) {
    // Each password would break if written unquoted: a leading digit, blanks, an apostrophe, a
    // comment mark, a semicolon or accented letters. " a " also shows that outer blanks belong to
    // the password and are not trimmed.
    for (const char* raw : {"1ABCDEFGHIJ", "two words", "it's", "a--b", "x;y", "Ação-é", " a "}) {
        const QString password = QString::fromUtf8(raw);
        const QString text = OracleDialect::setRoleText(QStringLiteral("KOVRA_USER"), password);
        // A round trip: the text built above is parsed again, so quoting and parsing have to agree
        // on every character.
        const Translation t = OracleDialect::translate(text);
        EXPECT_EQ(t.password, password) << raw;
        EXPECT_EQ(OracleDialect::maskPasswords(text),
                  QStringLiteral("SET ROLE KOVRA_USER IDENTIFIED BY ***"))
            << raw;
    }
    // These two are refused: an empty password leaves nothing to quote, and a double quote inside
    // would end the quoted token early.
    for (const char* raw : {"", "a\"b"}) {
        if (const auto e = expectDbError(
                [&] {
                    // The error comes from building the text, before anything is translated or
                    // run, and its message must not repeat the rejected password.
                    OracleDialect::setRoleText(QStringLiteral("KOVRA_USER"),
                                               QString::fromUtf8(raw));
                },
                QStringLiteral("The role password"), QString::fromUtf8(raw)))
            EXPECT_FALSE(e->message().contains(QLatin1String("a\"b"))) << e->what();
    }
}

} // namespace
} // namespace pendrec::db::test

namespace pendrec::db::test {
namespace {

// The TO_DATE cases fail at different points: day 31 does not exist in February, month 13 does not
// exist, " xx" is left over once the format is used up, and "ab" stands where digits are due. Each
// needs its own code, so one general conversion error would not pass.
TEST_F(Dialect, ConversionErrorsCarryOraclesCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01847"},
        {"SELECT TO_DATE('15/13/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01843"},
        {"SELECT TO_DATE('15/03/2024 xx', 'DD/MM/YYYY') FROM DUAL", "ORA-01830"},
        {"SELECT TO_DATE('ab/03/2024', 'DD/MM/YYYY') FROM DUAL", "ORA-01858"},
        {"SELECT TO_CHAR(5, 'X9') FROM DUAL", "ORA-01481"},
        {"SELECT TO_NUMBER('abc') FROM DUAL", "ORA-01722"},
        {"SELECT TO_CHAR(SYSDATE, 'Q') FROM DUAL", "ORA-01821"},
    };
    for (const auto& [sql, code] : cases) {
        auto q = query(QString::fromUtf8(sql));
        if (const auto e =
                expectDbError([&] { q->open(); }, QLatin1String(code), QString::fromUtf8(sql))) {
            // The code has to open the message, not merely occur in it, so that a caller can
            // recognise the error by its prefix.
            EXPECT_TRUE(e->message().startsWith(QLatin1String(code))) << e->what();
            // These queries have a single line, so the statement kept in the error is the whole
            // original text, not its SQLite translation.
            EXPECT_EQ(e->statement(), QString::fromUtf8(sql));
        }
    }
}

} // namespace
} // namespace pendrec::db::test
