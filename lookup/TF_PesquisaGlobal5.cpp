#include "lookup/TF_PesquisaGlobal5.h"

#include "lookup/SearchWidgets.h"
#include "lookup/WrappedQuery.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Guard.h"
#include "platform/forms/QueryModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pendrec::lookup {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : Form(owner), Query_(std::make_unique<db::Query>(QStringLiteral("Data_Base"))) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setSizeGripEnabled(true);
    setKeyPreview(true);
    resize(540, 438);
    move(160, 110);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const SearchWidgets::OkCancelStrip tools = SearchWidgets::okCancelStrip(this, column);
    B_OK_ = tools.ok;
    B_Cancela_ = tools.cancela;
    B_Localiza_ = SearchWidgets::findButton(tools.strip);

    const SearchWidgets::SearchRow search = SearchWidgets::searchRow(this, 130);
    Panel1_ = search.panel;
    ComboBox1_ = search.fields;
    ComboBox2_ = search.operators;
    Word_Search_ = search.text;
    RadioMaiuscula_ = search.cases.upper;
    RadioMinuscula_ = search.cases.lower;
    RadioIdentico_ = search.cases.exact;
    column->addWidget(Panel1_);

    DBGrid1_ = new forms::DBGrid(this);
    DBGrid1_->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1_->setQuery(Query_.get());
    column->addWidget(DBGrid1_, 1);
    L_Status_ = new QLabel(this);
    L_Status_->setObjectName(QStringLiteral("L_Status"));
    L_Status_->setContentsMargins(6, 2, 6, 2);
    L_Status_->setMinimumHeight(L_Status_->fontMetrics().height() + 4);
    column->addWidget(L_Status_);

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
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(DBGrid1_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { PopupMenu1_->popup(w->mapToGlobal(p)); });
    }
    Word_Search_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2_->popup(Word_Search_->mapToGlobal(p)); });

    connect(B_OK_, &QToolButton::clicked, this, forms::guarded([this] { B_OKClick(); }));
    connect(B_Cancela_, &QToolButton::clicked, this, forms::guarded([this] { B_CancelaClick(); }));
    connect(B_Localiza_, &QToolButton::clicked, this,
            forms::guarded([this] { B_LocalizaClick(); }));
    connect(DBGrid1_, &QAbstractItemView::doubleClicked, this,
            forms::guarded([this] { DBGrid1DblClick(); }));
    connect(DBGrid1_, &forms::DBGrid::titleClicked, this,
            forms::guarded([this](int c) { DBGrid1TitleClick(c); }));
    connect(Word_Search_, &QLineEdit::textChanged, this,
            forms::guarded([this] { Word_SearchChange(); }));
    connect(Pesquisar1_, &QAction::triggered, this, forms::guarded([this] { Pesquisar1Click(); }));
    connect(OK1_, &QAction::triggered, this, forms::guarded([this] { OK1Click(); }));
    connect(Cancela1_, &QAction::triggered, this, forms::guarded([this] { Cancela1Click(); }));
    connect(Localizar1_, &QAction::triggered, this, forms::guarded([this] { Localizar1Click(); }));
    Query_->setAfterOpen([this](db::Query&) { QueryAfterOpen(); });

    setTabOrder(ComboBox1_, ComboBox2_);
    setTabOrder(ComboBox2_, Word_Search_);
    setTabOrder(Word_Search_, RadioMaiuscula_);
    setTabOrder(RadioMaiuscula_, DBGrid1_);
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() {
    DBGrid1_->setQuery(nullptr);
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor) {
    return WrappedQuery::Predicado(operador, valor);
}

Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                 int DefaultOperator, pgStyle Style, const QString& OrderField) {
    Query_->close();
    L_Status_->clear();
    Query_->setSql(WrappedQuery::wrap(SQL, OrderField));
    const auto closeQuery = qScopeGuard([this] { Query_->close(); });
    Query_->open();

    const bool search = Style == pgWordSearch;
    B_Localiza_->setVisible(search);
    Panel1_->setVisible(search);
    Pesquisar1_->setEnabled(search);
    if (search) {
        const QStringList names = Query_->fieldNames();
        ComboBox1_->clear();
        ComboBox1_->addItems(names);
        int rowid = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toUpper() == QStringLiteral("ROWID"))
                rowid = i;
        int selected =
            DefaultField - 1 >= 0 && DefaultField - 1 < names.size() ? DefaultField - 1 : -1;
        if (rowid >= 0) {
            ComboBox1_->removeItem(rowid);
            // The entry chosen before stays chosen; ROWID itself is never offered.
            if (selected == rowid)
                selected = -1;
            else if (selected > rowid)
                --selected;
        }
        ComboBox1_->setCurrentIndex(selected);
        ComboBox2_->setCurrentIndex(DefaultOperator - 1 >= 0 &&
                                            DefaultOperator - 1 < ComboBox2_->count()
                                        ? DefaultOperator - 1
                                        : -1);
        tag_ = 1;
    } else {
        tag_ = 0;
    }

    Variant result = Variant::null();
    if (showModal() == forms::mrOk)
        result = Query_->value(ResultField - 1);
    return result;
}

void TF_PesquisaGlobal5::FormShow() {
    Form::FormShow();
    const auto focus = [this] {
        if (tag_ == 1) {
            Word_Search_->setFocus();
            Word_Search_->selectAll();
        } else {
            DBGrid1_->setFocus();
        }
    };
    focus();
    // Showing moves the focus once more as the window becomes active; settle it after that.
    QTimer::singleShot(0, this, focus);
}

void TF_PesquisaGlobal5::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    Form::FormKeyDown(key, shift);
    // Down from the search text goes on into the rows, as a list under a text box does.
    if (key == Qt::Key_Down && (shift & ~Qt::KeypadModifier) == Qt::NoModifier &&
        focusWidget() == Word_Search_) {
        key = 0;
        DBGrid1_->setFocus();
        if (DBGrid1_->currentRow() < 0 && DBGrid1_->model()->rowCount() > 0)
            DBGrid1_->setCurrentRow(0);
        return;
    }
    SearchWidgets::dialogKey(key, shift, focusWidget() == Word_Search_, Pesquisar1_->isEnabled(),
                             {[this] { Localizar1Click(); }, [this] { OK1Click(); },
                              [this] { Pesquisar1Click(); }, [this] { Cancela1Click(); }});
}

void TF_PesquisaGlobal5::B_OKClick() {
    setModalResult(forms::mrOk);
}

void TF_PesquisaGlobal5::B_CancelaClick() {
    setModalResult(forms::mrCancel);
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    L_Status_->clear();
    {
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
    // One row found confirms it; two or more leave the first current and end the search here.
    if (Query_->isEmpty()) {
        L_Status_->setText(QStringLiteral("Nenhum registro encontrado para \"%1\".")
                               .arg(Word_Search_->text().trimmed()));
        return;
    }
    Query_->first();
    int count = 0;
    while (!Query_->eof()) {
        if (++count >= 2) {
            Query_->first();
            DBGrid1_->setCurrentRow(0);
            forms::abortSilently();
        }
        Query_->next();
    }
    Query_->first();
    B_OK_->click();
}

void TF_PesquisaGlobal5::DBGrid1DblClick() {
    B_OK_->click();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    forms::CursorGuard hourglass;
    const QString fieldName = DBGrid1_->fieldNameOf(column);
    QStringList items = Query_->sql();
    WrappedQuery::setOrder(items, fieldName);
    Query_->setSql(items);
    Query_->open();
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Localiza_->setEnabled(!Word_Search_->text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    for (int c = 0; c < DBGrid1_->queryModel()->columnCount(); ++c)
        DBGrid1_->setColumnHidden(c, DBGrid1_->fieldNameOf(c).toUpper() == QStringLiteral("ROWID"));
    DBGrid1_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

void TF_PesquisaGlobal5::Pesquisar1Click() {
    // The keyboard and menu paths search whether or not the button is enabled.
    B_LocalizaClick();
}

void TF_PesquisaGlobal5::OK1Click() {
    B_OK_->click();
}

void TF_PesquisaGlobal5::Cancela1Click() {
    B_Cancela_->click();
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    if (modalResult() == 0)
        DBGrid1_->setFocus();
}

} // namespace pendrec::lookup
