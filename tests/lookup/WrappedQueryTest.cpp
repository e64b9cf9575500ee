/*
 * Checks the SQL text built around a caller's statement, without a database or a dialog. The
 * statement is kept as one item inside an outer SELECT, followed by a filter marker and an order
 * marker. setFilter and setOrder edit that list in place, each replacing what stands after its own
 * marker, while Predicado and filterItem build the text that goes in as the filter.
 */
#include "lookup/WrappedQuery.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace pendrec::lookup;

namespace {

// The marker texts are written out here, so changing either one in WrappedQuery makes these tests
// fail.
const QString W = QStringLiteral("/* Clausula WHERE */");
const QString O = QStringLiteral("/* Clausula ORDER BY */");

TEST(WrappedQuery, ItemsAfterOpen) {
    const QString sql = QStringLiteral("SELECT 1 AS A\nFROM DUAL");
    // The line break in the statement does not split it; the caller's text remains a single item.
    EXPECT_EQ(WrappedQuery::wrap(sql, QString()), (QStringList{"SELECT * FROM (", sql, ")", W, O}));
    // The column name is trimmed and then quoted, which keeps its accents and letter case.
    EXPECT_EQ(WrappedQuery::wrap(sql, QStringLiteral("  Descrição ")),
              (QStringList{"SELECT * FROM (", sql, ")", W, O, "ORDER BY \"Descrição\""}));
}

TEST(WrappedQuery, FilterAndOrderItemsReplaceEachOtherInAnySequence) {
    const QStringList wrapped = WrappedQuery::wrap(QStringLiteral("SELECT 1 FROM DUAL"));
    QStringList items = wrapped;
    WrappedQuery::setFilter(items, QStringLiteral("F1"));
    // mid(3) skips the opening SELECT, the caller's statement and the closing bracket, which the
    // edits must not touch.
    EXPECT_EQ(items.mid(3), (QStringList{W, "F1", O}));
    WrappedQuery::setOrder(items, QStringLiteral("A\"B"));
    // A quote inside a column name is doubled: A"B becomes "A""B", so it cannot end the identifier
    // early.
    EXPECT_EQ(items.mid(3), (QStringList{W, "F1", O, "ORDER BY \"A\"\"B\""}));
    WrappedQuery::setFilter(items, QStringLiteral("F2"));
    EXPECT_EQ(items.mid(3), (QStringList{W, "F2", O, "ORDER BY \"A\"\"B\""}));
    WrappedQuery::setOrder(items, QStringLiteral("C"));
    WrappedQuery::setOrder(items, QStringLiteral("D"));
    EXPECT_EQ(items.mid(3), (QStringList{W, "F2", O, "ORDER BY \"D\""}));
}

TEST(WrappedQuery, PredicateTable) {
    struct Case {
        const char* operador;
        const char* valor;
        const char* predicate;
    };
    // Values are trimmed, put in quotes even when numeric, and have their inner quotes doubled:
    // two typed quotes become four, plus the enclosing pair makes six. Percent and underscore pass
    // unchanged. Each predicate ends in a blank, and an empty value still yields a complete
    // literal.
    const Case cases[] = {
        {"Contendo", "abc", "LIKE '%abc%' "},
        {"Iniciado", "abc", "LIKE 'abc%' "},
        {"Finalizado", "abc", "LIKE '%abc' "},
        {"=", "10", "= '10' "},
        {"<", "10", "< '10' "},
        {"<=", "10", "<= '10' "},
        {">", "10", "> '10' "},
        {">=", "10", ">= '10' "},
        {"<>", "10", "<> '10' "},
        {"Contendo", "  D'Avila  ", "LIKE '%D''Avila%' "},
        {"=", "''", "= '''''' "},
        {"Contendo", "a%_b", "LIKE '%a%_b%' "},
        {"=", "", "= '' "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            WrappedQuery::Predicado(QString::fromUtf8(c.operador), QString::fromUtf8(c.valor)),
            QString::fromUtf8(c.predicate))
            << c.operador << " " << c.valor;
}

// The parameter dialog's pattern changes the letters a to z only.
TEST(WrappedQuery, UpperAZTouchesOnlyTheLettersAToZ) {
    // The accented ç and ã stay as they are, so ação becomes AçãO; the ÿ is left alone too.
    EXPECT_EQ(WrappedQuery::upperAZ(QStringLiteral("ação abc ÿ")), QStringLiteral("AçãO ABC ÿ"));
}

// A search folds the column and the value's literal with the same database function, so the
// database decides what upper and lower case mean for every letter; "Idêntico" compares as typed.
TEST(WrappedQuery, FilterFoldsColumnAndValueInTheDatabase) {
    EXPECT_EQ(WrappedQuery::filterItem(QStringLiteral("Descrição"), WrappedQuery::CaseMode::Upper,
                                       QStringLiteral("Contendo"), QStringLiteral(" dól ")),
              QStringLiteral("WHERE Upper(\"Descrição\") LIKE Upper('%dól%') "));
    EXPECT_EQ(WrappedQuery::filterItem(QStringLiteral("N"), WrappedQuery::CaseMode::Lower,
                                       QStringLiteral("="), QStringLiteral("O'AbÇ")),
              QStringLiteral("WHERE Lower(\"N\") = Lower('O''AbÇ') "));
    // As typed, neither side gets a function call, but trimming and quoting by the operator still
    // apply.
    EXPECT_EQ(WrappedQuery::filterItem(QStringLiteral("N"), WrappedQuery::CaseMode::AsTyped,
                                       QStringLiteral("Iniciado"), QStringLiteral("AbÇ")),
              QStringLiteral("WHERE \"N\" LIKE 'AbÇ%' "));
}

} // namespace
