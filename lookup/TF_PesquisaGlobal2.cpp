#include "lookup/TF_PesquisaGlobal2.h"

#include "lookup/SearchWidgets.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : Form(owner), Query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setSizeGripEnabled(true);
    setKeyPreview(true);
    resize(705, 440);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const SearchWidgets::OkCancelStrip tools = SearchWidgets::okCancelStrip(this, column);
    B_OK_ = tools.ok;
    B_Cancela_ = tools.cancela;

    Panel1_ = new QWidget(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1_);
    grid->setContentsMargins(6, 4, 6, 4);
    ComboBox1_ = new QComboBox(Panel1_);
    ComboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1_->setMinimumWidth(160);
    ComboBox2_ = new QComboBox(Panel1_);
    ComboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    QFont bold = ComboBox2_->font();
    bold.setBold(true);
    ComboBox2_->setFont(bold);
    ComboBox2_->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                          QStringLiteral("Finalizado"), QStringLiteral("="), QStringLiteral("<"),
                          QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                          QStringLiteral("<>")});
    Word_Search_ = new QLineEdit(Panel1_);
    Word_Search_->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa_ = new QPushButton(QStringLiteral("&Pesquisar"), Panel1_);
    B_Pesquisa_->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa_->setAutoDefault(false);
    B_Pesquisa_->setFocusPolicy(Qt::NoFocus);
    auto* radios = new QHBoxLayout();
    const SearchWidgets::CaseRadios cases = SearchWidgets::caseRadios(Panel1_, false);
    RadioMaiuscula_ = cases.upper;
    RadioMinuscula_ = cases.lower;
    RadioIdentico_ = cases.exact;
    radios->addWidget(RadioMaiuscula_);
    radios->addWidget(RadioMinuscula_);
    radios->addWidget(RadioIdentico_);
    radios->addStretch(1);
    grid->addWidget(ComboBox1_, 0, 0);
    grid->addWidget(ComboBox2_, 0, 1);
    grid->addWidget(Word_Search_, 0, 2);
    grid->addWidget(B_Pesquisa_, 0, 3);
    grid->addLayout(radios, 1, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    column->addWidget(Panel1_);

    DBGrid1_ = new forms::DBGrid(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setQuery(Query_.get());
    column->addWidget(DBGrid1_, 1);

    const SearchWidgets::GridMenu gridMenu =
        SearchWidgets::gridMenu(this, QStringLiteral("&Pesquisar"));
    PopupMenu1_ = gridMenu.menu;
    Pesquisar1_ = gridMenu.find;
    OK1_ = gridMenu.ok;
    Cancela1_ = gridMenu.cancela;
    PopupMenu2_ = new QMenu(this);
    PopupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1_ = SearchWidgets::menuItem(PopupMenu2_, QStringLiteral("Localizar1"),
                                          QStringLiteral("&Localizar"), QStringLiteral("Return"));
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(DBGrid1_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PopupMenu1_->popup(w->mapToGlobal(p)); });
    }
    Panel1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2_->popup(Panel1_->mapToGlobal(p)); });

    connect(B_OK_, &QToolButton::clicked, this, forms::guarded([this] { B_OKClick(); }));
    connect(B_Cancela_, &QToolButton::clicked, this, forms::guarded([this] { B_CancelaClick(); }));
    connect(B_Pesquisa_, &QPushButton::clicked, this,
            forms::guarded([this] { B_PesquisaClick(); }));
    connect(DBGrid1_, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { DBGrid1DblClick(); }));
    connect(DBGrid1_, &forms::DBGrid::titleClicked, this,
            forms::guarded([this](int c) { DBGrid1TitleClick(c); }));
    connect(Pesquisar1_, &QAction::triggered, this, forms::guarded([this] { Pesquisar1Click(); }));
    connect(OK1_, &QAction::triggered, this, forms::guarded([this] { OK1Click(); }));
    connect(Cancela1_, &QAction::triggered, this, forms::guarded([this] { Cancela1Click(); }));
    connect(Localizar1_, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() {
    DBGrid1_->setQuery(nullptr);
}

QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style) {
    Query_->close();
    Query_->setSql(WrappedQuery::wrap(SQL));
    const auto closeQuery = qScopeGuard([this] { Query_->close(); });
    Query_->open();
    DBGrid1_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);

    const bool search = Style == pgWordSearch;
    Panel1_->setVisible(search);
    Pesquisar1_->setEnabled(search);
    if (search) {
        ComboBox1_->clear();
        ComboBox1_->addItems(Query_->fieldNames());
        ComboBox1_->setCurrentIndex(
            DefaultField >= 1 && DefaultField <= ComboBox1_->count() ? DefaultField - 1 : -1);
        ComboBox2_->setCurrentIndex(DefaultOperator >= 1 && DefaultOperator <= ComboBox2_->count()
                                        ? DefaultOperator - 1
                                        : -1);
    }
    Variant result = Variant::null();
    if (showModal() == forms::mrOk)
        result = Query_->value(ResultField - 1);
    return result;
}

void TF_PesquisaGlobal2::FormShow() {
    Form::FormShow();
    if (Panel1_->isVisible() && Word_Search_->isEnabled())
        Word_Search_->setFocus();
}

void TF_PesquisaGlobal2::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    SearchWidgets::dialogKey(key, shift, Panel1_->isAncestorOf(focusWidget()),
                             Pesquisar1_->isEnabled(),
                             {[this] { Localizar1Click(); }, [this] { OK1Click(); },
                              [this] { Pesquisar1Click(); }, [this] { Cancela1Click(); }});
}

void TF_PesquisaGlobal2::B_OKClick() {
    setModalResult(forms::mrOk);
}

void TF_PesquisaGlobal2::B_CancelaClick() {
    setModalResult(forms::mrCancel);
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    forms::CursorGuard hourglass;
    QStringList items = Query_->sql();
    const auto mode = RadioMaiuscula_->isChecked()   ? WrappedQuery::CaseMode::Upper
                      : RadioMinuscula_->isChecked() ? WrappedQuery::CaseMode::Lower
                                                     : WrappedQuery::CaseMode::AsTyped;
    WrappedQuery::setFilter(items, WrappedQuery::filterItem(ComboBox1_->currentText(), mode,
                                                            ComboBox2_->currentText(),
                                                            Word_Search_->text()));
    Query_->setSql(items);
    Query_->open();
}

void TF_PesquisaGlobal2::DBGrid1DblClick() {
    B_OK_->click();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int column) {
    forms::CursorGuard hourglass;
    QStringList items = Query_->sql();
    WrappedQuery::setOrder(items, DBGrid1_->fieldNameOf(column));
    Query_->setSql(items);
    Query_->open();
}

void TF_PesquisaGlobal2::Pesquisar1Click() {
    B_Pesquisa_->click();
}

void TF_PesquisaGlobal2::OK1Click() {
    B_OK_->click();
}

void TF_PesquisaGlobal2::Cancela1Click() {
    B_Cancela_->click();
}

void TF_PesquisaGlobal2::Localizar1Click() {
    B_Pesquisa_->click();
    DBGrid1_->setFocus();
}

} // namespace pendrec::lookup
