// The code fields of the pending receivables window: their exit checks with the exact messages,
// and their pickers through the real search dialog, for users who see every sales region and for
// users restricted to their own. Offscreen, over a generated ERP database; expected descriptions
// and row counts come from direct SQL on the same file.

#include "ErpFixture.h"
#include "TestSupport.h"

#include "framework/TNumEdit.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ScriptedDialogs.h"
#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

using pendrec::forms::ScriptedDialogs;
using pendrec::framework::TNumEdit;
using namespace pendrec::pendentes;
using namespace pendrec::lookup;

namespace {

// A function static, so the database is built on the first call and then shared by the tests of
// this program. Whatever a test changes in it outlives that test, which is why TearDown puts the
// login and the chart setting back and why an inserted row needs its own clean-up.
ErpFixture& erp() {
    static ErpFixture fixture(300);
    return fixture;
}

// A query without a value records a failure but does not stop the test: the caller goes on with an
// empty string, so later comparisons may fail as a consequence. Look at the first failure, which
// carries the SQL text.
QString sql(const QString& text) {
    const std::optional<QString> v = erp().scalar(text);
    EXPECT_TRUE(v.has_value()) << text.toStdString();
    return v.value_or(QString());
}

// The session's login; the library's queries see it through USER.
void entraComo(const char* usuario) {
    // The login stays in force on the shared fixture until the next call, for the window's queries
    // as well as for the direct SQL of the tests.
    erp().exec(QStringLiteral("SELECT \"SYS.LOGIN\"('%1', '%2')")
                   .arg(QLatin1String(usuario), QLatin1String(ErpFixture::kDemoPassword)));
}

// `valor` goes into the statement without quotes, so it must read as an SQL number. There is no
// WHERE, so the setting changes on every row of the table, and it stays changed until the next
// call.
void definePlano(const char* valor) {
    erp().exec(QStringLiteral("UPDATE \"KOVRA.CONFIG_KOVRA\" SET PLANO_CONTAS_UNIFICADO = %1")
                   .arg(QLatin1String(valor)));
}

const char* const kSul = "VENDEDOR_SUL";     // restricted to regions 2 and 3
const char* const kSemRegiao = "ASSISTENTE"; // restricted, linked to no region
// Kept with its parentheses so that it can follow IN directly. It repeats by hand the regions
// linked to kSul in the database; some expectations use this constant and others read
// REGIAO_USUARIO, so the two must agree.
const QString kRegioesSul = QStringLiteral("(2, 3)");

// One exit check: a code typed into a field, and what follows.
struct Verificacao {
    // verifica only prints this in the trace. The test that walks the cases has to log in as this
    // user before it opens the window.
    const char* usuario;
    const char* campo;
    // Sent as key presses, one character at a time, so it can also hold a code that was read from
    // the database as text.
    QString codigo;
    QString mensagem; // empty: none
    // Object name of the label whose text is compared with `descricao`.
    const char* rotulo;
    QString descricao; // the label afterwards
    bool focoFica;     // the focus is put back in the field
};

// Gives each test a fresh window for company 1 and a dialog service that records messages. Tests
// act on the window by object name, through digitaESai for typed codes or naPesquisa for the
// search dialog, then compare fields, labels and recorded messages with direct SQL.
class Pesquisas : public ::testing::Test {
protected:
    // The company is set before the window opens. The expected values rely on it: the borderô and
    // account queries below filter on CODIGO_EMPRESA = 1.
    void SetUp() override {
        defineEmpresaAtual(erp(), 1);
        w = abreJanela();
    }
    // The timer goes first because its slot holds `this` and may still be armed when a test ended
    // early. The login and the chart setting live in the shared database, so they are restored
    // here, where they run even after a fatal assertion.
    void TearDown() override {
        vigia.reset();
        delete w;
        entraComo("DEMO");
        definePlano("1");
    }

    // Cases in a loop need this so that no code, label or focus is left from the case before. The
    // messages are cleared after the old window is gone, so anything it reported while closing is
    // not counted for the next case. Pointers obtained from item() before this call are dangling
    // afterwards.
    void novaJanela() {
        delete w;
        dialogos.clear();
        w = abreJanela();
    }

    // Searches the window that is current at the time of the call, so the result must not be kept
    // across novaJanela.
    template <class T> T* item(const QString& nome) { return controle<T>(w, nome); }

    // Types the code into the field and moves the focus on, so that its exit check runs.
    void digitaESai(TNumEdit* campo, const QString& codigo) {
        // Focus events only reach a widget in an active window; without this the field would never
        // receive or lose the focus and its exit check would not run.
        w->activateWindow();
        campo->setFocus();
        // Lets the activation and the focus change arrive before the first key is sent.
        QApplication::processEvents();
        // The old content is deleted explicitly so that an empty `codigo` really leaves the field
        // empty. The borderô test uses this to see what an emptied field turns into.
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, codigo);
        // A check box serves as the place to go because it is none of the code fields under test.
        // Where the focus ends up is decided by the exit check: a refused code can pull it back,
        // and an accepted region sends it on to the agent.
        item<QCheckBox>("chkImprimirCheque")->setFocus();
        // Whatever the check leaves in the event queue is handled here, so callers can ask for the
        // focus and the messages right away.
        QApplication::processEvents();
    }

    // Types the case's code, leaves the field, and checks the message, label and focus.
    void verifica(const Verificacao& v) {
        SCOPED_TRACE(std::string(v.usuario) + " " + v.campo + "=" + v.codigo.toStdString());
        auto* campo = item<TNumEdit>(QLatin1String(v.campo));
        // A fatal assertion returns from this method only; the caller's loop goes on with the next
        // case.
        ASSERT_NE(campo, nullptr);
        digitaESai(campo, v.codigo);
        // The whole list is compared, so a second message, or one where none is expected, fails as
        // well as a wrong text.
        EXPECT_EQ(dialogos.messages(),
                  v.mensagem.isEmpty() ? QStringList() : QStringList{v.mensagem});
        EXPECT_EQ(item<QLabel>(QLatin1String(v.rotulo))->text(), v.descricao);
        EXPECT_EQ(campo->hasFocus(), v.focoFica);
    }

    // Runs `acao` on the search dialog once it shows, from inside its modal loop. A dialog
    // that `acao` leaves open is cancelled after a while, so that a failure cannot hang.
    void naPesquisa(std::function<void(TF_PesquisaGlobal5&)> acao) {
        // Call this before the click or key that opens the dialog, since that call does not return
        // until the dialog is closed. Assigning a new timer destroys the previous one, so at most
        // one action is armed. If the dialog never shows, `acao` never runs and nothing fails
        // here; callers notice it by a start value that stays unchanged.
        vigia = std::make_unique<QTimer>();
        vigia->setInterval(5);
        // 0 until the action has run, then a count of timer ticks with the dialog still open. It
        // is shared because the slot holds its captures by copy.
        auto agiu = std::make_shared<int>(0);
        QObject::connect(vigia.get(), &QTimer::timeout, [this, acao, agiu] {
            // The dialog is one global object that is hidden between uses, so its visibility, not
            // its existence, tells that a search is running.
            if (!F_PesquisaGlobal5 || !F_PesquisaGlobal5->isVisible()) {
                // Before the action this means the dialog has not appeared yet and the timer keeps
                // waiting; after it, the dialog has closed and the work is done.
                if (*agiu)
                    vigia->stop();
                return;
            }
            // The counter is raised before `acao` runs, because an action that processes events
            // lets this timer fire again inside it. Raised afterwards, the same action would start
            // a second time.
            if (*agiu == 0) {
                *agiu = 1;
                acao(*F_PesquisaGlobal5);
            } else if (++*agiu > 400) {
                // The count starts at 1 and the limit is passed at 401, which is 400 ticks after
                // the action, or about two seconds at 5 ms each.
                ADD_FAILURE() << "the search dialog stayed open";
                F_PesquisaGlobal5->reject();
            }
        });
        vigia->start();
    }

    static QToolButton* botao(TF_PesquisaGlobal5& d, const char* nome) {
        return d.findChild<QToolButton*>(QLatin1String(nome));
    }

    // Makes the row whose first column is `chave` current and confirms it.
    static void escolhe(TF_PesquisaGlobal5& d, const QString& chave, int coluna = 0) {
        // `linha` advances together with the dialog's own query, so at the matching record it is
        // that record's position, which is then used as the grid row. This holds as long as the
        // grid shows the rows in query order. `coluna` counts from 0 and lets a picker be searched
        // by a column other than the first.
        pendrec::db::Query& q = d.Query();
        int linha = 0;
        for (q.first(); !q.eof(); q.next(), ++linha)
            if (q.field(coluna).asString() == chave)
                break;
        // On a missing key this returns with the dialog still open. The count in naPesquisa then
        // cancels it, so the test fails twice but does not hang.
        ASSERT_FALSE(q.eof()) << "no row " << chave.toStdString();
        d.DBGrid1()->setCurrentRow(linha);
        // Confirms through the dialog's own button, so the window receives the choice the way it
        // does from a user.
        botao(d, "B_OK")->click();
    }

    // Declared before `servico`, which points at it, so that it is built first and destroyed last.
    ScriptedDialogs dialogos;
    // In place from the construction of the fixture, hence before SetUp opens the first window.
    pendrec::forms::ScopedDialogService servico{&dialogos};
    TF_RPendenteReceberV2* w = nullptr;
    // Holds the timer of the latest naPesquisa call; TearDown or the next call destroys it.
    std::unique_ptr<QTimer> vigia;
};

TEST_F(Pesquisas, GrupoMoedaEInstrucao) {
    const QString grupo10 =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE "
                           "CODIGO_GRUPO_EMPENHO = 10"));
    const QString dolar =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INDICE\" WHERE CODIGO_INDICE = 2"));
    const QString instrucao3 =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INSTRUCAO_COBRANCA\" WHERE "
                           "CODIGO_INSTRUCAO_COBRANCA = 3"));
    const QString grupoInvalido = QStringLiteral("Grupo inválido ou não cadastrado.");
    const QString moedaInvalida = QStringLiteral("Indice inválido ou não cadastrado.");
    const QString instrucaoInvalida =
        QStringLiteral("Instrução de Cobrança inválida ou não cadastrada, verifique.!");
    const Verificacao casos[] = {
        {"DEMO", "edtGrupo", "10", {}, "txtGrupo", grupo10, false},
        {"DEMO", "edtGrupo", "0", {}, "txtGrupo", "< Todos >", false},
        // An expense group is not offered to receivables.
        {"DEMO", "edtGrupo", "60", grupoInvalido, "txtGrupo", "< Todos >", true},
        {"DEMO", "edtGrupo", "99", grupoInvalido, "txtGrupo", "< Todos >", true},
        {"DEMO", "edtMoeda", "2", {}, "lblDescMoeda", dolar, false},
        {"DEMO", "edtMoeda", "9", moedaInvalida, "lblDescMoeda", "< Todas >", true},
        {"DEMO", "EDT_Instrucao", "3", {}, "LBL_Instrucao", instrucao3, false},
        {"DEMO", "EDT_Instrucao", "99", instrucaoInvalida, "LBL_Instrucao", "< Todas >", true},
    };
    for (const Verificacao& v : casos) {
        novaJanela();
        // Set again for every case because each one starts with a new window, which has lost the
        // state of the last.
        item<QCheckBox>("CHK_ImprimirDados")->setChecked(true);
        item<QRadioButton>("RDB_Instrucao")->setChecked(true);
        verifica(v);
    }
    // Reads the window of the last case, where instruction 99 was refused, and checks that the
    // code itself was reset and not just the label. A case added after that one would make this
    // line test something else.
    EXPECT_EQ(item<TNumEdit>("EDT_Instrucao")->value(), 0.0);
}

// The account check by the value of "plano_contas_unificado": 1 checks the chart of accounts
// and speaks of "Conta Contábil", any other value but 0 only speaks of it, 0 of "Empenho".
TEST_F(Pesquisas, ContaConformeOPlanoDeContas) {
    // Account 1001 is the one that passes: the cases accept it with group 0, meaning no group, and
    // with group 10, and refuse it with group 20.
    const QString venda =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_GER.EMPENHO\" WHERE CODIGO_EMPENHO = "
                           "1001"));
    const QString sintetica =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_GER.EMPENHO\" WHERE CODIGO_EMPENHO = "
                           "1000"));
    // The facts the cases rest on.
    ASSERT_EQ(sql(QStringLiteral("SELECT \"KOVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS\"("
                                 "CODIGO_CONTA_CONTABIL) FROM \"KOVRA_FIS.CONTA_CONTABIL\" WHERE "
                                 "CONTA = 1000 AND CODIGO_EMPRESA = 1")),
              QStringLiteral("1"));
    // The text joins two flags for each of two accounts. "01" says that 1004 is inactive but
    // financial, "10" that 2004 is active but not financial, so each of them can be refused for
    // one of these reasons only and the message is unambiguous.
    ASSERT_EQ(sql(QStringLiteral("SELECT ATIVO || TIPO_EMPENHO_FINANCEIRO || '/' || "
                                 "(SELECT ATIVO || TIPO_EMPENHO_FINANCEIRO FROM "
                                 "\"KOVRA_GER.EMPENHO\" WHERE CODIGO_EMPENHO = 2004) FROM "
                                 "\"KOVRA_GER.EMPENHO\" WHERE CODIGO_EMPENHO = 1004")),
              QStringLiteral("01/10"));

    struct Caso {
        const char* plano;
        const char* grupo;
        const char* conta;
        QString mensagem;
        QString descricao;
    };
    const Caso casos[] = {
        {"1", "0", "1001", {}, venda},
        {"1", "0", "0", {}, "< Todas >"},
        {"1", "0", "1000", "Conta Contábil inexistente ou não pertence a empresa!!", "< Todas >"},
        {"1", "0", "9999", "Conta Contábil inexistente ou não pertence a empresa!!", "< Todas >"},
        {"1", "0", "1004", "Conta Contábil desativada!!", "< Todas >"},
        {"1", "0", "2004", "Conta Contábil não ativada para Financeiro!!", "< Todas >"},
        {"1", "20", "1001", "Conta Contábil não pertence ao grupo financeiro informado!!",
         "< Todas >"},
        {"1", "10", "1001", {}, venda},
        // Without the chart of accounts a summary account is a plain commitment.
        {"2", "0", "1000", {}, sintetica},
        {"2", "0", "1004", "Conta Contábil desativada!!", "< Todas >"},
        {"0", "0", "1000", {}, sintetica},
        {"0", "0", "9999", "Empenho inexistente!!", "< Todos >"},
        {"0", "0", "1004", "Empenho Desativado!!", "< Todos >"},
        {"0", "0", "2004", "Empenho não ativado para Financeiro!!", "< Todos >"},
        {"0", "20", "1001", "Empenho não pertence ao grupo empenho informado!!", "< Todos >"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string("plano ") + c.plano + " grupo " + c.grupo + " conta " + c.conta);
        // Set before the window is opened, so the case holds whether the setting is read on
        // opening or during the check.
        definePlano(c.plano);
        novaJanela();
        // Setting the text directly moves no focus, so the group's own exit check is not triggered
        // and the recorded messages are those of the account.
        item<TNumEdit>("edtGrupo")->setText(QLatin1String(c.grupo));
        digitaESai(item<TNumEdit>("edtConta"), QLatin1String(c.conta));
        EXPECT_EQ(dialogos.messages(),
                  c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(item<QLabel>("txtConta")->text(), c.descricao);
        // The focus must stay exactly when there was a message, so no separate column is needed in
        // the cases.
        EXPECT_EQ(item<TNumEdit>("edtConta")->hasFocus(), !c.mensagem.isEmpty());
    }
}

TEST_F(Pesquisas, ContaDeOutraEmpresaSoComAFilial) {
    // Company 2 books no exchange variation (3003); company 21 is a branch of company 2 and
    // uses its chart; company 11 is a branch of company 1, which books it.
    ASSERT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM \"KOVRA_FIS.CONTA_CONTABIL\" WHERE CONTA = "
                                 "3003 AND CODIGO_EMPRESA = 2")),
              QStringLiteral("0"));
    // Only acceptance is compared here; the wording of the refusal belongs to the test above.
    struct Caso {
        int empresa;
        bool aceita;
    };
    for (const Caso c : {Caso{1, true}, Caso{11, true}, Caso{2, false}, Caso{21, false}}) {
        SCOPED_TRACE(c.empresa);
        novaJanela();
        // The combo box keeps the company codes as doubles, so the search value is converted to
        // the same type.
        const int i = item<QComboBox>("cbxEmpresa")->findData(double(c.empresa));
        ASSERT_GE(i, 0);
        item<QComboBox>("cbxEmpresa")->setCurrentIndex(i);
        // Qt sends activated only when a user picks an item, not on setCurrentIndex. Without this
        // signal, code that reacts to the user's choice would not run for the new company.
        emit item<QComboBox>("cbxEmpresa")->activated(i);
        digitaESai(item<TNumEdit>("edtConta"), QStringLiteral("3003"));
        EXPECT_EQ(dialogos.messages().isEmpty(), c.aceita)
            << dialogos.messages().join('|').toStdString();
    }
}

TEST_F(Pesquisas, RegiaoAgenteClienteEMatrizConformeOUsuario) {
    const QString sul = sql(QStringLiteral(
        "SELECT NOME FROM \"KOVRA_FIN.REGIAO_VENDA\" WHERE SEQUENCIAL_REGIAO_VENDA = 2"));
    const QString nordeste = sql(QStringLiteral(
        "SELECT NOME FROM \"KOVRA_FIN.REGIAO_VENDA\" WHERE SEQUENCIAL_REGIAO_VENDA = 4"));
    // Agents: one of region 2; one in none of the user's regions.
    const QString agenteSul = sql(QStringLiteral(
        "SELECT MIN(CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\" WHERE "
        "SEQUENCIAL_REGIAO_VENDA = 2"));
    // An agent can serve several regions, so it is not enough to find one row outside 2 and 3: the
    // inner query removes every agent that has any row inside them.
    const QString agenteFora = sql(
        QStringLiteral("SELECT MIN(CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\" "
                       "WHERE CODIGO_REPRESENTANTE NOT IN (SELECT CODIGO_REPRESENTANTE FROM "
                       "\"KOVRA_FIN.REGIAO_REPRESENTANTE\" WHERE SEQUENCIAL_REGIAO_VENDA IN %1)")
            .arg(kRegioesSul));
    // Reads the expected label text for an agent code from the database.
    auto nomeAgente = [](const QString& codigo) {
        return sql(QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.REPRESENTANTE\" WHERE "
                                  "CODIGO_REPRESENTANTE = %1")
                       .arg(codigo));
    };
    // Customers: one in the user's regions, one in another region, one without a region.
    auto cliente = [](const QString& condicao) {
        // `condicao` is appended after WHERE as it stands, so it must be a complete SQL condition.
        return sql(QStringLiteral("SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" WHERE ") +
                   condicao);
    };
    const QString clienteSul = cliente(QStringLiteral("SEQUENCIAL_REGIAO_VENDA IN ") + kRegioesSul);
    // In SQL a NULL region does not satisfy NOT IN, so this finds a customer that does have a
    // region, only a different one. Customers without a region need the separate query below.
    const QString clienteFora =
        cliente(QStringLiteral("SEQUENCIAL_REGIAO_VENDA NOT IN ") + kRegioesSul);
    const QString clienteSemRegiao = cliente(QStringLiteral("SEQUENCIAL_REGIAO_VENDA IS NULL"));
    auto razao = [](const QString& codigo) {
        return sql(QStringLiteral(
                       "SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
                       .arg(codigo));
    };
    // Head offices in and out of the user's regions, and a branch.
    const QString matrizSul =
        cliente(QStringLiteral("CGC = CGC_MATRIZ AND SEQUENCIAL_REGIAO_VENDA IN ") + kRegioesSul);
    // Unlike the customer query above, this counts a head office without a region as outside:
    // IFNULL turns NULL into 0, and 0 is not in (2, 3).
    const QString matrizFora =
        cliente(QStringLiteral("CGC = CGC_MATRIZ AND IFNULL(SEQUENCIAL_REGIAO_VENDA, 0) NOT IN ") +
                kRegioesSul);
    // A branch is a customer whose own document differs from that of its head office.
    const QString filial = cliente(QStringLiteral("CGC <> CGC_MATRIZ"));
    // The head office label shows the name of the linked entity, whereas the customer label shows
    // RAZAO_SOCIAL, so the two need different lookups.
    auto entidade = [](const QString& codigo) {
        return sql(QStringLiteral("SELECT E.NOME FROM \"KOVRA_FIN.CLIENTE\" C JOIN "
                                  "\"KOVRA_VEN.ENTIDADE\" E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                                  "WHERE C.CODIGO_CLIENTE = %1")
                       .arg(codigo));
    };

    const QString regiaoRecusada = QStringLiteral("Região de venda não cadastrada para o usuário!");
    const QString agenteRegiao = QStringLiteral("Agente inexistente para esta Região de Venda!");
    const QString clienteRecusado = QStringLiteral("Cliente não cadastrado para este agente!");
    const QString matrizRestrita =
        QStringLiteral("O \"CNPJ\" não existe ou o usuário não tem permissão de visualiza-lo!");
    const QString naoMatriz = QStringLiteral("Este \"CNPJ\" não pertence a uma matriz!");

    // The same code is tried under different logins to show that the user decides. Region 4 is
    // accepted for DEMO and refused for kSul, and kSemRegiao is refused even region 2. A customer
    // without a region is refused to a restricted user just like one of a foreign region.
    const Verificacao casos[] = {
        // Every region for unrestricted users, even an unknown one (no message).
        {"DEMO", "NumEdit1", "4", {}, "Label5", nordeste, false},
        {"DEMO", "NumEdit1", "99", {}, "Label5", "", false},
        {kSul, "NumEdit1", "2", {}, "Label5", sul, false},
        {kSul, "NumEdit1", "4", regiaoRecusada, "Label5", "< Todas >", true},
        {kSemRegiao, "NumEdit1", "2", regiaoRecusada, "Label5", "< Todas >", true},
        {"DEMO", "NumEdit2", agenteFora, {}, "Label8", nomeAgente(agenteFora), false},
        {"DEMO", "NumEdit2", "999", "Agente inexistente !", "Label8", "", true},
        {kSul, "NumEdit2", agenteSul, {}, "Label8", nomeAgente(agenteSul), false},
        {kSul, "NumEdit2", agenteFora, agenteRegiao, "Label8", "", true},
        {"DEMO", "edtCliente", clienteFora, {}, "txtCliente", razao(clienteFora), false},
        {"DEMO", "edtCliente", "99999", {}, "txtCliente", "", false},
        {kSul, "edtCliente", clienteSul, {}, "txtCliente", razao(clienteSul), false},
        {kSul, "edtCliente", clienteFora, clienteRecusado, "txtCliente", "", true},
        {kSul, "edtCliente", clienteSemRegiao, clienteRecusado, "txtCliente", "", true},
        {kSemRegiao, "edtCliente", clienteSul, clienteRecusado, "txtCliente", "", true},
        {"DEMO", "edtMatriz", matrizFora, {}, "txtMatriz", entidade(matrizFora), false},
        {"DEMO", "edtMatriz", filial, naoMatriz, "txtMatriz", "", true},
        {kSul, "edtMatriz", matrizSul, {}, "txtMatriz", entidade(matrizSul), false},
        {kSul, "edtMatriz", matrizFora, matrizRestrita, "txtMatriz", "", true},
        {kSemRegiao, "edtMatriz", matrizSul, matrizRestrita, "txtMatriz", "", true},
    };
    for (const Verificacao& v : casos) {
        // The login comes before the new window, so that both its opening and its checks run as
        // this user.
        entraComo(v.usuario);
        novaJanela();
        verifica(v);
    }
}

TEST_F(Pesquisas, RegiaoAceitaLevaAoAgenteEAgenteSeguePelaRegiao) {
    // The window from SetUp is kept, so here the login changes while the window is already open.
    entraComo(kSul);
    digitaESai(item<TNumEdit>("NumEdit1"), QStringLiteral("3"));
    EXPECT_TRUE(dialogos.messages().isEmpty());
    // digitaESai had moved the focus to a check box, so finding it in the agent field shows that
    // the accepted region sent it there.
    EXPECT_TRUE(item<TNumEdit>("NumEdit2")->hasFocus());
    // An agent of region 2 is refused once region 3 is chosen, unless it also serves region 3.
    const QString soRegiao2 = sql(QStringLiteral(
        "SELECT MIN(CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\" P WHERE "
        "SEQUENCIAL_REGIAO_VENDA = 2 AND NOT EXISTS (SELECT 1 FROM "
        "\"KOVRA_FIN.REGIAO_REPRESENTANTE\" Q WHERE Q.CODIGO_REPRESENTANTE = "
        "P.CODIGO_REPRESENTANTE AND Q.SEQUENCIAL_REGIAO_VENDA = 3)"));
    digitaESai(item<TNumEdit>("NumEdit2"), soRegiao2);
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Agente inexistente para esta Região de Venda!")});
    EXPECT_TRUE(item<TNumEdit>("NumEdit2")->hasFocus());
}

TEST_F(Pesquisas, MatrizAceitaGuardaODocumentoERecusadaOApaga) {
    const QString matriz = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC = CGC_MATRIZ"));
    const QString documento =
        sql(QStringLiteral("SELECT CGC_MATRIZ FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
                .arg(matriz));
    // The accepted code comes first and the same window is kept, so that the refusal below has a
    // stored document to erase.
    digitaESai(item<TNumEdit>("edtMatriz"), matriz);
    EXPECT_EQ(w->DocumentoMatriz(), documento);
    const QString filial = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC <> CGC_MATRIZ"));
    digitaESai(item<TNumEdit>("edtMatriz"), filial);
    // The stored document has to go together with the visible code, because it is what restricts
    // the customer search.
    EXPECT_EQ(w->DocumentoMatriz(), QString());
    EXPECT_EQ(item<TNumEdit>("edtMatriz")->text(), QString());
    EXPECT_EQ(item<QLabel>("txtMatriz")->text(), QString());
}

TEST_F(Pesquisas, BorderoInexistenteAvisaZeraEDeixaSair) {
    const QString daEmpresa = sql(QStringLiteral(
        "SELECT MIN(SEQUENCIAL_BORDERO) FROM \"KOVRA_FIN.BORDERO\" WHERE CODIGO_EMPRESA = 1"));
    // A borderô that exists, but for company 2. While company 1 is selected it must be refused in
    // the same way as an unknown number.
    const QString deOutra = sql(QStringLiteral(
        "SELECT MIN(SEQUENCIAL_BORDERO) FROM \"KOVRA_FIN.BORDERO\" WHERE CODIGO_EMPRESA = 2"));
    digitaESai(item<TNumEdit>("NumEdtBordero"), daEmpresa);
    EXPECT_TRUE(dialogos.messages().isEmpty());
    EXPECT_EQ(item<QLabel>("lblBordero")->text(), daEmpresa);

    // Both numbers are tried in one window, so the second starts from a field that was already
    // reset once.
    for (const QString& numero : {deOutra, QStringLiteral("999999")}) {
        dialogos.clear();
        digitaESai(item<TNumEdit>("NumEdtBordero"), numero);
        EXPECT_EQ(dialogos.messages(),
                  QStringList{QStringLiteral("Bôrdero não encontrado. Por favor Verifique!")});
        EXPECT_EQ(item<TNumEdit>("NumEdtBordero")->value(), 0.0);
        EXPECT_EQ(item<QLabel>("lblBordero")->text(), QString());
    }
    // Emptied by hand it means every borderô.
    dialogos.clear();
    // The empty code makes digitaESai delete the content and type nothing; the exit check then
    // fills in the 0.
    digitaESai(item<TNumEdit>("NumEdtBordero"), QString());
    EXPECT_TRUE(dialogos.messages().isEmpty());
    EXPECT_EQ(item<TNumEdit>("NumEdtBordero")->text(), QStringLiteral("0"));
    EXPECT_EQ(item<QLabel>("lblBordero")->text(), QStringLiteral("< Todos >"));
}

// ---------------------------------------------------------------------------------------------
// Pickers through the real search dialog

TEST_F(Pesquisas, GrupoPelaPesquisaComBuscaDeUmaLinha) {
    QString coluna, operador;
    // The two combo boxes are read before anything is typed, so they show what the dialog offers
    // by default for this picker.
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        coluna = d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText();
        operador = d.findChild<QComboBox*>(QStringLiteral("ComboBox2"))->currentText();
        auto* busca = d.findChild<QLineEdit*>(QStringLiteral("Word_Search"));
        // The dialog needs to be active before its search box can take the focus. Processing
        // events here also lets the timer of naPesquisa fire again, which its counter allows for.
        d.activateWindow();
        QApplication::processEvents();
        busca->setFocus();
        QTest::keyClicks(busca, QStringLiteral("servi"));
        // Nothing clicks B_OK in this test. The search for "servi" has to end in the choice of
        // group 20 by itself; otherwise the dialog stays open and naPesquisa cancels it with a
        // failure.
        QTest::keyClick(busca, Qt::Key_Return);
    });
    // The click returns only after the dialog has closed, so the variables captured by reference
    // are filled by the next line.
    item<QToolButton>("btnGrupo")->click();
    EXPECT_EQ(coluna, QStringLiteral("Descrição"));
    EXPECT_EQ(operador, QStringLiteral("Contendo"));
    EXPECT_EQ(item<TNumEdit>("edtGrupo")->value(), 20.0);
    EXPECT_EQ(item<QLabel>("txtGrupo")->text(),
              sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE "
                                 "CODIGO_GRUPO_EMPENHO = 20")));
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

TEST_F(Pesquisas, F3AbreAPesquisaECancelarNaoMudaOCampo) {
    item<TNumEdit>("edtMoeda")->setText(QStringLiteral("2"));
    // Without this flag the test would also pass if F3 did nothing, since the field is expected to
    // stay unchanged.
    bool abriu = false;
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        abriu = true;
        botao(d, "B_Cancela")->click();
    });
    w->activateWindow();
    item<TNumEdit>("edtMoeda")->setFocus();
    // The call blocks until the action has cancelled the dialog, just like a click on the picker
    // button.
    QTest::keyClick(item<TNumEdit>("edtMoeda"), Qt::Key_F3);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(item<TNumEdit>("edtMoeda")->text(), QStringLiteral("2"));
}

// What each picker lists, counted against direct SQL, for both kinds of user.
TEST_F(Pesquisas, CadaPesquisaListaAsLinhasDoUsuario) {
    struct Caso {
        const char* usuario;
        const char* botao;
        QString contagem; // direct SQL count of the rows the dialog must list
    };
    // "SYS.USER" is evaluated when the query runs, so a count built with this text is only right
    // while the user of the case is logged in.
    const QString regioesDoUsuario =
        QStringLiteral("(SELECT SEQUENCIAL_REGIAO_VENDA FROM \"KOVRA_FIN.REGIAO_USUARIO\" WHERE "
                       "USUARIO = \"SYS.USER\"())");
    // The restricted users appear where regions matter. For regions the counts are fixed numbers,
    // 2 for kSul and 0 for kSemRegiao, so these cases also check the links that the rest of the
    // file takes for granted.
    const Caso casos[] = {
        {"DEMO", "btnGrupo", "SELECT COUNT(*) FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE TIPO = 'R'"},
        // Leaf accounts of company 1 that are active and financial.
        {"DEMO", "btnConta",
         "SELECT COUNT(*) FROM \"KOVRA_GER.EMPENHO\" E JOIN \"KOVRA_FIS.CONTA_CONTABIL\" C ON "
         "C.CONTA = E.CODIGO_EMPENHO AND C.CODIGO_EMPRESA = 1 WHERE E.ATIVO = 1 AND "
         "E.TIPO_EMPENHO_FINANCEIRO = 1 AND NOT EXISTS (SELECT 1 FROM "
         "\"KOVRA_FIS.CONTA_CONTABIL\" F WHERE F.CODIGO_CONTA_CONTABIL_PAI = "
         "C.CODIGO_CONTA_CONTABIL)"},
        {"DEMO", "btnMoeda", "SELECT COUNT(*) FROM \"KOVRA_FIN.INDICE\""},
        {"DEMO", "BTN_Instrucao", "SELECT COUNT(*) FROM \"KOVRA_FIN.INSTRUCAO_COBRANCA\""},
        {"DEMO", "Btn_Bordero",
         "SELECT COUNT(*) FROM \"KOVRA_FIN.BORDERO\" WHERE CODIGO_EMPRESA = 1"},
        {"DEMO", "b_regiao", "SELECT COUNT(*) FROM \"KOVRA_FIN.REGIAO_VENDA\""},
        {kSul, "b_regiao", "SELECT 2"},
        {kSemRegiao, "b_regiao", "SELECT 0"},
        {"DEMO", "b_representante",
         "SELECT COUNT(DISTINCT CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\""},
        {kSul, "b_representante",
         "SELECT COUNT(DISTINCT CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\" "
         "WHERE SEQUENCIAL_REGIAO_VENDA IN " +
             regioesDoUsuario},
        {"DEMO", "btnCliente", "SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\""},
        {kSul, "btnCliente",
         "SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE SEQUENCIAL_REGIAO_VENDA IN " +
             regioesDoUsuario},
        {kSemRegiao, "btnCliente", "SELECT 0"},
        {"DEMO", "btnMatriz", "SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC = CGC_MATRIZ"},
        {kSul, "btnMatriz",
         "SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC = CGC_MATRIZ AND "
         "SEQUENCIAL_REGIAO_VENDA IN " +
             regioesDoUsuario},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " " + c.botao);
        entraComo(c.usuario);
        novaJanela();
        item<QCheckBox>("CHK_ImprimirDados")->setChecked(true);
        item<QRadioButton>("RDB_Instrucao")->setChecked(true);
        // No count can be -1, so a dialog that never opened cannot pass as an empty list.
        int linhas = -1;
        naPesquisa([&](TF_PesquisaGlobal5& d) {
            // The count is taken while the dialog is open, and then the search is cancelled so
            // that no choice changes the window.
            linhas = d.Query().recordCount();
            botao(d, "B_Cancela")->click();
        });
        item<QToolButton>(QLatin1String(c.botao))->click();
        // The direct count runs under the same login as the dialog, which the subquery on the
        // current user depends on.
        EXPECT_EQ(linhas, sql(c.contagem).toInt());
        EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    }
}

TEST_F(Pesquisas, RegiaoEscolhidaZeraOAgenteEAgenteEscolhidoZeraOCliente) {
    entraComo(kSul);
    // The code and the label get values that differ from the reset ones, so the checks below can
    // tell a real reset from a field that was never touched.
    item<TNumEdit>("NumEdit2")->setText(QStringLiteral("101"));
    item<QLabel>("Label8")->setText(QStringLiteral("x"));
    // The region picker has its code in the second column, hence the 1.
    naPesquisa([](TF_PesquisaGlobal5& d) { escolhe(d, QStringLiteral("3"), 1); });
    item<QToolButton>("b_regiao")->click();
    EXPECT_EQ(item<TNumEdit>("NumEdit1")->value(), 3.0);
    EXPECT_EQ(item<QLabel>("Label5")->text(),
              sql(QStringLiteral("SELECT NOME FROM \"KOVRA_FIN.REGIAO_VENDA\" WHERE "
                                 "SEQUENCIAL_REGIAO_VENDA = 3")));
    EXPECT_EQ(item<TNumEdit>("NumEdit2")->value(), 0.0);
    EXPECT_EQ(item<QLabel>("Label8")->text(), QStringLiteral("< Todos >"));
    // Asks for the window's focus widget instead of hasFocus, because this test never activates
    // the window and focusWidget does not depend on that.
    EXPECT_EQ(w->focusWidget(), item<TNumEdit>("NumEdit2"));

    // The agent picker lists only the agents of region 3.
    const QString agente = sql(QStringLiteral(
        "SELECT MIN(CODIGO_REPRESENTANTE) FROM \"KOVRA_FIN.REGIAO_REPRESENTANTE\" WHERE "
        "SEQUENCIAL_REGIAO_VENDA = 3"));
    int linhas = -1;
    // Something for the choice of an agent to clear: the customer must end up empty, while the
    // agent above was reset to 0.
    item<TNumEdit>("edtCliente")->setText(QStringLiteral("5"));
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        linhas = d.Query().recordCount();
        escolhe(d, agente);
    });
    item<QToolButton>("b_representante")->click();
    // The expected count is for region 3 alone, although the user also has region 2, so the list
    // must follow the region chosen in the window.
    EXPECT_EQ(linhas, sql(QStringLiteral("SELECT COUNT(*) FROM "
                                         "\"KOVRA_FIN.REGIAO_REPRESENTANTE\" WHERE "
                                         "SEQUENCIAL_REGIAO_VENDA = 3"))
                          .toInt());
    EXPECT_EQ(item<TNumEdit>("NumEdit2")->text(), agente);
    EXPECT_EQ(item<TNumEdit>("edtCliente")->text(), QString());
    EXPECT_EQ(item<QLabel>("txtCliente")->text(), QStringLiteral("< Todos >"));
    EXPECT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
}

TEST_F(Pesquisas, MatrizEscolhidaRestringeOsClientesAsFiliais) {
    // Asking for a head office with at least one branch makes sure that the customer search
    // further down has a row to choose.
    const QString matriz = sql(QStringLiteral(
        "SELECT MIN(H.CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" H WHERE H.CGC = H.CGC_MATRIZ "
        "AND EXISTS (SELECT 1 FROM \"KOVRA_FIN.CLIENTE\" B WHERE B.CGC_MATRIZ = H.CGC AND B.CGC "
        "<> H.CGC)"));
    const QString documento =
        sql(QStringLiteral("SELECT CGC FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
                .arg(matriz));
    item<TNumEdit>("edtCliente")->setText(QStringLiteral("7"));
    // The question mark stays if the action never runs, and then the comparison below fails.
    QString clienteDuranteAPesquisa = QStringLiteral("?");
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        clienteDuranteAPesquisa =
            item<TNumEdit>("edtCliente")->text() + item<QLabel>("txtCliente")->text();
        escolhe(d, matriz);
    });
    item<QToolButton>("btnMatriz")->click();
    EXPECT_EQ(clienteDuranteAPesquisa, QStringLiteral("< Todos >"));
    EXPECT_EQ(w->DocumentoMatriz(), documento);

    int linhas = -1;
    QString filial;
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        linhas = d.Query().recordCount();
        // The first listed branch is remembered and then chosen through its code, so the test does
        // not depend on which branch that is.
        d.Query().first();
        filial = d.Query().field(0).asString();
        escolhe(d, filial);
    });
    item<QToolButton>("btnCliente")->click();
    // The head office matches its own CGC_MATRIZ, so the second condition is needed to leave it
    // out of the count.
    EXPECT_EQ(linhas, sql(QStringLiteral("SELECT COUNT(*) FROM \"KOVRA_FIN.CLIENTE\" WHERE "
                                         "CGC_MATRIZ = '%1' AND CGC <> CGC_MATRIZ")
                              .arg(documento))
                          .toInt());
    EXPECT_EQ(item<TNumEdit>("edtCliente")->text(), filial);
    EXPECT_EQ(item<QLabel>("txtCliente")->text(),
              sql(QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" WHERE "
                                 "CODIGO_CLIENTE = %1")
                      .arg(filial)));
}

// A restricted user who has chosen a head office is offered its branches in the user's own
// regions only: the branch rule and condition R together.
TEST_F(Pesquisas, MatrizEscolhidaPorUsuarioRestritoListaSoAsFiliaisDasSuasRegioes) {
    // A head office of the user's regions with branches inside and outside them.
    const QString matriz =
        sql(QStringLiteral(
                "SELECT MIN(H.CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" H WHERE H.CGC = "
                "H.CGC_MATRIZ AND "
                "H.SEQUENCIAL_REGIAO_VENDA IN %1 AND EXISTS (SELECT 1 FROM \"KOVRA_FIN.CLIENTE\" B "
                "WHERE "
                "B.CGC_MATRIZ = H.CGC AND B.CGC <> H.CGC AND B.SEQUENCIAL_REGIAO_VENDA IN %1)")
                .arg(kRegioesSul));
    ASSERT_FALSE(matriz.isEmpty()) << "the demo data has such a head office";
    const QString documento =
        sql(QStringLiteral("SELECT CGC FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
                .arg(matriz));
    // A branch of it in a region the user is not linked to, so that the region condition has
    // something to leave out.
    const QString fora = sql(QStringLiteral("SELECT MAX(CODIGO_CLIENTE) + 1 FROM "
                                            "\"KOVRA_FIN.CLIENTE\""));
    // The document with "-9" added differs from the head office's, which makes the row a branch of
    // it. Region 1 is outside (2, 3), so only the region condition can keep it out of the list.
    erp().exec(QStringLiteral("INSERT INTO \"KOVRA_FIN.CLIENTE\" (CODIGO_CLIENTE, RAZAO_SOCIAL, "
                              "CGC, CGC_MATRIZ, SEQUENCIAL_REGIAO_VENDA) VALUES (%1, 'FILIAL "
                              "FORA DA REGIAO', '%2-9', '%2', 1)")
                   .arg(fora, documento));
    // The row would otherwise stay in the shared database and change the counts of later tests.
    // The guard also runs when an ASSERT leaves the test early, and it runs before TearDown, still
    // under the restricted login.
    const auto apaga = qScopeGuard([&] {
        erp().exec(QStringLiteral("DELETE FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
                       .arg(fora));
    });
    entraComo(kSul);
    novaJanela();
    // The head office is typed rather than picked, so the stored document comes from the exit
    // check this time.
    digitaESai(item<TNumEdit>("edtMatriz"), matriz);
    ASSERT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    ASSERT_EQ(w->DocumentoMatriz(), documento);

    QStringList listados;
    // All listed codes are collected instead of just a count, so a wrong row cannot hide behind
    // the right number.
    naPesquisa([&](TF_PesquisaGlobal5& d) {
        pendrec::db::Query& q = d.Query();
        for (q.first(); !q.eof(); q.next())
            listados << q.field(0).asString();
        botao(d, "B_Cancela")->click();
    });
    item<QToolButton>("btnCliente")->click();
    QStringList esperados;
    for (const QStringList& l : erp().rows(
             QStringLiteral("SELECT CODIGO_CLIENTE FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC_MATRIZ = "
                            "'%1' AND CGC <> CGC_MATRIZ AND SEQUENCIAL_REGIAO_VENDA IN %2")
                 .arg(documento, kRegioesSul)))
        esperados << l[0];
    // Both lists are sorted as text, because the order of the dialog is not what is being tested.
    listados.sort();
    esperados.sort();
    // Two empty lists would be equal too, so this makes sure that the comparison had something to
    // compare.
    EXPECT_FALSE(esperados.isEmpty());
    EXPECT_EQ(listados, esperados);
    EXPECT_FALSE(listados.contains(fora));
    EXPECT_FALSE(listados.contains(matriz)) << "the head office itself is no branch";
}

TEST_F(Pesquisas, BorderoEscolhidoVaiParaORotulo) {
    const QString bordero = sql(QStringLiteral(
        "SELECT MAX(SEQUENCIAL_BORDERO) FROM \"KOVRA_FIN.BORDERO\" WHERE CODIGO_EMPRESA = 1"));
    // Company 1 is the company set in SetUp, so its highest borderô must be among the listed rows.
    naPesquisa([&](TF_PesquisaGlobal5& d) { escolhe(d, bordero); });
    item<QToolButton>("Btn_Bordero")->click();
    EXPECT_EQ(item<TNumEdit>("NumEdtBordero")->text(), bordero);
    EXPECT_EQ(item<QLabel>("lblBordero")->text(), bordero);
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The checks before a report run, and what the printed header shows

class PesquisasNaImpressao : public Pesquisas {
protected:
    // The printer file is set through the environment after the window is open and before any test
    // clicks the print button. The path lies in a directory made for this test, so the file exists
    // only if the test printed.
    void SetUp() override {
        Pesquisas::SetUp();
        pdf = dir.filePath(QStringLiteral("impressora.pdf"));
        qputenv("PENDREC_PRINTER_PDF", pdf.toUtf8());
    }
    // The variable belongs to the process, so it is removed here to keep it from reaching the
    // tests that follow.
    void TearDown() override {
        qunsetenv("PENDREC_PRINTER_PDF");
        Pesquisas::TearDown();
    }
    // Removed with its contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir dir;
    QString pdf;
};

TEST_F(PesquisasNaImpressao, CodigoRecusadoNoCampoImpedeAImpressao) {
    w->activateWindow();
    item<TNumEdit>("edtGrupo")->setFocus();
    // The field still has the focus when the button is clicked, so the code has not been checked
    // yet and the refusal has to come during the click.
    QTest::keyClicks(item<TNumEdit>("edtGrupo"), QStringLiteral("60"));
    w->B_Imprime()->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Grupo inválido ou não cadastrado.")});
    // The missing file shows that the refusal stopped the report; the message alone would not
    // prove it.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(item<TNumEdit>("edtGrupo")->hasFocus());
}

// An unknown borderô warns and resets the field without stopping anything: the click that
// took the focus away still prints, for every borderô.
TEST_F(PesquisasNaImpressao, BorderoInexistenteNaoImpedeAImpressao) {
    w->activateWindow();
    item<TNumEdit>("NumEdtBordero")->setFocus();
    QTest::keyClicks(item<TNumEdit>("NumEdtBordero"), QStringLiteral("999999"));
    w->B_Imprime()->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogos.messages(),
              QStringList{QStringLiteral("Bôrdero não encontrado. Por favor Verifique!")});
    EXPECT_EQ(item<TNumEdit>("NumEdtBordero")->value(), 0.0);
    ASSERT_TRUE(QFile::exists(pdf)) << "the report was printed";
    const QString texto = textoPdf(pdf, false);
    // The header shows the value after the reset. So the check ran before the report read the
    // field, and the typed number must not appear anywhere in the text.
    EXPECT_TRUE(texto.contains(QStringLiteral("Borderô: 0"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("999999")));
}

TEST_F(PesquisasNaImpressao, CabecalhoMostraADescricaoEAMatrizFiltra) {
    // A head office with open titles of its own branches.
    const auto linha = erp().rows(QStringLiteral(
        "SELECT H.CODIGO_CLIENTE, H.CGC, COUNT(*) FROM \"KOVRA_FIN.TITULO_RECEBER\" T JOIN "
        "\"KOVRA_FIN.CLIENTE\" C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE JOIN "
        "\"KOVRA_FIN.CLIENTE\" H ON H.CGC = C.CGC_MATRIZ AND H.CGC = H.CGC_MATRIZ WHERE "
        "T.DATA_BAIXA IS NULL AND T.ORIGEM IN ('A', 'O', 'D', 'F') GROUP BY 1, 2 ORDER BY 3 DESC "
        "LIMIT 1"));
    // The query takes the head office with the most matching titles and at most one row. Without a
    // row, the indexing below would be out of range.
    ASSERT_EQ(linha.size(), 1u);
    const QString matriz = linha[0][0];
    const QString moeda =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INDICE\" WHERE CODIGO_INDICE = 1"));
    const QString nomeMatriz =
        sql(QStringLiteral(
                "SELECT E.NOME FROM \"KOVRA_FIN.CLIENTE\" C JOIN \"KOVRA_VEN.ENTIDADE\" E ON "
                "E.ID_ENTIDADE = C.ID_ENTIDADE WHERE C.CODIGO_CLIENTE = %1")
                .arg(matriz));
    // The code 0 selects all companies. It is needed because the query above counts titles without
    // looking at their company.
    const int todas = item<QComboBox>("cbxEmpresa")->findData(0.0);
    item<QComboBox>("cbxEmpresa")->setCurrentIndex(todas);
    // As in the branch test, the signal has to be sent by hand after setCurrentIndex.
    emit item<QComboBox>("cbxEmpresa")->activated(todas);
    digitaESai(item<TNumEdit>("edtMatriz"), matriz);
    w->activateWindow();
    item<TNumEdit>("edtMoeda")->setFocus();
    QTest::keyClicks(item<TNumEdit>("edtMoeda"), QStringLiteral("1"));
    // The click takes the focus away: the currency's check runs before the report.
    w->B_Imprime()->click();
    QApplication::processEvents();
    ASSERT_TRUE(dialogos.messages().isEmpty()) << dialogos.messages().join('|').toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = textoPdf(pdf, false);
    EXPECT_TRUE(texto.contains(QStringLiteral("Moeda: 1 - ") + moeda)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Matriz: %1 - %2").arg(matriz, nomeMatriz)))
        << texto.toStdString();
    // Only customers of that head office are listed.
    const auto outros = erp().rows(
        QStringLiteral("SELECT DISTINCT C.RAZAO_SOCIAL FROM \"KOVRA_FIN.TITULO_RECEBER\" T JOIN "
                       "\"KOVRA_FIN.CLIENTE\" C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE WHERE "
                       "T.DATA_BAIXA IS NULL AND IFNULL(C.CGC_MATRIZ, '') <> '%1' AND T.ORIGEM = "
                       "'F' AND T.CODIGO_INDICE = 1 LIMIT 3")
            .arg(linha[0][1]));
    // An empty list would let the loop below pass without checking a single name.
    ASSERT_FALSE(outros.empty());
    // Just the first 25 characters are searched, so a name that the report cuts at that length or
    // later is still found.
    for (const QStringList& o : outros)
        EXPECT_FALSE(texto.contains(o[0].left(25))) << o[0].toStdString();
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication is constructed, because Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pickers and naPesquisa use this one global dialog, so it has to exist before the first
    // test. As a widget it can only be created once the QApplication is there.
    F_PesquisaGlobal5 = pendrec::forms::Form::create<TF_PesquisaGlobal5>(nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the dialog can be deleted while the QApplication still exists.
    const int r = RUN_ALL_TESTS();
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    return r;
}
