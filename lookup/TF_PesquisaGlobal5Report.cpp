/*
 * Picks one or several rows from a caller's query and returns their texts as a list. The caller
 * fills parametrosPesquisa and calls Open, which opens the query, binds its fields to a fixed set
 * of grid columns, shows the dialog and clears the parameters again. Grid column 0 holds the tick
 * boxes, backed by the field SEL, and the last column is reserved for the active status. Each
 * search rebuilds the SQL from the parameters before adding the typed filter and the status
 * condition, and a single row left over confirms itself. Exceptions derived from std::exception
 * end in Open as a null result.
 */
#include "lookup/TF_PesquisaGlobal5Report.h"

#include "lookup/SearchWidgets.h"
#include "lookup/StatusCellDelegate.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

// Starts null; it has to point to a created dialog before a lookup uses it.
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

const QStringList TF_PesquisaGlobal5Report::kColumnNames{
    QStringLiteral("grdColunSelecionado"),
    QStringLiteral("cxGrid1DBTableView1Column2"),
    QStringLiteral("cxGrid1DBTableView1Column3"),
    QStringLiteral("cxGrid1DBTableView1Column4"),
    QStringLiteral("cxGrid1DBTableView1Column5"),
    QStringLiteral("cxGrid1DBTableView1Column6"),
    QStringLiteral("cxGrid1DBTableView1Column7"),
    QStringLiteral("cxGrid1DBTableView1Column8"),
    QStringLiteral("cxGrid1DBTableView1Column9"),
    QStringLiteral("cxGrid1DBTableView1Column10"),
    QStringLiteral("grdAtivo")};

namespace {

// Buttons made here take no focus, so ticking rows with the mouse leaves the keyboard focus where
// it was.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& hint,
                           QStyle::StandardPixmap picture) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(QApplication::style()->standardIcon(picture));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(28, 26);
    return b;
}

// Used to compare field names and SQL text without regard to letter case.
QString upper(const QString& s) {
    return s.toUpper();
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : SearchDialog(owner, QStringLiteral("F_PesquisaGlobal5Report"), QSize(526, 380), true) {
    B_Localiza_ = SearchWidgets::findButton(toolStrip());

    const SearchWidgets::SearchRow row = SearchWidgets::searchRow(this, 110);
    Panel1_ = row.panel;
    search_ = row.search;
    // Panel1_ must already be set, since the status check boxes are created as its children.
    addStatusPanel(row.row);
    column()->addWidget(Panel1_);
    // Grid before buttons: each helper appends to the same column, so the order of the calls is
    // the order from top to bottom.
    forms::DBGrid* table = addTickGrid();
    addTickButtons();

    // The grid has no popup menu of its own.
    QAction* Localizar1 = addMenus({.findCaption = QStringLiteral("&Localizar"),
                                    .firstOver = {this},
                                    .itemName = "Localizar1",
                                    .itemCaption = QStringLiteral("Localizar"),
                                    .secondOver = search_.text});

    connect(B_Localiza_, &QToolButton::clicked, this,
            forms::guarded([this] { B_LocalizaClick(); }));
    connect(search_.text, &QLineEdit::textChanged, this,
            forms::guarded([this] { Word_SearchChange(); }));
    connect(chkAtivos_, &QCheckBox::clicked, this, forms::guarded([this] { chkAtivosClick(); }));
    connect(chkInativos_, &QCheckBox::clicked, this,
            forms::guarded([this] { chkInativosClick(); }));
    connect(table, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { cxGrid1DBTableView1DblClick(); }));
    connect(b_SelecionarTodos_, &QToolButton::clicked, this,
            forms::guarded([this] { b_SelecionarTodosClick(); }));
    connect(b_DesmarcarTodos_, &QToolButton::clicked, this,
            forms::guarded([this] { b_DesmarcarTodosClick(); }));
    connect(b_InverterSelecao_, &QToolButton::clicked, this,
            forms::guarded([this] { b_InverterSelecaoClick(); }));
    connect(Localizar1, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
}

// The check boxes react to clicked, which setChecked does not emit; setting them from code, here
// or in FormShow, starts no search.
void TF_PesquisaGlobal5Report::addStatusPanel(QHBoxLayout* row) {
    pnlAtivo_ = new QWidget(Panel1_);
    pnlAtivo_->setObjectName(QStringLiteral("pnlAtivo"));
    auto* status = new QVBoxLayout(pnlAtivo_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(0);
    chkAtivos_ = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo_);
    chkAtivos_->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos_->setChecked(true);
    chkInativos_ = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo_);
    chkInativos_->setObjectName(QStringLiteral("chkInativos"));
    status->addWidget(chkAtivos_);
    status->addWidget(chkInativos_);
    row->addWidget(pnlAtivo_);
}

forms::DBGrid* TF_PesquisaGlobal5Report::addTickGrid() {
    cxGrid1_ = new QWidget(this);
    cxGrid1_->setObjectName(QStringLiteral("cxGrid1"));
    auto* gridBox = new QVBoxLayout(cxGrid1_);
    gridBox->setContentsMargins(0, 0, 0, 0);
    forms::DBGrid* table = addGrid(cxGrid1_, QStringLiteral("cxGrid1DBTableView1"));
    // -1 marks a grid column with no field behind it. All start that way until bindColumns knows
    // the query's fields.
    table->queryModel()->setColumnFields(QVector<int>(kGridColumns, -1));
    // A cell in column 0 counts as ticked when its field reads "1" and as cleared when it reads
    // "0", the same values setTicks writes to SEL.
    table->queryModel()->setCheckColumn(0, QStringLiteral("1"), QStringLiteral("0"));
    // The delegate asks rowInactive about a row through the callback, so it follows the status
    // field of the current lookup. The table is its parent and deletes it.
    table->setItemDelegate(new StatusCellDelegate([this](int r) { return rowInactive(r); }, table));
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->setColumnWidth(0, 41);
    // The last column carries the status value and is not meant to be seen.
    table->setColumnHidden(kGridColumns - 1, true);
    gridBox->addWidget(table);
    column()->addWidget(cxGrid1_, 1);
    return table;
}

void TF_PesquisaGlobal5Report::addTickButtons() {
    pnlMultiplasSelecao_ = new QWidget(this);
    pnlMultiplasSelecao_->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* ticks = new QHBoxLayout(pnlMultiplasSelecao_);
    ticks->setContentsMargins(4, 2, 4, 2);
    b_SelecionarTodos_ =
        pictureButton(pnlMultiplasSelecao_, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"),
                      QStyle::SP_DialogYesButton);
    b_DesmarcarTodos_ = pictureButton(pnlMultiplasSelecao_, "b_DesmarcarTodos",
                                      QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao_ =
        pictureButton(pnlMultiplasSelecao_, "b_InverterSelecao", QStringLiteral("Inverter Seleção"),
                      QStyle::SP_BrowserReload);
    ticks->addWidget(b_SelecionarTodos_);
    ticks->addWidget(b_DesmarcarTodos_);
    ticks->addWidget(b_InverterSelecao_);
    ticks->addStretch(1);
    column()->addWidget(pnlMultiplasSelecao_);
}

QString TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

void TF_PesquisaGlobal5Report::FormCreate() {
    SearchDialog::FormCreate();
    LimpaParametros();
}

// Open ends with this on confirmation, on cancel and on a standard exception, so the caller has to
// fill the parameters again before each Open.
void TF_PesquisaGlobal5Report::LimpaParametros() {
    parametrosPesquisa = TParametrosPesquisa();
}

// The caller's SELECT becomes the derived table T, so a filter can name its result columns
// whatever joins lie inside. The SQL is written from scratch, which drops the filter, status
// condition and ordering of the search before.
void TF_PesquisaGlobal5Report::MontaConsulta() {
    db::Query& query = Query();
    query.close();
    query.setSql(QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                             QStringLiteral(") T "), WrappedQuery::kWhereMarker,
                             WrappedQuery::kOrderMarker});
    query.open();
}

bool TF_PesquisaGlobal5Report::statusShown() const {
    return !parametrosPesquisa.nomeCampoAtivo.isEmpty();
}

// With a status field in use, any value other than "1" counts as inactive, an empty one included.
// Without such a field, or while the query is closed, no row does.
bool TF_PesquisaGlobal5Report::rowInactive(int row) const {
    const db::Query& query = Query();
    if (!statusShown() || statusField_ < 0 || !query.active())
        return false;
    return query.valueAt(row, statusField_).toString() != QStringLiteral("1");
}

// Returns null when the dialog is cancelled or a standard exception is caught. After a
// confirmation the list exists, though it can be empty when no row was found or none was ticked.
std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open() {
    TParametrosPesquisa& p = parametrosPesquisa;
    try {
        // Declared inside the try block, so the query is closed before the handler runs and also
        // after the chosen texts have been read.
        const auto closeQuery = qScopeGuard([this] { Query().close(); });
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao_->setVisible(multi);
        grid()->setColumnHidden(0, !multi);

        // A caller that names no status field still gets the status check boxes when the word
        // ATIVO occurs in its SQL, in any letter case.
        if (p.nomeCampoAtivo.isEmpty() && upper(p.Sql).contains(QStringLiteral("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo_->setVisible(statusShown());
        chkAtivos_->setVisible(statusShown() && !p.EscondeCheckAtivoInativo);
        chkInativos_->setVisible(statusShown() && !p.EscondeCheckAtivoInativo);
        // bindColumns sets the index only when it finds the field; without this reset the index of
        // an earlier lookup would stay in use.
        statusField_ = -1;

        // The query has to be open before bindColumns, which reads the field names from it.
        MontaConsulta();
        B_Localiza_->setVisible(true);
        Panel1_->setVisible(true);
        findItem()->setEnabled(true);

        bindColumns(multi);
        sizeColumns(multi);
        // SEL leaves the search list only after sizeColumns, which still counts it. The loop runs
        // backwards so that a removal does not shift entries yet to be checked.
        for (int i = search_.fields->count() - 1; i >= 0; --i)
            if (upper(search_.fields->itemText(i)) == QStringLiteral("SEL"))
                search_.fields->removeItem(i);
        // Counts the entries that remain: for a query with SEL, CODIGO and NOME, DefaultField 2
        // selects NOME.
        SearchWidgets::selectEntry(search_.fields, p.DefaultField.toInt());
        SearchWidgets::selectEntry(search_.operators, p.DefaultOperator.toInt());
        tag_ = 1;

        std::unique_ptr<QStringList> list;
        // The texts must be collected before LimpaParametros, because chosenTexts still reads
        // ResultField.
        if (showModal() == forms::mrOk)
            list = chosenTexts(multi);
        LimpaParametros();
        return list;
    } catch (const std::exception&) {
        LimpaParametros();
        return nullptr;
    }
}

// Maps query fields to grid columns. With several choices field i goes to column i, so SEL has to
// be the first field to land on the tick boxes. With a single choice everything moves one place
// right past the hidden tick column: CODIGO and NOME, fields 0 and 1, go to columns 1 and 2.
void TF_PesquisaGlobal5Report::bindColumns(bool multi) {
    const QStringList names = Query().fieldNames();
    search_.fields->clear();
    search_.fields->addItems(names);
    QVector<int> binds(kGridColumns, -1);
    for (int i = 0; i < names.size(); ++i) {
        // Only the field's name is upper-cased here, so nomeCampoAtivo matches only when it is
        // given in capitals.
        if (upper(names.at(i)) == parametrosPesquisa.nomeCampoAtivo)
            statusField_ = i;
        const int gridColumn = multi ? i : i + 1;
        if (gridColumn >= kGridColumns)
            throw db::DbError(QStringLiteral("The query has more columns than the grid"));
        binds[gridColumn] = i;
    }
    // The status field gets the last column in addition to the one it received in the loop.
    if (statusShown())
        binds[kGridColumns - 1] = statusField_;
    grid()->queryModel()->setColumnFields(binds);
    grid()->queryModel()->setHeaderText(0, QString());
    // The status is filtered by its check boxes, so the field is not offered for a typed search.
    if (statusField_ >= 0)
        search_.fields->removeItem(search_.fields->findText(names.at(statusField_)));
}

void TF_PesquisaGlobal5Report::sizeColumns(bool multi) {
    forms::DBGrid* table = grid();
    // The count works as the first grid column to hide. For CODIGO, NOME, ATIVO with a single
    // choice, the list holds two entries once ATIVO is removed, n is 3, and columns 1 and 2 show.
    // ATIVO sits in column 3 and stays hidden, which relies on the status being the query's last
    // field.
    const int n = search_.fields->count() + (multi ? 0 : 1);
    for (int c = 1; c < kGridColumns; ++c)
        table->setColumnHidden(c, c >= n);
    table->setColumnHidden(0, !multi);
    QHeaderView* header = table->horizontalHeader();
    // SEL still counts here.
    if (search_.fields->count() > 3) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        table->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Must follow the calls above, because setting the mode without a section number changes all
    // sections, the tick column too.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, 41);
}

// Has three outcomes. A single choice returns every field of the current row as text. Several
// choices over just one row return the same, ticked or not. Over more rows the list holds one text
// per ticked row, taken from ResultField.
std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::chosenTexts(bool multi) {
    db::Query& query = Query();
    auto list = std::make_unique<QStringList>();
    // A search that found nothing confirms with no row: nothing to return.
    if (query.isEmpty())
        return list;
    const auto fieldTexts = [&] {
        for (int i = 0; i < query.fieldCount(); ++i)
            list->append(query.value(i).toString());
    };
    if (!multi) {
        fieldTexts();
        return list;
    }
    // Finds out whether there is exactly one row by stepping once past the first; the cursor then
    // goes back so that fieldTexts reads that row.
    query.first();
    query.next();
    const bool oneRow = query.eof();
    query.first();
    if (oneRow) {
        fieldTexts();
        return list;
    }
    const int sel = query.fieldByName(QStringLiteral("SEL")).index();
    // Used directly as a 0-based index. With SEL as field 0, a ResultField of 1 is the first field
    // after it.
    const int result = parametrosPesquisa.ResultField.toInt();
    for (query.first(); !query.eof(); query.next())
        if (query.value(sel).toString() == QStringLiteral("1"))
            list->append(query.value(result).toString());
    return list;
}

void TF_PesquisaGlobal5Report::FormShow() {
    SearchDialog::FormShow();
    search_.text->setFocus();
    search_.text->selectAll();
    // Each lookup starts with active rows only, whatever was ticked in the last one; the search
    // text, by contrast, is kept and selected for overtyping.
    chkInativos_->setChecked(false);
    chkAtivos_->setChecked(true);
    // The first search runs once the dialog is up, so a single row can confirm it at once.
    QTimer::singleShot(0, this, forms::guarded([this] {
                           // The dialog may have been closed again before the timer fires, and the
                           // query is closed by then.
                           if (isVisible())
                               B_LocalizaClick();
                       }));
}

bool TF_PesquisaGlobal5Report::enterSearches() const {
    return focusWidget() == search_.text;
}

void TF_PesquisaGlobal5Report::searchByEnter() {
    Localizar1Click();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    // With both boxes cleared no row could qualify, so the user gets a message and the rows on
    // display stay as they are.
    if (statusShown() && !chkAtivos_->isChecked() && !chkInativos_->isChecked()) {
        forms::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                          forms::MsgDlgType::Information, forms::mbOK);
        return;
    }
    {
        forms::CursorGuard hourglass;
        // Starts from the unfiltered SQL, so a status condition added by the previous search does
        // not pile up with the new one.
        MontaConsulta();
        // The status item continues the filter's condition past the ORDER BY marker comment.
        QStringList status;
        if (statusShown()) {
            const bool on = chkAtivos_->isChecked(), off = chkInativos_->isChecked();
            // Both boxes ticked add an empty item, so no status condition applies. With
            // nomeCampoAtivo ATIVO, only "Ativos" ticked adds " AND ATIVO = 1 " and only
            // "Inativos" adds " AND ATIVO = 0 ".
            status.append(on && off ? QString()
                                    : QStringLiteral(" AND ") + parametrosPesquisa.nomeCampoAtivo +
                                          (on ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 ")));
        }
        runFilter(search_.filterItem(), status);
        // Column 1 carries the mode sizeColumns chose; stretched columns already fill the grid and
        // need no new widths.
        if (grid()->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Interactive)
            grid()->resizeColumnsToContents();
        // Fitting the columns to their contents also touches the tick column, so its width is put
        // back.
        grid()->setColumnWidth(0, 41);
    }
    // Runs after the block above has ended, so the hourglass is gone before the dialog can close.
    confirmSingleRow();
}

// Disables only the button; menu, Enter and the status check boxes call B_LocalizaClick directly
// and also search with empty text.
void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Localiza_->setEnabled(!search_.text->text().isEmpty());
}

void TF_PesquisaGlobal5Report::chkAtivosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    db::Query& query = Query();
    if (query.isEmpty())
        return;
    // Ticks the row before confirming, since chosenTexts collects only ticked rows when there are
    // several. Rows ticked earlier are returned along with it.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        if (db::Field* sel = query.findField(QStringLiteral("SEL"))) {
            query.edit();
            sel->setValue(Variant(1));
            query.post();
        }
    }
    clickOk();
}

// Writes SEL row by row through edit and post. Nothing happens without rows or without a SEL
// field, as in a query meant for a single choice.
void TF_PesquisaGlobal5Report::setTicks(Tick tick) {
    db::Query& query = Query();
    if (query.isEmpty())
        return;
    db::Field* sel = query.findField(QStringLiteral("SEL"));
    if (!sel)
        return;
    // The loop moves the query's cursor through all rows, so the user's place is noted first and
    // restored at the end; with no current row the first one is chosen.
    const int remembered = grid()->currentRow();
    query.last(); // every row, in the grid's order
    // Lets the grid's model catch up with the rows that last() has brought in before they are
    // edited.
    grid()->queryModel()->sync();
    for (query.first(); !query.eof(); query.next()) {
        const bool ticked = sel->value().toString() == QStringLiteral("1");
        // Invert turns "1" into 0 and anything else, an empty value included, into 1.
        const bool want = tick == Tick::On ? true : tick == Tick::Off ? false : !ticked;
        query.edit();
        sel->setValue(Variant(want ? 1 : 0));
        query.post();
    }
    grid()->setCurrentRow(remembered < 0 ? 0 : remembered);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    setTicks(Tick::On);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    setTicks(Tick::Off);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    setTicks(Tick::Invert);
}

void TF_PesquisaGlobal5Report::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::Localizar1Click() {
    B_LocalizaClick();
    // When the search confirmed a single row the dialog is already closing, and the focus is left
    // alone.
    if (modalResult() == 0)
        grid()->setFocus();
}

} // namespace pendrec::lookup
