/*
 * Tests the multi-select search dialog from its parameters to the list it returns. A test fills in
 * the parameters, queues its steps with whenShown and calls Open, which blocks while the steps
 * click, type and inspect the grid. The result is a list the caller owns, or null after a cancel.
 * The parameters are cleared after use, so an Open that should search needs them set again. Flags
 * set inside the steps tell the test afterwards whether the dialog showed.
 */
#include "LookupFixture.h"

#include "lookup/StatusCellDelegate.h"
#include "lookup/TF_PesquisaGlobal5Report.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/QueryModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <map>

using namespace pendrec;
using namespace pendrec::lookup;

namespace {

// SEL is the constant 0 behind the tick column, and ordering by the second column makes grid rows
// 0, 1 and 2 the codes 90001, 90002 and 90003.
const QString kTicks = QStringLiteral(
    "SELECT 0 AS SEL, CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\" FROM "
    "KOVRA_FIN.CLIENTE WHERE CODIGO_CLIENTE BETWEEN 90001 AND 90003 ORDER BY 2");
// Customers up to 90007 are active; the status column comes last.
const QString kStatus =
    QStringLiteral("SELECT CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL AS \"Descrição\", CASE WHEN "
                   "CODIGO_CLIENTE < 90008 THEN 1 ELSE 0 END AS ATIVO FROM KOVRA_FIN.CLIENTE WHERE "
                   "CODIGO_CLIENTE > 90000 ORDER BY 1");

class MultiSelect : public LookupFixture {
protected:
    void SetUp() override {
        LookupFixture::SetUp();
        dlg = forms::Form::create<TF_PesquisaGlobal5Report>();
    }
    void TearDown() override { forms::Form::free(dlg); }

    forms::DBGrid* grid() { return dlg->cxGrid1DBTableView1(); }
    // Sends a mouse press and release instead of calling a slot, so the button's own signal path
    // is tested too.
    void click(const char* name) {
        QTest::mouseClick(child<QAbstractButton>(dlg, name), Qt::LeftButton);
    }
    // Sets the check state through the model, with no mouse event. Column 0 is the tick column.
    void tick(int row) {
        grid()->model()->setData(grid()->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    QList<bool> ticks() {
        QList<bool> t;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            t << (grid()->model()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        return t;
    }
    // Reads the dialog's query, not the grid, and leaves the query at its end. Steps that depend
    // on the current row have to set it after this call.
    QStringList codes() {
        QStringList c;
        db::Query& q = dlg->Query();
        const int field = q.fieldByName(QStringLiteral("Código")).index();
        for (q.first(); !q.eof(); q.next())
            c << q.value(field).toString();
        return c;
    }

    TF_PesquisaGlobal5Report* dlg = nullptr;
};

TEST_F(MultiSelect, TickedRowsGiveTheResultColumnInRowOrder) {
    dlg->parametrosPesquisa.Sql = kTicks;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    whenShown(dlg, [&] {
        QTest::qWait(10); // the first search runs once the dialog is up
        EXPECT_TRUE(child<QWidget>(dlg, "pnlMultiplasSelecao")->isVisible());
        EXPECT_FALSE(child<QWidget>(dlg, "pnlAtivo")->isVisible());
        EXPECT_FALSE(grid()->isColumnHidden(0));
        EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), QString());
        EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(),
                  QStringLiteral("Código"));
        // The query fills grid columns 0 to 2, so the rest of the fixed set of grid columns must
        // be hidden.
        for (int c = 3; c < TF_PesquisaGlobal5Report::kGridColumns; ++c)
            EXPECT_TRUE(grid()->isColumnHidden(c)) << c;
        EXPECT_EQ(child<QComboBox>(dlg, "ComboBox1")->count(), 2); // SEL is not searchable
        EXPECT_EQ(child<QComboBox>(dlg, "ComboBox1")->currentText(), QStringLiteral("Descrição"));
        ASSERT_EQ(ticks(), (QList<bool>{false, false, false}));
        // Rows 0 and 2 are ticked. One inversion leaves only row 1 and a second one restores the
        // pair, so B_OK should return 90001 and 90003.
        tick(0);
        tick(2);
        click("b_InverterSelecao");
        EXPECT_EQ(ticks(), (QList<bool>{false, true, false}));
        click("b_InverterSelecao");
        EXPECT_EQ(ticks(), (QList<bool>{true, false, true}));
        click("B_OK");
    });
    // Blocks until the steps click B_OK. With ticks set, the list holds one code for each ticked
    // row and no other columns.
    const std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{"90001", "90003"}));
    // The parameters are reset after every use.
    EXPECT_TRUE(dlg->parametrosPesquisa.Sql.isEmpty());
    EXPECT_FALSE(dlg->parametrosPesquisa.utilizaMultiplasSelecao);
    // Ticks lived in the local cache only.
    EXPECT_EQ(erp()
                  .value("SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE "
                         "BETWEEN 90001 AND 90003")
                  .toInt(),
              3);
}

TEST_F(MultiSelect, SelectAllAndClearAll) {
    dlg->parametrosPesquisa.Sql = kTicks;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    bool ran = false;
    whenShown(dlg, [&] {
        ran = true;
        QTest::qWait(10);
        // A row other than the first, because a grid that simply jumped back to the top would
        // otherwise pass the check below.
        grid()->setCurrentRow(1);
        click("b_SelecionarTodos");
        EXPECT_EQ(ticks(), (QList<bool>{true, true, true}));
        EXPECT_EQ(grid()->currentRow(), 1); // back on the remembered row
        click("b_DesmarcarTodos");
        EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));
        click("B_Cancela");
    });
    // Cancelling gives a null list, which is different from the empty list of a confirmed search
    // without rows.
    EXPECT_FALSE(dlg->Open());
    EXPECT_TRUE(ran) << "the dialog never showed";
    // A second Open without new parameters runs an empty text and returns no list, silently.
    EXPECT_FALSE(dlg->Open());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// Of the three customers in kTicks only 90002 contains the search text, so the dialog should
// confirm by itself without a click. In both modes the list then holds the whole row, including
// the unticked SEL value 0, and not just the code that ticked rows give.
TEST_F(MultiSelect, OneRowLeftConfirmsWithEveryColumn) {
    struct Case {
        const char* name;
        bool multi;
        QStringList expected;
    };
    const Case cases[] = {
        {"multi-select: SEL first", true, {"0", "90002", "JOSE D'AVILA"}},
        {"single mode", false, {"0", "90002", "JOSE D'AVILA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->parametrosPesquisa.Sql = kTicks;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = c.multi;
        // Set before Open so that the very first search already uses it.
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("jose"));
        bool stayed = false;
        whenShown(dlg, [&] {
            QTest::qWait(20);
            // If the dialog is still up after the wait, it is cancelled here, so that the test
            // fails on the flag and does not sit in Open.
            stayed = dlg->isVisible();
            if (stayed)
                click("B_Cancela");
        });
        const std::unique_ptr<QStringList> list = dlg->Open();
        EXPECT_FALSE(stayed);
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.expected);
    }
}

TEST_F(MultiSelect, SingleModeReturnsTheCurrentRow) {
    dlg->parametrosPesquisa.Sql = kTicks;
    // The multi-select flag is left at its default, so the tick column and its panel stay hidden
    // and Return in the grid confirms the current row. Row 2 comes back with all its columns, SEL
    // included.
    whenShown(dlg, [&] {
        QTest::qWait(10);
        EXPECT_TRUE(grid()->isColumnHidden(0));
        EXPECT_FALSE(child<QWidget>(dlg, "pnlMultiplasSelecao")->isVisible());
        grid()->setCurrentRow(2);
        press(grid(), Qt::Key_Return);
    });
    const std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{"0", "90003", "100% ALGODAO"}));
}

TEST_F(MultiSelect, StatusColumnFiltersActiveAndInactiveRows) {
    dlg->parametrosPesquisa.Sql = kStatus;
    bool ran = false;
    whenShown(dlg, [&] {
        ran = true;
        QTest::qWait(10);
        EXPECT_TRUE(child<QWidget>(dlg, "pnlAtivo")->isVisible());
        EXPECT_TRUE(child<QCheckBox>(dlg, "chkAtivos")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dlg, "chkInativos")->isChecked());
        // Only the active box is checked at first, which keeps the codes below 90008: seven of the
        // fourteen.
        EXPECT_EQ(codes(),
                  (QStringList{"90001", "90002", "90003", "90004", "90005", "90006", "90007"}));
        // The status column is neither shown nor offered.
        EXPECT_TRUE(grid()->isColumnHidden(3));
        EXPECT_EQ(child<QComboBox>(dlg, "ComboBox1")->findText(QStringLiteral("ATIVO")), -1);

        click("chkInativos"); // both: every row
        EXPECT_EQ(codes().size(), 14);
        // Both boxes were checked, so this click clears the active one and leaves the other seven
        // rows.
        click("chkAtivos"); // inactive only
        EXPECT_EQ(codes(),
                  (QStringList{"90008", "90009", "90010", "90011", "90012", "90013", "90014"}));
        click("chkInativos"); // neither: refused, rows kept
        EXPECT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou "
                                             "\"Inativo\" !")});
        // Still the seven inactive rows from before the refused click.
        EXPECT_EQ(codes().size(), 7);
        click("B_Cancela");
    });
    EXPECT_FALSE(dlg->Open());
    EXPECT_TRUE(ran) << "the dialog never showed";
}

// A search that finds nothing, confirmed: an empty list, not one empty text per column.
TEST_F(MultiSelect, ConfirmedWithNoRowsGivesAnEmptyList) {
    for (const bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "multi-select" : "single mode");
        dlg->parametrosPesquisa.Sql = kTicks;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = multi;
        // Matches no customer, so the grid is empty when B_OK is clicked.
        child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("nobody by this name"));
        // Starts at -1 so that steps that never ran are not taken for an empty grid.
        int rowsShown = -1;
        whenShown(dlg, [&] {
            QTest::qWait(20);
            rowsShown = grid()->model()->rowCount();
            click("B_OK");
        });
        const std::unique_ptr<QStringList> list = dlg->Open();
        EXPECT_EQ(rowsShown, 0);
        // The pointer must be set although the list is empty, because null would mean a cancel.
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, QStringList());
    }
}

// What the grid draws: inactive rows in red text, active ones in black, the selected row in
// white on dark blue whatever its status. Read from the grid's rendered pixels, row by row.
TEST_F(MultiSelect, CellColours) {
    dlg->parametrosPesquisa.Sql = kStatus;
    struct Drawn {
        // Each flag turns true as soon as one pixel of the row has that colour and stays true.
        bool red = false, black = false, white = false, selectedBackground = false;
    };
    std::map<QString, Drawn> drawn; // by customer code
    QString selectedCode;
    whenShown(dlg, [&] {
        QTest::qWait(10);
        click("chkInativos"); // active and inactive rows
        grid()->clearSelection();
        // With both states listed in code order, row 9 counted from zero is 90010, an inactive
        // customer. It would be red if the selection colours did not win.
        grid()->setCurrentRow(9);
        grid()->selectRow(9);
        // Lets the grid repaint with the new selection before it is grabbed.
        QTest::qWait(10);
        const QImage image = grid()->viewport()->grab().toImage();
        // kStatus has no SEL, yet its first column sits at grid index 1, because index 0 is kept
        // for the ticks. ATIVO, third in the query, is therefore grid column 3.
        const int codeColumn = 1;
        for (int r = 0; r < grid()->model()->rowCount(); ++r) {
            // Covers the code and description cells together. Their rectangles and the grabbed
            // image both start at the viewport's corner.
            const QRect row = grid()
                                  ->visualRect(grid()->model()->index(r, codeColumn))
                                  .united(grid()->visualRect(grid()->model()->index(r, 2)));
            if (!image.rect().contains(row))
                continue; // scrolled out of sight
            const QString code =
                grid()->model()->index(r, codeColumn).data(Qt::DisplayRole).toString();
            if (r == 9)
                selectedCode = code;
            Drawn& d = drawn[code];
            // Leaves out the outermost pixels so that grid lines are not counted as text.
            for (int y = row.top() + 1; y < row.bottom(); ++y)
                for (int x = row.left() + 1; x < row.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The limits are wide because smoothed text has few pure pixels: (200, 40, 40)
                    // counts as red, while a blend such as (150, 100, 100) sets no flag at all.
                    d.red = d.red || (c.red() > 180 && c.green() < 80 && c.blue() < 80);
                    d.black = d.black || (c.red() < 60 && c.green() < 60 && c.blue() < 60);
                    d.white = d.white || (c.red() > 230 && c.green() > 230 && c.blue() > 230);
                    d.selectedBackground =
                        d.selectedBackground || c == StatusCellDelegate::kSelectedBackground;
                }
        }
        click("B_Cancela");
    });
    EXPECT_FALSE(dlg->Open());
    // Each state has seven rows, so eight different codes are sure to include both.
    ASSERT_GE(drawn.size(), 8u) << "rows on screen";
    ASSERT_FALSE(selectedCode.isEmpty());
    for (const auto& [code, d] : drawn) {
        SCOPED_TRACE(code.toStdString());
        if (code == selectedCode) {
            EXPECT_TRUE(d.selectedBackground);
            EXPECT_TRUE(d.white);
            EXPECT_FALSE(d.red);
            continue;
        }
        const bool inactive = code.toInt() >= 90008; // the query's status column
        EXPECT_EQ(d.red, inactive);
        EXPECT_EQ(d.black, !inactive);
        EXPECT_FALSE(d.selectedBackground);
    }
    EXPECT_GE(selectedCode.toInt(), 90008) << "the selected row is an inactive one";
}

// Eleven columns are more than the dialog accepts. Open must return null without showing the
// dialog or a message.
TEST_F(MultiSelect, TooManyColumnsReturnNoList) {
    dlg->parametrosPesquisa.Sql =
        QStringLiteral("SELECT 1 A, 2 B, 3 C, 4 D, 5 E, 6 F, 7 G, 8 H, 9 I, 10 J, 11 K FROM DUAL");
    bool shown = false;
    whenShown(dlg, [&] {
        shown = true;
        click("B_Cancela");
    });
    EXPECT_FALSE(dlg->Open());
    // Runs the event loop for a few of the 2 ms polls, so that a dialog shown late would still set
    // the flag.
    QTest::qWait(10);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

} // namespace
