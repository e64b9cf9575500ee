/*
 * Opens TF_PesquisaGlobal5 against the test customers and drives it by keyboard, checking the
 * rows, the focus, the SQL text and the value that Open returns. Steps are registered with
 * whenShown before Open is called, because Open returns after the dialog has closed; the steps
 * therefore have to confirm a row or cancel. A search rewrites the filter item of the dialog's
 * query, and a title click rewrites its ordering item. A search that finds exactly one row
 * confirms it and closes the dialog, so steps that go on after a search first check that it is
 * still visible. One dialog serves a whole test, and its search text and radio choice carry over
 * from one Open to the next.
 */
#include "LookupFixture.h"

#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/QueryModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace pendrec;
using namespace pendrec::lookup;

namespace {

// Reads one field, counted from 0, of every row by walking the query itself. It moves the query's
// cursor and leaves it past the last row, so it suits checks that don't depend on the current row
// afterwards. An empty result gives an empty list.
QStringList column(db::Query& q, int field) {
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.value(field).toString();
    return values;
}

int filterItems(const QStringList& sql) {
    int n = 0;
    for (const QString& item : sql)
        n += item.startsWith(QStringLiteral("WHERE ")) ? 1 : 0;
    return n;
}

// Creates a fresh dialog for each test and frees it afterwards, so nothing typed in one test
// reaches the next. Within a test the same dialog may be opened repeatedly.
class SearchDialog : public LookupFixture {
protected:
    void SetUp() override {
        LookupFixture::SetUp();
        dlg = forms::Form::create<TF_PesquisaGlobal5>();
    }
    void TearDown() override { forms::Form::free(dlg); }

    QLineEdit* wordSearch() { return child<QLineEdit>(dlg, "Word_Search"); }
    forms::DBGrid* grid() { return dlg->DBGrid1(); }
    QComboBox* combo(const char* name) { return child<QComboBox>(dlg, name); }
    void key(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }

    // Registers the steps, then blocks in Open until they close the dialog. The first number is
    // the column whose value is returned and the second the column preselected for searching, both
    // counted from 1: here the code is returned and "Descrição" is searched. A cancel gives a null
    // Variant.
    Variant openClientes(std::function<void()> steps, const QString& order = QString()) {
        whenShown(dlg, std::move(steps));
        return dlg->Open(clientesSql(), 1, 2, 3, pgWordSearch, order);
    }

    TF_PesquisaGlobal5* dlg = nullptr;
};

// The mean colour of a tool button's caption as painted: the pixels unlike the background in
// the strip under its picture.
QColor captionColour(QToolButton* b) {
    const QImage img = b->grab().toImage();
    // A pixel just inside the corner serves as the background sample, so the corner must stay free
    // of picture and caption.
    const QRgb background = img.pixel(1, 1);
    long r = 0, g = 0, bl = 0, n = 0;
    // Starting at half the height leaves out the picture, whose own colours would shift the mean.
    for (int y = img.height() / 2; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Grey levels closer than 30 to the background count as background, which also drops
            // the faintest edge pixels of the letters. With a background of 240, a pixel of 215 is
            // skipped and one of 200 is counted.
            if (std::abs(qGray(c) - qGray(background)) < 30)
                continue;
            r += qRed(c), g += qGreen(c), bl += qBlue(c), ++n;
        }
    // With no caption pixel found, n is 0; the invalid colour avoids the division and is caught by
    // the isValid check in the test.
    return n ? QColor(int(r / n), int(g / n), int(bl / n)) : QColor();
}

// "Localizar" is grey while there is nothing to search for and navy once there is.
TEST_F(SearchDialog, LocalizarIsGreyWhileDisabled) {
    openClientes([&] {
        auto* localizar = child<QToolButton>(dlg, "B_Localiza");
        ASSERT_FALSE(localizar->isEnabled());
        const QColor grey = captionColour(localizar);
        QTest::keyClicks(wordSearch(), QStringLiteral("jose"));
        ASSERT_TRUE(localizar->isEnabled());
        const QColor navy = captionColour(localizar);
        ASSERT_TRUE(grey.isValid() && navy.isValid());
        // Letter edges blend with the background, so the test compares channels instead of exact
        // colours. A pure grey such as 128,128,128 has a blue-red difference of 0, while navy
        // 0,0,128 has 128; the limits of 25 and 40 leave room for the blending.
        EXPECT_LT(std::abs(grey.blue() - grey.red()), 25) << grey.name().toStdString();
        EXPECT_GT(navy.blue() - navy.red(), 40) << navy.name().toStdString();
        key(wordSearch(), Qt::Key_Escape);
    });
}

// Checks the state straight after opening, before any search, and then both ways of cancelling:
// Escape and the window's close box.
TEST_F(SearchDialog, OpensOnTheCallersColumnsAndCancelReturnsNull) {
    const Variant r = openClientes([&] {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(combo("ComboBox1")->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(combo("ComboBox2")->currentText(), QStringLiteral("Contendo"));
        // Nine matches the operators in the predicate table of WrappedQueryTest: three text
        // matches (Contendo, Iniciado, Finalizado) and six comparisons.
        EXPECT_EQ(combo("ComboBox2")->count(), 9);
        EXPECT_EQ(dlg->Tag(), 1);
        EXPECT_EQ(dlg->focusWidget(), wordSearch());
        EXPECT_TRUE(child<QWidget>(dlg, "Panel1")->isVisible());
        EXPECT_FALSE(child<QToolButton>(dlg, "B_Localiza")->isEnabled());
        EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("Descrição"));
        // The title of the column being searched is set in bold, so the font role is tested on the
        // same section as the text above.
        EXPECT_TRUE(
            grid()->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(dlg->Query().sql(),
                  WrappedQuery::wrap(clientesSql(), QString())); // no filter yet
        key(wordSearch(), Qt::Key_Escape);
    });
    EXPECT_TRUE(r.isNull());
    // Closing the dialog also closes its query, so rows have to be read inside the steps. The SQL
    // text stays readable afterwards.
    EXPECT_FALSE(dlg->Query().active());

    // The close box is a cancel too.
    EXPECT_TRUE(openClientes([&] { dlg->close(); }).isNull());
}

// Typed values, searched with "Contendo" on "Descrição" from the search box's F3. Expected
// codes are those of the test customers whose names the predicate describes.
TEST_F(SearchDialog, HostileValuesStayInsideTheirLiteral) {
    // One typed value, the letter-case radio button it is searched under, and the codes expected
    // in row order. The name labels failures through SCOPED_TRACE.
    struct Case {
        const char* name;
        QString typed;
        const char* radio;
        QStringList codes; // one code: the dialog confirms it at once
    };
    // Quotes are doubled, while the LIKE wildcards keep their meaning. Two typed quotes become
    // LIKE Upper('%''''%'), which looks for two quotes in the name. Typed 100% becomes '%100%%',
    // and in a_b the underscore stands for one arbitrary character, so both find two rows. Typed
    // marker text must end up inside the literal and not be taken for the marker item that the
    // filter is placed after.
    const Case cases[] = {
        {"single quote", QStringLiteral("D'Avila"), "RadioMaiuscula", {"90001", "90002"}},
        {"two quotes", QStringLiteral("''"), "RadioMaiuscula", {"90014"}},
        {"percent keeps its pattern meaning",
         QStringLiteral("100%"),
         "RadioMaiuscula",
         {"90003", "90004"}},
        {"underscore keeps its pattern meaning",
         QStringLiteral("a_b"),
         "RadioMaiuscula",
         {"90005", "90006"}},
        {"WHERE marker typed", QStringLiteral("/* Clausula WHERE */"), "RadioIdentico", {"90012"}},
        {"ORDER BY marker typed", QStringLiteral("/* Clausula ORDER BY */"), "RadioIdentico", {}},
        {"comment end", QStringLiteral("*/"), "RadioMaiuscula", {"90011", "90012"}},
        {"line comment", QStringLiteral("--"), "RadioMaiuscula", {"90011"}},
        {"semicolon", QStringLiteral(";"), "RadioMaiuscula", {"90011"}},
        {"backslash", QStringLiteral("\\"), "RadioMaiuscula", {"90010"}},
        {"10,000 characters", QString(10000, QLatin1Char('x')), "RadioMaiuscula", {}},
        // The value is folded by the database like the column, accented letters too; only
        // "Idêntico" tells "ação" from "AÇÃO".
        {"accents, upper", QStringLiteral("ação"), "RadioMaiuscula", {"90007", "90008"}},
        {"accents, as typed", QStringLiteral("ação"), "RadioIdentico", {"90007"}},
        {"accents, lower", QStringLiteral("AÇÃO"), "RadioMinuscula", {"90007", "90008"}},
        {"CJK", QStringLiteral("日本"), "RadioMaiuscula", {"90009"}},
        {"blanks around", QStringLiteral("  plain  "), "RadioMaiuscula", {"90013"}},
    };
    // The cases share one dialog, so every search runs after the filter, text and radio choice of
    // the previous case. Setting the radio button and the text each time is what makes the cases
    // independent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        QStringList sqlWhileShown;
        const Variant r = openClientes([&] {
            child<QRadioButton>(dlg, c.radio)->setChecked(true);
            wordSearch()->setText(c.typed);
            key(wordSearch(), Qt::Key_F3);
            // A single match has already confirmed itself and closed the dialog, so there is
            // nothing left to press or read.
            if (!dlg->isVisible())
                return;
            // A second search replaces the first filter item instead of adding one.
            key(wordSearch(), Qt::Key_F3);
            if (!dlg->isVisible())
                return;
            // Copied while the dialog is open, so the filter count after two searches in a row can
            // be checked on its own.
            sqlWhileShown = dlg->Query().sql();
            EXPECT_TRUE(dlg->Query().active());
            shown = column(dlg->Query(), 0);
            key(wordSearch(), Qt::Key_Escape);
        });
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(u'\n').toStdString();
        // Checked after closing, for single-row cases too: the filter of the last search is still
        // in the SQL, exactly once.
        EXPECT_EQ(filterItems(dlg->Query().sql()), 1);
        // No ordering was requested and no title clicked, so the order marker must remain the last
        // item. Typing the marker's own text must not change that.
        EXPECT_EQ(dlg->Query().sql().last(), WrappedQuery::kOrderMarker);
        // One expected code means the dialog returned it by itself, and shown was never filled.
        // With none or several, the steps ended in Escape, so the result is null and the rows read
        // before closing are compared.
        if (c.codes.size() == 1) {
            EXPECT_EQ(r.toString(), c.codes.first());
        } else {
            EXPECT_TRUE(r.isNull());
            EXPECT_EQ(shown, c.codes);
            EXPECT_EQ(filterItems(sqlWhileShown), 1);
        }
        // The dialog service is shared by all tests, so recorded messages are dropped before the
        // next case checks that there are none.
        dialogs->clear();
    }
}

// Covers the three outcomes of Enter in the search box: several rows keep the focus there, no row
// moves it to the grid, and one row closes the dialog with that row's code.
TEST_F(SearchDialog, SingleRowRuleAndWhereTheFocusGoes) {
    // Two or more rows: the first is current, the focus stays in the box.
    Variant r = openClientes([&] {
        wordSearch()->setText(QStringLiteral("algod"));
        key(wordSearch(), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->focusWidget(), wordSearch());
        EXPECT_EQ(grid()->currentRow(), 0);
        // No row: the Enter moves on to the grid.
        wordSearch()->setText(QStringLiteral("nothing like this"));
        key(wordSearch(), Qt::Key_Return);
        EXPECT_EQ(grid()->model()->rowCount(), 0);
        EXPECT_EQ(dlg->focusWidget(), grid());
        press(grid(), Qt::Key_Escape);
    });
    EXPECT_TRUE(r.isNull());

    // The text and the radio buttons carry over; typing replaces the selected text.
    r = openClientes([&] {
        EXPECT_EQ(wordSearch()->text(), QStringLiteral("nothing like this"));
        // The carried-over text must come up fully selected. Otherwise the letters typed next
        // would be added to "nothing like this", and the search for jose would find nothing.
        EXPECT_EQ(wordSearch()->selectedText(), wordSearch()->text());
        QTest::keyClicks(wordSearch(), QStringLiteral("jose"));
        EXPECT_TRUE(child<QToolButton>(dlg, "B_Localiza")->isEnabled());
        key(wordSearch(), Qt::Key_Return); // one row: confirmed at once
    });
    EXPECT_EQ(r.toString(), QStringLiteral("90002"));
}

// The same accented word typed in any case finds the same rows under "Maiúsculas" and
// "Minúsculas" ("instituto ação" and "INSTITUTO AÇÃO"); under "Idêntico" only the row written
// that way, which the dialog then confirms.
TEST_F(SearchDialog, AccentedWordsFoundInAnyCase) {
    // The codes are the expected rows in order. A list of one is compared with the returned value,
    // the others with the rows on display.
    struct Case {
        const char* typed;
        const char* radio;
        QStringList codes;
    };
    // Under the first two radio buttons both sides of the comparison are folded, so aÇãO and ação
    // give the same two rows. Under RadioIdentico nothing is folded: AÇÃO finds 90008, and the
    // mixed Ação finds no row.
    const Case cases[] = {
        {"ação", "RadioMaiuscula", {"90007", "90008"}},
        {"AÇÃO", "RadioMaiuscula", {"90007", "90008"}},
        {"Ação", "RadioMaiuscula", {"90007", "90008"}},
        {"aÇãO", "RadioMinuscula", {"90007", "90008"}},
        {"çã", "RadioMinuscula", {"90007", "90008"}},
        {"AÇÃO", "RadioIdentico", {"90008"}},
        {"Ação", "RadioIdentico", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.radio);
        QStringList shown;
        const Variant r = openClientes([&] {
            child<QRadioButton>(dlg, c.radio)->setChecked(true);
            wordSearch()->setText(QString::fromUtf8(c.typed));
            key(wordSearch(), Qt::Key_F3);
            // A single match has closed the dialog and its query, so column would have no open
            // query to walk.
            if (!dlg->isVisible())
                return;
            shown = column(dlg->Query(), 0);
            key(wordSearch(), Qt::Key_Escape);
        });
        if (c.codes.size() == 1)
            EXPECT_EQ(r.toString(), c.codes.first());
        else
            EXPECT_EQ(shown, c.codes);
    }
}

// A search that finds nothing says so in the dialog's status line (no message box); the next
// search that finds rows clears it. Down in the search text moves into the list, on its first
// row, and Down again walks the rows.
TEST_F(SearchDialog, NothingFoundIsSaidAndDownEntersTheList) {
    // The label belongs to the dialog, which lives for the whole test, so the pointer remains
    // valid for the second Open below.
    QLabel* status = child<QLabel>(dlg, "L_Status");
    const Variant r = openClientes([&] {
        // The line is visible even while empty, so emptiness is judged by its text.
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(status->text().isEmpty());
        wordSearch()->setText(QStringLiteral("nada parecido"));
        key(wordSearch(), Qt::Key_F3);
        EXPECT_EQ(grid()->model()->rowCount(), 0);
        EXPECT_EQ(status->text(),
                  QStringLiteral("Nenhum registro encontrado para \"nada parecido\"."));
        EXPECT_TRUE(dialogs->messages().isEmpty());

        wordSearch()->setText(QStringLiteral("algod"));
        key(wordSearch(), Qt::Key_F3);
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        EXPECT_TRUE(status->text().isEmpty());
        // Finding two rows leaves the focus in the box; it is the Down key that takes it to the
        // grid.
        EXPECT_EQ(dlg->focusWidget(), wordSearch());

        key(wordSearch(), Qt::Key_Down);
        EXPECT_EQ(dlg->focusWidget(), grid());
        // The first Down only enters the list and must not skip a row. The second one moves from
        // row 0 to row 1, which is why Enter returns 90004 and not 90003.
        EXPECT_EQ(grid()->currentRow(), 0);
        key(grid(), Qt::Key_Down);
        EXPECT_EQ(grid()->currentRow(), 1);
        key(grid(), Qt::Key_Return);
    });
    EXPECT_EQ(r.toString(), QStringLiteral("90004"));
    // A new Open starts without the last one's status.
    openClientes([&] {
        EXPECT_TRUE(status->text().isEmpty());
        key(wordSearch(), Qt::Key_Escape);
    });
}

// Outside the search box, Enter confirms the current row without searching. Down in the grid goes
// from the first customer, 90001, to 90002; from the comparison list no row was moved, so the
// first customer is returned.
TEST_F(SearchDialog, EnterOutsideTheBoxConfirmsTheCurrentRow) {
    const Variant r = openClientes([&] {
        grid()->setFocus();
        key(grid(), Qt::Key_Down);
        key(grid(), Qt::Key_Return);
    });
    EXPECT_EQ(r.toString(), QStringLiteral("90002"));
    const Variant viaCombo = openClientes([&] {
        combo("ComboBox2")->setFocus();
        key(combo("ComboBox2"), Qt::Key_Return);
    });
    EXPECT_EQ(viaCombo.toString(), QStringLiteral("90001"));
}

// Alternates searches and title clicks to show that each replaces its own item and leaves the
// other's in place.
TEST_F(SearchDialog, FilterAndOrderSurviveEachOther) {
    openClientes(
        [&] {
            // The dialog opens already sorted by "Descrição", so the name beginning with a slash
            // comes before those beginning with letters.
            EXPECT_EQ(column(dlg->Query(), 1).first(),
                      QStringLiteral("/* Clausula WHERE */ MARCADOR"));
            wordSearch()->setText(QStringLiteral("ALGOD"));
            key(wordSearch(), Qt::Key_F3);
            // A title click keeps the filter and replaces the first ordering.
            emit grid()->horizontalHeader()->sectionClicked(0);
            EXPECT_EQ(column(dlg->Query(), 0), (QStringList{"90003", "90004"}));
            EXPECT_EQ(dlg->Query().sql().last(), QStringLiteral("ORDER BY \"Código\""));
            // The count compares whole items, so zero proves that the ordering given to Open was
            // taken out and not merely followed by a second one.
            EXPECT_EQ(dlg->Query().sql().count(QStringLiteral("ORDER BY \"Descrição\"")), 0);
            emit grid()->horizontalHeader()->sectionClicked(1);
            wordSearch()->setText(QStringLiteral("materiais"));
            key(wordSearch(), Qt::Key_F3); // a search keeps the ordering
            // AXB comes first because X (88) sorts before the underscore (95) in character-code
            // order, although A_B has the lower customer code in neither check needed here.
            EXPECT_EQ(column(dlg->Query(), 1), (QStringList{"AXB MATERIAIS", "A_B MATERIAIS"}));
            EXPECT_EQ(dlg->Query().sql().last(), QStringLiteral("ORDER BY \"Descrição\""));
            EXPECT_EQ(filterItems(dlg->Query().sql()), 1);
            // The marker itself must survive every replacement, exactly once, since the position
            // of the filter and ordering items is defined by the markers.
            EXPECT_EQ(dlg->Query().sql().count(WrappedQuery::kOrderMarker), 1);
            key(wordSearch(), Qt::Key_Escape);
        },
        QStringLiteral("Descrição"));
}

// ROWID is hidden in the grid and left out of the column list, yet the positions passed to Open
// still count it. "Descrição" is thus position 3 for the caller, field 2 in the query and entry 1
// in the list, and mixing these up would search or return the wrong column.
TEST_F(SearchDialog, RowidIsHiddenButStillCounted) {
    whenShown(dlg, [&] {
        EXPECT_TRUE(grid()->isColumnHidden(0));
        QStringList offered;
        for (int i = 0; i < combo("ComboBox1")->count(); ++i)
            offered << combo("ComboBox1")->itemText(i);
        EXPECT_EQ(offered, (QStringList{"Código", "Descrição"}));
        EXPECT_EQ(combo("ComboBox1")->currentText(), QStringLiteral("Descrição"));
        wordSearch()->setText(QStringLiteral("plain"));
        key(wordSearch(), Qt::Key_Return);
    });
    const Variant r = dlg->Open(
        QStringLiteral("SELECT ROWID, CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS "
                       "\"Descrição\" FROM KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE > 90000"),
        2, 3, 3, pgWordSearch, QString());
    EXPECT_EQ(r.toString(), QStringLiteral("90013"));
}

// With pgSingle the search controls are hidden, the focus starts in the grid and F3 leaves the SQL
// unchanged.
TEST_F(SearchDialog, SingleStyleIsAPlainPickList) {
    // Text already in the box must have no effect in this style; a filter on zzz would leave no
    // customer to pick.
    wordSearch()->setText(QStringLiteral("zzz"));
    const Variant r = [&] {
        whenShown(dlg, [&] {
            EXPECT_FALSE(child<QWidget>(dlg, "Panel1")->isVisible());
            EXPECT_FALSE(child<QToolButton>(dlg, "B_Localiza")->isVisible());
            EXPECT_EQ(dlg->Tag(), 0);
            EXPECT_EQ(dlg->focusWidget(), grid());
            const QStringList before = dlg->Query().sql();
            key(grid(), Qt::Key_F3); // does nothing
            EXPECT_EQ(dlg->Query().sql(), before);
            // Ctrl+End jumps to the last row. Its name is returned instead of its code because the
            // first number passed to Open is 2.
            QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
            key(grid(), Qt::Key_Return);
        });
        return dlg->Open(clientesSql(), 2, 2, 3, pgSingle, QString());
    }();
    EXPECT_EQ(r.toString(), QStringLiteral("ASPAS '' DUPLAS"));
}

// The error must leave Open as a DbError before the dialog appears. Should it appear anyway, the
// steps reject it, so the test fails instead of waiting forever.
TEST_F(SearchDialog, FailingCallerSqlRaisesBeforeShowing) {
    bool shown = false;
    whenShown(dlg, [&] {
        shown = true;
        dlg->reject();
    });
    EXPECT_THROW(dlg->Open(QStringLiteral("SELECT NO_SUCH_COLUMN FROM KOVRA_FIN.CLIENTE"), 1, 1, 1,
                           pgWordSearch, QString()),
                 db::DbError);
    // Runs the event loop briefly, so that a showing still waiting in the queue would set the flag
    // before it is checked.
    QTest::qWait(20);
    EXPECT_FALSE(shown);
    // An exception on the way out must not leave a wait cursor set for the application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SearchDialog, AFailedSearchIsReportedAndTheDialogStaysUsable) {
    // The last title's column fails to convert. The grid reads its rows on demand, so the
    // first screen opens; a search that reaches that title fails in the database.
    const int first = erp()
                          .value("SELECT MIN(SEQUENCIAL_TITULO_RECEBER) FROM "
                                 "\"KOVRA_FIN.TITULO_RECEBER\"")
                          .toInt();
    const int last = erp()
                         .value("SELECT MAX(SEQUENCIAL_TITULO_RECEBER) FROM "
                                "\"KOVRA_FIN.TITULO_RECEBER\"")
                         .toInt();
    // The bad row has to lie beyond the first batch. With fewer rows the grid would reach it while
    // opening, and the failure would come before any search.
    ASSERT_GT(last - first, forms::QueryModel::kBatch);
    whenShown(dlg, [&] {
        // Fewer rows loaded than the range of numbers shows that the last title has not been read
        // yet.
        EXPECT_LT(grid()->model()->rowCount(), last - first);
        EXPECT_TRUE(dialogs->messages().isEmpty());
        combo("ComboBox1")->setCurrentIndex(0);
        combo("ComboBox2")->setCurrentIndex(3); // "="
        wordSearch()->setText(QString::number(last));
        // The search for the last number makes the database evaluate TO_NUMBER('x') for that row,
        // which raises ORA-01722.
        press(wordSearch(), Qt::Key_F3);
        EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join(u'|').toStdString();
        EXPECT_TRUE(dialogs->messages().value(0).contains(QStringLiteral("ORA-01722")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dlg->isVisible());
        // The filter that failed stays in the SQL as its one filter item, and the next search
        // replaces it.
        EXPECT_EQ(filterItems(dlg->Query().sql()), 1);
        wordSearch()->setText(QString::number(first));
        press(wordSearch(), Qt::Key_F3); // one row: confirmed
    });
    // The CASE gives 1 for every title except the last, so searching for the first title works and
    // confirms it as the single match.
    const Variant r = dlg->Open(
        QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER AS \"Título\", CASE WHEN "
                       "SEQUENCIAL_TITULO_RECEBER = %1 THEN TO_NUMBER('x') ELSE 1 END AS \"N\" "
                       "FROM KOVRA_FIN.TITULO_RECEBER ORDER BY 1")
            .arg(last),
        1, 2, 3, pgWordSearch, QString());
    EXPECT_EQ(r.toInt(), first);
}

} // namespace
