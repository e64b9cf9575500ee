/*
 * Shows a caller's query in a modal picker that can filter, reorder and confirm by itself when a
 * search leaves a single row. Open wraps the SQL, opens it and prepares the search row; FormShow
 * then picks the first focus from tag_, which Open has set by that time. QueryAfterOpen is hooked
 * to the query, so hidden columns and widths are worked out again whenever it opens, for a new
 * lookup as well as for a filter. Open closes the query on its way out.
 */
#include "lookup/TF_PesquisaGlobal5.h"

#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

// Starts null and must be assigned before any lookup goes through it.
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : SearchDialog(owner, QStringLiteral("F_PesquisaGlobal5"), QSize(540, 438), false) {
    setSizeGripEnabled(true);
    move(160, 110);

    B_Localiza_ = SearchWidgets::findButton(toolStrip());

    const SearchWidgets::SearchRow row = SearchWidgets::searchRow(this, 130);
    Panel1_ = row.panel;
    search_ = row.search;
    column()->addWidget(Panel1_);

    forms::DBGrid* table = addGrid(this, QStringLiteral("DBGrid1"));
    column()->addWidget(table, 1);
    L_Status_ = new QLabel(this);
    L_Status_->setObjectName(QStringLiteral("L_Status"));
    L_Status_->setContentsMargins(6, 2, 6, 2);
    // Holds the height of one text line even while the label is empty, so the grid does not jump
    // when the message appears.
    L_Status_->setMinimumHeight(L_Status_->fontMetrics().height() + 4);
    column()->addWidget(L_Status_);

    QAction* Localizar1 = addMenus({.findCaption = QStringLiteral("&Localizar"),
                                    .firstOver = {this, table},
                                    .itemName = "Localizar1",
                                    .itemCaption = QStringLiteral("Localizar"),
                                    .secondOver = search_.text});

    connect(B_Localiza_, &QToolButton::clicked, this,
            forms::guarded([this] { B_LocalizaClick(); }));
    connect(table, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { DBGrid1DblClick(); }));
    connect(table, &forms::DBGrid::titleClicked, this,
            forms::guarded([this](int c) { DBGrid1TitleClick(c); }));
    connect(search_.text, &QLineEdit::textChanged, this,
            forms::guarded([this] { Word_SearchChange(); }));
    connect(Localizar1, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
    // Installed before the first Open, because the ROWID column has to be hidden from the first
    // set of rows on.
    Query().setAfterOpen([this](db::Query&) { QueryAfterOpen(); });

    // Each call places its second widget right after its first, so the chain has to be built in
    // this order from the field list to the grid.
    setTabOrder(search_.fields, search_.operators);
    setTabOrder(search_.operators, search_.text);
    setTabOrder(search_.text, search_.cases.upper);
    setTabOrder(search_.cases.upper, table);
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style, const QString& OrderField) {
    db::Query& query = Query();
    query.close();
    // Removes a "nothing found" message left by the previous lookup.
    L_Status_->clear();
    query.setSql(WrappedQuery::wrap(SQL, OrderField));
    // Set before open, so a SQL that fails to open still leaves the query closed while the error
    // travels to the caller.
    const auto closeQuery = qScopeGuard([&query] { query.close(); });
    query.open();

    const bool search = Style == pgWordSearch;
    B_Localiza_->setVisible(search);
    Panel1_->setVisible(search);
    findItem()->setEnabled(search);
    if (search) {
        const QStringList names = query.fieldNames();
        search_.fields->clear();
        search_.fields->addItems(names);
        int rowid = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toUpper() == QStringLiteral("ROWID"))
                rowid = i;
        // Turns the 1-based DefaultField into a 0-based index; a value outside the list, such as
        // 0, becomes -1, which leaves the combo box with no selection.
        int selected =
            DefaultField - 1 >= 0 && DefaultField - 1 < names.size() ? DefaultField - 1 : -1;
        // Taking out ROWID shifts the entries behind it. With ROWID, NOME, CIDADE and DefaultField
        // 3, selected goes from 2 to 1 and still means CIDADE; DefaultField 1 would mean ROWID
        // itself and ends as no selection.
        if (rowid >= 0) {
            search_.fields->removeItem(rowid);
            // The entry chosen before stays chosen; ROWID itself is never offered.
            if (selected == rowid)
                selected = -1;
            else if (selected > rowid)
                --selected;
        }
        search_.fields->setCurrentIndex(selected);
        SearchWidgets::selectEntry(search_.operators, DefaultOperator);
        // Read by FormShow, so it must be set before confirmedValue shows the dialog.
        tag_ = 1;
    } else {
        tag_ = 0;
    }
    // ResultField still counts ROWID, which is missing from the search list but not from the
    // query.
    return confirmedValue(ResultField);
}

void TF_PesquisaGlobal5::FormShow() {
    SearchDialog::FormShow();
    const auto focus = [this] {
        if (tag_ == 1) {
            search_.text->setFocus();
            search_.text->selectAll();
        } else {
            grid()->setFocus();
        }
    };
    focus();
    // Showing moves the focus once more as the window becomes active; settle it after that.
    QTimer::singleShot(0, this, focus);
}

// A key handled here is set to 0 and does not reach the base class. The keypad flag is masked out,
// so Down on the numeric keypad works as well, while Shift or Ctrl with Down goes on to the base
// class.
void TF_PesquisaGlobal5::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Down from the search text goes on into the rows, as a list under a text box does.
    if (key == Qt::Key_Down && (shift & ~Qt::KeypadModifier) == Qt::NoModifier &&
        focusWidget() == search_.text) {
        key = 0;
        grid()->setFocus();
        // A row that is already current is kept; the first one is chosen only when there is none.
        if (grid()->currentRow() < 0 && grid()->model()->rowCount() > 0)
            grid()->setCurrentRow(0);
        return;
    }
    SearchDialog::FormKeyDown(key, shift);
}

bool TF_PesquisaGlobal5::enterSearches() const {
    return focusWidget() == search_.text;
}

void TF_PesquisaGlobal5::searchByEnter() {
    Localizar1Click();
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    L_Status_->clear();
    {
        // The inner block ends the hourglass before confirmSingleRow can close the dialog.
        forms::CursorGuard hourglass;
        runFilter(search_.filterItem());
    }
    // One row found confirms it; two or more leave the first current and end the search here.
    if (Query().isEmpty())
        L_Status_->setText(QStringLiteral("Nenhum registro encontrado para \"%1\".")
                               .arg(search_.text->text().trimmed()));
    confirmSingleRow();
}

void TF_PesquisaGlobal5::DBGrid1DblClick() {
    clickOk();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    orderByColumn(column);
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Localiza_->setEnabled(!search_.text->text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    // Sets the flag on each column, not just on ROWID, so a column hidden for the previous query
    // shows again when the new one has another field in that place.
    for (int c = 0; c < grid()->queryModel()->columnCount(); ++c)
        grid()->setColumnHidden(c, grid()->fieldNameOf(c).toUpper() == QStringLiteral("ROWID"));
    grid()->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

void TF_PesquisaGlobal5::Pesquisar1Click() {
    // The keyboard and menu paths search whether or not the button is enabled.
    B_LocalizaClick();
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    // A search that found one row has already set a modal result; the focus moves only while the
    // dialog stays open.
    if (modalResult() == 0)
        grid()->setFocus();
}

} // namespace pendrec::lookup
