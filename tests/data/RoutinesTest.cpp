/*
 * Checks the pendrec::data functions against the demo database by comparing what they return or
 * write with direct SQL on the same connection. The functions take neither a connection nor a
 * module, so the fixture attaches the database to a data module and sets a company before each
 * test, and a test changes their surroundings through SetEmpresa or db.exec. The database file is
 * shared by the process: tests that add companies or groups delete them again, while IN-list rows
 * are cleared at the start of the next test. A parameterized suite on the same fixture covers the
 * Variant types one by one.
 */
#include "DemoDatabase.h"
#include "QStringPrinter.h"

#include "data/Routines.h"
#include "data/TDataModule_Library.h"
#include "platform/forms/Error.h"
#include "platform/variant/FormatSettings.h"

#include <QImage>
#include <QScopeGuard>
#include <cmath>
#include <gtest/gtest.h>

using pendrec::Currency;
using pendrec::DateTime;
using pendrec::Variant;
using pendrec::VarType;
using namespace pendrec::data;

namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own connection and
// module. The module must exist even in tests that don't name it.
class Routines : public ::testing::Test {
protected:
    // The connection is attached before SetEmpresa, because the chosen company is also readable
    // through SQL on that connection.
    void SetUp() override {
        module = std::make_unique<TDataModule_Library>();
        module->Database1.attach(db.handle());
        // Leftover rows would upset the exact counts below, such as one row for key 8 before an
        // insert and two after it.
        db.exec("DELETE FROM \"KOVRA.CLAUSULA_IN\"");
        module->SetEmpresa(1);
    }
    // The module uses the handle of db, so it goes first, while the connection is still open.
    void TearDown() override { module.reset(); }

    // Counts with direct SQL, so that checks of InsereClausulaIn and LimpaClausulaIn rest on
    // neither function.
    int inListRows(int key) const {
        return db.value("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = ?", {key})
            .toInt();
    }

    // Declared before module: members are destroyed in reverse order, so the connection outlives
    // the module even without TearDown.
    DemoDatabase db;
    std::unique_ptr<TDataModule_Library> module;
};

// Builds the form NomeEmpresa is expected to return: only a to z move down by 32 ('c' 99 becomes
// 'C' 67), and 'é' stays. QString::toUpper would give 'É' and not match.
QString upperAsciiOnly(const QString& s) {
    QString r;
    for (QChar c : s)
        r += (c.unicode() >= 'a' && c.unicode() <= 'z') ? QChar(c.unicode() - 32) : c;
    return r;
}

// Zero and negative codes stand for all companies, while a positive code without a row gives an
// empty name.
TEST_F(Routines, NomeEmpresa) {
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(987654), QString());

    const QVariantList company = db.row(
        "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM \"KOVRA_FIS.EMPRESA\" ORDER BY CODIGO_EMPRESA");
    // One value per selected column: size 2 means that a row was found, not that there are two
    // companies.
    ASSERT_EQ(company.size(), 2);
    EXPECT_EQ(NomeEmpresa(company[0].toDouble()), upperAsciiOnly(company[1].toString()));

    // Accented letters stay as they are.
    db.exec("INSERT INTO \"KOVRA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (9001, ?)",
            {QStringLiteral("Comércio Ltda")});
    EXPECT_EQ(NomeEmpresa(9001), QStringLiteral("COMéRCIO LTDA"));
    // A failed EXPECT_EQ doesn't end the test, so the delete runs after a mismatch too.
    db.exec("DELETE FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 9001");
}

// LogotipoEmpresa has no argument; the company comes from the last SetEmpresa.
TEST_F(Routines, LogotipoEmpresaOfTheCurrentCompany) {
    const QVariant withLogo =
        db.value("SELECT CODIGO_EMPRESA FROM \"KOVRA_FIS.EMPRESA\" WHERE LOGOTIPO IS NOT NULL");
    ASSERT_TRUE(withLogo.isValid()) << "the demo data has a company with a logo";
    module->SetEmpresa(withLogo.toDouble());
    const QImage logo = LogotipoEmpresa();
    QImage expected;
    // The expected picture is decoded by Qt from the stored bytes, read with direct SQL.
    ASSERT_TRUE(expected.loadFromData(
        db.value("SELECT LOGOTIPO FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = ?", {withLogo})
            .toByteArray()));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.size(), expected.size());
    // Both sides are brought to one pixel format, so only the picture counts and not the format
    // each was decoded into.
    EXPECT_EQ(logo.convertToFormat(QImage::Format_ARGB32),
              expected.convertToFormat(QImage::Format_ARGB32));

    // A company without a logo, unreadable image data and a missing company give nothing,
    // without an error; each asked right after the company with a logo.
    db.exec("INSERT INTO \"KOVRA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) "
            "VALUES (9002, 'X', ?), (9003, 'Y', NULL)",
            {QByteArray("not an image")});
    // A guard rather than a last statement, because a failing ASSERT in the loop returns from the
    // test at once and the rows would stay in the shared database.
    const auto cleanUp = qScopeGuard(
        [&] { db.exec("DELETE FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA IN (9002, 9003)"); });
    // 9003 has a null logo, 9002 has bytes that are no image, and 9999 has no row.
    for (const int company : {9003, 9002, 9999}) {
        SCOPED_TRACE(company);
        // Loading a real logo first makes a picture kept from the previous call show up as a
        // failure below.
        module->SetEmpresa(withLogo.toDouble());
        ASSERT_FALSE(LogotipoEmpresa().isNull());
        module->SetEmpresa(company);
        EXPECT_TRUE(LogotipoEmpresa().isNull());
    }
}

// The arguments of BuscaValor are table, result column, key column, extra condition and key. An
// empty condition means that the key alone selects the row.
TEST_F(Routines, BuscaValor) {
    const QVariantList client = db.row(
        "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" ORDER BY CODIGO_CLIENTE");
    ASSERT_EQ(client.size(), 2);
    const Variant found =
        BuscaValor(QStringLiteral("KOVRA_FIN.CLIENTE"), QStringLiteral("RAZAO_SOCIAL"),
                   QStringLiteral("CODIGO_CLIENTE"), QString(), Variant(client[0].toInt()));
    EXPECT_EQ(found.toString(), client[1].toString());

    EXPECT_TRUE(BuscaValor(QStringLiteral("KOVRA_FIN.CLIENTE"), QStringLiteral("RAZAO_SOCIAL"),
                           QStringLiteral("CODIGO_CLIENTE"), QString(), Variant(-77))
                    .isNull());

    // The extra condition filters: a group of type 'R' is found, one of another type is not.
    const QVariant groupR =
        db.value("SELECT CODIGO_GRUPO_EMPENHO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE TIPO = 'R'");
    ASSERT_TRUE(groupR.isValid());
    const QVariant groupOther(9004);
    db.exec("INSERT INTO \"KOVRA_GER.GRUPO_EMPENHO\" (CODIGO_GRUPO_EMPENHO, DESCRICAO, TIPO) "
            "VALUES (?, 'Grupo de despesa', 'D')",
            {groupOther});
    const auto cleanUp = qScopeGuard([&] {
        db.exec("DELETE FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE CODIGO_GRUPO_EMPENHO = ?",
                {groupOther});
    });
    // Fixes everything but the key, so the two calls below differ only in the group they ask for.
    auto group = [](const QVariant& code) {
        return BuscaValor(QStringLiteral("KOVRA_GER.GRUPO_EMPENHO"), QStringLiteral("DESCRICAO"),
                          QStringLiteral("CODIGO_GRUPO_EMPENHO"), QStringLiteral("TIPO IN ('R')"),
                          Variant(code.toInt()));
    };
    EXPECT_EQ(group(groupR).toString(),
              db.value("SELECT DESCRICAO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE "
                       "CODIGO_GRUPO_EMPENHO = ?",
                       {groupR})
                  .toString());
    // Group 9004 exists but has type 'D', so the null here comes from the condition and not from a
    // missing key.
    EXPECT_TRUE(group(groupOther).isNull());

    // A key whose result column is null reads as null, like a missing key.
    db.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (41, 1)");
    EXPECT_TRUE(BuscaValor(QStringLiteral("KOVRA.CLAUSULA_IN"), QStringLiteral("CARACTER"),
                           QStringLiteral("CHAVE"), QString(), Variant(41))
                    .isNull());
}

// The argument is a column name of the configuration table, and the lower-case name in the second
// check must work as well.
TEST_F(Routines, ValorConfiguracao) {
    const QVariant national = db.value("SELECT MOEDA_NACIONAL FROM \"KOVRA.CONFIG_KOVRA\"");
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("MOEDA_NACIONAL")).toInt(), national.toInt());
    const QVariant unified = db.value("SELECT PLANO_CONTAS_UNIFICADO FROM \"KOVRA.CONFIG_KOVRA\"");
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("plano_contas_unificado")).toInt(), unified.toInt());

    // The table is emptied inside a transaction to show the result without a configuration row.
    // The rollback comes before the check, so the row is back whatever the outcome.
    db.exec("BEGIN");
    db.exec("DELETE FROM \"KOVRA.CONFIG_KOVRA\"");
    const Variant none = ValorConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    db.exec("ROLLBACK");
    EXPECT_TRUE(none.isNull());
}

// The company set through the module must be seen both by EmpresaAtual, as an Integer Variant, and
// by the SQL function on the same connection.
TEST_F(Routines, EmpresaAtualFollowsSetEmpresa) {
    module->SetEmpresa(3);
    const Variant current = EmpresaAtual();
    EXPECT_EQ(current.type(), VarType::Integer);
    EXPECT_EQ(current.toInt(), 3);
    EXPECT_EQ(db.value("SELECT \"KOVRA.PKG_KOVRA.GET_EMPRESA\"()").toInt(), 3);
}

TEST_F(Routines, DataHoraServidorReadsTheServerClock) {
    // Moves the server clock a day and a half ahead, so a result taken from the local clock would
    // miss by 1.5 days. The offset is set back to 0 before anything is checked.
    db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(1.5)");
    const DateTime server = DataHoraServidor();
    db.exec("SELECT \"SYS.SET_CLOCK_OFFSET\"(0)");
    const double expected = DateTime::now().days() + 1.5;
    // Values are in days, so 5.0 / 86400 allows five seconds between the two clock readings.
    EXPECT_NEAR(server.days(), expected, 5.0 / 86400);
}

TEST_F(Routines, InsereClausulaInChoosesTheColumnByType) {
    pendrec::FormatSettingsGuard keep;
    // A fixed separator keeps the 12.5 insert independent of the settings in force before the
    // test.
    pendrec::FormatSettings::process().decimalSeparator = QLatin1Char('.');
    LimpaClausulaIn(5);
    InsereClausulaIn(5, Variant(QStringLiteral("A")));
    InsereClausulaIn(5, Variant(12.5));
    InsereClausulaIn(5, Variant(DateTime::fromDate(2026, 3, 14)));

    // Compares the whole row: the string must be in CARACTER, with NUMERO and DATA left null.
    EXPECT_EQ(db.row("SELECT CHAVE, NUMERO, DATA, CARACTER FROM \"KOVRA.CLAUSULA_IN\" "
                     "WHERE CARACTER IS NOT NULL"),
              (QVariantList{qlonglong(5), QVariant(), QVariant(), QStringLiteral("A")}));
    EXPECT_DOUBLE_EQ(
        db.value("SELECT NUMERO FROM \"KOVRA.CLAUSULA_IN\" WHERE NUMERO IS NOT NULL").toDouble(),
        12.5);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\" WHERE DATA IS NOT NULL AND "
                       "NUMERO IS NULL AND CARACTER IS NULL")
                  .toInt(),
              1);
    // Inserts under one key add up; none replaces an earlier row.
    EXPECT_EQ(inListRows(5), 3);
}

// One Variant type with the column its value must land in. The name also becomes part of the
// test's name, so it must be unique and alphanumeric.
struct TypeCase {
    const char* name;
    Variant value;
    const char* column; // nullptr: refused
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fixture with the parameter, so each case starts with its own SetUp and an empty
// IN-list table.
class InsereClausulaInTypes : public Routines, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(InsereClausulaInTypes, ColumnOrRefusal) {
    const TypeCase& c = GetParam();
    // This earlier row shows that a refusal leaves existing rows alone and that an accepted value
    // adds exactly one.
    db.exec("INSERT INTO \"KOVRA.CLAUSULA_IN\" (CHAVE, CARACTER) VALUES (8, 'before')");
    if (!c.column) {
        try {
            InsereClausulaIn(8, c.value);
            // FAIL() records the failure and returns from the test, so the handler below sees only
            // what InsereClausulaIn throws.
            FAIL() << c.name << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Tipo de dado inválido!"));
        }
        EXPECT_EQ(inListRows(8), 1) << "nothing written, earlier rows kept";
        return;
    }
    InsereClausulaIn(8, c.value);
    EXPECT_EQ(inListRows(8), 2);
    // A column name can't be a bound argument, so it is put into the text. For a number the new
    // row has a null CARACTER, and null <> 'before' is not true in SQL; IFNULL makes it '' so the
    // row counts. For a string both rows have CARACTER set, and the comparison leaves out the
    // earlier one.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 8 "
                                       "AND %1 IS NOT NULL AND IFNULL(CARACTER, '') <> 'before'")
                            .arg(QString::fromLatin1(c.column));
    EXPECT_EQ(db.value(sql.toUtf8().constData()).toInt(), 1) << c.name;
}

// Acceptance goes by exact type and not by kind: Integer and Byte are stored, but Word, Int64 and
// Boolean are refused, and of the three string types only OleStr is refused.
INSTANTIATE_TEST_SUITE_P(
    Types, InsereClausulaInTypes,
    ::testing::Values(TypeCase{"SmallInt", Variant::fromInteger(VarType::SmallInt, 7), "NUMERO"},
                      TypeCase{"Integer", Variant(42), "NUMERO"},
                      TypeCase{"Single", Variant::fromSingle(2.0f), "NUMERO"},
                      TypeCase{"Double", Variant(3.0), "NUMERO"},
                      TypeCase{"Currency", Variant(Currency::fromDouble(5)), "NUMERO"},
                      TypeCase{"Byte", Variant::fromInteger(VarType::Byte, 200), "NUMERO"},
                      TypeCase{"Date", Variant(DateTime::fromDate(2025, 1, 2)), "DATA"},
                      TypeCase{"String", Variant::fromAnsiString(QStringLiteral("T")), "CARACTER"},
                      TypeCase{"UString", Variant(QStringLiteral("P")), "CARACTER"},
                      TypeCase{"Empty", Variant(), nullptr},
                      TypeCase{"Null", Variant::null(), nullptr},
                      TypeCase{"Boolean", Variant(true), nullptr},
                      TypeCase{"OleStr", Variant::fromOleString(QStringLiteral("x")), nullptr},
                      TypeCase{"ShortInt", Variant::fromInteger(VarType::ShortInt, 1), nullptr},
                      TypeCase{"Word", Variant::fromInteger(VarType::Word, 1), nullptr},
                      TypeCase{"LongWord", Variant::fromInteger(VarType::LongWord, 1), nullptr},
                      TypeCase{"Int64", Variant(std::int64_t(1)), nullptr},
                      TypeCase{"UInt64", Variant::fromInteger(VarType::UInt64, 1), nullptr},
                      TypeCase{"Array", Variant(pendrec::VariantArray{Variant(1)}), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Clearing a key without rows is no error, and clearing key 5 leaves key 6 alone.
TEST_F(Routines, LimpaClausulaInClearsOnlyItsKey) {
    LimpaClausulaIn(77); // no rows: fine
    InsereClausulaIn(5, Variant(QStringLiteral("A")));
    InsereClausulaIn(6, Variant(QStringLiteral("B")));
    LimpaClausulaIn(5);
    EXPECT_EQ(inListRows(5), 0);
    EXPECT_EQ(inListRows(6), 1);
}

} // namespace
