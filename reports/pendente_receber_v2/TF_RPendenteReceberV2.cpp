/*
 * Runs the filter window of the pending receivables report: it builds the panel by code, turns its
 * state into query filters and starts the preview or the printing. FormShow fills the company
 * lists and resets the dates each time the window is shown. B_VisualizaClick then checks the
 * input, records the chosen title origins, binds the parameters and opens qryRelatorio_, whose
 * before-open hook sets the SQL sections from the panel. When the report starts to print, its own
 * hook reads the panel again for the filter texts. The widgets hold the state in between, so each
 * step sees what they show at that moment.
 */
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include "data/Routines.h"
#include "data/SqlSections.h"
#include "framework/ButtonClicks.h"
#include "framework/ReportWorkbook.h"
#include "framework/TNumEdit.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/CursorGuard.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Guard.h"
#include "platform/report/model/Report.h"
#include "reports/pendente_receber_v2/FiltroSql.h"
#include "reports/pendente_receber_v2/FiltrosRelatorio.h"
#include "reports/pendente_receber_v2/PlanilhaRelatorio.h"
#include "reports/pendente_receber_v2/PlanilhaVencimentos.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"
#include "reports/pendente_receber_v2/RelatorioSql.h"
#include "reports/pendente_receber_v2/TDateEdit.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

using pendrec::DateTime;
using pendrec::Variant;
using pendrec::db::Query;
using pendrec::framework::ReportWorkbook;
using pendrec::framework::TNumEdit;
namespace forms = pendrec::forms;

namespace pendrec::pendentes {

namespace {

// Database alias shared by the five queries the constructor creates.
const QString kAlias = QStringLiteral("Data_Base");
const QString kTodos = QStringLiteral("< Todos >");
const QString kTodas = QStringLiteral("< Todas >");

// A lookup combo box keeps its key even when no item of its list carries it.
const char* const kChave = "KeyValue";
// The company code takes Qt::UserRole, where addItem puts its data and findData looks by default,
// so the description needs the next role.
constexpr int kDescricaoRole = Qt::UserRole + 1;

// The property is written after setCurrentIndex on purpose: changing the item fires the handler
// from montaPainel, which stores that item's key. With no matching item the index is -1 and the
// combo shows blank, yet the key asked for is kept.
void setChave(QComboBox* combo, const Variant& chave) {
    combo->setCurrentIndex(combo->findData(chave.toDouble()));
    combo->setProperty(kChave, chave.toDouble());
}

// Gives 0 while no key has been set, because an absent property converts to 0.
double chave(const QComboBox* combo) {
    return combo->property(kChave).toDouble();
}

// Radio buttons of one parent exclude each other, and Qt refuses to uncheck the checked one.
void desmarca(QRadioButton* radio) {
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

// Puts the earlier blocking state back instead of switching signals on, so a caller that had
// already blocked them is not disturbed.
void setCheckedSilently(QCheckBox* box, bool on) {
    const bool blocked = box->blockSignals(true);
    box->setChecked(on);
    box->blockSignals(blocked);
}

// click() does nothing on a disabled button, so F3 respects the picker's enabled state. The key
// itself is left unchanged.
void clickOnF3(int key, QToolButton* picker) {
    if (key == Qt::Key_F3)
        picker->click();
}

QFont fonteDescricao() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setBold(true);
    return f;
}

// The caption left of a field whose top is `top`.
QLabel* legenda(QWidget* pai, const QString& nome, const QString& texto, int top) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    // The 3 pixels down centre a caption 16 high on a field 21 high.
    l->setGeometry(8, top + 3, 105, 16);
    return l;
}

// The field starts at 0, which reads as nothing chosen: filtrosDoPainel then leaves out the matriz
// and qryRelatorioBeforeOpen switches the borderô section off.
TNumEdit* edicaoCodigo(QWidget* pai, const QString& nome, bool milhar, const QRect& lugar) {
    auto* campo = new TNumEdit(pai);
    campo->setObjectName(nome);
    campo->setDecimals(0);
    campo->setAlignment(Qt::AlignRight);
    campo->setShowSeparator(milhar);
    campo->setValue(0);
    campo->setGeometry(lugar);
    return campo;
}

// The picker beside a code field; it never takes the focus, so the field keeps it.
QToolButton* botaoPesquisa(QWidget* pai, const QString& nome, const QRect& lugar) {
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setText(QStringLiteral("..."));
    b->setGeometry(lugar);
    return b;
}

// The description of a code field's value, in bold navy; greyed like any text while disabled.
QLabel* descricaoCodigo(QWidget* pai, const QString& nome, const QString& texto,
                        const QRect& lugar) {
    auto* d = new QLabel(texto, pai);
    d->setObjectName(nome);
    d->setFont(fonteDescricao());
    QPalette p = d->palette();
    // The Disabled group is left alone, which is what lets the label grey out.
    for (const auto grupo : {QPalette::Active, QPalette::Inactive})
        p.setColor(grupo, QPalette::WindowText, QColor(0, 0, 128));
    d->setPalette(p);
    d->setGeometry(lugar);
    return d;
}

} // namespace

using Janela = TF_RPendenteReceberV2;

// Title origins: check box and the letter it writes, in the order they are written.
struct TF_RPendenteReceberV2::Origem {
    // A pointer to member rather than a widget: the table is static and exists before any window,
    // and each use joins it to an instance with this->*.
    QCheckBox* TF_RPendenteReceberV2::*caixa;
    const char* letra;
};
// The order here decides both the letters passed to gravaOrigens and the tab order of the boxes.
// With the boxes ticked by montaPainel the text is "AODF".
const TF_RPendenteReceberV2::Origem TF_RPendenteReceberV2::kOrigens[] = {
    {&TF_RPendenteReceberV2::chkOrigemAdiantamento, "A"},
    {&TF_RPendenteReceberV2::chkOrigemContrato, "T"},
    {&TF_RPendenteReceberV2::chkOrigemConversao, "O"},
    {&TF_RPendenteReceberV2::chkOrigemDiversos, "D"},
    {&TF_RPendenteReceberV2::chkOrigemFaturamento, "F"},
    {&TF_RPendenteReceberV2::chkOrigemPrevisoes, "P"},
};

// A code field of the panel: caption, edit, picker and description on one row, each widget kept
// in the window member named as its object.
struct Janela::CampoCodigo {
    // The rows of kCamposCodigo use designated initializers, which must follow the order of
    // declaration, so moving a member here means reordering every row that names it.
    const char* editName;
    const char* pickerName;
    const char* labelName;
    TNumEdit* Janela::*edit;
    // Set for Label3 and Label4, which FormShow renames; in the other rows it stays null and
    // montaPainel keeps no pointer to the caption.
    QLabel* Janela::*caption = nullptr; // where the window changes the caption's text
    QToolButton* Janela::*picker;
    QLabel* Janela::*label; // the description of the value chosen
    const char* text;       // the caption's text
    const char* captionName;
    const char* hint = nullptr; // the picker's tool tip
    bool todas = false;         // nothing chosen reads "< Todas >" rather than "< Todos >"
    bool thousands = false;     // thousands separator
    // Null leaves the field without a key handler, as in the edtMatriz row.
    void (Janela::*keyDown)(int&, Qt::KeyboardModifiers) = nullptr; // F3 opens the picker
};

// Top to bottom, one row apart.
const Janela::CampoCodigo Janela::kCamposCodigo[] = {
    {.editName = "NumEdit1",
     .pickerName = "b_regiao",
     .labelName = "Label5",
     .edit = &Janela::NumEdit1,
     .picker = &Janela::b_regiao,
     .label = &Janela::Label5,
     .text = "Região Venda",
     .captionName = "Label6",
     .todas = true,
     .keyDown = &Janela::NumEdit1KeyDown},
    {.editName = "NumEdit2",
     .pickerName = "b_representante",
     .labelName = "Label8",
     .edit = &Janela::NumEdit2,
     .picker = &Janela::b_representante,
     .label = &Janela::Label8,
     .text = "Agente",
     .captionName = "Label7",
     .keyDown = &Janela::NumEdit2KeyDown},
    {.editName = "edtGrupo",
     .pickerName = "btnGrupo",
     .labelName = "txtGrupo",
     .edit = &Janela::edtGrupo,
     .caption = &Janela::Label3,
     .picker = &Janela::btnGrupo,
     .label = &Janela::txtGrupo,
     .text = "Grupo Financeiro",
     .captionName = "Label3",
     .hint = "Consulta ...",
     .thousands = true,
     .keyDown = &Janela::edtGrupoKeyDown},
    {.editName = "edtConta",
     .pickerName = "btnConta",
     .labelName = "txtConta",
     .edit = &Janela::edtConta,
     .caption = &Janela::Label4,
     .picker = &Janela::btnConta,
     .label = &Janela::txtConta,
     .text = "Conta Contábil",
     .captionName = "Label4",
     .hint = "Consulta ...",
     .thousands = true,
     .keyDown = &Janela::edtContaKeyDown},
    {.editName = "edtMatriz",
     .pickerName = "btnMatriz",
     .labelName = "txtMatriz",
     .edit = &Janela::edtMatriz,
     .picker = &Janela::btnMatriz,
     .label = &Janela::txtMatriz,
     .text = "Matriz",
     .captionName = "Label9",
     .thousands = true},
    {.editName = "edtCliente",
     .pickerName = "btnCliente",
     .labelName = "txtCliente",
     .edit = &Janela::edtCliente,
     .picker = &Janela::btnCliente,
     .label = &Janela::txtCliente,
     .text = "Cliente",
     .captionName = "Label10",
     .thousands = true,
     .keyDown = &Janela::edtClienteKeyDown},
    {.editName = "edtMoeda",
     .pickerName = "btnMoeda",
     .labelName = "lblDescMoeda",
     .edit = &Janela::edtMoeda,
     .picker = &Janela::btnMoeda,
     .label = &Janela::lblDescMoeda,
     .text = "Moeda",
     .captionName = "Label11",
     .todas = true,
     .thousands = true,
     .keyDown = &Janela::edtMoedaKeyDown},
    {.editName = "NumEdtBordero",
     .pickerName = "Btn_Bordero",
     .labelName = "lblBordero",
     .edit = &Janela::NumEdtBordero,
     .picker = &Janela::Btn_Bordero,
     .label = &Janela::lblBordero,
     .text = "Borderô",
     .captionName = "Label12",
     .hint = "Pesquisa Borderô",
     .keyDown = &Janela::NumEdtBorderoKeyDown},
};

// Queries come first, then the report that reads from one of them, then the widgets. The tab order
// and the pickers follow last because they use widgets that montaPainel creates.
TF_RPendenteReceberV2::TF_RPendenteReceberV2(QWidget* owner)
    : TF_Print_Form5(owner), qryRelatorio_(std::make_unique<Query>(kAlias)),
      qryCifras_(std::make_unique<Query>(kAlias)), Q_Empresa_(std::make_unique<Query>(kAlias)),
      Q_EmpresaLocal_(std::make_unique<Query>(kAlias)),
      Q_PermissaoUsuario_(std::make_unique<Query>(kAlias)) {
    setObjectName(QStringLiteral("F_RPendenteReceberV2"));
    setCaption(QStringLiteral("Relatório de Pendentes a Receber V2"));
    resize(670, 539);

    qryRelatorio_->setSql(RelatorioSql::relatorio());
    // The hook runs at every open, so the sections follow the panel as it is then and not as it
    // was when the SQL was set.
    qryRelatorio_->setBeforeOpen([this](Query& q) { qryRelatorioBeforeOpen(q); });
    // The report reads it forward once per pass: opened this way, the run starts from the rows
    // the check for an empty result already fetched instead of running the statement again.
    qryRelatorio_->setUnidirectional(true);
    qryCifras_->setSql(RelatorioSql::cifras());
    // The two company lists share one SQL text but have separate queries, so each combo is filled
    // from its own cursor.
    Q_Empresa_->setSql(FiltroSql::empresas());
    Q_EmpresaLocal_->setSql(FiltroSql::empresas());
    // USER is the database user of the session, so the statement needs no parameter.
    Q_PermissaoUsuario_->setSql(QStringLiteral(
        "SELECT VISUALIZAR_REGIOES FROM KOVRA_RH.FUNCIONARIO WHERE USERNAME = USER"));

    // The report gets a plain pointer; the window keeps ownership of the query and must keep it
    // alive while the report uses it.
    relatorio_ = std::make_unique<RelatorioPendentesReceber>(qryRelatorio_.get());
    relatorio_->ppRelatorio()->setBeforePrint([this] { ppRelatorioBeforePrint(); });
    relatorio_->setFonteLogotipo([] { return data::LogotipoEmpresa(); });

    montaPainel();
    montaOrdemTabulacao();
    ligaPesquisas();
}

// Defaulted here, where the types held by the unique_ptr members are complete, as their deleters
// require.
TF_RPendenteReceberV2::~TF_RPendenteReceberV2() = default;

// Creates the widgets at fixed places and connects them. Several steps depend on order: sizes are
// asked for after the font and the buttons are set, and the check box on the group frame is
// created and raised after the frame.
void TF_RPendenteReceberV2::montaPainel() {
    // The panel was drawn for an 8-point font; larger fonts would not fit its fixed places.
    QFont fonte = font();
    fonte.setPointSize(8);
    setFont(fonte);

    // Both print buttons run the same handler, which tells them apart by the sender.
    pendrec::framework::bindClick(B_Imprime(), [this](QObject* s) { B_VisualizaClick(s); });

    legenda(this, QStringLiteral("Label1"), QStringLiteral("Empresa Local"), 48);
    cbxEmpresaLocal = new QComboBox(this);
    cbxEmpresaLocal->setObjectName(QStringLiteral("cbxEmpresaLocal"));
    cbxEmpresaLocal->setGeometry(115, 48, 356, 21);

    legenda(this, QStringLiteral("Label2"), QStringLiteral("Empresa"), 73);
    cbxEmpresa = new QComboBox(this);
    cbxEmpresa->setObjectName(QStringLiteral("cbxEmpresa"));
    cbxEmpresa->setGeometry(115, 73, 356, 21);
    // The key follows the item shown; with no item shown it keeps the key last set.
    for (QComboBox* combo : {cbxEmpresaLocal, cbxEmpresa})
        connect(combo, &QComboBox::currentIndexChanged, this, [combo](int index) {
            // Index -1 is skipped because clear() and a failed findData both report it, and
            // storing it would replace the key with 0.
            if (index >= 0)
                combo->setProperty(kChave, combo->itemData(index).toDouble());
        });
    // activated fires on a choice by the user, not on changes made by code, so FormShow sets
    // EmpresaSelecionada_ itself after calling setChave.
    connect(cbxEmpresa, &QComboBox::activated, this,
            forms::guarded([this](int) { cbxEmpresaCloseUp(); }));

    chkVencimento = new QCheckBox(QStringLiteral("Vencimento"), this);
    chkVencimento->setObjectName(QStringLiteral("chkVencimento"));
    chkVencimento->setGeometry(8, 100, 100, 17);
    edtVencimentoInicial = new TDateEdit(this);
    edtVencimentoInicial->setObjectName(QStringLiteral("edtVencimentoInicial"));
    edtVencimentoInicial->setCaption(QStringLiteral("Vencimento inicial"));
    edtVencimentoFinal = new TDateEdit(this);
    edtVencimentoFinal->setObjectName(QStringLiteral("edtVencimentoFinal"));
    edtVencimentoFinal->setCaption(QStringLiteral("Vencimento final"));
    for (TDateEdit* e : {edtVencimentoInicial, edtVencimentoFinal}) {
        e->setShowButtons(true);
        // The calendar of an empty box opens on the server's date, so a wrong clock on the
        // workstation does not matter.
        e->setToday([] { return data::DataHoraServidor().dateOnly(); });
        e->setEditable(false);
    }
    // At least the laid-out 89 pixels, and room for the whole date beside the two buttons.
    const int larguraVencimento = std::max(89, edtVencimentoInicial->sizeHint().width());
    edtVencimentoInicial->setGeometry(115, 98, larguraVencimento, 21);
    edtVencimentoFinal->setGeometry(115 + larguraVencimento + 9, 98, larguraVencimento, 21);
    connect(chkVencimento, &QCheckBox::toggled, this,
            forms::guarded([this] { chkVencimentoClick(); }));

    cbxDataBase = new QCheckBox(QStringLiteral("Data Base"), this);
    cbxDataBase->setObjectName(QStringLiteral("cbxDataBase"));
    cbxDataBase->setGeometry(8, 125, 100, 17);
    edtDataBase = new TDateEdit(this);
    edtDataBase->setObjectName(QStringLiteral("edtDataBase"));
    edtDataBase->setCaption(QStringLiteral("Data Base"));
    // This box shows no buttons, so its hint covers the date and the frame alone.
    edtDataBase->setGeometry(115, 123, std::max(89, edtDataBase->sizeHint().width()), 21);
    edtDataBase->setEditable(false);
    connect(cbxDataBase, &QCheckBox::toggled, this, forms::guarded([this] { cbxDataBaseClick(); }));

    // Eight rows 22 pixels apart: the first at 148, the last at 148 + 7 * 22 = 302, ending at 323,
    // just above the origin group at 331. A further row would run into that group.
    int top = 148;
    for (const CampoCodigo& c : kCamposCodigo) {
        QLabel* caption =
            legenda(this, QLatin1String(c.captionName), QString::fromUtf8(c.text), top);
        if (c.caption)
            this->*c.caption = caption;
        TNumEdit* campo =
            edicaoCodigo(this, QLatin1String(c.editName), c.thousands, {115, top, 66, 21});
        this->*c.edit = campo;
        QToolButton* botao = botaoPesquisa(this, QLatin1String(c.pickerName), {183, top, 21, 21});
        if (c.hint)
            botao->setToolTip(QString::fromUtf8(c.hint));
        this->*c.picker = botao;
        this->*c.label = descricaoCodigo(this, QLatin1String(c.labelName),
                                         c.todas ? kTodas : kTodos, {208, top + 3, 440, 16});
        // The handler is copied out of the table row into the lambda, which therefore does not
        // refer to the loop variable.
        if (const auto keyDown = c.keyDown)
            campo->setOnKeyDown(
                [this, keyDown](int& k, Qt::KeyboardModifiers m) { (this->*keyDown)(k, m); });
        top += 22;
    }

    gprOrigem = new QGroupBox(QStringLiteral("Origem"), this);
    gprOrigem->setObjectName(QStringLiteral("gprOrigem"));
    gprOrigem->setGeometry(8, 331, 524, 40);
    // Holds the address of the window's member, so that the loop both creates the box and stores
    // it there.
    struct Caixa {
        QCheckBox** caixa;
        const char* nome;
        const char* legenda;
        bool marcada;
    };
    const Caixa origens[] = {
        {&chkOrigemAdiantamento, "chkOrigemAdiantamento", "Adiantamento", true},
        {&chkOrigemContrato, "chkOrigemContrato", "Contrato", false},
        {&chkOrigemConversao, "chkOrigemConversao", "Conversão", true},
        {&chkOrigemDiversos, "chkOrigemDiversos", "Diversos", true},
        {&chkOrigemFaturamento, "chkOrigemFaturamento", "Faturamento", true},
        {&chkOrigemPrevisoes, "chkOrigemPrevisoes", "Previsões", false},
    };
    // One row, each box as wide as its caption, the space left shared between them.
    int larguraTotal = 0;
    for (const Caixa& c : origens) {
        auto* box = new QCheckBox(QString::fromUtf8(c.legenda), gprOrigem);
        box->setObjectName(QLatin1String(c.nome));
        box->setChecked(c.marcada);
        larguraTotal += box->sizeHint().width();
        *c.caixa = box;
    }
    // Six boxes leave five gaps. With 524 - 16 = 508 pixels and captions adding up to 408, each
    // gap is 100 / 5 = 20. If the captions need more than 508 the gap is 0, so the boxes stand
    // side by side and do not overlap.
    const int folga = std::max(0, (gprOrigem->width() - 16 - larguraTotal) / 5);
    int left = 8;
    for (const Caixa& c : origens) {
        QCheckBox* box = *c.caixa;
        box->setGeometry(left, 17, box->sizeHint().width(), 17);
        left += box->sizeHint().width() + folga;
    }

    auto caixa = [this](const QString& nome, const QString& texto, int top) {
        auto* box = new QCheckBox(texto, this);
        box->setObjectName(nome);
        box->setGeometry(8, top, 260, 17);
        return box;
    };
    chkImprimirCheque = caixa(QStringLiteral("chkImprimirCheque"),
                              QStringLiteral("Imprimir Cheques Pré-Datados"), 371);
    ChkBxTituloBordero = caixa(QStringLiteral("ChkBxTituloBordero"),
                               QStringLiteral("Imprimir Títulos Borderô"), 387);

    GRB_ImprimirHistorico = new QGroupBox(this);
    GRB_ImprimirHistorico->setObjectName(QStringLiteral("GRB_ImprimirHistorico"));
    GRB_ImprimirHistorico->setGeometry(8, 407, 524, 54);
    // The check box sits on the group box's frame, as its title.
    CHK_ImprimirDados =
        caixa(QStringLiteral("CHK_ImprimirDados"), QStringLiteral("Imprimir Dados"), 403);
    // The helper makes boxes 260 wide; this one is narrowed to 110 so that it covers no more of
    // the frame than a title would.
    CHK_ImprimirDados->setGeometry(16, 403, 110, 17);
    CHK_ImprimirDados->raise();
    connect(CHK_ImprimirDados, &QCheckBox::toggled, this,
            forms::guarded([this] { CHK_ImprimirDadosClick(); }));

    RDB_Historico = new QRadioButton(QStringLiteral("Histórico"), GRB_ImprimirHistorico);
    RDB_Historico->setObjectName(QStringLiteral("RDB_Historico"));
    RDB_Historico->setGeometry(8, 22, 80, 17);
    RDB_Instrucao = new QRadioButton(QStringLiteral("Instrução Cobrança"), GRB_ImprimirHistorico);
    RDB_Instrucao->setObjectName(QStringLiteral("RDB_Instrucao"));
    RDB_Instrucao->setGeometry(92, 22, 150, 17);
    // A radio button has no signal for receiving the focus, so eventFilter watches for it and
    // calls RDB_HistoricoEnter.
    RDB_Historico->installEventFilter(this);
    // toggled also fires when the button is unchecked; RDB_InstrucaoClick returns at once in that
    // case.
    connect(RDB_Instrucao, &QRadioButton::toggled, this,
            forms::guarded([this] { RDB_InstrucaoClick(RDB_Instrucao); }));

    EDT_Instrucao = edicaoCodigo(GRB_ImprimirHistorico, QStringLiteral("EDT_Instrucao"), false,
                                 {246, 20, 66, 21});
    EDT_Instrucao->setOnKeyDown(
        [this](int& k, Qt::KeyboardModifiers s) { EDT_InstrucaoKeyDown(k, s); });
    BTN_Instrucao =
        botaoPesquisa(GRB_ImprimirHistorico, QStringLiteral("BTN_Instrucao"), {314, 20, 21, 21});
    BTN_Instrucao->setToolTip(QStringLiteral("Consulta ..."));
    LBL_Instrucao = descricaoCodigo(GRB_ImprimirHistorico, QStringLiteral("LBL_Instrucao"), kTodas,
                                    {338, 23, 180, 16});
    // These start disabled to match the unticked CHK_ImprimirDados, whose handler enables them.
    for (QWidget* w : std::initializer_list<QWidget*>{RDB_Historico, RDB_Instrucao, EDT_Instrucao,
                                                      BTN_Instrucao, LBL_Instrucao})
        w->setEnabled(false);

    rdgAgrupamento = new QGroupBox(QStringLiteral("Agrupamento"), this);
    rdgAgrupamento->setObjectName(QStringLiteral("rdgAgrupamento"));
    rdgAgrupamento->setGeometry(8, 461, 356, 65);
    rdgAgrupamentoItens = new QButtonGroup(rdgAgrupamento);
    rdgAgrupamentoItens->setObjectName(QStringLiteral("rdgAgrupamentoItens"));
    const char* itens[] = {"Conta Contábil, Data e Cliente", "Data e Cliente", "Cliente e Data"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(itens[i]), rdgAgrupamento);
        r->setObjectName(QStringLiteral("rdgAgrupamentoItem%1").arg(i));
        r->setGeometry(8, 16 + i * 15, 330, 15);
        // The id given here is the value itemAgrupamento returns, so the order of the captions is
        // tied to the grouping that the query and the report receive.
        rdgAgrupamentoItens->addButton(r, i);
    }
    // One item is checked from the start; with none checked, checkedId would give -1 as the
    // grouping.
    rdgAgrupamentoItens->button(0)->setChecked(true);
}

// Without this, Tab would follow the order of creation. The list is chained in pairs, so a widget
// added to the panel must also be put in its place here. The grouping items come before the
// print-data controls.
void TF_RPendenteReceberV2::montaOrdemTabulacao() {
    QList<QWidget*> ordem = {cbxEmpresaLocal,    cbxEmpresa,  chkVencimento, edtVencimentoInicial,
                             edtVencimentoFinal, cbxDataBase, edtDataBase,   NumEdit1,
                             NumEdit2,           edtGrupo,    edtConta,      edtMatriz,
                             edtCliente,         edtMoeda,    NumEdtBordero};
    for (const Origem& o : kOrigens)
        ordem << this->*o.caixa;
    ordem << chkImprimirCheque << ChkBxTituloBordero;
    for (QAbstractButton* b : rdgAgrupamentoItens->buttons())
        ordem << b;
    ordem << CHK_ImprimirDados << RDB_Historico << RDB_Instrucao << EDT_Instrucao;
    for (int i = 1; i < ordem.size(); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

int TF_RPendenteReceberV2::itemAgrupamento() const {
    return rdgAgrupamentoItens->checkedId();
}

// Leaves the first company selected and its key stored, since adding to an empty combo selects the
// new item. Callers set the key they want afterwards.
void TF_RPendenteReceberV2::carregaEmpresas(Query& query, QComboBox* combo) {
    combo->clear();
    for (query.first(); !query.eof(); query.next()) {
        // Kept as a double because setChave searches with a double, so both sides compare as the
        // same type.
        const double codigo = query.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
        combo->addItem(query.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString(), codigo);
        combo->setItemData(combo->count() - 1,
                           query.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                           kDescricaoRole);
    }
}

// Reopens the company queries on each showing, so changes in the table appear without creating the
// window again. The grouping, the code fields and the origin boxes are not reset here.
void TF_RPendenteReceberV2::FormShow() {
    TF_Print_Form5::FormShow();

    Q_Empresa_->close();
    Q_Empresa_->open();
    carregaEmpresas(*Q_Empresa_, cbxEmpresa);
    const Variant atual = data::EmpresaAtual();
    // Must follow carregaEmpresas, which has just stored the key of the first company in the list.
    setChave(cbxEmpresa, atual);
    EmpresaSelecionada_ = QString::number(atual.toInt64());

    Q_EmpresaLocal_->close();
    Q_EmpresaLocal_->open();
    carregaEmpresas(*Q_EmpresaLocal_, cbxEmpresaLocal);
    // The local company starts at key 0; if no item carries 0, the box shows blank and the filter
    // still receives 0.
    setChave(cbxEmpresaLocal, Variant(0));

    const Variant unificado = data::ValorConfiguracao(QStringLiteral("plano_contas_unificado"));
    QAbstractButton* item0 = rdgAgrupamentoItens->button(0);
    // Only the value 1 selects the unified captions; an empty setting or another number gives the
    // Empenho captions.
    if (!unificado.isNullOrEmpty() && unificado.toDouble() == 1) {
        item0->setText(QStringLiteral("Conta, Data e Cliente"));
        Label3->setText(QStringLiteral("Grupo Financeiro"));
        Label4->setText(QStringLiteral("Conta Contábil"));
    } else {
        item0->setText(QStringLiteral("Empenho, Data e Cliente"));
        Label3->setText(QStringLiteral("Grupo Empenho"));
        Label4->setText(QStringLiteral("Empenho"));
    }

    // The box is changed without signals and the handler called by hand. toggled would stay silent
    // if the box were already clear, and the date field has to be emptied and locked in both
    // cases.
    setCheckedSilently(cbxDataBase, false);
    cbxDataBaseClick();
    setCheckedSilently(chkVencimento, false);
    chkVencimentoClick();

    RotuloDocumento_ =
        data::ValorConfiguracao(QStringLiteral("NOMENCLATURA_REGISTRO_EXTERIOR")).toString();
    // Default label when the setting is empty.
    if (RotuloDocumento_.isEmpty())
        RotuloDocumento_ = QStringLiteral("CNPJ");
}

// A key of 0 falls back to the current company, so EmpresaSelecionada_ does not become "0" through
// the choice of such an item.
void TF_RPendenteReceberV2::cbxEmpresaCloseUp() {
    const double codigo = chave(cbxEmpresa);
    if (codigo != 0)
        EmpresaSelecionada_ = QString::number(qint64(codigo));
    else
        EmpresaSelecionada_ = QString::number(data::EmpresaAtual().toInt64());
}

// Ticking puts today's server date in both boxes, a period of one day that the user widens.
// Unticking clears them, so filtrosDoPainel finds no dates to pass on.
void TF_RPendenteReceberV2::chkVencimentoClick() {
    const bool marcado = chkVencimento->isChecked();
    for (TDateEdit* e : {edtVencimentoInicial, edtVencimentoFinal}) {
        if (marcado) {
            e->setEditable(true);
            e->setDate(data::DataHoraServidor().dateOnly());
        } else {
            e->clearDate();
            e->setEditable(false);
        }
    }
}

// Unlike the due dates, no date is filled in on ticking; B_VisualizaClick refuses to run until one
// is given.
void TF_RPendenteReceberV2::cbxDataBaseClick() {
    if (cbxDataBase->isChecked()) {
        edtDataBase->setEditable(true);
    } else {
        edtDataBase->clearDate();
        edtDataBase->setEditable(false);
    }
}

// Ticking starts on Histórico; unticking clears both choices, so B_VisualizaClick and
// filtrosDoPainel do not see a radio button left on while the group is off.
void TF_RPendenteReceberV2::CHK_ImprimirDadosClick() {
    if (CHK_ImprimirDados->isChecked()) {
        RDB_Historico->setChecked(true);
        RDB_Historico->setEnabled(true);
        RDB_Instrucao->setEnabled(true);
        return;
    }
    RDB_Historico->setEnabled(false);
    RDB_Instrucao->setEnabled(false);
    if (RDB_Historico->isChecked())
        desmarca(RDB_Historico);
    if (RDB_Instrucao->isChecked()) {
        desmarca(RDB_Instrucao);
        RDB_InstrucaoClick(nullptr);
        // Disabling alone would leave the old code to be read by filtrosDoPainel, so the value and
        // its description are reset too.
        EDT_Instrucao->setValue(0);
        EDT_Instrucao->setEnabled(false);
        BTN_Instrucao->setEnabled(false);
        LBL_Instrucao->setEnabled(false);
        LBL_Instrucao->setText(kTodas);
    }
}

// Runs when Histórico receives the focus, not when it is checked by code. An already disabled code
// field means there is nothing to undo.
void TF_RPendenteReceberV2::RDB_HistoricoEnter() {
    if (!EDT_Instrucao->isEnabled())
        return;
    EDT_Instrucao->setEnabled(false);
    BTN_Instrucao->setEnabled(false);
    LBL_Instrucao->setEnabled(false);
    if (EDT_Instrucao->value() != 0) {
        LBL_Instrucao->setText(kTodas);
        EDT_Instrucao->setValue(0);
    }
}

// Enables only; the fields are disabled again by RDB_HistoricoEnter or by CHK_ImprimirDadosClick.
void TF_RPendenteReceberV2::RDB_InstrucaoClick(QObject* sender) {
    Q_UNUSED(sender);
    if (!RDB_Instrucao->isChecked())
        return;
    EDT_Instrucao->setEnabled(true);
    BTN_Instrucao->setEnabled(true);
    LBL_Instrucao->setEnabled(true);
}

// Observes the event without consuming it: the result comes from the base class, so the radio
// button still gets its normal focus handling.
bool TF_RPendenteReceberV2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RDB_Historico && event->type() == QEvent::FocusIn)
        forms::runGuarded([this] { RDB_HistoricoEnter(); });
    return TF_Print_Form5::eventFilter(watched, event);
}

// This and the key handlers after it differ only in the picker they click; the signature is the
// one the keyDown member of CampoCodigo expects.
void TF_RPendenteReceberV2::edtGrupoKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, btnGrupo);
}
void TF_RPendenteReceberV2::edtContaKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, btnConta);
}
void TF_RPendenteReceberV2::edtClienteKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, btnCliente);
}
void TF_RPendenteReceberV2::edtMoedaKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, btnMoeda);
}
void TF_RPendenteReceberV2::NumEdit1KeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, b_regiao);
}
void TF_RPendenteReceberV2::NumEdit2KeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, b_representante);
}
void TF_RPendenteReceberV2::NumEdtBorderoKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, Btn_Bordero);
}
void TF_RPendenteReceberV2::EDT_InstrucaoKeyDown(int& key, Qt::KeyboardModifiers) {
    clickOnF3(key, BTN_Instrucao);
}

// The focus moves after the message is closed and before the abort. abortSilently ends the
// caller's work, and the callers depend on that: they write no return after recusa. A null foco
// leaves the focus where it is.
void TF_RPendenteReceberV2::recusa(const QString& mensagem, QWidget* foco) {
    forms::showWarning(mensagem, this);
    if (foco)
        foco->setFocus();
    forms::abortSilently();
}

// Serves both print buttons. Checks that need no report rows come first, so a missing date or
// origin is reported before the long query is run.
void TF_RPendenteReceberV2::B_VisualizaClick(QObject* sender) {
    TF_Print_Form5::B_VisualizaClick(sender);
    // Has to stay ahead of filtrosDoPainel, which takes the value of this date without testing it.
    // A blank box and an impossible date are both refused.
    if (cbxDataBase->isChecked() && !edtDataBase->hasDate())
        recusa(QStringLiteral("ATENÇÃO: É necessário informar a data base. Por favor verifique."),
               edtDataBase);

    QString origens;
    for (const Origem& o : kOrigens)
        if ((this->*o.caixa)->isChecked())
            origens += QLatin1String(o.letra);
    FiltrosRelatorio::gravaOrigens(origens);

    // Tests what can be read back under the origins key, not the local text, so the run continues
    // on the value found in the table.
    if (data::BuscaValor(QStringLiteral("KOVRA.CLAUSULA_IN"), QStringLiteral("CARACTER"),
                         QStringLiteral("CHAVE"), QString(),
                         Variant(FiltrosRelatorio::kChaveOrigens))
            .isNullOrEmpty())
        recusa(QStringLiteral(
                   "É necessário informar ao menos uma Origem de título, por vafor verifique."),
               chkOrigemAdiantamento);

    qryCifras_->close();
    qryCifras_->open();
    relatorio_->setCifraNacional(
        qryCifras_->fieldByName(QStringLiteral("CIFRA_NACIONAL")).asString());
    // A null currency leaves its symbol untouched, while the two flags below are passed on every
    // run and tell the report which foreign currencies exist.
    if (!qryCifras_->fieldByName(QStringLiteral("MOEDA_ESTRANGEIRA1")).isNull())
        relatorio_->setCifraEstrangeira1(
            qryCifras_->fieldByName(QStringLiteral("CIFRA_ESTRANGEIRA1")).asString());
    if (!qryCifras_->fieldByName(QStringLiteral("MOEDA_ESTRANGEIRA2")).isNull())
        relatorio_->setCifraEstrangeira2(
            qryCifras_->fieldByName(QStringLiteral("CIFRA_ESTRANGEIRA2")).asString());
    relatorio_->setMoedasEstrangeiras(
        !qryCifras_->fieldByName(QStringLiteral("MOEDA_ESTRANGEIRA1")).isNull(),
        !qryCifras_->fieldByName(QStringLiteral("MOEDA_ESTRANGEIRA2")).isNull());

    Query& q = *qryRelatorio_;
    // Closed before binding so that the next open runs the statement with this run's parameters
    // and sections.
    q.close();
    const FiltrosRelatorio filtros = filtrosDoPainel();
    filtros.vinculaParametros(q);

    // The query is closed again whatever happens from here on.
    struct Fecha {
        Query& q;
        // Being a destructor, it closes the query after normal printing and also when a refusal or
        // an error leaves the method early.
        ~Fecha() { q.close(); }
    } fecha{q};
    {
        // The inner block ends the hourglass as soon as the rows are open, so it does not remain
        // over the warning or the preview.
        forms::CursorGuard ampulheta;
        q.open();
    }
    // End of data straight after opening means no rows. The test must not move the cursor, since
    // the query is read forward only and the report starts from this position.
    if (q.eof())
        recusa(QStringLiteral("ATENÇÃO: Não há dados a serem impressos."), nullptr);

    relatorio_->configuraPagina(CHK_ImprimirDados->isChecked(), RDB_Historico->isChecked());

    pendrec::report::Report* report = relatorio_->ppRelatorio();
    // Any sender other than the preview button takes the printer path.
    if (sender == B_Visualiza()) {
        report->setDeviceType(QStringLiteral("Screen"));
        Preview(sender, report);
    } else {
        report->setDeviceType(QStringLiteral("Printer"));
        // A workbook written instead of paper holds the printed columns and the ageing of the
        // same rows.
        PlanilhaVencimentos vencimentos(filtros.dataBase);
        // The callbacks hold references to vencimentos and to the panel, so they are valid only
        // during this print run.
        ReportWorkbook::setPrinterSummary(
            {.columns =
                 [this] { return PlanilhaRelatorio::colunas(*relatorio_, itemAgrupamento()); },
             .eachRow =
                 [&vencimentos](const pendrec::report::DataPipeline& linha) {
                     vencimentos.adiciona(linha);
                 },
             .write = [&vencimentos](ReportWorkbook& planilha) { vencimentos.escreve(planilha); }});
        // Declared after vencimentos and therefore destroyed before it: the callbacks are gone
        // before the object they refer to, even if print() fails.
        const auto limpa = qScopeGuard([] { ReportWorkbook::setPrinterSummary({}); });
        report->print();
    }
}

// Takes a snapshot of the panel. The grouping and the borderô number are not in it;
// qryRelatorioBeforeOpen reads those when the query opens.
FiltrosRelatorio TF_RPendenteReceberV2::filtrosDoPainel() const {
    FiltrosRelatorio f;
    f.empresa = chave(cbxEmpresa);
    f.empresaLocal = chave(cbxEmpresaLocal);
    f.regiao = NumEdit1->value();
    f.representante = NumEdit2->value();
    f.listarTitulosBordero = ChkBxTituloBordero->isChecked();
    // The date is taken without a test, so callers must first make sure that a ticked box holds
    // one. Unticked, the server's current date is used with its time of day.
    f.dataBase = cbxDataBase->isChecked() ? *edtDataBase->date() : data::DataHoraServidor();
    f.grupo = edtGrupo->value();
    f.conta = edtConta->value();
    f.cliente = edtCliente->value();
    f.imprimirCheques = chkImprimirCheque->isChecked();
    f.codigoIndice = edtMoeda->value();
    f.vencimento = chkVencimento->isChecked();
    // An empty box leaves the field at the default of FiltrosRelatorio.
    if (const auto inicial = edtVencimentoInicial->date())
        f.dataInicial = *inicial;
    if (const auto final = edtVencimentoFinal->date())
        f.dataFinal = *final;
    const QString matriz = edtMatriz->text().trimmed();
    // The filter carries the stored DocumentoMatriz_, not the code typed; the code only decides
    // whether it applies.
    if (!matriz.isEmpty() && matriz != QLatin1String("0"))
        f.clienteMatriz = DocumentoMatriz_;
    f.instrucaoCobranca = RDB_Instrucao->isChecked();
    f.codigoInstrucao = EDT_Instrucao->value();
    // Follows the date box and not the check box. Both agree because unticking clears the date.
    f.filtraDataBase = edtDataBase->hasDate();
    return f;
}

// Called by the query just before it opens, after the parameters were bound. It reads the panel
// itself, so the widgets must still hold this run's choices.
void TF_RPendenteReceberV2::qryRelatorioBeforeOpen(Query& dataSet) {
    FiltrosRelatorio::Secoes secoes;
    secoes.agrupamento = itemAgrupamento();
    const QString bordero = NumEdtBordero->text().trimmed();
    // The text "0" switches the section off. With "125" the section is on and numeroBordero is
    // 125.
    secoes.bordero = bordero != QLatin1String("0");
    bool ok = false;
    secoes.numeroBordero = bordero.toDouble(&ok);
    if (!ok)
        secoes.numeroBordero = 0;
    secoes.alterna(dataSet);
}

QString TF_RPendenteReceberV2::codigoETexto(TNumEdit* campo, QLabel* descricao) const {
    return campo->text() + QStringLiteral(" - ") + descricao->text();
}

// Fills the printed filter lines from the panel as it stands when printing starts, so they reflect
// the widgets and not the parameters bound earlier.
void TF_RPendenteReceberV2::ppRelatorioBeforePrint() {
    FiltrosImpressos f;
    auto linhaEmpresa = [](QComboBox* combo) {
        // Looked up by key and not by current index, because the key may have no item; the line
        // then ends after the dash, as in "0 - ".
        const int i = combo->findData(chave(combo));
        const QString descricao =
            i >= 0 ? combo->itemData(i, kDescricaoRole).toString() : QString();
        return QString::number(qint64(chave(combo))) + QStringLiteral(" - ") + descricao;
    };
    f.empresaLocal = linhaEmpresa(cbxEmpresaLocal);
    f.empresa = linhaEmpresa(cbxEmpresa);
    // Reads like "01/03/2026 a 31/03/2026" when ticked; otherwise it prints the picture of an
    // empty date.
    f.vencimento = chkVencimento->isChecked()
                       ? edtVencimentoInicial->displayText() + QStringLiteral(" a ") +
                             edtVencimentoFinal->displayText()
                       : QStringLiteral("  /  /    ");
    f.dataBase = edtDataBase->dateText();
    f.regiao = codigoETexto(NumEdit1, Label5);
    f.agente = codigoETexto(NumEdit2, Label8);
    f.grupo = codigoETexto(edtGrupo, txtGrupo);
    f.conta = codigoETexto(edtConta, txtConta);
    f.matriz = codigoETexto(edtMatriz, txtMatriz);
    f.cliente = codigoETexto(edtCliente, txtCliente);
    f.moeda = codigoETexto(edtMoeda, lblDescMoeda);
    // A chosen borderô prints its description alone, without the code in front; the value 0 uses
    // the usual code and text.
    f.bordero = NumEdtBordero->text() != QLatin1String("0")
                    ? lblBordero->text()
                    : codigoETexto(NumEdtBordero, lblBordero);
    f.itemAgrupamento = itemAgrupamento();
    f.agrupamento = rdgAgrupamentoItens->checkedButton()
                        ? rdgAgrupamentoItens->checkedButton()->text()
                        : QString();
    f.adiantamento = chkOrigemAdiantamento->isChecked();
    f.contrato = chkOrigemContrato->isChecked();
    f.conversao = chkOrigemConversao->isChecked();
    f.diversos = chkOrigemDiversos->isChecked();
    f.faturamento = chkOrigemFaturamento->isChecked();
    f.previsoes = chkOrigemPrevisoes->isChecked();
    f.imprimirCheque = chkImprimirCheque->isChecked();
    f.tituloBordero = ChkBxTituloBordero->isChecked();
    f.imprimirDados = CHK_ImprimirDados->isChecked();
    f.historico = RDB_Historico->isChecked();
    f.instrucao = RDB_Instrucao->isChecked();
    // The filters are handed over first so that the report's own before-print step finds this
    // run's values.
    relatorio_->setFiltros(f);
    relatorio_->ppRelatorioBeforePrint();
}

} // namespace pendrec::pendentes
