#include "data/SqlSections.h"
#include "QStringPrinter.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace pendrec::data;

namespace {

// A cut-down report template: three grouping sections with colon-ended labels and a borderô
// filter on one line, stored with every section on.
const QString kTemplate = QStringLiteral(
    "SELECT\n"
    "/*GRUPO1(I)*/\n"
    "  VT.CODIGO_EMPENHO QUEBRA1,\n"
    "  'Conta Contábil: ' || VT.CODIGO_EMPENHO DESCRICAO_QUEBRA1,\n"
    "  'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,\n"
    "  'Cliente: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA3,\n"
    "/*GRUPO1(F)*/\n"
    "/*GRUPO2(I)*/\n"
    "  'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA1,\n"
    "  'Cliente: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA2,\n"
    "/*GRUPO2(F)*/\n"
    "/*GRUPO3(I)*/\n"
    "  'Cliente: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA1,\n"
    "  'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,\n"
    "/*GRUPO3(F)*/\n"
    "  VT.VALOR_BRUTO\n"
    "FROM KOVRA_FIN.V_TITULO_RECEBER_GERAL VT\n"
    "WHERE VT.DATA_EMISSAO <= :DATA_BASE\n"
    "/*BORDERO(I)*/AND VT.SEQUENCIAL_BORDERO       = :SEQUENCIAL_BORDERO /*BORDERO(F)*/\n");

// Follows the two calls that choose one grouping: all four sections go off, then GRUPO2 alone
// comes back.
TEST(SqlSections, WorkedExampleDataEClienteWithoutBordero) {
    QString t = AlternaSecoesTexto(kTemplate,
                                   {QStringLiteral("GRUPO1"), QStringLiteral("GRUPO2"),
                                    QStringLiteral("GRUPO3"), QStringLiteral("BORDERO")},
                                   false);
    // Only the named section changes; GRUPO1, GRUPO3 and BORDERO stay off from the first call.
    t = AlternaSecoesTexto(t, {QStringLiteral("GRUPO2")}, true);

    // Colons in label texts are doubled like those of parameters ('Cliente: ' becomes 'Cliente::
    // '), while :DATA_BASE lies outside the sections and keeps its single colon. GRUPO2 has been
    // off and on and reads as in the template.
    const QString expected = QStringLiteral(
        "SELECT\n"
        "/*GRUPO1(R)\n"
        "  VT.CODIGO_EMPENHO QUEBRA1,\n"
        "  'Conta Contábil:: ' || VT.CODIGO_EMPENHO DESCRICAO_QUEBRA1,\n"
        "  'Emissão:: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,\n"
        "  'Cliente:: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA3,\n"
        "GRUPO1(R)*/\n"
        "/*GRUPO2(I)*/\n"
        "  'Emissão: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA1,\n"
        "  'Cliente: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA2,\n"
        "/*GRUPO2(F)*/\n"
        "/*GRUPO3(R)\n"
        "  'Cliente:: ' || VT.RAZAO_SOCIAL_CLIENTE DESCRICAO_QUEBRA1,\n"
        "  'Emissão:: ' || TO_CHAR(VT.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_QUEBRA2,\n"
        "GRUPO3(R)*/\n"
        "  VT.VALOR_BRUTO\n"
        "FROM KOVRA_FIN.V_TITULO_RECEBER_GERAL VT\n"
        "WHERE VT.DATA_EMISSAO <= :DATA_BASE\n"
        "/*BORDERO(R)AND VT.SEQUENCIAL_BORDERO       = ::SEQUENCIAL_BORDERO BORDERO(R)*/\n");
    EXPECT_EQ(t, expected);

    // A third call with a borderô number restores the condition exactly.
    const QString withBordero = AlternaSecoesTexto(t, {QStringLiteral("BORDERO")}, true);
    EXPECT_TRUE(withBordero.contains(QStringLiteral(
        "/*BORDERO(I)*/AND VT.SEQUENCIAL_BORDERO       = :SEQUENCIAL_BORDERO /*BORDERO(F)*/")));
}

// The hard case is text that already has a double colon: '10::30' must become '10::::30', which
// halves back to '10::30'. If existing pairs were left as they are, switching on would give
// '10:30'.
TEST(SqlSections, OffThenOnRestoresTheTextByteForByte) {
    const QString withColons =
        kTemplate + QStringLiteral("/*X(I)*/ AND A.HORA = '10::30' AND B = :B /*X(F)*/\n");
    const QStringList all{QStringLiteral("GRUPO1"), QStringLiteral("GRUPO2"),
                          QStringLiteral("GRUPO3"), QStringLiteral("BORDERO"), QStringLiteral("X")};
    const QString off = AlternaSecoesTexto(withColons, all, false);
    EXPECT_TRUE(off.contains(QStringLiteral("'10::::30'"))) << qPrintable(off);
    EXPECT_TRUE(off.contains(QStringLiteral("= ::B ")));
    EXPECT_EQ(AlternaSecoesTexto(off, all, true), withColons);
}

// A section already in the wanted form must be skipped: a second off call that doubled again would
// turn ::SEQUENCIAL_BORDERO into four colons, and one on call would no longer restore it.
TEST(SqlSections, SwitchingIntoTheCurrentFormChangesNothing) {
    const QStringList all{QStringLiteral("GRUPO1"), QStringLiteral("BORDERO")};
    EXPECT_EQ(AlternaSecoesTexto(kTemplate, all, true), kTemplate);
    const QString off = AlternaSecoesTexto(kTemplate, all, false);
    EXPECT_EQ(AlternaSecoesTexto(off, all, false), off);
    // An empty list and an unknown name both leave the text as it is, without an error.
    EXPECT_EQ(AlternaSecoesTexto(kTemplate, {}, false), kTemplate);
    EXPECT_EQ(AlternaSecoesTexto(kTemplate, {QStringLiteral("NAOEXISTE")}, false), kTemplate);
}

// Each start marker pairs with the next end marker. Pairing the first start with the last end
// would pull B, which belongs to neither section, into the comment.
TEST(SqlSections, TwoSectionsOfOneNameAreBothSwitched) {
    const QString text = QStringLiteral("A /*S(I)*/ :P1 /*S(F)*/ B /*S(I)*/ :P2 /*S(F)*/ C");
    const QString off = AlternaSecoesTexto(text, {QStringLiteral("S")}, false);
    EXPECT_EQ(off, QStringLiteral("A /*S(R) ::P1 S(R)*/ B /*S(R) ::P2 S(R)*/ C"));
    EXPECT_EQ(AlternaSecoesTexto(off, {QStringLiteral("S")}, true), text);
}

// Without its end marker a section is left alone in both directions, colons included. Rewriting
// only the start would open a comment that swallows the rest of the statement.
TEST(SqlSections, TextWithOnlyAStartMarkerIsUnchanged) {
    const QString onlyStart = QStringLiteral("SELECT 1 /*S(I)*/ , :A FROM DUAL");
    EXPECT_EQ(AlternaSecoesTexto(onlyStart, {QStringLiteral("S")}, false), onlyStart);
    const QString onlyOffStart = QStringLiteral("SELECT 1 /*S(R) , ::A FROM DUAL");
    EXPECT_EQ(AlternaSecoesTexto(onlyOffStart, {QStringLiteral("S")}, true), onlyOffStart);
}

// Both markers are there, but no end follows the start, so there is no section and :A keeps its
// single colon.
TEST(SqlSections, EndMarkerAheadOfStartMarkerIsLeftAlone) {
    const QString text = QStringLiteral("/*S(F)*/ :A /*S(I)*/");
    EXPECT_EQ(AlternaSecoesTexto(text, {QStringLiteral("S")}, false), text);
}

// Changing the SQL of a Query rebuilds its parameters, so this checks what survives: values of
// parameters still in the text stay, and parameters of a section switched off are gone.
TEST(SqlSections, QuerySwitchKeepsValuesAndDropsParametersOfOffSections) {
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(kTemplate);
    // Read back from the query, so the last comparison is between two states of the query's own
    // text.
    const QString stored = q.sqlText();
    q.paramByName(QStringLiteral("DATA_BASE")).setAsString(QStringLiteral("kept"));
    q.paramByName(QStringLiteral("SEQUENCIAL_BORDERO")).setAsFloat(7);

    AlternaSecoesSQL(q, {QStringLiteral("BORDERO")}, false);
    // The name is given in lower case here, so the lookup must ignore case.
    EXPECT_EQ(q.paramByName(QStringLiteral("data_base")).value().toString(),
              QStringLiteral("kept"));
    // find gives a null pointer for an unknown parameter, where paramByName throws.
    EXPECT_EQ(q.params().find(QStringLiteral("SEQUENCIAL_BORDERO")), nullptr);
    EXPECT_THROW(q.paramByName(QStringLiteral("SEQUENCIAL_BORDERO")), pendrec::db::DbError);

    // Switching on brings the text back and the parameter with it; only its presence is checked,
    // not the earlier value 7.
    AlternaSecoesSQL(q, {QStringLiteral("BORDERO")}, true);
    EXPECT_EQ(q.sqlText(), stored);
    EXPECT_NO_THROW(q.paramByName(QStringLiteral("SEQUENCIAL_BORDERO")));
}

// One call of SubstituiTodos and its result, held as UTF-8 because a case has accented letters.
struct ReplaceCase {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
};

// Makes GoogleTest show the input text for a case instead of the bytes of its pointers.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.text;
}

class SubstituiTodosTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(SubstituiTodosTable, Replaces) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(SubstituiTodos(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                             QString::fromUtf8(c.replacement)),
              QString::fromUtf8(c.expected));
}

// The first two rows are the colon doubling and halving that section switching relies on. In ":::"
// the first two colons become one and the third has no partner, which leaves "::". In "aaa" each
// letter is replaced once, giving six letters; rescanning the result would never end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstituiTodosTable,
    ::testing::Values(ReplaceCase{"a:b:c", ":", "::", "a::b::c"},
                      ReplaceCase{"a::b", "::", ":", "a:b"},
                      ReplaceCase{":::", "::", ":", "::"},         // no overlaps, left to right
                      ReplaceCase{"aaa", "a", "aa", "aaaaaa"},     // replaced text not rescanned
                      ReplaceCase{"abc", "", "x", "abc"},          // empty search
                      ReplaceCase{"ABC abc", "abc", "x", "ABC x"}, // case-sensitive
                      ReplaceCase{"", "a", "b", ""}, ReplaceCase{"xyz", "q", "r", "xyz"},
                      ReplaceCase{"Emissão: ", ": ", ":: ", "Emissão:: "}));

} // namespace
