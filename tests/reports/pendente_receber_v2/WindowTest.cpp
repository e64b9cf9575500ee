// The filter panel of the pending receivables window and its "Visualiza"/"Imprime" action, on
// Qt's offscreen platform over a generated ERP database.

#include "ErpFixture.h"
#include "TestSupport.h"

#include "data/Routines.h"
#include "framework/TF_Preview.h"
#include "framework/TNumEdit.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/LanguageDispatcher.h"
#include "platform/forms/ScriptedDialogs.h"
#include "platform/report/model/Report.h"
#include "platform/report/viewer/ReportViewer.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"
#include "reports/pendente_receber_v2/TDateEdit.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"
#include <ostream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using pendrec::DateTime;
using pendrec::VarType;
using pendrec::forms::MsgDlgType;
using pendrec::forms::ScriptedDialogs;
using namespace pendrec::pendentes;
using pendrec::framework::TNumEdit;
using namespace pendrec::data;

namespace {

// The tests compare these three texts whole with what the dialog service received, so a changed
// letter in the window's message, accents and spelling included, fails them.
const QString kMsgDataBase =
    QStringLiteral("ATENÇÃO: É necessário informar a data base. Por favor verifique.");
const QString kMsgOrigem =
    QStringLiteral("É necessário informar ao menos uma Origem de título, por vafor verifique.");
const QString kMsgSemDados = QStringLiteral("ATENÇÃO: Não há dados a serem impressos.");

// Built on first use and then shared by the tests of this process. What one test changes in the
// database stays for the next, so a test that touches the configuration has to put it back.
ErpFixture& erp() {
    static ErpFixture fixture(300);
    return fixture;
}

// The smallest permitted company code, asked of the database once and kept. Tests use it both to
// set the session's company and to know which one the window should show.
long long empresaAtual() {
    static const long long codigo =
        erp()
            .scalar(QStringLiteral("SELECT MIN(CODIGO_EMPRESA) FROM \"KOVRA.EMPRESAS_PERMITIDAS\""))
            ->toLongLong();
    return codigo;
}

// Gives each test a freshly opened window over the shared database, with the message boxes caught
// by a scripted service, so that a refusal can be read from a list instead of waiting for somebody
// to answer it.
class Janela : public ::testing::Test {
protected:
    void SetUp() override {
        // The company is set before the window is created, because the window is expected to open
        // with that company already selected.
        defineEmpresaAtual(erp(), empresaAtual());
        w = abreJanela();
    }
    // Tests that reopen the window delete the old one and store the new one in w, so what is
    // deleted here is the window open at the end.
    void TearDown() override { delete w; }

    // Needs no null check by the caller: controle throws when there is no control of that type and
    // name, which ends the test with the name in its failure.
    template <class T> T* item(const char* nome) { return controle<T>(w, QLatin1String(nome)); }
    // click() runs the button's handler before it returns, including a modal preview if one opens.
    // The call after it handles events the handler left queued, so that the checks see the settled
    // state.
    void clica(QAbstractButton* b) {
        b->click();
        QApplication::processEvents();
    }

    // Declared before servico, which is given its address. Members are destroyed in reverse order,
    // so the service goes first and does not outlive the object it points to.
    ScriptedDialogs dialogos;
    pendrec::forms::ScopedDialogService servico{&dialogos};
    TF_RPendenteReceberV2* w = nullptr;
};

TEST_F(Janela, AbreComOsFiltrosIniciais) {
    EXPECT_EQ(w->objectName(), QStringLiteral("F_RPendenteReceberV2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relatório de Pendentes a Receber V2"));

    auto* empresa = item<QComboBox>("cbxEmpresa");
    EXPECT_EQ(empresa->currentData().toLongLong(), empresaAtual());
    const QString nome = *erp().scalar(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = %1")
            .arg(empresaAtual()));
    // The entry reads "(code) name". Only the opening parenthesis and the ending are checked, so
    // the way the code itself is written between them is left open.
    EXPECT_TRUE(empresa->currentText().startsWith(QLatin1Char('(')));
    EXPECT_TRUE(empresa->currentText().endsWith(QStringLiteral(") ") + nome))
        << empresa->currentText().toStdString();
    EXPECT_EQ(w->EmpresaSelecionada(), QString::number(empresaAtual()));
    // Every permitted company plus "<Todas>".
    const int permitidas =
        erp()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"KOVRA_FIS.EMPRESA\" WHERE "
                                   "CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM "
                                   "\"KOVRA.EMPRESAS_PERMITIDAS\")"))
            ->toInt();
    EXPECT_EQ(empresa->count(), permitidas + 1);
    EXPECT_EQ(item<QComboBox>("cbxEmpresaLocal")->currentText(), QStringLiteral("<Todas>"));
    EXPECT_EQ(item<QComboBox>("cbxEmpresaLocal")->currentData().toInt(), 0);

    // The three date editors start empty and locked. Their check boxes, chkVencimento for the
    // first two and cbxDataBase for the third, are what unlocks them.
    for (const char* nome : {"edtVencimentoInicial", "edtVencimentoFinal", "edtDataBase"}) {
        auto* e = item<TDateEdit>(nome);
        EXPECT_FALSE(e->hasDate()) << nome;
        EXPECT_TRUE(e->dateText().isEmpty()) << nome;
        EXPECT_TRUE(e->isReadOnly()) << nome;
    }
    EXPECT_FALSE(item<QCheckBox>("chkVencimento")->isChecked());
    EXPECT_FALSE(item<QCheckBox>("cbxDataBase")->isChecked());

    // Four of the six origins start ticked, contracts and forecasts being the exceptions. Other
    // tests rely on these defaults when they print without touching the boxes.
    const std::pair<const char*, bool> origens[] = {
        {"chkOrigemAdiantamento", true}, {"chkOrigemContrato", false},
        {"chkOrigemConversao", true},    {"chkOrigemDiversos", true},
        {"chkOrigemFaturamento", true},  {"chkOrigemPrevisoes", false}};
    for (const auto& [nome, marcada] : origens)
        EXPECT_EQ(item<QCheckBox>(nome)->isChecked(), marcada) << nome;
    EXPECT_EQ(item<QButtonGroup>("rdgAgrupamentoItens")->checkedId(), 0);
    // The caption of the first item is not checked here because it depends on the configuration;
    // LegendasDaConfiguracao covers it.
    EXPECT_EQ(item<QAbstractButton>("rdgAgrupamentoItem1")->text(),
              QStringLiteral("Data e Cliente"));
    EXPECT_EQ(item<QAbstractButton>("rdgAgrupamentoItem2")->text(),
              QStringLiteral("Cliente e Data"));

    // These five stay disabled until CHK_ImprimirDados is ticked, and the instruction controls
    // also need "RDB_Instrucao" chosen. OpcoesDeImpressao follows both steps.
    for (const char* nome :
         {"RDB_Historico", "RDB_Instrucao", "EDT_Instrucao", "BTN_Instrucao", "LBL_Instrucao"})
        EXPECT_FALSE(item<QWidget>(nome)->isEnabled()) << nome;
    EXPECT_FALSE(item<QRadioButton>("RDB_Historico")->isChecked());
    EXPECT_FALSE(item<QRadioButton>("RDB_Instrucao")->isChecked());
    EXPECT_FALSE(item<QCheckBox>("CHK_ImprimirDados")->isChecked());
    EXPECT_FALSE(item<QCheckBox>("chkImprimirCheque")->isChecked());
    EXPECT_FALSE(item<QCheckBox>("ChkBxTituloBordero")->isChecked());

    const std::pair<const char*, const char*> descricoes[] = {
        {"Label5", "< Todas >"},       {"Label8", "< Todos >"},     {"txtGrupo", "< Todos >"},
        {"txtConta", "< Todos >"},     {"txtMatriz", "< Todos >"},  {"txtCliente", "< Todos >"},
        {"lblDescMoeda", "< Todas >"}, {"lblBordero", "< Todos >"}, {"LBL_Instrucao", "< Todas >"}};
    for (const auto& [nome, texto] : descricoes)
        EXPECT_EQ(item<QLabel>(nome)->text(), QString::fromUtf8(texto)) << nome;
    for (const char* nome : {"NumEdit1", "NumEdit2", "edtGrupo", "edtConta", "edtMatriz",
                             "edtCliente", "edtMoeda", "NumEdtBordero", "EDT_Instrucao"}) {
        auto* c = item<pendrec::framework::TNumEdit>(nome);
        EXPECT_EQ(c->value(), 0.0) << nome;
        EXPECT_EQ(c->decimals(), 0) << nome;
    }
    EXPECT_EQ(item<QToolButton>("Btn_Bordero")->toolTip(), QStringLiteral("Pesquisa Borderô"));
    for (const char* nome : {"btnGrupo", "btnConta", "BTN_Instrucao"})
        EXPECT_EQ(item<QToolButton>(nome)->toolTip(), QStringLiteral("Consulta ...")) << nome;
}

TEST_F(Janela, PosicoesEOrdemDeTabulacao) {
    EXPECT_EQ(item<QWidget>("cbxEmpresaLocal")->geometry(), QRect(115, 48, 356, 21));
    EXPECT_EQ(item<QWidget>("cbxEmpresa")->geometry(), QRect(115, 73, 356, 21));
    // The date editors keep their place and grow only as far as a whole date needs
    // (DatasMostramADataInteira); the final due date stays right of the initial one.
    const QRect inicial = item<QWidget>("edtVencimentoInicial")->geometry();
    const QRect final = item<QWidget>("edtVencimentoFinal")->geometry();
    EXPECT_EQ(inicial.topLeft(), QPoint(115, 98));
    EXPECT_EQ(final.top(), 98);
    // QRect::right() is the last column inside the rectangle, so this asks for at least four free
    // columns. An editor at 115 that is 89 wide ends at 203, and the next one may start at 208 or
    // later.
    EXPECT_GE(final.left(), inicial.right() + 5);
    EXPECT_EQ(item<QWidget>("edtDataBase")->geometry().topLeft(), QPoint(115, 123));
    for (const char* nome : {"edtVencimentoInicial", "edtVencimentoFinal", "edtDataBase"}) {
        EXPECT_EQ(item<QWidget>(nome)->height(), 21) << nome;
        EXPECT_GE(item<QWidget>(nome)->width(), 89) << nome;
    }
    // The numbers depend on each other: 331 + 40 = 371, where chkImprimirCheque starts, and 407 +
    // 54 = 461, where rdgAgrupamento starts. Making one block taller means moving those below it.
    EXPECT_EQ(item<QWidget>("gprOrigem")->geometry(), QRect(8, 331, 524, 40));
    EXPECT_EQ(item<QWidget>("GRB_ImprimirHistorico")->geometry(), QRect(8, 407, 524, 54));
    EXPECT_EQ(item<QWidget>("rdgAgrupamento")->geometry(), QRect(8, 461, 356, 65));
    EXPECT_EQ(item<QWidget>("chkImprimirCheque")->y(), 371);
    EXPECT_EQ(item<QWidget>("ChkBxTituloBordero")->y(), 387);
    EXPECT_EQ(item<QWidget>("CHK_ImprimirDados")->y(), 403);
    for (const char* nome : {"NumEdit1", "edtGrupo", "edtCliente", "NumEdtBordero"}) {
        EXPECT_EQ(item<QWidget>(nome)->x(), 115) << nome;
        EXPECT_EQ(item<QWidget>(nome)->width(), 66) << nome;
    }

    const QStringList esperada = {"cbxEmpresaLocal",
                                  "cbxEmpresa",
                                  "chkVencimento",
                                  "edtVencimentoInicial",
                                  "edtVencimentoFinal",
                                  "cbxDataBase",
                                  "edtDataBase",
                                  "NumEdit1",
                                  "NumEdit2",
                                  "edtGrupo",
                                  "edtConta",
                                  "edtMatriz",
                                  "edtCliente",
                                  "edtMoeda",
                                  "NumEdtBordero",
                                  "chkOrigemAdiantamento",
                                  "chkOrigemContrato",
                                  "chkOrigemConversao",
                                  "chkOrigemDiversos",
                                  "chkOrigemFaturamento",
                                  "chkOrigemPrevisoes",
                                  "chkImprimirCheque",
                                  "ChkBxTituloBordero",
                                  "rdgAgrupamentoItem0",
                                  "rdgAgrupamentoItem1",
                                  "rdgAgrupamentoItem2",
                                  "CHK_ImprimirDados",
                                  "RDB_Historico",
                                  "RDB_Instrucao",
                                  "EDT_Instrucao"};
    // Follows Qt's focus chain from the first control and notes each expected name when it is
    // first met. Widgets that are not in the list, such as inner parts of a control, are passed
    // over and do not disturb the order.
    QStringList ordem;
    QWidget* atual = item<QWidget>("cbxEmpresaLocal");
    // The focus chain is a ring, so a name that is not in it would keep the walk going round for
    // ever. The limit of 500 steps ends it, and the shorter list then fails the comparison.
    for (int i = 0; i < 500 && ordem.size() < esperada.size(); ++i) {
        if (esperada.contains(atual->objectName()) && !ordem.contains(atual->objectName()))
            ordem << atual->objectName();
        atual = atual->nextInFocusChain();
    }
    EXPECT_EQ(ordem, esperada);
}

// One configuration value and the three captions it should produce. The value is pasted into the
// UPDATE as SQL text, which is why the database null can be written as the plain word NULL.
struct CasoConfiguracao {
    const char* valor;
    const char* item0;
    const char* grupo;
    const char* conta;
};

// Names the case by the configured value, so test names stay the same from run to run.
void PrintTo(const CasoConfiguracao& caso, std::ostream* os) {
    *os << "plano_contas_unificado=" << caso.valor;
}

// Joins the window fixture with a test parameter, so the test body runs once for each value with
// its own window.
class LegendasDaConfiguracao : public Janela,
                               public ::testing::WithParamInterface<CasoConfiguracao> {};

TEST_P(LegendasDaConfiguracao, SeguemPlanoDeContasUnificado) {
    // The guard runs however the test ends, even when controle throws, and puts the value back to
    // 1 so that later tests on the shared database do not inherit the case's setting.
    const auto restaura = qScopeGuard([] {
        erp().exec(QStringLiteral("UPDATE \"KOVRA.CONFIG_KOVRA\" SET PLANO_CONTAS_UNIFICADO = 1"));
    });
    erp().exec(QStringLiteral("UPDATE \"KOVRA.CONFIG_KOVRA\" SET PLANO_CONTAS_UNIFICADO = %1")
                   .arg(QLatin1String(GetParam().valor)));
    // The window that SetUp opened was created before the update, so it is replaced by one created
    // under the new value. Storing it in w leaves its deletion to TearDown.
    delete w;
    w = abreJanela();
    EXPECT_EQ(item<QButtonGroup>("rdgAgrupamentoItens")->button(0)->text(),
              QString::fromUtf8(GetParam().item0));
    EXPECT_EQ(item<QLabel>("Label3")->text(), QString::fromUtf8(GetParam().grupo));
    EXPECT_EQ(item<QLabel>("Label4")->text(), QString::fromUtf8(GetParam().conta));
}

// Only 1 selects the account captions. Zero, null and an unexpected 2 all have to fall to the
// "Empenho" captions, so a test for "not zero" in the window would fail the last case.
INSTANTIATE_TEST_SUITE_P(
    Valores, LegendasDaConfiguracao,
    ::testing::Values(
        CasoConfiguracao{"1", "Conta, Data e Cliente", "Grupo Financeiro", "Conta Contábil"},
        CasoConfiguracao{"0", "Empenho, Data e Cliente", "Grupo Empenho", "Empenho"},
        CasoConfiguracao{"NULL", "Empenho, Data e Cliente", "Grupo Empenho", "Empenho"},
        CasoConfiguracao{"2", "Empenho, Data e Cliente", "Grupo Empenho", "Empenho"}));

TEST_F(Janela, RotuloDoDocumentoVemDaConfiguracao) {
    const auto semRotulo = [] {
        erp().exec(QStringLiteral(
            "UPDATE \"KOVRA.CONFIG_KOVRA\" SET NOMENCLATURA_REGISTRO_EXTERIOR = NULL"));
    };
    // The same lambda serves as the starting state and as the cleanup: the guard clears the label
    // at the end, and the direct call below clears it now, whatever was there before.
    const auto restaura = qScopeGuard(semRotulo);
    semRotulo();
    delete w;
    w = abreJanela();
    // A null label falls back to "CNPJ", while a configured text such as "RUC" is taken as it
    // stands. Each state is looked at in a window opened after the update.
    EXPECT_EQ(w->RotuloDocumento(), QStringLiteral("CNPJ"));
    erp().exec(
        QStringLiteral("UPDATE \"KOVRA.CONFIG_KOVRA\" SET NOMENCLATURA_REGISTRO_EXTERIOR = 'RUC'"));
    delete w;
    w = abreJanela();
    EXPECT_EQ(w->RotuloDocumento(), QStringLiteral("RUC"));
}

TEST_F(Janela, VencimentoPreencheComADataDoServidor) {
    // The time of day is dropped, because the editors hold a date and the comparison below is for
    // equality.
    const DateTime hoje = DataHoraServidor().dateOnly();
    item<QCheckBox>("chkVencimento")->setChecked(true);
    for (TDateEdit* e :
         {item<TDateEdit>("edtVencimentoInicial"), item<TDateEdit>("edtVencimentoFinal")}) {
        // An ASSERT, not an EXPECT, because the next line dereferences the date and must not be
        // reached without one.
        ASSERT_TRUE(e->hasDate());
        EXPECT_EQ(*e->date(), hoje);
        EXPECT_FALSE(e->isReadOnly());
    }
    item<QCheckBox>("chkVencimento")->setChecked(false);
    // Unticking has to empty the editors as well as lock them, so that no date stays behind in a
    // filter that is switched off.
    for (TDateEdit* e :
         {item<TDateEdit>("edtVencimentoInicial"), item<TDateEdit>("edtVencimentoFinal")}) {
        EXPECT_FALSE(e->hasDate());
        EXPECT_TRUE(e->isReadOnly());
    }
}

TEST_F(Janela, DataBaseMarcadaSemDataRecusaOVisualiza) {
    // Unlike the due date box, this one fills nothing in: the editor is unlocked but stays empty,
    // which is the state "Visualiza" has to refuse.
    item<QCheckBox>("cbxDataBase")->setChecked(true);
    EXPECT_FALSE(item<TDateEdit>("edtDataBase")->isReadOnly());
    EXPECT_FALSE(item<TDateEdit>("edtDataBase")->hasDate());
    clica(w->B_Visualiza());
    // Stops the test if there is not exactly this message, since entries[0] is read right after
    // it.
    ASSERT_EQ(dialogos.messages(), QStringList{kMsgDataBase});
    EXPECT_EQ(dialogos.entries[0].type, MsgDlgType::Warning);
    EXPECT_EQ(dialogos.entries[0].buttons, pendrec::forms::MsgDlgButtons(pendrec::forms::mbOK));
    // After the refusal the focus is on the field to be filled in, the clicked flag is down and
    // the query is closed, so the user can type a date and click again.
    EXPECT_EQ(w->focusWidget(), item<TDateEdit>("edtDataBase"));
    EXPECT_FALSE(w->BotaoClicado());
    EXPECT_FALSE(w->qryRelatorio()->active());

    item<QCheckBox>("cbxDataBase")->setChecked(false);
    EXPECT_TRUE(item<TDateEdit>("edtDataBase")->isReadOnly());
}

// Each date editor shows a whole date: the text area Qt's style leaves beside the editor's
// buttons holds the widest date, and no button lies over it.
TEST_F(Janela, DatasMostramADataInteira) {
    item<QCheckBox>("chkVencimento")->setChecked(true);
    item<QCheckBox>("cbxDataBase")->setChecked(true);
    for (const char* nome : {"edtVencimentoInicial", "edtVencimentoFinal", "edtDataBase"}) {
        SCOPED_TRACE(nome);
        auto* e = item<TDateEdit>(nome);
        e->setText(QStringLiteral("28/08/2008"));
        // Rebuilds the style option by hand, with the editor's rectangle and frame width, in order
        // to ask the style for the same contents area that a line edit draws its text in.
        QStyleOptionFrame opcao;
        opcao.initFrom(e);
        opcao.rect = e->rect();
        opcao.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e);
        // The editor's own text margins are taken off what the style leaves. The result is the
        // room for text, and both the width check and the overlap check below use it.
        const QRect texto = e->style()
                                ->subElementRect(QStyle::SE_LineEditContents, &opcao, e)
                                .marginsRemoved(e->textMargins());
        EXPECT_GE(texto.width(), e->fontMetrics().horizontalAdvance(e->displayText()))
            << texto.width();
        // Buttons that are hidden in the editor cover nothing, so only visible ones are tested
        // against the text area. Their geometry is relative to the editor, like the text
        // rectangle.
        for (QToolButton* b : e->findChildren<QToolButton*>())
            if (b->isVisibleTo(e))
                EXPECT_FALSE(b->geometry().intersects(texto)) << b->objectName().toStdString();
    }
}

// The editor's drop-down is a calendar that opens on the date typed and changes nothing until
// a day is chosen; Esc leaves the typed date; Alt+Down opens it from the keyboard.
TEST_F(Janela, CalendarioAbreNaDataDigitada) {
    item<QCheckBox>("chkVencimento")->setChecked(true);
    auto* e = item<TDateEdit>("edtVencimentoInicial");
    e->setFocus();
    // Ticking the box has already filled in the server's date. Selecting it all makes the typed
    // digits replace it; the slashes are not typed and still appear in the text.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("15032024"));
    ASSERT_EQ(e->dateText(), QStringLiteral("15/03/2024"));

    auto* botao = e->findChild<QToolButton*>(QStringLiteral("btnCalendario"));
    ASSERT_NE(botao, nullptr);
    QTest::mouseClick(botao, Qt::LeftButton);
    ASSERT_NE(e->calendar(), nullptr);
    EXPECT_TRUE(e->calendar()->isVisible());
    // Opening on the typed date is what makes the later arrow key meaningful: one step to the
    // right of 15 March has to give 16 March.
    EXPECT_EQ(e->calendar()->selectedDate(), QDate(2024, 3, 15));
    EXPECT_EQ(e->dateText(), QStringLiteral("15/03/2024")); // nothing set yet
    QTest::keyClick(e->calendar(), Qt::Key_Escape);
    // The calendar is not necessarily gone when the key press returns, so the test waits up to
    // five seconds for the pointer to become null before going on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e->calendar() == nullptr; }, 5000));
    EXPECT_EQ(e->dateText(), QStringLiteral("15/03/2024"));
    EXPECT_TRUE(dialogos.messages().isEmpty());

    e->setFocus();
    QTest::keyClick(e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(e->calendar(), nullptr);
    // The keys go to whichever part of the calendar has the focus. Right moves from 15 to 16, and
    // Return chooses that day, which is the first moment the editor's text may change.
    QTest::keyClick(e->calendar()->focusWidget(), Qt::Key_Right);
    QTest::keyClick(e->calendar()->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return e->calendar() == nullptr; }, 5000));
    EXPECT_EQ(e->dateText(), QStringLiteral("16/03/2024"));
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

// A date that does not exist is refused when the user leaves its editor, with a message naming
// the field, and the focus stays there; "Visualiza" ends on the same message instead of saying
// that the base date is missing. A real date leaves quietly.
TEST_F(Janela, DataImpossivelRecusadaAoSair) {
    const QString msg = QStringLiteral(
        "A data 31/02/2026 informada em \"Data Base\" não existe. Por favor verifique.");
    item<QCheckBox>("cbxDataBase")->setChecked(true);
    auto* e = item<TDateEdit>("edtDataBase");
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("31022026"));
    // Tab tries to leave the editor, and that triggers the check. The focus has to be back on the
    // editor afterwards, so the wrong date cannot be walked past.
    QTest::keyClick(e, Qt::Key_Tab);
    ASSERT_EQ(dialogos.messages(), QStringList{msg});
    EXPECT_EQ(dialogos.entries[0].type, MsgDlgType::Warning);
    EXPECT_EQ(w->focusWidget(), e);

    dialogos.clear();
    // QAbstractButton::click() does not itself move the focus, so this is not the same case as
    // Tab: the run has to meet the impossible date on its own and stop before opening the query.
    clica(w->B_Visualiza());
    EXPECT_EQ(dialogos.messages(), QStringList{msg});
    EXPECT_EQ(w->focusWidget(), e);
    EXPECT_FALSE(w->qryRelatorio()->active());

    dialogos.clear();
    // The refused text is still in the box, so it is selected first and the new digits replace it.
    // 28 February 2026 exists, so Tab moves on without a message.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("28022026"));
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    EXPECT_NE(w->focusWidget(), e);
    EXPECT_EQ(e->dateText(), QStringLiteral("28/02/2026"));
}

// The calendar names months and days in the window's language.
TEST_F(Janela, CalendarioNoIdiomaDaJanela) {
    auto& idiomas = pendrec::forms::LanguageDispatcher::main();
    const int antes = idiomas.activeLanguage();
    // The active language belongs to the shared dispatcher and not to this window, so it is put
    // back when the test ends; otherwise later tests would run in the last language tried.
    const auto restaura = qScopeGuard([&] { idiomas.setActiveLanguage(antes); });
    const std::pair<int, const char*> casos[] = {{1, "março"}, {2, "marzo"}, {3, "March"}};
    item<QCheckBox>("chkVencimento")->setChecked(true);
    auto* e = item<TDateEdit>("edtVencimentoInicial");
    e->setDate(pendrec::DateTime::fromDate(2024, 3, 15));
    for (const auto& [idioma, marco] : casos) {
        idiomas.setActiveLanguage(idioma);
        // The calendar is opened again after each switch, so each month name is read from one
        // created under the language being tested.
        e->showCalendar();
        ASSERT_NE(e->calendar(), nullptr);
        // This is the object name Qt itself gives to the month button inside QCalendarWidget. The
        // window's code does not choose it.
        auto* mes =
            e->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(mes, nullptr);
        // Compared in lower case, because only the month's name matters here and not whether the
        // calendar capitalises it.
        EXPECT_EQ(mes->text().toLower(), QString::fromUtf8(marco).toLower()) << idioma;
        QTest::keyClick(e->calendar(), Qt::Key_Escape);
        // The old calendar must be gone before the next round; otherwise the next reading could
        // come from a calendar in the previous language.
        EXPECT_TRUE(QTest::qWaitFor([&] { return e->calendar() == nullptr; }, 5000));
    }
}

// What leaving the base-date editor does with each way of typing a date: a two-digit year is of
// this century and written out; a date with a part missing has a message of its own.
TEST_F(Janela, DataIncompletaTemMensagemPropria) {
    const QString incompleta = QStringLiteral(
        "Data incompleta em \"Data Base\": %1. Informe o dia, o mês e o ano (dd/mm/aaaa). Por "
        "favor verifique.");
    const QString inexistente =
        QStringLiteral("A data %1 informada em \"Data Base\" não existe. Por favor verifique.");
    // "150326" becomes 15/03/2026 and "010100" becomes 01/01/2000. "290225" is complete but
    // refused, since 2025 is not a leap year, and its message keeps the short year as typed. One
    // to three missing digits of the year, as in "1503202", count as incomplete, and not as a year
    // of the first millennium.
    const struct {
        const char* typed;
        QString message;  // empty: accepted
        const char* kept; // the box's date afterwards
    } cases[] = {
        {"150326", {}, "15/03/2026"},
        {"15032026", {}, "15/03/2026"},
        {"010100", {}, "01/01/2000"},
        {"290225", inexistente.arg(QStringLiteral("29/02/25")), ""},
        {"1503", incompleta.arg(QStringLiteral("15/03/")), ""},
        {"1503202", incompleta.arg(QStringLiteral("15/03/202")), ""},
        {"15", incompleta.arg(QStringLiteral("15/  /")), ""},
        {"31022026", inexistente.arg(QStringLiteral("31/02/2026")), ""},
    };
    item<QCheckBox>("cbxDataBase")->setChecked(true);
    auto* e = item<TDateEdit>("edtDataBase");
    for (const auto& c : cases) {
        dialogos.clear();
        e->setFocus();
        e->selectAll();
        // The box still holds the previous case's text, accepted or refused, so it is emptied
        // first. A short entry such as "15" would otherwise leave old digits behind it.
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, QLatin1String(c.typed));
        QTest::keyClick(e, Qt::Key_Tab);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogos.messages().isEmpty()) << c.typed;
            EXPECT_NE(w->focusWidget(), e) << c.typed;
        } else {
            EXPECT_EQ(dialogos.messages(), QStringList{c.message}) << c.typed;
            EXPECT_EQ(w->focusWidget(), e) << c.typed;
        }
        // After a refusal dateText() is empty, even though the message quoted what was typed. So
        // code that reads the date cannot pick up half a one.
        EXPECT_EQ(e->dateText(), QLatin1String(c.kept)) << c.typed;
        // For accepted dates the box itself is read too: "150326" must be shown with its year
        // written out. What a refused box displays is not checked.
        if (*c.kept)
            EXPECT_EQ(e->displayText(), QLatin1String(c.kept)) << c.typed;
    }
}

// The mean colour of a label's text as painted (pixels unlike the background).
QColor corDoTexto(QLabel* l) {
    const QImage img = l->grab().toImage();
    // The corner pixel is taken as the background, which holds as long as the label's text does
    // not reach the top left corner.
    const QRgb fundo = img.pixel(0, 0);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Pixels whose grey level is within 30 of the background are skipped. That leaves out
            // the background and the faintest edge pixels of the letters, which would pull the
            // mean towards the background colour.
            if (std::abs(qGray(c) - qGray(fundo)) < 30)
                continue;
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
    // With no text pixel found the colour is invalid, which also avoids dividing by zero. Callers
    // check isValid() before they compare.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// A description label shows navy while its field can be used and grey while it cannot, like
// the other disabled controls: "< Todas >" of the collection instruction until
// "Instrução Cobrança" is chosen.
TEST_F(Janela, DescricaoDesabilitadaApareceCinza) {
    auto* instrucao = item<QLabel>("LBL_Instrucao");
    ASSERT_FALSE(instrucao->isEnabled());
    const QColor desabilitada = corDoTexto(instrucao);
    const QColor regiao = corDoTexto(item<QLabel>("Label5")); // enabled
    ASSERT_TRUE(desabilitada.isValid() && regiao.isValid());
    // Font smoothing shifts the exact colours, so the test compares channels: navy has blue well
    // above red, by more than 40, while in grey the two are nearly level, less than 25 apart.
    EXPECT_GT(regiao.blue() - regiao.red(), 40) << regiao.name().toStdString();
    EXPECT_LT(std::abs(desabilitada.blue() - desabilitada.red()), 25)
        << desabilitada.name().toStdString();
    EXPECT_GT(desabilitada.lightness(), regiao.lightness());

    // Both steps are needed: ticking the box enables the radio buttons, and choosing the
    // instruction then enables its label. The same label has to turn navy without the window being
    // reopened.
    item<QCheckBox>("CHK_ImprimirDados")->setChecked(true);
    item<QRadioButton>("RDB_Instrucao")->click();
    ASSERT_TRUE(instrucao->isEnabled());
    const QColor habilitada = corDoTexto(instrucao);
    EXPECT_GT(habilitada.blue() - habilitada.red(), 40) << habilitada.name().toStdString();
}

TEST_F(Janela, SemOrigemRecusaEDeixaAChaveVazia) {
    // Unticks what is found in the group box instead of naming the boxes, so an origin added to
    // the group later is covered too.
    for (QCheckBox* c : item<QGroupBox>("gprOrigem")->findChildren<QCheckBox*>())
        c->setChecked(false);
    clica(w->B_Imprime());
    EXPECT_EQ(dialogos.messages(), QStringList{kMsgOrigem});
    EXPECT_EQ(w->focusWidget(), item<QCheckBox>("chkOrigemAdiantamento"));
    // The chosen origins are passed to the query as rows under key 5 of this table. A refused run
    // must leave no row there, neither of its own nor from an earlier run.
    EXPECT_EQ(
        erp().scalar(QStringLiteral("SELECT COUNT(*) FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 5")),
        QStringLiteral("0"));
}

TEST_F(Janela, OrigensEscritasNaChave5NaOrdem) {
    item<QCheckBox>("chkOrigemPrevisoes")->setChecked(true);
    item<QCheckBox>("chkOrigemAdiantamento")->setChecked(false);
    // No such borderô: the run ends empty.
    item<TNumEdit>("NumEdtBordero")->setText(QStringLiteral("987654"));
    clica(w->B_Visualiza());
    EXPECT_EQ(dialogos.messages(), QStringList{kMsgSemDados});
    // Ordered by ROWID to see the order in which the rows were written. With advances off and
    // forecasts on, what remains is conversion, sundry, invoicing and forecasts, hence O, D, F and
    // P. The rows are still there after a run that found no data.
    const auto linhas = erp().rows(QStringLiteral(
        "SELECT CARACTER FROM \"KOVRA.CLAUSULA_IN\" WHERE CHAVE = 5 ORDER BY ROWID"));
    QStringList letras;
    for (const auto& l : linhas)
        letras << l[0];
    EXPECT_EQ(letras, (QStringList{"O", "D", "F", "P"}));
}

TEST_F(Janela, BorderoSemTitulosDeBorderoNaoTemDados) {
    // Takes a number that an unsettled title does carry, so that the empty result is not just the
    // effect of an unknown borderô.
    const QString bordero =
        *erp().scalar(QStringLiteral("SELECT MIN(SEQUENCIAL_BORDERO) FROM "
                                     "\"KOVRA_FIN.TITULO_RECEBER\" WHERE DATA_BAIXA IS NULL"));
    // An empty field is not "0" either: the section goes on with 0, which no title carries.
    const std::pair<QString, double> casos[] = {{bordero, bordero.toDouble()}, {QString(), 0.0}};
    for (const auto& [texto, numero] : casos) {
        SCOPED_TRACE(texto.toStdString());
        // The message list grows over the life of the fixture. Without this the second case would
        // see the message of the first as well.
        dialogos.clear();
        item<TNumEdit>("NumEdtBordero")->setText(texto);
        clica(w->B_Visualiza());
        EXPECT_EQ(dialogos.messages(), QStringList{kMsgSemDados});
        EXPECT_FALSE(w->qryRelatorio()->active());
        EXPECT_FALSE(w->BotaoClicado());
        // The borderô section is on, with the number as its parameter.
        EXPECT_TRUE(w->qryRelatorio()->sqlText().contains(QStringLiteral("/*BORDERO(I)*/")));
        // Variant is compared with Variant, so the parameter is checked against the number as a
        // double; the empty field has to arrive as 0.0.
        EXPECT_EQ(w->qryRelatorio()->params().find(QStringLiteral("SEQUENCIAL_BORDERO"))->value(),
                  pendrec::Variant(numero));
    }
}

TEST_F(Janela, EmpresaTodasUsaAEmpresaAtualNasPesquisas) {
    QComboBox* c = item<QComboBox>("cbxEmpresa");
    // Entries are keyed by the company code as a double, and 0 is the key of the "all companies"
    // entry.
    const int todas = c->findData(0.0);
    ASSERT_GE(todas, 0);
    // Looks for a company that is neither "all" nor the current one. If the current company is at
    // index 1, index 2 is used, and otherwise index 1. A list with fewer than three entries gives
    // -1, and the ASSERT ends the test.
    const int outra = c->count() > 2 ? (c->findData(double(empresaAtual())) == 1 ? 2 : 1) : -1;
    ASSERT_GE(outra, 0);
    c->setCurrentIndex(outra);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends the signal itself to imitate one.
    emit c->activated(outra);
    EXPECT_EQ(w->EmpresaSelecionada(), QString::number(c->itemData(outra).toLongLong()));
    c->setCurrentIndex(todas);
    emit c->activated(todas);
    // "All" is no company that a search could use, so the window answers with the session's
    // company and not with 0 or the one chosen just before.
    EXPECT_EQ(w->EmpresaSelecionada(), QString::number(empresaAtual()));
}

TEST_F(Janela, OpcoesDeImpressao) {
    // Ticking the box also chooses "RDB_Historico", so the option never starts with neither kind
    // of text selected. The instruction code stays locked until its own button is chosen.
    item<QCheckBox>("CHK_ImprimirDados")->setChecked(true);
    EXPECT_TRUE(item<QRadioButton>("RDB_Historico")->isChecked());
    EXPECT_TRUE(item<QRadioButton>("RDB_Historico")->isEnabled());
    EXPECT_TRUE(item<QRadioButton>("RDB_Instrucao")->isEnabled());
    EXPECT_FALSE(item<TNumEdit>("EDT_Instrucao")->isEnabled());

    item<QRadioButton>("RDB_Instrucao")->setChecked(true);
    EXPECT_TRUE(item<TNumEdit>("EDT_Instrucao")->isEnabled());
    EXPECT_TRUE(item<QToolButton>("BTN_Instrucao")->isEnabled());
    EXPECT_TRUE(item<QLabel>("LBL_Instrucao")->isEnabled());
    // A code and a description that differ from the defaults, so that the reset further down can
    // be seen to happen.
    item<TNumEdit>("EDT_Instrucao")->setValue(7);
    item<QLabel>("LBL_Instrucao")->setText(QStringLiteral("PROTESTAR"));

    // Entering "Histórico" takes the instruction code back to all.
    w->activateWindow();
    // Only the focus is given, with no click, so the reset must come from entering the button. The
    // window was activated first because Qt sends focus events only within the active window.
    item<QRadioButton>("RDB_Historico")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(item<TNumEdit>("EDT_Instrucao")->isEnabled());
    EXPECT_FALSE(item<QToolButton>("BTN_Instrucao")->isEnabled());
    EXPECT_EQ(item<TNumEdit>("EDT_Instrucao")->value(), 0.0);
    EXPECT_EQ(item<QLabel>("LBL_Instrucao")->text(), QStringLiteral("< Todas >"));

    item<QRadioButton>("RDB_Instrucao")->setChecked(true);
    item<TNumEdit>("EDT_Instrucao")->setValue(3);
    // Qt normally keeps one radio button of a group checked. Here both have to end unchecked and
    // disabled, as when the window opened, and the code 3 set above must go back to 0.
    item<QCheckBox>("CHK_ImprimirDados")->setChecked(false);
    EXPECT_FALSE(item<QRadioButton>("RDB_Historico")->isChecked());
    EXPECT_FALSE(item<QRadioButton>("RDB_Instrucao")->isChecked());
    EXPECT_FALSE(item<QRadioButton>("RDB_Historico")->isEnabled());
    EXPECT_FALSE(item<QRadioButton>("RDB_Instrucao")->isEnabled());
    EXPECT_FALSE(item<TNumEdit>("EDT_Instrucao")->isEnabled());
    EXPECT_EQ(item<TNumEdit>("EDT_Instrucao")->value(), 0.0);
    EXPECT_EQ(item<QLabel>("LBL_Instrucao")->text(), QStringLiteral("< Todas >"));
}

TEST_F(Janela, F3ClicaNoBotaoDePesquisaDoCampo) {
    const std::pair<const char*, const char*> pares[] = {
        {"edtGrupo", "btnGrupo"},        {"edtConta", "btnConta"}, {"edtCliente", "btnCliente"},
        {"edtMoeda", "btnMoeda"},        {"NumEdit1", "b_regiao"}, {"NumEdit2", "b_representante"},
        {"NumEdtBordero", "Btn_Bordero"}};
    w->activateWindow();
    for (const auto& [campo, botao] : pares) {
        // Counts the button's clicks from this point on, with a new spy for each pair, so that
        // clicks from the previous field do not add up.
        QSignalSpy cliques(item<QToolButton>(botao), &QToolButton::clicked);
        auto* edit = item<QWidget>(campo);
        edit->setFocus();
        // Shift+F3 and F4 are both sent, and exactly one click must come of the two. F3 without a
        // modifier is tried below on the instruction field.
        QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_F4);
        EXPECT_EQ(cliques.count(), 1) << campo;
    }
    // The instruction field is not in the table above because it is disabled at first and could
    // not take the focus. These two steps enable it.
    item<QCheckBox>("CHK_ImprimirDados")->setChecked(true);
    item<QRadioButton>("RDB_Instrucao")->setChecked(true);
    QSignalSpy instrucao(item<QToolButton>("BTN_Instrucao"), &QToolButton::clicked);
    item<TNumEdit>("EDT_Instrucao")->setFocus();
    QTest::keyClick(item<TNumEdit>("EDT_Instrucao"), Qt::Key_F3);
    EXPECT_EQ(instrucao.count(), 1);

    // edtMatriz has no search button of its own, so F3 in it must not click anything. Every tool
    // button of the window is watched to show that no neighbour's button is pressed instead.
    QList<QSignalSpy*> todos;
    for (QToolButton* b : w->findChildren<QToolButton*>())
        todos << new QSignalSpy(b, &QToolButton::clicked);
    item<TNumEdit>("edtMatriz")->setFocus();
    QTest::keyClick(item<TNumEdit>("edtMatriz"), Qt::Key_F3);
    for (QSignalSpy* s : todos) {
        EXPECT_EQ(s->count(), 0);
        // The spies were created with new because they cannot be copied into the list, so each is
        // deleted here once it has been read.
        delete s;
    }
}

// Extends the window fixture for tests that let the report run to its output. Printing is directed
// to a PDF file in a temporary folder of the test's own, so a file found there can only come from
// that test.
class Saida : public Janela {
protected:
    void SetUp() override {
        // The window is opened first. If the folder could not be created, the ASSERT ends the
        // setup and the test body is not run.
        Janela::SetUp();
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("impressora.pdf"));
        qputenv("PENDREC_PRINTER_PDF", pdf.toUtf8());
    }
    void TearDown() override {
        // The folder is removed with the fixture, so the variable is cleared to keep later tests
        // from being sent to a path that no longer exists.
        qunsetenv("PENDREC_PRINTER_PDF");
        Janela::TearDown();
    }
    QTemporaryDir dir;
    QString pdf;
};

TEST_F(Saida, ImprimeVaiParaAImpressoraSemPrevia) {
    // The timer looks for a modal preview while the click is still running. If one opened, the
    // click would not return until it closed, so the watcher notes it and closes it, and the test
    // fails instead of hanging.
    bool previa = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* p =
                qobject_cast<pendrec::framework::TF_Preview*>(QApplication::activeModalWidget())) {
            previa = true;
            p->close();
        }
    });
    vigia.start(20);
    clica(w->B_Imprime());
    // When a message did appear, its text goes into the failure, which tells why the run stopped.
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    EXPECT_FALSE(previa);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("Pendentes a Receber")));
    EXPECT_TRUE(texto.contains(QStringLiteral("FIN076")));
    EXPECT_FALSE(w->qryRelatorio()->active());
    EXPECT_EQ(w->ppRelatorio()->ppRelatorio()->deviceType(), QStringLiteral("Printer"));

    // Parameters keep the types they were set in.
    const auto& p = w->qryRelatorio()->params();
    // The query is already closed, yet its parameters can still be read. Codes travel as Double,
    // the cheque option as Integer, dates as Date and the head office document as text, even when
    // the filter is not used.
    const std::pair<const char*, VarType> tipos[] = {{"CODIGO_EMPRESA", VarType::Double},
                                                     {"CODIGO_EMPRESA_LOCAL", VarType::Double},
                                                     {"REGIAO", VarType::Double},
                                                     {"DATA_BASE", VarType::Date},
                                                     {"imprimir_cheques", VarType::Integer},
                                                     {"DATA_INICIAL", VarType::Date},
                                                     {"CLIENTE_MATRIZ", VarType::UString},
                                                     {"FILTRA_DATA_BASE", VarType::Double},
                                                     {"SEQUENCIAL_BORDERO", VarType::Double}};
    for (const auto& [nome, tipo] : tipos)
        EXPECT_EQ(p.find(QLatin1String(nome))->value().type(), tipo) << nome;
    EXPECT_EQ(p.find(QStringLiteral("CODIGO_EMPRESA"))->value().toDouble(), double(empresaAtual()));
}

TEST_F(Saida, DataBaseDoServidorEMatrizComoParametros) {
    // Without a base date the run uses the server's date and time and takes instructions of
    // any date; the head office filter passes only when a head office was accepted.
    const DateTime antes = DataHoraServidor();
    clica(w->B_Imprime());
    ASSERT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    const auto& p = w->qryRelatorio()->params();
    const DateTime usada = p.find(QStringLiteral("DATA_BASE"))->value().toDateTime();
    // Times are day counts in floating point, so the lower bound allows 1e-6 of a day, about 0.09
    // seconds. The upper bound, 1/24, is one hour, which leaves plenty of time for a slow run.
    EXPECT_GE(usada.days(), antes.days() - 1e-6);
    EXPECT_LT(usada.days() - antes.days(), 1.0 / 24);
    EXPECT_EQ(p.find(QStringLiteral("FILTRA_DATA_BASE"))->value().toDouble(), 0.0);
    EXPECT_EQ(p.find(QStringLiteral("CLIENTE_MATRIZ"))->value().toString(), QString());

    // Takes the head office with the most open invoicing titles, an origin ticked by default, so
    // the second print has something to list and does not end in the "no data" message.
    const QString matriz = *erp().scalar(QStringLiteral(
        "SELECT C.CGC_MATRIZ FROM \"KOVRA_FIN.TITULO_RECEBER\" T JOIN \"KOVRA_FIN.CLIENTE\" C "
        "ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE WHERE T.DATA_BAIXA IS NULL AND T.TIPO = 'P' "
        "AND T.ORIGEM = 'F' GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1"));
    // The search dialog is bypassed: the field gets a code and the window is given the accepted
    // document directly. The parameter checked below is the document, not the 12.
    item<TNumEdit>("edtMatriz")->setText(QStringLiteral("12"));
    w->setDocumentoMatriz(matriz);
    // With "all companies" chosen, the head office's titles count whichever company they belong
    // to, so the result does not depend on the session's company.
    const int todas = item<QComboBox>("cbxEmpresa")->findData(0.0);
    item<QComboBox>("cbxEmpresa")->setCurrentIndex(todas);
    emit item<QComboBox>("cbxEmpresa")->activated(todas);
    clica(w->B_Imprime());
    ASSERT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    // p refers to the query's own parameter list, so after the second click it shows the values of
    // the second run.
    EXPECT_EQ(p.find(QStringLiteral("CLIENTE_MATRIZ"))->value().toString(), matriz);
    EXPECT_EQ(p.find(QStringLiteral("CODIGO_EMPRESA"))->value().toDouble(), 0.0);
    // Only the head office's customers are listed.
    const QString texto = textoPdf(pdf);
    // Only the first 20 characters of a name are looked for in the text, so a name cut short
    // further on by its column still matches.
    const QString nomeMatriz = *erp().scalar(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC_MATRIZ = '%1' "
                       "LIMIT 1")
            .arg(matriz));
    EXPECT_TRUE(texto.contains(nomeMatriz.left(20))) << nomeMatriz.toStdString();
    // The opposite check needs a customer who would have been listed without the filter, so this
    // one also has an open invoicing title but belongs to another head office.
    const QString outro = *erp().scalar(
        QStringLiteral("SELECT C.RAZAO_SOCIAL FROM \"KOVRA_FIN.TITULO_RECEBER\" T JOIN "
                       "\"KOVRA_FIN.CLIENTE\" C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE WHERE "
                       "T.DATA_BAIXA IS NULL AND C.CGC_MATRIZ <> '%1' AND T.ORIGEM = 'F' LIMIT 1")
            .arg(matriz));
    EXPECT_FALSE(texto.contains(outro.left(20))) << outro.toStdString();
}

TEST_F(Saida, EmpresaLocalEscolhidaFiltraEApareceNoCabecalho) {
    QComboBox* local = item<QComboBox>("cbxEmpresaLocal");
    // Picks the local company with the most open invoicing titles in the current company, so that
    // filtering by it still leaves titles to print.
    const QString codigo = *erp().scalar(
        QStringLiteral(
            "SELECT CODIGO_EMPRESA_LOCAL FROM \"KOVRA_FIN.TITULO_RECEBER\" WHERE DATA_BAIXA IS "
            "NULL "
            "AND ORIGEM = 'F' AND CODIGO_EMPRESA = %1 GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1")
            .arg(empresaAtual()));
    const int i = local->findData(codigo.toDouble());
    ASSERT_GE(i, 0);
    // As the user picks it: with the keyboard, item by item.
    w->activateWindow();
    local->setFocus();
    // Moves one entry at a time towards the target: from index 0 to index 3 takes three presses of
    // Down. Unlike setCurrentIndex, these keys also make the combo box report a choice by the
    // user.
    while (local->currentIndex() != i) {
        const int antes = local->currentIndex();
        QTest::keyClick(local, antes < i ? Qt::Key_Down : Qt::Key_Up);
        // Ends the test when a key press did not move the selection; the loop would otherwise
        // never finish.
        ASSERT_NE(local->currentIndex(), antes);
    }
    ASSERT_EQ(local->currentIndex(), i);
    clica(w->B_Imprime());
    ASSERT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    EXPECT_EQ(w->qryRelatorio()->params().find(QStringLiteral("CODIGO_EMPRESA_LOCAL"))->value(),
              pendrec::Variant(codigo.toDouble()));
    // The description is stored under a role of its own, next to the code that findData searches.
    // The header line is put together from the two, not from the entry's visible text.
    const QString descricao = local->itemData(i, Qt::UserRole + 1).toString();
    EXPECT_TRUE(textoPdf(pdf).contains(QStringLiteral("Empresa Local: ") + codigo +
                                       QStringLiteral(" - ") + descricao));
}

TEST_F(Saida, VisualizaMostraAPreviaComAPrimeiraPagina) {
    // Stays at -1 if no preview was ever seen, so the check below tells "never opened" apart from
    // "opened with no pages"; both fail it.
    int paginas = -1;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (auto* p =
                qobject_cast<pendrec::framework::TF_Preview*>(QApplication::activeModalWidget())) {
            // The page count is read while the preview is open, from inside its modal loop.
            // Closing it then lets the click below return.
            paginas = p->ppViewer1()->pageCount();
            p->close();
        }
    });
    vigia.start(20);
    clica(w->B_Visualiza());
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    EXPECT_GE(paginas, 1);
    // The printer variable is set here too, so a missing file shows that previewing did not also
    // print.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(w->ppRelatorio()->ppRelatorio()->deviceType(), QStringLiteral("Screen"));
    EXPECT_FALSE(w->qryRelatorio()->active());
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is constructed, since Qt chooses its platform plug-in there.
    // With "offscreen" the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets can only be created while a QApplication exists, so it lives here, around the whole
    // run, which is why the program has its own main.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
