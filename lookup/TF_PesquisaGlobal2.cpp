/*
 * Shows the rows of a caller's SQL in a modal dialog and returns one column of the confirmed row.
 * Open wraps the SQL, opens it before the window appears, and fills the field list from the names
 * the open query reports. A search then turns the panel's field, operator, text and case choice
 * into a filter item and hands it to runFilter, while a click on a title reorders the same query.
 * The query stays open while the dialog is up and is closed when Open returns.
 */
#include "lookup/TF_PesquisaGlobal2.h"

#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace pendrec::lookup {

// Starts null; the dialog has to be created and assigned before it is used through this pointer.
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : SearchDialog(owner, QStringLiteral("F_PesquisaGlobal2"), QSize(705, 440), true) {
    setSizeGripEnabled(true);

    // The search button stands beside the text and the case radios in a row under the lists.
    Panel1_ = new QWidget(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1_);
    grid->setContentsMargins(6, 4, 6, 4);
    search_.fields = new QComboBox(Panel1_);
    search_.fields->setObjectName(QStringLiteral("ComboBox1"));
    search_.fields->setMinimumWidth(160);
    search_.operators = new QComboBox(Panel1_);
    search_.operators->setObjectName(QStringLiteral("ComboBox2"));
    QFont bold = search_.operators->font();
    bold.setBold(true);
    search_.operators->setFont(bold);
    // "Contendo" first, so that DefaultOperator 1 means it.
    search_.operators->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                                 QStringLiteral("Finalizado"), QStringLiteral("="),
                                 QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                 QStringLiteral(">="), QStringLiteral("<>")});
    search_.text = new QLineEdit(Panel1_);
    search_.text->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa_ = new QPushButton(QStringLiteral("&Pesquisar"), Panel1_);
    B_Pesquisa_->setObjectName(QStringLiteral("B_Pesquisa"));
    // Keeps QDialog from pressing the button on Enter, which searchByEnter handles.
    B_Pesquisa_->setAutoDefault(false);
    // A mouse click on the button leaves the focus where it was, so the user can go on typing
    // after a search.
    B_Pesquisa_->setFocusPolicy(Qt::NoFocus);
    auto* radios = new QHBoxLayout();
    search_.cases = SearchWidgets::caseRadios(Panel1_, false);
    radios->addWidget(search_.cases.upper);
    radios->addWidget(search_.cases.lower);
    radios->addWidget(search_.cases.exact);
    radios->addStretch(1);
    grid->addWidget(search_.fields, 0, 0);
    grid->addWidget(search_.operators, 0, 1);
    grid->addWidget(search_.text, 0, 2);
    grid->addWidget(B_Pesquisa_, 0, 3);
    grid->addLayout(radios, 1, 0, 1, 4);
    // Only the text column takes the extra width when the window grows.
    grid->setColumnStretch(2, 1);
    column()->addWidget(Panel1_);

    forms::DBGrid* table = addGrid(this, QStringLiteral("DBGrid1"));
    column()->addWidget(table, 1);

    QAction* Localizar1 = addMenus({.findCaption = QStringLiteral("&Pesquisar"),
                                    .firstOver = {this, table},
                                    .itemName = "Localizar1",
                                    .itemCaption = QStringLiteral("&Localizar"),
                                    .secondOver = Panel1_});

    connect(B_Pesquisa_, &QPushButton::clicked, this,
            forms::guarded([this] { B_PesquisaClick(); }));
    connect(table, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { DBGrid1DblClick(); }));
    connect(table, &forms::DBGrid::titleClicked, this,
            forms::guarded([this](int c) { DBGrid1TitleClick(c); }));
    connect(Localizar1, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
}

QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

// The SQL, field list and panel state are set up afresh for each call, since the same dialog can
// serve several lookups. The typed text and the case radio are left as they were.
Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style) {
    db::Query& query = Query();
    query.close();
    query.setSql(WrappedQuery::wrap(SQL));
    // Set before open, so the query is also closed when opening it throws. On the normal path
    // confirmedValue is evaluated first and the query closes after it.
    const auto closeQuery = qScopeGuard([&query] { query.close(); });
    query.open();
    // Needs the open query, because the widths are taken from its rows and titles.
    grid()->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);

    const bool search = Style == pgWordSearch;
    Panel1_->setVisible(search);
    // Disabled together with the hidden panel, so the menu item cannot start a search in the other
    // style.
    findItem()->setEnabled(search);
    if (search) {
        // Without this the fields of the previous lookup would stay in the list ahead of the new
        // ones.
        search_.fields->clear();
        search_.fields->addItems(query.fieldNames());
        SearchWidgets::selectEntry(search_.fields, DefaultField);
        // Entries count from 1 in the order the constructor added them: 1 selects "Contendo" and 4
        // selects "=".
        SearchWidgets::selectEntry(search_.operators, DefaultOperator);
    }
    return confirmedValue(ResultField);
}

void TF_PesquisaGlobal2::FormShow() {
    SearchDialog::FormShow();
    // isVisible is true only once the window itself is showing, so the panel's state is tested
    // here and not in Open.
    if (Panel1_->isVisible() && search_.text->isEnabled())
        search_.text->setFocus();
}

// Covers the whole panel: Enter on a combo box or a case radio searches too, not just Enter in the
// text.
bool TF_PesquisaGlobal2::enterSearches() const {
    return Panel1_->isAncestorOf(focusWidget());
}

void TF_PesquisaGlobal2::searchByEnter() {
    Localizar1Click();
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    forms::CursorGuard hourglass;
    runFilter(search_.filterItem());
}

void TF_PesquisaGlobal2::DBGrid1DblClick() {
    clickOk();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int column) {
    orderByColumn(column);
}

void TF_PesquisaGlobal2::Pesquisar1Click() {
    B_Pesquisa_->click();
}

// Searches through the button's own click, then moves to the grid so that the rows can be walked
// with the keyboard.
void TF_PesquisaGlobal2::Localizar1Click() {
    B_Pesquisa_->click();
    grid()->setFocus();
}

} // namespace pendrec::lookup
