#include "lookup/TF_PesquisaGlobal5Report.h"

#include "lookup/SearchWidgets.h"
#include "lookup/StatusCellDelegate.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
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
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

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

QString upper(const QString& s) {
    return s.toUpper();
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : Form(owner), Query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setKeyPreview(true);
    resize(526, 380);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const SearchWidgets::OkCancelStrip tools = SearchWidgets::okCancelStrip(this, column);
    B_OK_ = tools.ok;
    B_Cancela_ = tools.cancela;
    B_Localiza_ = SearchWidgets::findButton(tools.strip);

    const SearchWidgets::SearchRow search = SearchWidgets::searchRow(this, 110);
    Panel1_ = search.panel;
    ComboBox1_ = search.fields;
    ComboBox2_ = search.operators;
    Word_Search_ = search.text;
    RadioMaiuscula_ = search.cases.upper;
    RadioMinuscula_ = search.cases.lower;
    RadioIdentico_ = search.cases.exact;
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
    search.row->addWidget(pnlAtivo_);
    column->addWidget(Panel1_);

    cxGrid1_ = new QWidget(this);
    cxGrid1_->setObjectName(QStringLiteral("cxGrid1"));
    auto* gridBox = new QVBoxLayout(cxGrid1_);
    gridBox->setContentsMargins(0, 0, 0, 0);
    grid_ = new forms::DBGrid(cxGrid1_);
    grid_->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid_->setQuery(Query_.get());
    grid_->queryModel()->setColumnFields(QVector<int>(kGridColumns, -1));
    grid_->queryModel()->setCheckColumn(0, QStringLiteral("1"), QStringLiteral("0"));
    grid_->setItemDelegate(new StatusCellDelegate([this](int r) { return rowInactive(r); }, grid_));
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->setColumnWidth(0, 41);
    grid_->setColumnHidden(kGridColumns - 1, true);
    gridBox->addWidget(grid_);
    column->addWidget(cxGrid1_, 1);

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
    column->addWidget(pnlMultiplasSelecao_);

    const SearchWidgets::GridMenu gridMenu =
        SearchWidgets::gridMenu(this, QStringLiteral("&Localizar"));
    PopupMenu1_ = gridMenu.menu;
    Pesquisar1_ = gridMenu.find;
    OK1_ = gridMenu.ok;
    Cancela1_ = gridMenu.cancela;
    PopupMenu2_ = new QMenu(this);
    PopupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1_ = SearchWidgets::menuItem(PopupMenu2_, QStringLiteral("Localizar1"),
                                          QStringLiteral("Localizar"), QStringLiteral("Return"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1_->popup(mapToGlobal(p)); });
    Word_Search_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2_->popup(Word_Search_->mapToGlobal(p)); });

    connect(B_OK_, &QToolButton::clicked, this, forms::guarded([this] { B_OKClick(); }));
    connect(B_Cancela_, &QToolButton::clicked, this, forms::guarded([this] { B_CancelaClick(); }));
    connect(B_Localiza_, &QToolButton::clicked, this,
            forms::guarded([this] { B_LocalizaClick(); }));
    connect(Word_Search_, &QLineEdit::textChanged, this,
            forms::guarded([this] { Word_SearchChange(); }));
    connect(chkAtivos_, &QCheckBox::clicked, this, forms::guarded([this] { chkAtivosClick(); }));
    connect(chkInativos_, &QCheckBox::clicked, this,
            forms::guarded([this] { chkInativosClick(); }));
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { cxGrid1DBTableView1DblClick(); }));
    connect(b_SelecionarTodos_, &QToolButton::clicked, this,
            forms::guarded([this] { b_SelecionarTodosClick(); }));
    connect(b_DesmarcarTodos_, &QToolButton::clicked, this,
            forms::guarded([this] { b_DesmarcarTodosClick(); }));
    connect(b_InverterSelecao_, &QToolButton::clicked, this,
            forms::guarded([this] { b_InverterSelecaoClick(); }));
    connect(Pesquisar1_, &QAction::triggered, this, forms::guarded([this] { Pesquisar1Click(); }));
    connect(OK1_, &QAction::triggered, this, forms::guarded([this] { OK1Click(); }));
    connect(Cancela1_, &QAction::triggered, this, forms::guarded([this] { Cancela1Click(); }));
    connect(Localizar1_, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() {
    grid_->setQuery(nullptr);
}

QString TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

void TF_PesquisaGlobal5Report::FormCreate() {
    Form::FormCreate();
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros() {
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal5Report::MontaConsulta() {
    Query_->close();
    Query_->setSql(QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                               QStringLiteral(") T "), WrappedQuery::kWhereMarker,
                               WrappedQuery::kOrderMarker});
    Query_->open();
}

bool TF_PesquisaGlobal5Report::statusShown() const {
    return !parametrosPesquisa.nomeCampoAtivo.isEmpty();
}

bool TF_PesquisaGlobal5Report::rowInactive(int row) const {
    if (!statusShown() || statusField_ < 0 || !Query_->active())
        return false;
    return Query_->valueAt(row, statusField_).toString() != QStringLiteral("1");
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open() {
    TParametrosPesquisa& p = parametrosPesquisa;
    try {
        const auto closeQuery = qScopeGuard([this] { Query_->close(); });
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao_->setVisible(multi);
        grid_->setColumnHidden(0, !multi);

        if (p.nomeCampoAtivo.isEmpty() && upper(p.Sql).contains(QStringLiteral("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo_->setVisible(statusShown());
        chkAtivos_->setVisible(statusShown() && !p.EscondeCheckAtivoInativo);
        chkInativos_->setVisible(statusShown() && !p.EscondeCheckAtivoInativo);
        statusField_ = -1;

        MontaConsulta();
        B_Localiza_->setVisible(true);
        Panel1_->setVisible(true);
        Pesquisar1_->setEnabled(true);

        const QStringList names = Query_->fieldNames();
        ComboBox1_->clear();
        ComboBox1_->addItems(names);
        QVector<int> binds(kGridColumns, -1);
        for (int i = 0; i < names.size(); ++i) {
            if (upper(names.at(i)) == p.nomeCampoAtivo)
                statusField_ = i;
            const int gridColumn = multi ? i : i + 1;
            if (gridColumn >= kGridColumns)
                throw db::DbError(QStringLiteral("The query has more columns than the grid"));
            binds[gridColumn] = i;
        }
        if (statusShown())
            binds[kGridColumns - 1] = statusField_;
        grid_->queryModel()->setColumnFields(binds);
        grid_->queryModel()->setHeaderText(0, QString());

        if (statusField_ >= 0)
            ComboBox1_->removeItem(ComboBox1_->findText(names.at(statusField_)));
        const int n = ComboBox1_->count() + (multi ? 0 : 1);
        for (int c = 1; c < kGridColumns; ++c)
            grid_->setColumnHidden(c, c >= n);
        grid_->setColumnHidden(0, !multi);
        QHeaderView* header = grid_->horizontalHeader();
        if (ComboBox1_->count() > 3) {
            header->setSectionResizeMode(QHeaderView::Interactive);
            grid_->resizeColumnsToContents();
        } else {
            header->setSectionResizeMode(QHeaderView::Stretch);
        }
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        grid_->setColumnWidth(0, 41);

        for (int i = ComboBox1_->count() - 1; i >= 0; --i)
            if (upper(ComboBox1_->itemText(i)) == QStringLiteral("SEL"))
                ComboBox1_->removeItem(i);
        const int field = p.DefaultField.toInt() - 1;
        ComboBox1_->setCurrentIndex(field >= 0 && field < ComboBox1_->count() ? field : -1);
        const int op = p.DefaultOperator.toInt() - 1;
        ComboBox2_->setCurrentIndex(op >= 0 && op < ComboBox2_->count() ? op : -1);
        tag_ = 1;

        if (showModal() != forms::mrOk) {
            LimpaParametros();
            return nullptr;
        }
        auto list = std::make_unique<QStringList>();
        // A search that found nothing confirms with no row: nothing to return.
        if (Query_->isEmpty()) {
            LimpaParametros();
            return list;
        }
        const auto fieldTexts = [&] {
            for (int i = 0; i < Query_->fieldCount(); ++i)
                list->append(Query_->value(i).toString());
        };
        if (multi) {
            Query_->first();
            Query_->next();
            const bool oneRow = Query_->eof();
            Query_->first();
            if (oneRow) {
                fieldTexts();
            } else {
                const int sel = Query_->fieldByName(QStringLiteral("SEL")).index();
                const int result = p.ResultField.toInt();
                for (Query_->first(); !Query_->eof(); Query_->next())
                    if (Query_->value(sel).toString() == QStringLiteral("1"))
                        list->append(Query_->value(result).toString());
            }
        } else {
            fieldTexts();
        }
        LimpaParametros();
        return list;
    } catch (const std::exception&) {
        LimpaParametros();
        return nullptr;
    }
}

void TF_PesquisaGlobal5Report::FormShow() {
    Form::FormShow();
    Word_Search_->setFocus();
    Word_Search_->selectAll();
    chkInativos_->setChecked(false);
    chkAtivos_->setChecked(true);
    // The first search runs once the dialog is up, so a single row can confirm it at once.
    QTimer::singleShot(0, this, forms::guarded([this] {
                           if (isVisible())
                               B_LocalizaClick();
                       }));
}

void TF_PesquisaGlobal5Report::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    SearchWidgets::dialogKey(key, shift, focusWidget() == Word_Search_, Pesquisar1_->isEnabled(),
                             {[this] { Localizar1Click(); }, [this] { OK1Click(); },
                              [this] { Pesquisar1Click(); }, [this] { Cancela1Click(); }});
}

void TF_PesquisaGlobal5Report::B_OKClick() {
    setModalResult(forms::mrOk);
}

void TF_PesquisaGlobal5Report::B_CancelaClick() {
    setModalResult(forms::mrCancel);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    if (statusShown() && !chkAtivos_->isChecked() && !chkInativos_->isChecked()) {
        forms::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                          forms::MsgDlgType::Information, forms::mbOK);
        return;
    }
    {
        forms::CursorGuard hourglass;
        MontaConsulta();
        QStringList items = Query_->sql();
        const auto mode = RadioMaiuscula_->isChecked()   ? WrappedQuery::CaseMode::Upper
                          : RadioMinuscula_->isChecked() ? WrappedQuery::CaseMode::Lower
                                                         : WrappedQuery::CaseMode::AsTyped;
        WrappedQuery::setFilter(items, WrappedQuery::filterItem(ComboBox1_->currentText(), mode,
                                                                ComboBox2_->currentText(),
                                                                Word_Search_->text()));
        if (statusShown()) {
            const bool on = chkAtivos_->isChecked(), off = chkInativos_->isChecked();
            items.append(on && off ? QString()
                                   : QStringLiteral(" AND ") + parametrosPesquisa.nomeCampoAtivo +
                                         (on ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 ")));
        }
        Query_->setSql(items);
        Query_->open();
        if (grid_->horizontalHeader()->sectionResizeMode(1) == QHeaderView::Interactive)
            grid_->resizeColumnsToContents();
        grid_->setColumnWidth(0, 41);
    }
    if (Query_->isEmpty())
        return;
    Query_->first();
    Query_->next();
    if (!Query_->eof()) {
        Query_->first();
        grid_->setCurrentRow(0);
        forms::abortSilently();
    }
    Query_->first();
    B_OK_->click();
}

void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Localiza_->setEnabled(!Word_Search_->text().isEmpty());
}

void TF_PesquisaGlobal5Report::chkAtivosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (Query_->isEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        if (db::Field* sel = Query_->findField(QStringLiteral("SEL"))) {
            Query_->edit();
            sel->setValue(Variant(1));
            Query_->post();
        }
    }
    B_OK_->click();
}

void TF_PesquisaGlobal5Report::setTicks(Tick tick) {
    if (Query_->isEmpty())
        return;
    db::Field* sel = Query_->findField(QStringLiteral("SEL"));
    if (!sel)
        return;
    const int remembered = grid_->currentRow();
    Query_->last(); // every row, in the grid's order
    grid_->queryModel()->sync();
    for (Query_->first(); !Query_->eof(); Query_->next()) {
        const bool ticked = sel->value().toString() == QStringLiteral("1");
        const bool want = tick == Tick::On ? true : tick == Tick::Off ? false : !ticked;
        Query_->edit();
        sel->setValue(Variant(want ? 1 : 0));
        Query_->post();
    }
    grid_->setCurrentRow(remembered < 0 ? 0 : remembered);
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

void TF_PesquisaGlobal5Report::OK1Click() {
    B_OK_->click();
}

void TF_PesquisaGlobal5Report::Cancela1Click() {
    B_Cancela_->click();
}

void TF_PesquisaGlobal5Report::Localizar1Click() {
    B_LocalizaClick();
    if (modalResult() == 0)
        grid_->setFocus();
}

} // namespace pendrec::lookup
