/*
 * Runs a modal search over SQL that the caller has already put into the dialog's query. Open shows
 * the window, FormShow binds the pattern and opens the query, and each later search binds a new
 * pattern and opens it again. Confirming copies the whole current row into Results before the
 * query closes, so GetResults still works once the dialog is gone. With WordSearch false the
 * search panel stays hidden and FormShow leaves the parameter alone.
 */
#include "lookup/TF_PesquisaGlobal.h"

#include "lookup/OrdenaGrid.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace pendrec::lookup {

// Starts null and nothing here creates the dialog, so it has to be assigned before use.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : SearchDialog(owner, QStringLiteral("F_PesquisaGlobal"), QSize(426, 336), true) {
    Panel1_ = new QWidget(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setFixedHeight(62);
    auto* grid = new QGridLayout(Panel1_);
    grid->setContentsMargins(6, 2, 6, 2);
    auto* label = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1_);
    label->setObjectName(QStringLiteral("Label1"));
    RadioButton1_ = new QRadioButton(QStringLiteral("Conteúdo"), Panel1_);
    RadioButton1_->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1_->setToolTip(
        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1_->setChecked(true);
    RadioButton2_ = new QRadioButton(QStringLiteral("Iniciado por"), Panel1_);
    RadioButton2_->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2_->setToolTip(
        QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3_ = new QRadioButton(QStringLiteral("Finalizado por"), Panel1_);
    RadioButton3_->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3_->setToolTip(
        QStringLiteral("Considera o final do campo para executar a pesquisa"));
    for (QRadioButton* r : {RadioButton1_, RadioButton2_, RadioButton3_}) {
        QFont f = r->font();
        f.setItalic(true);
        r->setFont(f);
    }
    Word_Search_ = new QLineEdit(QStringLiteral("%"), Panel1_);
    Word_Search_->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa_ = new QPushButton(QStringLiteral("&Pesquisar"), Panel1_);
    B_Pesquisa_->setObjectName(QStringLiteral("B_Pesquisa"));
    // With autoDefault on, QDialog would let Enter press this button by itself; Enter is meant to
    // go through enterSearches and searchByEnter, which also move the focus.
    B_Pesquisa_->setAutoDefault(false);
    grid->addWidget(label, 0, 0);
    grid->addWidget(RadioButton1_, 0, 1);
    grid->addWidget(RadioButton2_, 0, 2);
    grid->addWidget(RadioButton3_, 0, 3);
    grid->addWidget(Word_Search_, 1, 0, 1, 3);
    grid->addWidget(B_Pesquisa_, 1, 3);
    column()->addWidget(Panel1_);

    forms::DBGrid* table = addGrid(this, QStringLiteral("DBGrid1"));
    column()->addWidget(table, 1);

    // The window itself has no popup menu.
    QAction* Pesquisar2 = addMenus({.findCaption = QStringLiteral("&Pesquisar"),
                                    .firstOver = {table},
                                    .itemName = "Pesquisar2",
                                    .itemCaption = QStringLiteral("&Localizar"),
                                    .secondOver = Panel1_});

    connect(B_Pesquisa_, &QPushButton::clicked, this,
            forms::guarded([this] { B_PesquisaClick(); }));
    connect(table, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { DBGrid1DblClick(); }));
    connect(table, &forms::DBGrid::titleClicked, this,
            forms::guarded([this](int c) { DBGrid1TitleClick(c); }));
    connect(Pesquisar2, &QAction::triggered, this, forms::guarded([this] { Pesquisar2Click(); }));
}

Variant TF_PesquisaGlobal::Open() {
    // Closes the query on confirmation, on cancel and on an exception. The row and the return
    // value are read before the guard runs.
    const auto closeQuery = qScopeGuard([this] { Query().close(); });
    if (showModal() != forms::mrOk)
        return Variant::null();
    QList<Variant> row;
    for (int i = 0; i < Query().fieldCount(); ++i)
        row.append(Query().value(i));
    // Replaced only on confirmation; after a cancel GetResults still answers from the row
    // confirmed before.
    Results = row;
    // ResultField counts from 1 and the query from 0, so ResultField 1 reads value(0).
    return Query().value(ResultField - 1);
}

Variant TF_PesquisaGlobal::GetResults(int index) const {
    // A bad index stops a debug build here, while a release build returns Null. Until the first
    // confirmation Results is empty and no index is valid.
    Q_ASSERT(index >= 1 && index <= Results.size());
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : Variant::null();
}

// " silva " gives "%SILVA%" in mode 0, "SILVA%" in mode 1 and "%SILVA" in mode 2. Blank text in
// mode 0 gives "%%", which LIKE matches against any value that is not null.
QString TF_PesquisaGlobal::pattern(const QString& text, int mode) {
    const QString v = WrappedQuery::upperAZ(text).trimmed();
    const QString pct = QStringLiteral("%");
    switch (mode) {
    case 1:
        return v + pct;
    case 2:
        return pct + v;
    default:
        return pct + v + pct;
    }
}

void TF_PesquisaGlobal::assignPattern() {
    // The radio buttons share a parent, so Qt keeps one of them checked; when it is neither the
    // second nor the third, the mode is 0.
    const int mode = RadioButton2_->isChecked() ? 1 : RadioButton3_->isChecked() ? 2 : 0;
    Query()
        .paramByName(QStringLiteral("WordSearch"))
        .setAsString(pattern(Word_Search_->text(), mode));
}

void TF_PesquisaGlobal::FormShow() {
    SearchDialog::FormShow();
    findItem()->setEnabled(WordSearch);
    // The typed text is dropped at each showing, but the chosen radio button carries over, so the
    // first pattern is built from blank text in the mode used last.
    Word_Search_->clear();
    if (WordSearch) {
        Panel1_->show();
        Word_Search_->setFocus();
        assignPattern();
    } else {
        Panel1_->hide();
        grid()->setFocus();
    }
    // The parameter must be bound before this point: a new value reaches the rows only when the
    // query is closed and opened again.
    Query().close();
    Query().open();
    grid()->resizeColumnsToContents();
}

// True for any control in the search panel, radio buttons included; with the focus in the grid
// Enter does not search.
bool TF_PesquisaGlobal::enterSearches() const {
    return Panel1_->isAncestorOf(focusWidget());
}

void TF_PesquisaGlobal::searchByEnter() {
    Pesquisar2Click();
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    forms::CursorGuard hourglass;
    assignPattern();
    Query().close();
    Query().open();
}

void TF_PesquisaGlobal::DBGrid1DblClick() {
    clickOk();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) {
    OrdenaGrid(grid(), column);
}

void TF_PesquisaGlobal::Pesquisar1Click() {
    B_Pesquisa_->click();
}

// Unlike Pesquisar1Click, this also moves the focus to the grid, so that the arrow keys work on
// the rows found.
void TF_PesquisaGlobal::Pesquisar2Click() {
    B_Pesquisa_->click();
    grid()->setFocus();
}

} // namespace pendrec::lookup
