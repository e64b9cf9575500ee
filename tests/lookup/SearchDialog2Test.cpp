/*
 * Drives one TF_PesquisaGlobal2 dialog from opening to the value it returns. The steps handed to
 * whenShown run while Open is still waiting, so they must be registered first and must end by
 * closing the dialog. Unlike the dialog tested in SearchDialogTest, this one lists ROWID as an
 * ordinary column and stays open when a search finds a single row.
 */
#include "LookupFixture.h"

#include "lookup/TF_PesquisaGlobal2.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

using namespace pendrec;
using namespace pendrec::lookup;

namespace {

class SearchDialog2 : public LookupFixture {
protected:
    void SetUp() override {
        LookupFixture::SetUp();
        dlg = forms::Form::create<TF_PesquisaGlobal2>();
    }
    void TearDown() override { forms::Form::free(dlg); }
    TF_PesquisaGlobal2* dlg = nullptr;
};

TEST_F(SearchDialog2, SearchesWithoutTheSingleRowRuleAndShowsRowid) {
    // The lambda is called on the spot, so r receives what Open returns after the steps have
    // finished.
    const Variant r = [&] {
        whenShown(dlg, [&] {
            auto* columns = child<QComboBox>(dlg, "ComboBox1");
            auto* comparison = child<QComboBox>(dlg, "ComboBox2");
            EXPECT_EQ(comparison->itemText(0), QStringLiteral("Contendo"));
            EXPECT_EQ(comparison->currentText(), QStringLiteral("Contendo"));
            EXPECT_EQ(columns->itemText(0), QStringLiteral("ROWID")); // offered like any column
            EXPECT_FALSE(dlg->DBGrid1()->isColumnHidden(0));
            EXPECT_EQ(columns->currentText(), QStringLiteral("Descrição"));
            EXPECT_EQ(dlg->focusWidget(), child<QLineEdit>(dlg, "Word_Search"));

            // One row found: the dialog stays, and Enter in a list searches and moves on.
            child<QLineEdit>(dlg, "Word_Search")->setText(QStringLiteral("d'avila com"));
            press(columns, Qt::Key_Return);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->focusWidget(), dlg->DBGrid1());
            EXPECT_EQ(dlg->DBGrid1()->model()->rowCount(), 1);
            // A title click keeps the filter.
            emit dlg->DBGrid1()->horizontalHeader()->sectionClicked(1);
            EXPECT_EQ(dlg->Query().sql().last(), QStringLiteral("ORDER BY \"Código\""));
            EXPECT_EQ(dlg->DBGrid1()->model()->rowCount(), 1);
            // Enter in the grid is what confirms here; the single row found above did not close
            // the dialog by itself.
            press(dlg->DBGrid1(), Qt::Key_Return);
        });
        // Column positions count from 1 and include ROWID: 2 is the returned "Código", 3 the
        // "Descrição" preselected for searching.
        return dlg->Open(QStringLiteral("SELECT ROWID, CODIGO_CLIENTE AS \"Código\", RAZAO_SOCIAL "
                                        "AS \"Descrição\" FROM KOVRA_FIN.CLIENTE WHERE "
                                        "CODIGO_CLIENTE > 90000"),
                         2, 3, 1, pgWordSearch);
    }();
    EXPECT_EQ(r.toString(), QStringLiteral("90001"));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

} // namespace
