/*
 * Tests ordering by a clicked column and the parameter search it serves. The first test gives
 * statements straight to OrdenaGridTexto and compares the whole rewritten text. The others open
 * the dialog, where a header click rewrites the query's text and runs it again while condition and
 * bound parameter stay. The function gets just a text and a column name, so the direction of the
 * last click has to be found in the text, which ends in a marker comment.
 */
#include "LookupFixture.h"

#include "lookup/OrdenaGrid.h"
#include "lookup/TF_PesquisaGlobal.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

using namespace pendrec;
using namespace pendrec::lookup;

namespace {

TEST(OrdenaGridTexto, SplitsAtTheOutermostClausesOnly) {
    struct Case {
        const char* name;
        const char* sql;
        const char* field;
        const char* expected;
    };
    // Texts are compared in full, spaces included. The part before the outermost WHERE keeps its
    // line break, while the condition is trimmed: WHERE, three blanks and A > 1 becomes a
    // lower-case where with single blanks. Ordering turns descending only on a text already
    // ascending on that column with the marker; a plain ORDER BY on the column starts at ASC.
    const Case cases[] = {
        {"no clause", "SELECT A, B FROM T\n", "B",
         "SELECT A, B FROM T\n order by \"B\" ASC /* ORDER ASC */"},
        {"condition kept, trimmed", "SELECT A FROM T\nWHERE   A > 1  \n", "A",
         "SELECT A FROM T\n where A > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"old ordering replaced", "SELECT A FROM T\nWHERE A > 1\nORDER BY B DESC\n", "A",
         "SELECT A FROM T\n where A > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"second click turns descending",
         "SELECT A FROM T\n where A > 1 order by \"A\" ASC /* ORDER ASC */\n", "A",
         "SELECT A FROM T\n where A > 1 order by \"A\" DESC /* ORDER DESC */"},
        {"third click ascending again",
         "SELECT A FROM T\n where A > 1 order by \"A\" DESC /* ORDER DESC */\n", "A",
         "SELECT A FROM T\n where A > 1 order by \"A\" ASC /* ORDER ASC */"},
        {"another column starts ascending", "SELECT A FROM T order by \"A\" ASC /* ORDER ASC */\n",
         "B", "SELECT A FROM T order by \"B\" ASC /* ORDER ASC */"},
        {"own ordering on exactly the column still orders", "SELECT A FROM T ORDER BY \"A\"\n", "A",
         "SELECT A FROM T order by \"A\" ASC /* ORDER ASC */"},
        {"sub-query clauses stay inside their parentheses",
         "SELECT A FROM (SELECT A FROM U WHERE X = 1 ORDER BY A) V\nWHERE A IN (SELECT A FROM W "
         "WHERE Y = 2)\n",
         "A",
         "SELECT A FROM (SELECT A FROM U WHERE X = 1 ORDER BY A) V\n where A IN (SELECT A FROM "
         "W WHERE Y = 2) order by \"A\" ASC /* ORDER ASC */"},
        {"keywords in quotes, comments and longer names",
         "SELECT 'where' AS \"order by\", NOWHERE, BORDER_BY FROM T -- where\n/* order by */\n",
         "NOWHERE",
         "SELECT 'where' AS \"order by\", NOWHERE, BORDER_BY FROM T -- where\n/* order by */\n "
         "order by \"NOWHERE\" ASC /* ORDER ASC */"},
        {"line comment closing the condition",
         "SELECT A FROM T\nWHERE A > 1 -- recent\nORDER BY A\n", "A",
         "SELECT A FROM T\n where A > 1 -- recent\n order by \"A\" ASC /* ORDER ASC */"},
        {"double quote in the name", "SELECT 1 AS \"A\"\"B\" FROM T\n", "A\"B",
         "SELECT 1 AS \"A\"\"B\" FROM T\n order by \"A\"\"B\" ASC /* ORDER ASC */"},
    };
    // Two expectations guard the syntax of the result. After the condition ending in a line
    // comment, the ordering must start on a new line, or it would become part of that comment. A
    // double quote inside a column name must be doubled, so A"B is written as "A""B".
    for (const Case& c : cases)
        EXPECT_EQ(OrdenaGridTexto(QString::fromUtf8(c.sql), QString::fromUtf8(c.field)),
                  QString::fromUtf8(c.expected))
            << c.name;
}

class ParameterSearch : public LookupFixture {
protected:
    void SetUp() override {
        LookupFixture::SetUp();
        dlg = forms::Form::create<TF_PesquisaGlobal>();
        // The search text enters only through :WordSearch. Since the column is compared in upper
        // case, the pattern has to be upper case as well.
        dlg->Query().setSql(QStringLiteral(
            "SELECT CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\", UF\n"
            "  FROM KOVRA_FIN.CLIENTE\n WHERE CODIGO_CLIENTE > 90000\n"
            "   AND UPPER(RAZAO_SOCIAL) LIKE :WordSearch\n ORDER BY 1"));
        // Counts from 1, so Open returns the code. The query's own value() counts from 0, which is
        // why names() reads the description with index 1.
        dlg->ResultField = 1;
        dlg->WordSearch = true;
    }
    void TearDown() override { forms::Form::free(dlg); }

    // Walks the query in its current order, so it shows what a title click did. It leaves the
    // query at its end.
    QStringList names() {
        QStringList v;
        db::Query& q = dlg->Query();
        for (q.first(); !q.eof(); q.next())
            v << q.value(1).toString();
        return v;
    }
    // Emits the header's signal directly, so no mouse position is needed. Columns count from 0
    // here.
    void click(int column) { emit dlg->DBGrid1()->horizontalHeader()->sectionClicked(column); }

    TF_PesquisaGlobal* dlg = nullptr;
};

TEST_F(ParameterSearch, PatternsReachTheQueryOnlyAsTheBoundParameter) {
    struct Case {
        const char* radio;
        const char* pattern;
    };
    const Case cases[] = {
        {"RadioButton1", "%AB%"}, {"RadioButton2", "AB%"}, {"RadioButton3", "%AB"}};
    // The pattern an empty box gives. The first radio button puts % on both sides, so nothing
    // between them leaves %%, while the other two add a single %.
    const char* carried = "%%";
    for (const Case& c : cases) {
        whenShown(dlg, [&] {
            // The box opens empty and the first run lists every row.
            EXPECT_EQ(child<QLineEdit>(dlg, "Word_Search")->text(), QString());
            // The radio buttons carry over: the empty text's pattern follows the last choice.
            EXPECT_EQ(dlg->Query().paramByName(QStringLiteral("WordSearch")).value().toString(),
                      QString::fromLatin1(carried));
            EXPECT_EQ(names().size(), 14);
            child<QRadioButton>(dlg, c.radio)->setChecked(true);
            // The blanks around the text must be trimmed and the letters raised: the three buttons
            // turn it into %AB%, AB% and %AB.
            child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral(" ab "));
            QTest::keyClick(child<QLineEdit>(dlg, "Word_Search"), Qt::Key_Return);
            EXPECT_EQ(dlg->Query().paramByName(QStringLiteral("WordSearch")).value().toString(),
                      QString::fromLatin1(c.pattern));
            // Return in the box runs the search and hands the focus to the grid.
            EXPECT_EQ(dlg->focusWidget(), dlg->DBGrid1());
            press(dlg->DBGrid1(), Qt::Key_Escape);
        });
        EXPECT_TRUE(dlg->Open().isNull()) << c.radio;
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        carried = c.radio == std::string_view("RadioButton1") ? "%%" : "%";
    }
    // A hostile value stays a value: the text of the query never changes.
    whenShown(dlg, [&] {
        // The loop ended on the third button, so matching anywhere in the name has to be chosen
        // again.
        child<QRadioButton>(dlg, "RadioButton1")->setChecked(true);
        const QStringList sql = dlg->Query().sql();
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("d'avila' --"));
        QTest::keyClick(child<QLineEdit>(dlg, "Word_Search"), Qt::Key_Return);
        EXPECT_EQ(dlg->Query().sql(), sql);
        // No name contains the quote and dashes literally, so no row is found. Had the text become
        // part of the statement, the query text or the rows would differ.
        EXPECT_TRUE(names().isEmpty());
        // The previous search moved the focus to the grid.
        child<QLineEdit>(dlg, "Word_Search")->setFocus();
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("d'avila"));
        QTest::keyClick(child<QLineEdit>(dlg, "Word_Search"), Qt::Key_Return);
        EXPECT_EQ(names(), (QStringList{"D'AVILA COMERCIO LTDA", "JOSE D'AVILA"}));
        press(dlg->DBGrid1(), Qt::Key_Escape);
    });
    dlg->Open();
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(ParameterSearch, ConfirmedRowIsKeptForGetResults) {
    whenShown(dlg, [&] {
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("plain"));
        QTest::keyClick(child<QLineEdit>(dlg, "Word_Search"), Qt::Key_Return);
        // Return in the grid confirms the current row, here the only one the search left.
        press(dlg->DBGrid1(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open().toString(), QStringLiteral("90013"));
    EXPECT_EQ(dlg->GetResults(1).toString(), QStringLiteral("90013"));
    EXPECT_EQ(dlg->GetResults(2).toString(), QStringLiteral("PLAIN"));
    // The third column is UF, which the fixture's insert does not fill.
    EXPECT_TRUE(dlg->GetResults(3).isNullOrEmpty());
    // The query is closed once Open returns, so GetResults has to answer from values kept at the
    // confirmation.
    EXPECT_FALSE(dlg->Query().active());

    whenShown(dlg, [&] { press(dlg->DBGrid1(), Qt::Key_Escape); });
    EXPECT_TRUE(dlg->Open().isNull());
    // A cancelled Open returns null but leaves the row kept by the earlier confirmation in place.
    EXPECT_EQ(dlg->GetResults(2).toString(), QStringLiteral("PLAIN"));
}

TEST_F(ParameterSearch, TitleClicksFlipTheOrderAndKeepConditionAndParameters) {
    whenShown(dlg, [&] {
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("materiais"));
        QTest::keyClick(child<QLineEdit>(dlg, "Word_Search"), Qt::Key_Return);
        EXPECT_EQ(names(), (QStringList{"A_B MATERIAIS", "AXB MATERIAIS"})); // by code
        click(1);
        // By code 90005 comes before 90006. By name the order is reversed, because X sorts before
        // the underscore in character order, so the click has a visible effect.
        EXPECT_EQ(names(), (QStringList{"AXB MATERIAIS", "A_B MATERIAIS"}));
        EXPECT_TRUE(dlg->Query().sqlText().contains(
            QStringLiteral(" where CODIGO_CLIENTE > 90000\n   AND UPPER(RAZAO_SOCIAL) LIKE "
                           ":WordSearch order by \"Descrição\" ASC /* ORDER ASC */")));
        click(1);
        EXPECT_EQ(names(), (QStringList{"A_B MATERIAIS", "AXB MATERIAIS"}));
        EXPECT_TRUE(dlg->Query().sqlText().endsWith(
            QStringLiteral("order by \"Descrição\" DESC /* ORDER DESC */")));
        // A third click goes back to ascending; there is no unordered state in between.
        click(1);
        EXPECT_EQ(names(), (QStringList{"AXB MATERIAIS", "A_B MATERIAIS"}));
        // The rewritten text still has the parameter, and its value must survive each new run.
        EXPECT_EQ(dlg->Query().paramByName(QStringLiteral("WordSearch")).value().toString(),
                  QStringLiteral("%MATERIAIS%"));
        // Null means that no wait cursor is left on the application's stack after the reordering.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        press(dlg->DBGrid1(), Qt::Key_Escape);
    });
    dlg->Open();
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(ParameterSearch, ARefusedReorderingShowsErroNoFiltroAndKeepsTheOldText) {
    // A compound query orders only by its result columns' names, and an expression column
    // without an alias has none the ORDER BY can name.
    dlg->Query().setSql(QStringLiteral(
        "SELECT CODIGO_CLIENTE + 0 FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE > 90012 "
        "AND RAZAO_SOCIAL LIKE :WordSearch UNION ALL SELECT 1 FROM DUAL"));
    dlg->WordSearch = true;
    whenShown(dlg, [&] {
        // Taken before the click, since a refused ordering must leave the text, the open query and
        // its rows as they were: the two customers above 90012 and the row from DUAL.
        const QStringList before = dlg->Query().sql();
        const int rows = dlg->DBGrid1()->model()->rowCount();
        emit dlg->DBGrid1()->horizontalHeader()->sectionClicked(0);
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Erro no filtro!")});
        EXPECT_EQ(dlg->Query().sql(), before);
        EXPECT_TRUE(dlg->Query().active());
        EXPECT_EQ(dlg->DBGrid1()->model()->rowCount(), rows);
        // The cursor must be restored on the failing path too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        press(dlg->DBGrid1(), Qt::Key_Escape);
    });
    dlg->Open();
}

TEST_F(ParameterSearch, PlainPickListHidesThePanel) {
    dlg->Query().setSql(QStringLiteral("SELECT CODIGO_CLIENTE FROM KOVRA_FIN.CLIENTE WHERE "
                                       "CODIGO_CLIENTE > 90000 ORDER BY 1"));
    // The text has no :WordSearch, so there is nothing to type and the search panel stays hidden.
    dlg->WordSearch = false;
    whenShown(dlg, [&] {
        EXPECT_FALSE(child<QWidget>(dlg, "Panel1")->isVisible());
        // Moves from the first row, 90001, to the second, whose code Open then returns.
        press(dlg->DBGrid1(), Qt::Key_Down);
        press(dlg->DBGrid1(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open().toString(), QStringLiteral("90002"));
}

} // namespace
