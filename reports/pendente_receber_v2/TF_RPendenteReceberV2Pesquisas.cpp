// The code fields of the pending receivables window: their pickers, which open the global
// search dialog, and their exit handlers, which check the code and show its description.

#include "reports/pendente_receber_v2/TF_RPendenteReceberV2.h"

#include "data/Routines.h"
#include "framework/ButtonClicks.h"
#include "framework/TNumEdit.h"
#include "lookup/TF_PesquisaGlobal5.h"
#include "lookup/pgStyle.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Dialogs.h"
#include "reports/pendente_receber_v2/FiltroSql.h"

#include <QLabel>
#include <QToolButton>
#include <cmath>
#include <stdexcept>

using pendrec::Variant;
using pendrec::db::Query;
using pendrec::framework::TNumEdit;
namespace forms = pendrec::forms;

namespace pendrec::pendentes {

namespace {

const QString kPickerAlias = QStringLiteral("Data_Base");
// Masculine and feminine wording of "all", chosen to agree with the noun of each field. The exit
// handlers put one of them in the description label when the code is blank or zero, which means
// the field does not narrow the report.
const QString kPickerTodos = QStringLiteral("< Todos >");
const QString kPickerTodas = QStringLiteral("< Todas >");

// Every picker searches with the search panel shown and no initial ordering.
Variant pesquisa(const QString& sql, int campoResultado, int campoPadrao, int operadorPadrao) {
    // The dialog is a global pointer shared by the pickers and must exist before one of them is
    // clicked. A missing dialog is a programming error, so it raises logic_error rather than
    // passing for a cancelled search.
    if (!lookup::F_PesquisaGlobal5)
        throw std::logic_error("the search dialog F_PesquisaGlobal5 has not been created");
    return lookup::F_PesquisaGlobal5->Open(sql, campoResultado, campoPadrao, operadorPadrao,
                                           lookup::pgWordSearch, QString());
}

// The key of a single-value lookup travels as text.
Variant chaveTexto(long long codigo) {
    return Variant(QString::number(codigo));
}

// Looks at the text rather than the numeric value, after trimming: "", "0" and " 0 " all count as
// no code given.
bool campoVazioOuZero(const TNumEdit* campo) {
    const QString texto = campo->text().trimmed();
    return texto.isEmpty() || texto == QLatin1String("0");
}

} // namespace

// Wires each picker button and code field to its handler. The field pointers are dereferenced
// here, so the panel's widgets must have been created before this runs. The lambdas capture the
// window itself, so the window must outlive any click or exit they serve.
void TF_RPendenteReceberV2::ligaPesquisas() {
    using pendrec::framework::bindClick;
    bindClick(btnGrupo, [this](QObject* s) { btnGrupoClick(s); });
    bindClick(btnConta, [this](QObject* s) { btnContaClick(s); });
    bindClick(btnMatriz, [this](QObject* s) { btnMatrizClick(s); });
    bindClick(btnCliente, [this](QObject* s) { btnClienteClick(s); });
    bindClick(btnMoeda, [this](QObject* s) { btnMoedaClick(s); });
    bindClick(b_regiao, [this](QObject* s) { b_regiaoClick(s); });
    bindClick(b_representante, [this](QObject* s) { b_representanteClick(s); });
    bindClick(Btn_Bordero, [this](QObject* s) { Btn_BorderoClick(s); });
    bindClick(BTN_Instrucao, [this](QObject* s) { BTN_InstrucaoClick(s); });

    // Leaving a field and choosing a row in its picker end in the same handler, so typed and
    // picked codes go through the same check. The handlers ignore their sender argument; here the
    // field itself is passed.
    edtGrupo->setOnExit([this] { edtGrupoExit(edtGrupo); });
    edtConta->setOnExit([this] { edtContaExit(edtConta); });
    edtMatriz->setOnExit([this] { edtMatrizExit(edtMatriz); });
    edtCliente->setOnExit([this] { edtClienteExit(edtCliente); });
    edtMoeda->setOnExit([this] { edtMoedaExit(edtMoeda); });
    NumEdit1->setOnExit([this] { NumEdit1Exit(NumEdit1); });
    NumEdit2->setOnExit([this] { NumEdit2Exit(NumEdit2); });
    NumEdtBordero->setOnExit([this] { NumEdtBorderoExit(NumEdtBordero); });
    EDT_Instrucao->setOnExit([this] { EDT_InstrucaoExit(EDT_Instrucao); });
}

// Closes the query before opening it so that a permission changed while the window is open takes
// effect at the next check. The query is shared by the window, and it is left closed for the next
// caller.
bool TF_RPendenteReceberV2::usuarioRestrito() {
    Query& q = *Q_PermissaoUsuario_;
    q.close();
    q.open();
    // Only the value 1 in the first column lifts the restriction. A user with no row reads as 0
    // and is therefore restricted, as is one whose value is 0 or 2.
    const double visualizar = q.eof() ? 0.0 : q.field(0).asFloat();
    q.close();
    return visualizar != 1;
}

// Rounds to the nearest whole number instead of truncating, so a value held as 11.9999999 gives 12
// and not 11.
long long TF_RPendenteReceberV2::codigo(const TNumEdit* campo) {
    return std::llround(campo->value());
}

// The company is kept as text; text that is empty or not a whole number converts to 0.
long long TF_RPendenteReceberV2::empresaSelecionada() const {
    return EmpresaSelecionada_.toLongLong();
}

// ---------------------------------------------------------------------------------------------
// Pickers

void TF_RPendenteReceberV2::btnGrupoClick(QObject* sender) {
    edtGrupo->setFocus();
    const Variant r = pesquisa(FiltroSql::pesquisaGrupo(), 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    edtGrupo->setValue(r.toDouble());
    edtGrupoExit(sender);
}

void TF_RPendenteReceberV2::btnContaClick(QObject* sender) {
    edtConta->setFocus();
    const Variant unificado = data::ValorConfiguracao(QStringLiteral("plano_contas_unificado"));
    // The account search is narrowed by the group typed in edtGrupo: group 12 passes 12, while a
    // field showing "0" passes 0. The second argument is true only when the setting exists and
    // equals 1, the same test edtContaExit uses to choose its query.
    const QString sql = FiltroSql::pesquisaConta(
        edtGrupo->text().trimmed() != QLatin1String("0") ? codigo(edtGrupo) : 0,
        !unificado.isNullOrEmpty() && unificado.toDouble() == 1, empresaSelecionada());
    const Variant r = pesquisa(sql, 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    edtConta->setValue(r.toDouble());
    edtContaExit(sender);
}

// The client field is reset before the dialog opens, so cancelling the search still leaves it at
// every client, while edtMatriz keeps its previous code.
void TF_RPendenteReceberV2::btnMatrizClick(QObject* sender) {
    edtMatriz->setFocus();
    // Branches of another head office would not match the new one.
    edtCliente->setText(QString());
    txtCliente->setText(kPickerTodos);
    const Variant r =
        pesquisa(FiltroSql::pesquisaMatriz(usuarioRestrito(), RotuloDocumento_), 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    edtMatriz->setValue(r.toDouble());
    edtMatrizExit(sender);
}

void TF_RPendenteReceberV2::btnClienteClick(QObject* sender) {
    edtCliente->setFocus();
    // The field decides whether the head office applies, not DocumentoMatriz_: edtMatrizExit
    // returns early on an emptied field and leaves the last document stored. Passing a null
    // pointer keeps that old document out of the client search.
    const bool matriz = !campoVazioOuZero(edtMatriz);
    const Variant r =
        pesquisa(FiltroSql::pesquisaCliente(usuarioRestrito(), matriz ? &DocumentoMatriz_ : nullptr,
                                            RotuloDocumento_),
                 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    edtCliente->setText(r.toString());
    edtClienteExit(sender);
}

void TF_RPendenteReceberV2::btnMoedaClick(QObject* sender) {
    edtMoeda->setFocus();
    const Variant r = pesquisa(FiltroSql::pesquisaMoeda(), 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    edtMoeda->setText(r.toString());
    edtMoedaExit(sender);
}

void TF_RPendenteReceberV2::b_regiaoClick(QObject* sender) {
    NumEdit1->setFocus();
    // Passes 2 as the result field where the other pickers pass 1. These numbers belong to the
    // query's column order, so a change to the columns in FiltroSql must be matched here.
    const Variant r = pesquisa(FiltroSql::pesquisaRegiao(usuarioRestrito()), 2, 1, 1);
    if (r.isNullOrEmpty())
        return;
    // The agent chosen belonged to the previous region.
    NumEdit2->setValue(0);
    Label8->setText(kPickerTodos);
    NumEdit1->setValue(r.toDouble());
    NumEdit1Exit(sender);
}

void TF_RPendenteReceberV2::b_representanteClick(QObject* sender) {
    NumEdit2->setFocus();
    // The agent search receives the region currently in NumEdit1, or 0 when none is given.
    const Variant r =
        pesquisa(FiltroSql::pesquisaAgente(usuarioRestrito(), codigo(NumEdit1)), 1, 2, 1);
    if (r.isNullOrEmpty())
        return;
    // The client is cleared only once an agent has been chosen, since it may have been picked
    // under another agent; cancelling keeps it.
    edtCliente->setText(QString());
    txtCliente->setText(kPickerTodos);
    NumEdit2->setValue(r.toDouble());
    NumEdit2Exit(sender);
}

void TF_RPendenteReceberV2::Btn_BorderoClick(QObject* sender) {
    const Variant r = pesquisa(FiltroSql::pesquisaBordero(empresaSelecionada()), 1, 1, 1);
    if (r.isNullOrEmpty())
        return;
    NumEdtBordero->setText(r.toString());
    lblBordero->setText(NumEdtBordero->text());
    NumEdtBorderoExit(sender);
}

void TF_RPendenteReceberV2::BTN_InstrucaoClick(QObject* sender) {
    EDT_Instrucao->setFocus();
    const Variant r = pesquisa(FiltroSql::pesquisaInstrucao(), 1, 2, 3);
    if (r.isNullOrEmpty())
        return;
    EDT_Instrucao->setValue(r.toDouble());
    EDT_InstrucaoExit(sender);
}

// ---------------------------------------------------------------------------------------------
// Exit handlers

void TF_RPendenteReceberV2::edtGrupoExit(QObject*) {
    const long long grupo = codigo(edtGrupo);
    if (grupo == 0) {
        txtGrupo->setText(kPickerTodos);
        return;
    }
    const Variant descricao = data::BuscaValor(
        QStringLiteral("KOVRA_GER.GRUPO_EMPENHO"), QStringLiteral("DESCRICAO"),
        QStringLiteral("CODIGO_GRUPO_EMPENHO"), QStringLiteral("TIPO IN ('R')"), chaveTexto(grupo));
    // An unknown code resets the label first, because recusa does not return: it raises the silent
    // abort, and the assignment below is reached only with a description found.
    if (descricao.isNullOrEmpty()) {
        txtGrupo->setText(kPickerTodos);
        recusa(QStringLiteral("Grupo inválido ou não cadastrado."), edtGrupo);
    }
    txtGrupo->setText(descricao.toString());
}

void TF_RPendenteReceberV2::edtContaExit(QObject*) {
    const long long conta = codigo(edtConta);
    if (conta == 0) {
        txtConta->setText(kPickerTodas);
        return;
    }
    // Read at each use: 1 adds the chart of accounts; anything but 0 is the accounting wording.
    const Variant valor = data::ValorConfiguracao(QStringLiteral("plano_contas_unificado"));
    // Two separate tests come from this one setting. With 1, the query includes the chart of
    // accounts and the messages use the accounting wording; with 2, the messages are still the
    // accounting ones but the query is the plain one; with 0 or no value, both are plain.
    const double unificado = valor.isNullOrEmpty() ? 0.0 : valor.toDouble();
    const bool contabil = unificado != 0;

    Query q(kPickerAlias);
    q.setSql(FiltroSql::validaConta(unificado == 1));
    q.paramByName(QStringLiteral("codigo_empenho")).setAsFloat(double(conta));
    // The company parameter is bound under the same condition that was passed to validaConta, so
    // the two must be changed together.
    if (unificado == 1)
        q.paramByName(QStringLiteral("codigo_empresa")).setAsString(EmpresaSelecionada_);
    q.open();
    txtConta->setText(q.eof() ? QString() : q.fieldByName(QStringLiteral("DESCRICAO")).asString());

    // Each reason for refusal carries both wordings, and the choice between them is made once, at
    // the end. The entries are static, so the pointer in motivo stays valid after the query is
    // closed.
    struct Recusa {
        const char* contabil;
        const char* empenho;
    };
    const Recusa* motivo = nullptr;
    static const Recusa inexistente{"Conta Contábil inexistente ou não pertence a empresa!!",
                                    "Empenho inexistente!!"};
    static const Recusa desativada{"Conta Contábil desativada!!", "Empenho Desativado!!"};
    static const Recusa naoFinanceira{"Conta Contábil não ativada para Financeiro!!",
                                      "Empenho não ativado para Financeiro!!"};
    static const Recusa outroGrupo{"Conta Contábil não pertence ao grupo financeiro informado!!",
                                   "Empenho não pertence ao grupo empenho informado!!"};
    const long long grupo = codigo(edtGrupo);
    // The order matters: fields may be read only once a row is known to exist, and the first
    // failing test gives the message. The group is compared only when one was typed: with group 3,
    // an account of group 5 is refused, but with group 0 it passes.
    if (q.eof())
        motivo = &inexistente;
    else if (q.fieldByName(QStringLiteral("ATIVO")).asFloat() == 0)
        motivo = &desativada;
    else if (q.fieldByName(QStringLiteral("TIPO_EMPENHO_FINANCEIRO")).asFloat() == 0)
        motivo = &naoFinanceira;
    else if (grupo != 0 &&
             grupo != std::llround(q.fieldByName(QStringLiteral("CODIGO_GRUPO_EMPENHO")).asFloat()))
        motivo = &outroGrupo;
    // Closed before the refusal, which leaves the method without returning.
    q.close();
    if (motivo) {
        txtConta->setText(contabil ? kPickerTodas : kPickerTodos);
        recusa(QString::fromUtf8(contabil ? motivo->contabil : motivo->empenho), edtConta);
    }
}

void TF_RPendenteReceberV2::edtMatrizExit(QObject*) {
    if (campoVazioOuZero(edtMatriz)) {
        txtMatriz->setText(kPickerTodos);
        return;
    }
    // Read once and kept, so that the query and the warning below agree on whether the user is
    // restricted.
    const bool restrito = usuarioRestrito();
    Query q(kPickerAlias);
    q.setSql(FiltroSql::validaMatriz(restrito));
    q.paramByName(QStringLiteral("CODIGO_CLIENTE")).setAsFloat(double(codigo(edtMatriz)));
    q.open();
    const bool existe = !q.eof();
    // The entity and document are copied out before the query closes. With no row they are null
    // and empty, which the steps below rely on.
    const Variant entidade =
        existe ? q.fieldByName(QStringLiteral("ID_ENTIDADE")).value() : Variant::null();
    const QString documento = existe ? q.fieldByName(QStringLiteral("CNPJ")).asString() : QString();
    q.close();
    // Shared by both outcomes: a refused code has a null entity, so the label goes blank, while an
    // accepted one shows the name found through its entity.
    auto mostraNome = [&] {
        txtMatriz->setText(entidade.isNullOrEmpty()
                               ? QString()
                               : data::BuscaValor(QStringLiteral("KOVRA_VEN.ENTIDADE"),
                                                  QStringLiteral("NOME"),
                                                  QStringLiteral("ID_ENTIDADE"), QString(),
                                                  Variant(entidade.toString()))
                                     .toString());
    };
    if (!existe) {
        const QString rotulo = QLatin1Char('"') + RotuloDocumento_ + QLatin1Char('"');
        forms::showWarning(
            restrito
                ? QStringLiteral("O ") + rotulo +
                      QStringLiteral(" não existe ou o usuário não tem permissão de visualiza-lo!")
                : QStringLiteral("Este ") + rotulo + QStringLiteral(" não pertence a uma matriz!"),
            this);
        // Focused first: entering the box would write its value back as "0".
        edtMatriz->setFocus();
        edtMatriz->setText(QString());
        // The stored document must go with the refused code, or it would still describe the
        // previous head office.
        DocumentoMatriz_.clear();
        mostraNome();
        forms::abortSilently();
    }
    // Kept for btnClienteClick, which limits the client search to this document while edtMatriz
    // holds a code.
    DocumentoMatriz_ = documento;
    mostraNome();
}

void TF_RPendenteReceberV2::edtClienteExit(QObject*) {
    if (campoVazioOuZero(edtCliente)) {
        txtCliente->setText(kPickerTodos);
        return;
    }
    const long long cliente = codigo(edtCliente);
    // An unrestricted user needs no permission check, so a plain name lookup fills the label.
    // Restricted users go on to the query below, where finding no row means refusal.
    if (!usuarioRestrito()) {
        txtCliente->setText(
            data::BuscaValor(QStringLiteral("KOVRA_FIN.CLIENTE"), QStringLiteral("RAZAO_SOCIAL"),
                             QStringLiteral("CODIGO_CLIENTE"), QString(), chaveTexto(cliente))
                .toString());
        return;
    }
    Query q(kPickerAlias);
    q.setSql(FiltroSql::validaClienteRestrito());
    q.paramByName(QStringLiteral("CODIGO_CLIENTE")).setAsFloat(double(cliente));
    q.open();
    const bool existe = !q.eof();
    const QString razao =
        existe ? q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString() : QString();
    q.close();
    if (!existe) {
        forms::showWarning(QStringLiteral("Cliente não cadastrado para este agente!"), this);
        edtCliente->setFocus();
        txtCliente->setText(QString());
        forms::abortSilently();
    }
    txtCliente->setText(razao);
}

void TF_RPendenteReceberV2::edtMoedaExit(QObject*) {
    const long long moeda = codigo(edtMoeda);
    if (moeda == 0) {
        lblDescMoeda->setText(kPickerTodas);
        return;
    }
    const Variant descricao =
        data::BuscaValor(QStringLiteral("KOVRA_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("CODIGO_INDICE"), QString(), chaveTexto(moeda));
    if (descricao.isNullOrEmpty()) {
        lblDescMoeda->setText(kPickerTodas);
        recusa(QStringLiteral("Indice inválido ou não cadastrado."), edtMoeda);
    }
    lblDescMoeda->setText(descricao.toString());
}

void TF_RPendenteReceberV2::NumEdit1Exit(QObject*) {
    const long long regiao = codigo(NumEdit1);
    if (regiao == 0) {
        Label5->setText(kPickerTodas);
        return;
    }
    // The lookup returns the very column it searches by, so it serves purely as an existence test:
    // null means that the region is not linked to the current database user. It runs only for
    // restricted users.
    if (usuarioRestrito() && data::BuscaValor(QStringLiteral("KOVRA_FIN.REGIAO_USUARIO"),
                                              QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                              QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                                              QStringLiteral("USUARIO = USER"), chaveTexto(regiao))
                                 .isNullOrEmpty())
        recusa(QStringLiteral("Região de venda não cadastrada para o usuário!"), NumEdit1);
    Label5->setText(
        data::BuscaValor(QStringLiteral("KOVRA_FIN.REGIAO_VENDA"), QStringLiteral("NOME"),
                         QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), QString(), chaveTexto(regiao))
            .toString());
    // An accepted region moves the focus on to the agent, whose search and restricted check both
    // read NumEdit1. A zero region returned earlier and leaves the focus alone.
    NumEdit2->setFocus();
}

void TF_RPendenteReceberV2::NumEdit2Exit(QObject*) {
    const long long agente = codigo(NumEdit2);
    if (agente == 0) {
        Label8->setText(kPickerTodos);
        return;
    }
    const bool restrito = usuarioRestrito();
    Query q(kPickerAlias);
    // Only the restricted query takes the region parameter, so an agent is checked against the
    // region in NumEdit1 for restricted users and by its code alone for the others.
    if (restrito) {
        q.setSql(FiltroSql::validaAgenteRestrito());
        q.paramByName(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"))
            .setAsFloat(double(codigo(NumEdit1)));
    } else {
        q.setSql(FiltroSql::validaAgente());
    }
    q.paramByName(QStringLiteral("CODIGO_REPRESENTANTE")).setAsFloat(double(agente));
    q.open();
    const bool existe = !q.eof();
    const QString razao =
        existe ? q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString() : QString();
    q.close();
    if (!existe) {
        forms::showWarning(restrito
                               ? QStringLiteral("Agente inexistente para esta Região de Venda!")
                               : QStringLiteral("Agente inexistente !"),
                           this);
        NumEdit2->setFocus();
        Label8->setText(QString());
        forms::abortSilently();
    }
    Label8->setText(razao);
}

void TF_RPendenteReceberV2::NumEdtBorderoExit(QObject*) {
    // A blank field is turned into an explicit 0, so that field and label both stand for every
    // borderô.
    if (NumEdtBordero->text().trimmed().isEmpty())
        NumEdtBordero->setValue(0);
    const long long numero = codigo(NumEdtBordero);
    if (numero == 0) {
        lblBordero->setText(kPickerTodos);
        return;
    }
    // The number itself serves as the description. It is shown before the check, and each failing
    // path below replaces it.
    lblBordero->setText(NumEdtBordero->text());
    bool encontrado = false;
    try {
        Query q(kPickerAlias);
        q.setSql(FiltroSql::validaBordero(empresaSelecionada(), numero));
        q.open();
        encontrado = !q.eof();
        q.close();
    } catch (const pendrec::db::DbError&) {
        // The borderô filter is optional: a failed check falls back to every borderô.
        NumEdtBordero->setValue(0);
        lblBordero->setText(kPickerTodos);
        return;
    }
    if (encontrado)
        return;
    // Deliberately no abort: the field is reset to every borderô and the action goes on.
    forms::showWarning(QStringLiteral("Bôrdero não encontrado. Por favor Verifique!"), this);
    NumEdtBordero->setValue(0);
    lblBordero->setText(QString());
    NumEdtBordero->setFocus();
}

void TF_RPendenteReceberV2::EDT_InstrucaoExit(QObject*) {
    const long long instrucao = codigo(EDT_Instrucao);
    if (instrucao == 0) {
        LBL_Instrucao->setText(kPickerTodas);
        return;
    }
    const QString descricao =
        data::BuscaValor(QStringLiteral("KOVRA_FIN.INSTRUCAO_COBRANCA"),
                         QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"),
                         QString(), chaveTexto(instrucao))
            .toString();
    LBL_Instrucao->setText(descricao);
    // Tests the text rather than the lookup's result, so an instruction registered with an empty
    // description is refused as well.
    if (descricao.isEmpty()) {
        forms::showWarning(
            QStringLiteral("Instrução de Cobrança inválida ou não cadastrada, verifique.!"), this);
        EDT_Instrucao->setFocus();
        // Unlike the group and currency handlers, this one clears the code itself, so after the
        // refusal the field and its label both stand for every instruction. The abort comes last
        // because nothing after it would run.
        EDT_Instrucao->setValue(0);
        LBL_Instrucao->setText(kPickerTodas);
        forms::abortSilently();
    }
}

} // namespace pendrec::pendentes
