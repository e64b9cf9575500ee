#pragma once

#include <QString>

// The SQL texts behind the code fields of the pending receivables window: the queries that the
// pickers hand to the search dialog and the checks run when a field is left. Codes chosen by the
// program enter as integers; texts from outside (the document label, a head office's document)
// enter only as quoted identifiers or string literals with their quotes doubled.
namespace pendrec::pendentes::FiltroSql {

// `texto` as a string literal: single quotes, each quote inside doubled.
QString literal(const QString& texto);
// `nome` as a quoted identifier: double quotes, each double quote inside doubled.
QString identificador(const QString& nome);

// Condition R: the customer row `alias` is in a sales region linked to the current user.
QString condicaoRegiaoUsuario(const QString& alias);

QString pesquisaGrupo();
// grupo 0: accounts of any group. unificado: only leaf accounts of the chart of accounts of
// `empresa` or of a company whose branch it is.
QString pesquisaConta(long long grupo, bool unificado, long long empresa);
// Parameters :codigo_empenho and, when unificado, :codigo_empresa.
QString validaConta(bool unificado);

QString pesquisaMatriz(bool restrito, const QString& rotuloDocumento);
// Parameter :CODIGO_CLIENTE.
QString validaMatriz(bool restrito);

// documentoMatriz null: no head office chosen.
QString pesquisaCliente(bool restrito, const QString* documentoMatriz,
                        const QString& rotuloDocumento);
// Restricted users only; parameter :CODIGO_CLIENTE.
QString validaClienteRestrito();

QString pesquisaMoeda();

QString pesquisaRegiao(bool restrito);

QString pesquisaAgente(bool restrito, long long regiao);
// Restricted users; parameters :SEQUENCIAL_REGIAO_VENDA and :CODIGO_REPRESENTANTE.
QString validaAgenteRestrito();
// Unrestricted users; parameter :CODIGO_REPRESENTANTE.
QString validaAgente();

QString pesquisaBordero(long long empresa);
QString validaBordero(long long empresa, long long numero);

QString pesquisaInstrucao();

// The companies the user may choose (CODIGO_EMPRESA, RAZAO_SOCIAL as shown, DESCRICAO), with
// the row 0 "<Todas>" first among them.
QString empresas();

} // namespace pendrec::pendentes::FiltroSql
