// The same demo data built on SQLite and on PostgreSQL: every table holds the same rows and every
// routine gives the same answer, title by title, to the cent.
#include "erp/DateText.h"
#include "erp/pg/KovraErpPg.h"
#include "tests/erp/ErpTestDb.h"
#include "tests/erp/pg/PgTestDb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Both generators get this count, and the row count checks rely on it. The minimum counts at the
// end of the title comparison also need enough titles, so a much smaller number can fail them.
constexpr long long kTitles = 1200;
// Must stay a plain date without a time: the base date test appends " 12:00:00" and "T12:00" to
// it.
constexpr const char* kReference = "2026-06-30";

kovra::DemoOptions demoOptions() {
    kovra::DemoOptions o;
    o.referenceDate = kReference;
    o.demoPassword = "equivalence-demo-password";
    o.rolePassword = "EQUIVALENCEROLEPASSWORD123456";
    o.overwrite = true;
    return o;
}

// The whole text must be a number. "2026-06-30" stops strtod at the first hyphen and is refused,
// so dates are compared as text. Empty text is refused beforehand because strtod would stop at its
// end at once and it would pass as 0. The value in out counts only when the result is true.
bool asNumber(const std::string& s, double& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

// Numbers compare by value (SQLite's REAL 2.0 is PostgreSQL's numeric 2), the rest as text.
bool sameValue(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // NULL equals NULL and nothing else, so an empty string on one side and NULL on the other is a
    // difference.
    if (!a || !b)
        return !a && !b;
    double x, y;
    // The tolerance is relative with a floor: 1e-9 for values up to 1, and 0.001 for 1000000. It
    // absorbs the rounding of SQLite's binary REAL against PostgreSQL's decimal numeric.
    if (asNumber(*a, x) && asNumber(*b, y))
        return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
    return *a == *b;
}

// Rounds to whole cents, so 1.33 gives 133 whether the engine printed 1.33 or 1.3300000000000001.
// NULL stays apart from 0, which matters because a missing title answers NULL and a settled one 0.
// Text that is not a number makes stod throw.
std::optional<long long> cents(const std::optional<std::string>& v) {
    if (!v)
        return std::nullopt;
    return std::llround(std::stod(*v) * 100.0);
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The two databases are built once for the suite, while each test gets fresh connections to them.
// What a test commits is therefore seen by the tests after it, and a test that writes to a shared
// table must remove its rows again.
class Equivalence : public ::testing::Test {
protected:
    // Both builds take the same count, seed 11 and options; a change to one call alone makes the
    // data differ. Without a cluster nothing is built and sqlitePath_ stays null, which is
    // harmless because SetUp skips before using it.
    static void SetUpTestSuite() {
        if (PgTestDb::uri().empty())
            return;
        sqlitePath_ = std::make_unique<TempPath>("equivalence.db");
        kovra::createDemoDatabase(sqlitePath_->str(), kTitles, 11, demoOptions());
        kovra::createPostgresDemoDatabase(PgTestDb::uri(), kTitles, 11, demoOptions());
        PgTestDb::useErpPasswords(demoOptions().demoPassword, demoOptions().rolePassword);
    }
    static void TearDownTestSuite() { sqlitePath_.reset(); }

    void SetUp() override {
        if (PgTestDb::uri().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster)";
        // GTEST_SKIP returns from SetUp, so this line is reached only when the suite setup has
        // created the path.
        lite_ = std::make_unique<ErpTestDb>(sqlitePath_->str());
        pg_ = std::make_unique<PgTestDb>();
    }

    static std::unique_ptr<TempPath> sqlitePath_;
    std::unique_ptr<ErpTestDb> lite_;
    std::unique_ptr<PgTestDb> pg_;
};

std::unique_ptr<TempPath> Equivalence::sqlitePath_;

// SQLite's catalogue drives the comparison. For each table or view the column names and their
// order are checked first, then two queries are built that bring the values to a common text form,
// and finally the sorted rows are compared cell by cell. A table that PostgreSQL lacks shows up as
// a column count of 0.
TEST_F(Equivalence, EveryTableHoldsTheSameRows) {
    // The credential tables too, which no login reads.
    pg_ = std::make_unique<PgTestDb>(PgTestDb::As::Admin);
    // Credentials carry fresh salts each time; the wording table has PostgreSQL's patterns too
    // (checked below); the scratch tables start empty on both.
    const std::vector<std::string> skipped = {"DUAL",
                                              "KOVRA.USUARIO_SENHA",
                                              "KOVRA.ROLE_SENHA",
                                              "KOVRA.MENSAGEM_ERRO",
                                              "KOVRA.KOVRA_SESSION",
                                              "KOVRA.CLAUSULA_IN"};
    int compared = 0;
    for (const auto& t :
         lite_->rows("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                     "AND name NOT LIKE 'sqlite%' ORDER BY name")) {
        const std::string table = *t[0];
        if (std::find(skipped.begin(), skipped.end(), table) != skipped.end())
            continue;
        // The SQLite name holds schema and table in one: KOVRA_FIN.TITULO_RECEBER becomes schema
        // kovra_fin and table titulo_receber. DUAL, which has no dot, was skipped above.
        const std::string pgTable = lower(table);
        const auto dot = pgTable.find('.');
        const auto columns =
            pg_->rows("SELECT column_name, data_type FROM information_schema.columns "
                      "WHERE table_schema = $1 AND table_name = $2 ORDER BY ordinal_position",
                      {pgTable.substr(0, dot), pgTable.substr(dot + 1)});
        const auto liteColumns =
            lite_->rows("SELECT lower(name) FROM pragma_table_info('" + table + "') ORDER BY cid");
        ASSERT_EQ(columns.size(), liteColumns.size()) << table;
        std::string liteSql = "SELECT ", pgSql = "SELECT ", order;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string name = *columns[c][0], type = *columns[c][1];
            ASSERT_EQ(name, *liteColumns[c][0]) << table;
            const std::string sep = c ? ", " : "";
            // SQLite's hex writes capitals and turns NULL into an empty string, whereas encode
            // writes small letters and keeps NULL. Hence lower and nullif on the SQLite side. An
            // empty blob would come out as NULL there but as empty text on PostgreSQL.
            if (type == "bytea") {
                liteSql += sep + "nullif(lower(hex(" + name + ")), '')";
                pgSql += sep + "encode(" + name + ", 'hex')";
            } else if (type.rfind("timestamp", 0) == 0) {
                // SQLite's column is read as it is stored; to_char gives PostgreSQL's timestamp
                // the same layout, so the two can be compared as text.
                liteSql += sep + name;
                pgSql += sep + "to_char(" + name + ", 'YYYY-MM-DD HH24:MI:SS')";
            } else {
                liteSql += sep + name;
                pgSql += sep + name + "::text";
            }
            // Qualified, so that PostgreSQL orders by the column and not by its text.
            order += sep + "t." + name + " NULLS FIRST";
        }
        // Rows are paired by position, so the order must be the same on both sides. Sorting by all
        // columns leaves ties only between equal rows, and NULLS FIRST is spelled out because
        // SQLite puts NULL first by default and PostgreSQL last.
        const auto liteRows = lite_->rows(liteSql + " FROM \"" + table + "\" t ORDER BY " + order);
        const auto pgRows = pg_->rows(pgSql + " FROM " + pgTable + " t ORDER BY " + order);
        ASSERT_EQ(liteRows.size(), pgRows.size()) << table;
        for (std::size_t r = 0; r < liteRows.size(); ++r)
            for (std::size_t c = 0; c < columns.size(); ++c)
                ASSERT_TRUE(sameValue(liteRows[r][c], pgRows[r][c]))
                    << table << " row " << r << " column " << *columns[c][0] << ": "
                    << liteRows[r][c].value_or("NULL") << " vs " << pgRows[r][c].value_or("NULL");
        ++compared;
    }
    // Guards against a loop that passes because the catalogue query returned few tables or none.
    EXPECT_GE(compared, 23);
    // The generator's sizes show up on both sides.
    EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra_fin.titulo_receber"), std::to_string(kTitles));
    // Salts differ between the two builds, so for the credentials only the number of rows can be
    // compared.
    EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra.usuario_senha"),
              lite_->text("SELECT count(*) FROM \"KOVRA.USUARIO_SENHA\""));
    // Every wording pattern of SQLite is on PostgreSQL as well.
    for (const auto& m : lite_->rows("SELECT SEQUENCIA, PADRAO, MENSAGEM FROM "
                                     "\"KOVRA.MENSAGEM_ERRO\" ORDER BY 1"))
        EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra.mensagem_erro "
                            "WHERE sequencia = $1 AND padrao = $2 AND mensagem = $3",
                            {*m[0], *m[1], *m[2]}),
                  "1")
            << *m[1];
}

// Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have no SQL text in the catalogue
// and are left out by the query. For the rest, the columns must agree in their order within the
// index, not just as a set.
TEST_F(Equivalence, EveryIndexIsThereOnTheSameColumns) {
    int compared = 0;
    for (const auto& ix : lite_->rows("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "sql IS NOT NULL AND tbl_name <> 'KOVRA.KOVRA_SESSION' "
                                      "ORDER BY name")) {
        const std::string name = lower(*ix[0]);
        const auto liteColumns = lite_->rows("SELECT lower(name) FROM pragma_index_info('" +
                                             *ix[0] + "') ORDER BY seqno");
        // The join through ANY finds the indexed columns but loses their order; array_position on
        // indkey restores it. The lookup uses the name without its schema, so two schemas with an
        // index of the same name would have their columns mixed. A missing index gives an empty
        // list, which differs from SQLite's.
        const auto pgColumns =
            pg_->rows("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                      "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                      "WHERE c.relname = $1 ORDER BY array_position(i.indkey::int2[], a.attnum)",
                      {name.substr(name.find('.') + 1)});
        EXPECT_EQ(pgColumns, liteColumns) << name;
        ++compared;
    }
    EXPECT_GE(compared, 16);
}

// The order matters: routine i is result column i + 1 in the title comparison, which reads
// interest from column 3, discount from 5 and the cheque value from 6. A reordering here must be
// followed there.
const char* const kRoutines[] = {
    "PKG_TITULO_RECEBER.VALOR_ABERTO",   "PKG_TITULO_RECEBER.VALOR_ATUALIZADO",
    "PKG_TITULO_RECEBER.VALOR_MORA",     "PKG_TITULO_RECEBER.VALOR_MULTA",
    "PKG_TITULO_RECEBER.VALOR_DESCONTO", "PKG_CHEQUE_PRE.VALOR_ABERTO"};

std::string pgRoutine(const std::string& routine) {
    std::string name = "kovra_fin." + lower(routine);
    // "kovra_fin." takes positions 0 to 9, so the search from 10 skips the schema's dot and finds
    // the one after the package: kovra_fin.pkg_cheque_pre.valor_aberto becomes
    // kovra_fin.pkg_cheque_pre$valor_aberto. The routine name must contain a dot, or the index
    // would be out of range.
    name[name.find('.', 10)] = '$';
    return name;
}

TEST_F(Equivalence, TitleValuesAgreeToTheCentTitleByTitle) {
    const char* const dates[] = {"2025-09-14 00:00:00", "2026-03-01 12:30:00",
                                 "2026-06-30 00:00:00", "2026-08-14 23:59:59",
                                 "2027-06-30 00:00:00"};
    // One query per engine calls the six routines for all titles. The numbered parameter ?1, like
    // $1, may appear many times and is bound once.
    std::string liteSql = "SELECT SEQUENCIAL_TITULO_RECEBER",
                pgSql = "SELECT sequencial_titulo_receber";
    for (const char* r : kRoutines) {
        liteSql += ", \"KOVRA_FIN." + std::string(r) + "\"(SEQUENCIAL_TITULO_RECEBER, ?1)";
        pgSql += ", " + pgRoutine(r) + "(sequencial_titulo_receber, $1::timestamp)";
    }
    liteSql += " FROM \"KOVRA_FIN.TITULO_RECEBER\"";
    pgSql += " FROM kovra_fin.titulo_receber";
    long long late = 0, discounted = 0, cheques = 0, settled = 0, mismatches = 0;
    for (const char* date : dates) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(lite_->handle(), (liteSql + " ORDER BY 1").c_str(), -1, &st,
                                     nullptr),
                  SQLITE_OK);
        // SQLITE_STATIC makes SQLite keep the pointer without a copy; the dates are string
        // literals, so they outlive the statement.
        sqlite3_bind_text(st, 1, date, -1, SQLITE_STATIC);
        std::vector<PgTestDb::Row> liteRows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            PgTestDb::Row row;
            // The type is asked before the text because reading the text may convert the value and
            // leave its type undefined. The text is copied at once, as SQLite's pointer ends with
            // the next step or the finalize.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.push_back(sqlite3_column_type(st, c) == SQLITE_NULL
                                  ? std::nullopt
                                  : std::optional<std::string>(
                                        reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
            liteRows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        const auto pgRows = pg_->rows(pgSql + " ORDER BY 1", {date});
        ASSERT_EQ(liteRows.size(), static_cast<std::size_t>(kTitles));
        ASSERT_EQ(pgRows.size(), liteRows.size());
        for (std::size_t r = 0; r < liteRows.size(); ++r) {
            ASSERT_EQ(liteRows[r][0], pgRows[r][0]);
            for (std::size_t c = 1; c < liteRows[r].size(); ++c) {
                // A difference is recorded without stopping, so one run shows all titles and
                // routines that disagree. NULL against 0 counts as a difference too.
                if (cents(liteRows[r][c]) != cents(pgRows[r][c])) {
                    ++mismatches;
                    ADD_FAILURE() << kRoutines[c - 1] << "(" << *liteRows[r][0] << ", " << date
                                  << "): SQLite " << liteRows[r][c].value_or("NULL")
                                  << ", PostgreSQL " << pgRows[r][c].value_or("NULL");
                }
            }
            // These counters add up over titles and dates, 1200 x 5 = 6000 pairs, so a title late
            // at three dates counts three times. The cheque routine answers NULL for other titles,
            // so having a value marks a cheque; a NULL open value does not count as settled.
            late += cents(pgRows[r][3]).value_or(0) > 0;
            discounted += cents(pgRows[r][5]).value_or(0) > 0;
            cheques += pgRows[r][6].has_value();
            settled += cents(pgRows[r][1]) == 0;
        }
        // Keys that name no title answer NULL on both.
        for (const char* key : {"0", "99999999", "1.5"}) {
            EXPECT_EQ(
                pg_->text("SELECT " + pgRoutine(kRoutines[0]) + "($1::numeric, $2::timestamp)",
                          {key, date}),
                std::nullopt);
            EXPECT_EQ(lite_->text("SELECT \"KOVRA_FIN." + std::string(kRoutines[0]) + "\"(" + key +
                                  ", '" + date + "')"),
                      std::nullopt);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The comparison covered every rule: interest and fine, discount, cheques, settled titles.
    EXPECT_GT(late, 100);
    EXPECT_GT(discounted, 50);
    EXPECT_GT(cheques, 50);
    EXPECT_GT(settled, 100);
}

// Works out the open value a second way, in plain SQL, so that an error shared by both engines'
// routines would still show.
TEST_F(Equivalence, OpenValuesMatchADirectSumOfSettlements) {
    // The net value less the settlements dated up to the base date, not below 0: 500 with 200
    // settled gives 300. The coalesce is essential: for a title without settlements the sum is
    // NULL, and PostgreSQL's greatest ignores NULL, so the result would be 0 instead of the full
    // value.
    const auto rows = pg_->rows(
        "SELECT t.sequencial_titulo_receber, "
        "       greatest(0, t.valor_liquido - coalesce((SELECT sum(b.valor) "
        "         FROM kovra_fin.baixa_titulo_receber b WHERE b.sequencial_titulo_receber = "
        "         t.sequencial_titulo_receber AND b.data_baixa <= $1::timestamp), 0)), "
        "       kovra_fin.pkg_titulo_receber$valor_aberto(t.sequencial_titulo_receber, "
        "         $1::timestamp) "
        "  FROM kovra_fin.titulo_receber t ORDER BY 1",
        {"2026-05-31 00:00:00"});
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTitles));
    for (const auto& r : rows)
        ASSERT_EQ(cents(r[1]), cents(r[2])) << "title " << *r[0];
}

TEST_F(Equivalence, TheBaseDateMayComeAsTimestampTextOrDateNumber) {
    const std::int64_t day = kovra::DateText::dayNumber(*kovra::DateText::parse(kReference));
    // 25569 is the number of days from 1899-12-30 to 1970-01-01. For 2026-06-30 the day number
    // 20634 becomes 46203, and the added 0.5 makes it noon, the same moment as the timestamp and
    // the text below.
    const std::string number = std::to_string(static_cast<double>(day + 25569) + 0.5);
    for (const char* r : kRoutines) {
        const std::string name = pgRoutine(r);
        // TOTAL gives 0 where SUM would give NULL when no title has a value; the coalesce on the
        // PostgreSQL side does the same.
        const std::string lite = "SELECT TOTAL(\"KOVRA_FIN." + std::string(r) +
                                 "\"(SEQUENCIAL_TITULO_RECEBER, " + number +
                                 ")) FROM \"KOVRA_FIN.TITULO_RECEBER\"";
        const std::string sum = "SELECT coalesce(sum(" + name + "(sequencial_titulo_receber, ";
        const auto asTimestamp =
            pg_->text(sum + "$1::timestamp)), 0) FROM kovra_fin.titulo_receber",
                      {std::string(kReference) + " 12:00:00"});
        EXPECT_EQ(cents(asTimestamp), cents(lite_->text(lite))) << r;
        EXPECT_EQ(pg_->text(sum + "'" + kReference + "T12:00')), 0) FROM kovra_fin.titulo_receber"),
                  asTimestamp)
            << r;
        EXPECT_EQ(pg_->text(sum + number + ")), 0) FROM kovra_fin.titulo_receber"), asTimestamp)
            << r;
    }
}

// One input, its SQLite and PostgreSQL spellings; both must give the same answer or error.
struct Call {
    // Holds the expression without SELECT, which expectSameAnswers puts in front.
    std::string lite;
    std::string pg;
    bool procedure = false; // no value to compare, only the error
};

// Each call runs once for its error and, if both sides succeed, again for its value, so calls with
// lasting effects are repeated. Error texts must agree word for word; an empty text means success.
void expectSameAnswers(ErpTestDb& lite, PgTestDb& pg, const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        const std::string liteError = lite.error("SELECT " + c.lite);
        const std::string pgError = pg.error("SELECT " + c.pg);
        EXPECT_EQ(liteError, pgError) << c.lite;
        // After an error there is no value to read; if just one side failed, the line above has
        // already reported it.
        if (!liteError.empty() || !pgError.empty() || c.procedure)
            continue;
        EXPECT_TRUE(sameValue(lite.text("SELECT " + c.lite), pg.text("SELECT " + c.pg)))
            << c.lite << ": " << lite.text("SELECT " + c.lite).value_or("NULL") << " vs "
            << pg.text("SELECT " + c.pg).value_or("NULL");
    }
}

TEST_F(Equivalence, FormattingWordingDatesAndChecksAgreeOnATableOfInputs) {
    std::vector<Call> calls;
    // The inner quotes belong to the SQL: '123' arrives as text and 123 as a number, and both
    // kinds must be formatted alike on the two engines. The lengths cover 14 and 11 digits as well
    // as too few and too many.
    for (const char* doc :
         {"'12345678000195'", "'12.345.678/0001-95'", "'12345678901'", "'abc'", "'123'", "''",
          "NULL", "345678000195", "12345678901", "123", "123456789012345", "'1234567800019'"})
        calls.push_back({"\"KOVRA.FORMATA_CNPJ\"(" + std::string(doc) + ")",
                         "kovra.formata_cnpj(" + std::string(doc) + ")"});
    for (const char* text :
         {"'ORA-00001: unique constraint (KOVRA.PK) violated'", "'UNIQUE constraint failed: X.Y'",
          "'ORA-20001: Cliente bloqueado para faturamento.' || char(10) || "
          "'ORA-06512: at line 3'",
          "'ORA-20001: ORA-20002: Limite de crédito excedido.'", "'ORA-20001:   '",
          "'ORA-06502: PL/SQL: numeric or value error'",
          "'  ORA-12345: ORA-00000: algo falhou' || char(10) || 'segunda linha'",
          "'ora-01017: Invalid Username'", "''", "NULL", "'texto simples'", "'ORA-1234: curto'",
          "'ORA-20100: CTB_ONLINE - A contabilização on-line encontrou 2 inconsistência(s).'"}) {
        // The line feed function is char on SQLite and chr on PostgreSQL. The 8 is the length of
        // "char(10)", and the loop ends because the replacement no longer contains that text.
        std::string pgText = text;
        for (auto p = pgText.find("char(10)"); p != std::string::npos; p = pgText.find("char(10)"))
            pgText.replace(p, 8, "chr(10)");
        calls.push_back({"\"KOVRA.PKG_ERRO.MENSAGEM_ERRO\"(" + std::string(text) + ")",
                         "kovra.pkg_erro$mensagem_erro(" + pgText + ")"});
    }
    // Takes the real account codes and adds 0 and 99999.
    for (const auto& a : lite_->rows("SELECT CODIGO_CONTA_CONTABIL FROM "
                                     "\"KOVRA_FIS.CONTA_CONTABIL\" UNION ALL SELECT 0 "
                                     "UNION ALL SELECT 99999"))
        calls.push_back({"\"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(" + *a[0] + ")",
                         "kovra_fis.pkg_conta_contabil$possui_filhos(" + *a[0] + ")"});
    calls.push_back({"\"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"(NULL)",
                     "kovra_fis.pkg_conta_contabil$possui_filhos(NULL)"});
    // Covers spaces around the text, a T before the time, fractions of a second, hour 24 and days
    // that do not exist: 2024-02-29 is a leap day, 2026-02-30 is no date.
    for (const char* date :
         {"'2026-06-30'", "' 2026-06-30 10:15 '", "'2026-06-30T10:15:59.75'", "'2026-02-30'",
          "'30/06/2026'", "'2026-06-30 24:00:00'", "'abc'", "'2024-02-29 00:00:00'", "NULL"})
        calls.push_back(
            {"\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO\"(7, " + std::string(date) + ")",
             "kovra_fin.pkg_titulo_receber$valor_atualizado(7, " + std::string(date) + ")"});
    // A bad key together with a bad date pins down which of them is looked at first: the engines
    // must agree on NULL or on the date error.
    calls.push_back({"\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(NULL, 'abc')",
                     "kovra_fin.pkg_titulo_receber$valor_aberto(NULL, 'abc')"});
    calls.push_back({"\"KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO\"(2.5, 'abc')",
                     "kovra_fin.pkg_titulo_receber$valor_aberto(2.5, 'abc')"});
    calls.push_back(
        {"\"KOVRA.PKG_KOVRA.SET_EMPRESA\"('abc')", "kovra.pkg_kovra$set_empresa('abc')"});
    calls.push_back({"\"SYS.LOGIN\"('DEMO', 'wrong')", "sys.login('DEMO', 'wrong')"});
    calls.push_back(
        {"\"SYS.SET_ROLE\"('KOVRA_USER', 'wrong')", "sys.set_role('KOVRA_USER', 'wrong')"});
    calls.push_back({"\"SYS.SET_ROLE\"('KOVRA_USER', NULL)", "sys.set_role('KOVRA_USER', NULL)"});
    calls.push_back({"\"SYS.SET_ROLE\"('DBA', 'x')", "sys.set_role('DBA', 'x')"});
    calls.push_back({"\"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(2)",
                     "kovra_fis.pkg_contabilizacao$simula_falha(2)"});
    calls.push_back({"\"KOVRA_FIS.PKG_CONTABILIZACAO.SIMULA_FALHA\"(0)",
                     "kovra_fis.pkg_contabilizacao$simula_falha(0)", true});
    expectSameAnswers(*lite_, *pg_, calls);
}

// The steps build on each other: login, role, company, date settings, then a second login that
// must clear what the first session had.
TEST_F(Equivalence, SessionRoutinesAgree) {
    const std::string demo = demoOptions().demoPassword, role = demoOptions().rolePassword;
    pg_ = std::make_unique<PgTestDb>(PgTestDb::As::Login);
    lite_->exec("SELECT \"SYS.LOGIN\"('demo', '" + demo + "')");
    kovra::erpLogin(pg_->handle(), "demo", demo);
    EXPECT_EQ(pg_->text("SELECT sys.login_user()"), lite_->text("SELECT \"SYS.USER\"()"));
    lite_->exec("SELECT \"SYS.SET_ROLE\"('kovra_user', '" + role + "')");
    kovra::erpSetRole(pg_->handle(), "kovra_user", role);
    EXPECT_EQ(pg_->text("SELECT sys.session_state('ROLE')"),
              lite_->text("SELECT \"SYS.SESSION_STATE\"('ROLE')"));
    // Pins the value itself, since two NULLs would also agree. The role was given in small letters
    // and is reported in capitals.
    EXPECT_EQ(pg_->text("SELECT sys.session_state('ROLE')"), "KOVRA_USER");
    for (const char* code : {"12", "2.5", "NULL"}) {
        lite_->exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(" + std::string(code) + ")");
        pg_->exec("SELECT kovra.pkg_kovra$set_empresa(" + std::string(code) + ")");
        EXPECT_TRUE(sameValue(pg_->text("SELECT kovra.pkg_kovra$get_empresa()"),
                              lite_->text("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()")))
            << code;
    }
    EXPECT_EQ(pg_->text("SELECT sys.session_state('NLS')"), "0");
    pg_->exec("SELECT kovra.set_nls_parameters()");
    lite_->exec("SELECT \"KOVRA.SET_NLS_PARAMETERS\"()");
    EXPECT_EQ(pg_->text("SELECT sys.session_state('NLS')"),
              lite_->text("SELECT \"SYS.SESSION_STATE\"('NLS')"));
    // Under them a date written as dd/mm/yyyy text is stored as that date.
    for (const char* date : {"14/03/2026", "01/02/2026 10:30"}) {
        // The same text serves both engines, because PostgreSQL folds unquoted column names to
        // small letters.
        const std::string insert = " (CHAVE, DATA) VALUES (9, '" + std::string(date) + "')";
        lite_->exec("INSERT INTO \"KOVRA.CLAUSULA_IN\"" + insert);
        pg_->exec("INSERT INTO kovra.clausula_in" + insert);
    }
    const auto liteDates = lite_->rows("SELECT DATA FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 9 "
                                       "ORDER BY DATA");
    const auto pgDates = pg_->rows("SELECT data FROM kovra.clausula_in WHERE chave = 9 ORDER BY 1");
    ASSERT_EQ(liteDates.size(), 2u);
    EXPECT_EQ(liteDates, pgDates);
    // The second date inserted sorts first. 01/02/2026 must be read as 1 February; a month-first
    // reading would give 2 January.
    EXPECT_EQ(pgDates[0][0], "2026-02-01 10:30:00");
    // A later login drops the role, as a new Oracle session would.
    kovra::erpLogin(pg_->handle(), "gerente", demo);
    lite_->exec("SELECT \"SYS.LOGIN\"('gerente', '" + demo + "')");
    EXPECT_EQ(pg_->text("SELECT sys.login_user()"), "GERENTE");
    EXPECT_EQ(pg_->text("SELECT sys.session_state('ROLE')"),
              lite_->text("SELECT \"SYS.SESSION_STATE\"('ROLE')"));
    EXPECT_EQ(pg_->text("SELECT sys.session_state('ROLE')"), std::nullopt);
    // The two rows inserted above are gone as well: after the new login the IN-list is empty.
    EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra.clausula_in"), "0");
}

TEST_F(Equivalence, AFailedAccountingCheckLeavesTheSameInconsistencies) {
    // The time of day is cut off because the two engines write their rows at different moments.
    const std::string columns = "CODIGO_EMPRESA, substr(DATA, 1, 10), CHAVE, ESPECIE, DOCUMENTO, "
                                "DESCRICAO_ERRO";
    lite_->exec("SELECT \"KOVRA.PKG_KOVRA.SET_EMPRESA\"(2)");
    pg_->exec("SELECT kovra.pkg_kovra$set_empresa(2)");
    // Arms four inconsistencies on each side. The error comes with the next insert into the
    // IN-list, not here, and the four rows are expected once they have been written out.
    ASSERT_EQ(kovra::armAccountingFailure(lite_->handle(), 4), SQLITE_OK);
    ASSERT_TRUE(kovra::armAccountingFailure(pg_->handle(), 4));
    const std::string liteError =
        lite_->error("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (1, 1)");
    EXPECT_NE(liteError.find("CTB_ONLINE"), std::string::npos);
    EXPECT_EQ(pg_->error("INSERT INTO kovra.clausula_in (chave, numero) VALUES (1, 1)"), liteError);
    // The state survives the failed statement and is written once.
    lite_->exec("SELECT \"KOVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
    pg_->exec("SELECT kovra_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
    pg_->exec("SELECT kovra_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
    const auto liteRows = lite_->rows(
        "SELECT " + columns + " FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\" ORDER BY 3");
    const auto pgRows =
        pg_->rows("SELECT codigo_empresa, to_char(data, 'YYYY-MM-DD'), chave, especie, documento, "
                  "descricao_erro FROM kovra_fis.inconsistencia_contabilizacao ORDER BY 3");
    ASSERT_EQ(liteRows.size(), 4u);
    ASSERT_EQ(pgRows.size(), liteRows.size());
    for (std::size_t r = 0; r < pgRows.size(); ++r)
        for (std::size_t c = 0; c < pgRows[r].size(); ++c)
            EXPECT_TRUE(sameValue(liteRows[r][c], pgRows[r][c]))
                << r << "/" << c << ": " << liteRows[r][c].value_or("NULL") << " vs "
                << pgRows[r][c].value_or("NULL");
    // Disarmed, the IN-list takes rows again; a forgotten check writes nothing.
    ASSERT_TRUE(kovra::armAccountingFailure(pg_->handle(), 0));
    EXPECT_EQ(pg_->error("INSERT INTO kovra.clausula_in (chave, numero) VALUES (1, 1)"), "");
    // Longer than ordinary messages, to show that the description is stored whole.
    const std::string longText(300, 'x');
    EXPECT_NE(pg_->error("SELECT kovra_fis.pkg_contabilizacao$simula_falha(2, $1)", {longText}),
              "");
    // Clears what the failed call had collected, so the write that follows adds nothing and the
    // count stays at 4. The next failed call is not cleared, and its two rows do arrive.
    pg_->exec("SELECT kovra_fis.pkg_inconsistencia_contabil$zera_inconsistencia()");
    pg_->exec("SELECT kovra_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
    EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra_fis.inconsistencia_contabilizacao"), "4");
    EXPECT_NE(pg_->error("SELECT kovra_fis.pkg_contabilizacao$simula_falha(2, $1)", {longText}),
              "");
    pg_->exec("SELECT kovra_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
    EXPECT_EQ(pg_->text("SELECT count(*) FROM kovra_fis.inconsistencia_contabilizacao "
                        "WHERE descricao_erro = $1",
                        {longText}),
              "2");
    // The suite shares the databases, so rows left here would be found by whichever test reads
    // this table next, for example the comparison of all tables in a shuffled run.
    PgTestDb(PgTestDb::As::Admin).exec("DELETE FROM kovra_fis.inconsistencia_contabilizacao");
    lite_->exec("DELETE FROM \"KOVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\"");
}

} // namespace
