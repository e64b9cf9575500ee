#include "lookup/TF_PesquisaGlobal.h"

#include "lookup/OrdenaGrid.h"
#include "lookup/SearchWidgets.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : Form(owner), Query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setKeyPreview(true);
    resize(426, 336);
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
    B_Pesquisa_->setAutoDefault(false);
    grid->addWidget(label, 0, 0);
    grid->addWidget(RadioButton1_, 0, 1);
    grid->addWidget(RadioButton2_, 0, 2);
    grid->addWidget(RadioButton3_, 0, 3);
    grid->addWidget(Word_Search_, 1, 0, 1, 3);
    grid->addWidget(B_Pesquisa_, 1, 3);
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
    Pesquisar2_ = SearchWidgets::menuItem(PopupMenu2_, QStringLiteral("Pesquisar2"),
                                          QStringLiteral("&Localizar"), QStringLiteral("Return"));
    DBGrid1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1_->popup(DBGrid1_->mapToGlobal(p)); });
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
    connect(Pesquisar2_, &QAction::triggered, this, forms::guarded([this] { Pesquisar2Click(); }));
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() {
    DBGrid1_->setQuery(nullptr);
}

Variant TF_PesquisaGlobal::Open() {
    const auto closeQuery = qScopeGuard([this] { Query_->close(); });
    if (showModal() != forms::mrOk)
        return Variant::null();
    QList<Variant> row;
    for (int i = 0; i < Query_->fieldCount(); ++i)
        row.append(Query_->value(i));
    Results = row;
    return Query_->value(ResultField - 1);
}

Variant TF_PesquisaGlobal::GetResults(int index) const {
    Q_ASSERT(index >= 1 && index <= Results.size());
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : Variant::null();
}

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
    const int mode = RadioButton2_->isChecked() ? 1 : RadioButton3_->isChecked() ? 2 : 0;
    Query_->paramByName(QStringLiteral("WordSearch"))
        .setAsString(pattern(Word_Search_->text(), mode));
}

void TF_PesquisaGlobal::FormShow() {
    Form::FormShow();
    Pesquisar1_->setEnabled(WordSearch);
    Word_Search_->clear();
    if (WordSearch) {
        Panel1_->show();
        Word_Search_->setFocus();
        assignPattern();
    } else {
        Panel1_->hide();
        DBGrid1_->setFocus();
    }
    Query_->close();
    Query_->open();
    DBGrid1_->resizeColumnsToContents();
}

void TF_PesquisaGlobal::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    SearchWidgets::dialogKey(key, shift, Panel1_->isAncestorOf(focusWidget()),
                             Pesquisar1_->isEnabled(),
                             {[this] { Pesquisar2Click(); }, [this] { OK1Click(); },
                              [this] { Pesquisar1Click(); }, [this] { Cancela1Click(); }});
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    forms::CursorGuard hourglass;
    assignPattern();
    Query_->close();
    Query_->open();
}

void TF_PesquisaGlobal::B_OKClick() {
    setModalResult(forms::mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick() {
    setModalResult(forms::mrCancel);
}

void TF_PesquisaGlobal::DBGrid1DblClick() {
    B_OK_->click();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column) {
    OrdenaGrid(DBGrid1_, column);
}

void TF_PesquisaGlobal::Pesquisar1Click() {
    B_Pesquisa_->click();
}

void TF_PesquisaGlobal::OK1Click() {
    B_OK_->click();
}

void TF_PesquisaGlobal::Cancela1Click() {
    B_Cancela_->click();
}

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_Pesquisa_->click();
    DBGrid1_->setFocus();
}

} // namespace pendrec::lookup
