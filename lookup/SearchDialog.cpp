/*
 * Carries a search dialog from typed key or click to a confirmed row. Key presses, menu items and
 * tool buttons end in the same few handlers, and both ways of confirming or cancelling pass
 * through the tool button's own click. Searching and ordering edit the text of the one query the
 * dialog owns and reopen it, and the grid shows the result. A derived dialog has to call addGrid
 * and addMenus while it is being built, because the key handling, ordering and single-row check
 * use the grid and menu pointers without testing them.
 */
#include "lookup/SearchDialog.h"

#include "lookup/SearchWidgets.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

SearchDialog::SearchDialog(QWidget* owner, const QString& name, QSize size, bool centred)
    : Form(owner), Query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setKeyPreview(true);
    resize(size);
    // The resize has to come first, since rect() supplies half the window's size: on a 1920 x 1040
    // area starting at 0,0 a 600 x 400 window moves to 959-299, 519-199, that is 660,320.
    if (centred)
        if (QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    const SearchWidgets::OkCancelStrip tools = SearchWidgets::okCancelStrip(this, column_);
    toolStrip_ = tools.strip;
    B_OK_ = tools.ok;
    B_Cancela_ = tools.cancela;
    // The lambda calls the virtual handler at click time, so an override in the derived dialog is
    // the one that runs.
    connect(B_OK_, &QToolButton::clicked, this, forms::guarded([this] { B_OKClick(); }));
    connect(B_Cancela_, &QToolButton::clicked, this, forms::guarded([this] { B_CancelaClick(); }));
}

SearchDialog::~SearchDialog() {
    // The query is a member and goes before the base class deletes the child widgets, so the grid
    // must let go of it here.
    if (grid_)
        grid_->setQuery(nullptr);
}

forms::DBGrid* SearchDialog::addGrid(QWidget* parent, const QString& name) {
    grid_ = new forms::DBGrid(parent);
    grid_->setObjectName(name);
    grid_->setQuery(Query_.get());
    return grid_;
}

QAction* SearchDialog::addMenus(const Menus& menus) {
    const SearchWidgets::GridMenu gridMenu = SearchWidgets::gridMenu(this, menus.findCaption);
    PopupMenu1_ = gridMenu.menu;
    Pesquisar1_ = gridMenu.find;
    OK1_ = gridMenu.ok;
    Cancela1_ = gridMenu.cancela;
    PopupMenu2_ = new QMenu(this);
    PopupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* item = SearchWidgets::menuItem(PopupMenu2_, QString::fromLatin1(menus.itemName),
                                            menus.itemCaption, QStringLiteral("Return"));
    // The inner lambda copies both pointers because it outlives this call; the requested point is
    // relative to the widget and popup() needs screen coordinates.
    const auto popUp = [this](QMenu* menu, QWidget* over) {
        over->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(over, &QWidget::customContextMenuRequested, this,
                [menu, over](const QPoint& p) { menu->popup(over->mapToGlobal(p)); });
    };
    for (QWidget* over : menus.firstOver)
        popUp(PopupMenu1_, over);
    popUp(PopupMenu2_, menus.secondOver);

    connect(Pesquisar1_, &QAction::triggered, this, forms::guarded([this] { Pesquisar1Click(); }));
    connect(OK1_, &QAction::triggered, this, forms::guarded([this] { OK1Click(); }));
    connect(Cancela1_, &QAction::triggered, this, forms::guarded([this] { Cancela1Click(); }));
    return item;
}

void SearchDialog::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    // Runs after the base class has seen the key; a key already set to 0 there matches nothing in
    // the table.
    SearchWidgets::dialogKey(key, shift, enterSearches(), Pesquisar1_->isEnabled(),
                             {[this] { searchByEnter(); }, [this] { OK1Click(); },
                              [this] { Pesquisar1Click(); }, [this] { Cancela1Click(); }});
}

void SearchDialog::B_OKClick() {
    setModalResult(forms::mrOk);
}

void SearchDialog::B_CancelaClick() {
    setModalResult(forms::mrCancel);
}

void SearchDialog::OK1Click() {
    clickOk();
}

void SearchDialog::Cancela1Click() {
    clickCancel();
}

void SearchDialog::clickOk() {
    // click() does nothing on a disabled button, so Enter and the menu item obey the button's
    // state too.
    B_OK_->click();
}

void SearchDialog::clickCancel() {
    B_Cancela_->click();
}

void SearchDialog::runFilter(const QString& filterItem, const QStringList& tail) {
    QStringList items = Query_->sql();
    WrappedQuery::setFilter(items, filterItem);
    items += tail;
    Query_->setSql(items);
    Query_->open();
}

void SearchDialog::orderByColumn(int column) {
    forms::CursorGuard hourglass;
    QStringList items = Query_->sql();
    WrappedQuery::setOrder(items, grid_->fieldNameOf(column));
    Query_->setSql(items);
    Query_->open();
}

void SearchDialog::confirmSingleRow() {
    if (Query_->isEmpty())
        return;
    // Stepping once past the first row tells one row from several without counting: with one row
    // next() reaches the end, with two it does not.
    Query_->first();
    Query_->next();
    if (!Query_->eof()) {
        Query_->first();
        grid_->setCurrentRow(0);
        forms::abortSilently();
    }
    // Back from the end to the only row, which confirmedValue reads after the dialog closes.
    Query_->first();
    clickOk();
}

Variant SearchDialog::confirmedValue(int resultField) {
    Variant result = Variant::null();
    // Fields are numbered from 0 in the query, so resultField 1 reads value(0).
    if (showModal() == forms::mrOk)
        result = Query_->value(resultField - 1);
    return result;
}

} // namespace pendrec::lookup
