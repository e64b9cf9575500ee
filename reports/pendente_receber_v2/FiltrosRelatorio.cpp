/*
 * Passes the filter values of one report run to its query, as parameters and as switched text
 * sections, and writes the chosen title origins to a separate IN list. The borderô number is bound
 * with the sections, not with the other parameters, so a run needs both steps.
 */
#include "reports/pendente_receber_v2/FiltrosRelatorio.h"

#include "data/Routines.h"
#include "data/SqlSections.h"
#include "platform/db/Query.h"

using pendrec::Variant;
using pendrec::db::Query;

namespace pendrec::pendentes {

void FiltrosRelatorio::vinculaParametros(Query& q) const {
    // Codes and most flags go through this helper as floating-point values, flags as 1 or 0.
    auto numero = [&q](const char* nome, double valor) {
        q.paramByName(QLatin1String(nome)).setAsFloat(valor);
    };
    numero("CODIGO_EMPRESA", empresa);
    numero("CODIGO_EMPRESA_LOCAL", empresaLocal);
    numero("REGIAO", regiao);
    numero("REPRESENTANTE", representante);
    numero("LISTAR_TITULOS_BORDERO", listarTitulosBordero ? 1 : 0);
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(dataBase);
    numero("GRUPO", grupo);
    numero("CONTA", conta);
    numero("CLIENTE", cliente);
    q.paramByName(QStringLiteral("imprimir_cheques")).setAsInteger(imprimirCheques ? 1 : 0);
    numero("CODIGO_INDICE", codigoIndice);
    numero("VENCIMENTO", vencimento ? 1 : 0);
    q.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(dataInicial);
    q.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(dataFinal);
    q.paramByName(QStringLiteral("CLIENTE_MATRIZ")).setAsString(clienteMatriz);
    numero("INSTRUCAO_COBRANCA", instrucaoCobranca ? 1 : 0);
    numero("CODIGO_INSTRUCAO_COBRANCA", codigoInstrucao);
    numero("FILTRA_DATA_BASE", filtraDataBase ? 1 : 0);
}

void FiltrosRelatorio::Secoes::alterna(Query& q) const {
    // All sections go off first, so a query that is reopened keeps none from its previous run.
    data::AlternaSecoesSQL(q,
                           {QStringLiteral("GRUPO1"), QStringLiteral("GRUPO2"),
                            QStringLiteral("GRUPO3"), QStringLiteral("BORDERO")},
                           false);
    // Grouping 1 switches on GRUPO2; a value outside 0 to 2 leaves the three off.
    if (agrupamento >= 0 && agrupamento <= 2)
        data::AlternaSecoesSQL(q, {QStringLiteral("GRUPO%1").arg(agrupamento + 1)}, true);
    if (bordero)
        data::AlternaSecoesSQL(q, {QStringLiteral("BORDERO")}, true);
    // Bound after the last switch, since switching rewrites the text, and also when the section is
    // off.
    q.paramByName(QStringLiteral("sequencial_bordero")).setAsFloat(numeroBordero);
}

void FiltrosRelatorio::gravaOrigens(const QString& letras) {
    // Cleared first, so letters of an earlier run don't remain; "AB" then inserts "A" and "B", and
    // an empty text inserts nothing.
    data::LimpaClausulaIn(kChaveOrigens);
    for (const QChar letra : letras)
        data::InsereClausulaIn(kChaveOrigens, Variant(QString(letra)));
}

} // namespace pendrec::pendentes
