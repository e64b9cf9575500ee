/*
 * Recomputes in memory what one run of the report must show. Lookup maps for currencies, symbols
 * and collection instructions are loaded first; then the view's rows pass a chain of filters, and
 * the survivors get their amounts from the ERP routines. The currency and instruction filters come
 * last, so the total can cover more titles than the result lists. Dates are compared as text,
 * which works because "YYYY-MM-DD HH:MM:SS" sorts chronologically.
 */
#include "Esperado.h"

#include "ErpFixture.h"

#include <QStringList>
#include <cmath>
#include <set>

namespace {

double num(const QString& s) {
    return s.isNull() ? 0.0 : s.toDouble();
}

// Removes the binary residue of summing doubles: 0.1 + 0.2 gives 30.000000000000004 cents, rounded
// to 30, so 0.30.
double centavos(double v) {
    return std::round(v * 100.0) / 100.0;
}

QString quote(const QString& s) {
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// valor picks the amount to add. classe is a comma-separated list matched exactly, without
// trimming: "E1,E2" adds both foreign classes, and empty takes every title.
double ResultadoEsperado::soma(double TituloEsperado::*valor, const QString& classe) const {
    double s = 0;
    for (const auto& [k, t] : titulos)
        if (classe.isEmpty() || classe.split(QLatin1Char(',')).contains(t.classe))
            s += t.*valor;
    return centavos(s);
}

ResultadoEsperado calculaEsperado(ErpFixture& erp, const FiltroEsperado& f) {
    const auto cfg = erp.rows(QStringLiteral(
        "SELECT MOEDA_NACIONAL, MOEDA_ESTRANGEIRA1, MOEDA_ESTRANGEIRA2 FROM \"KOVRA.CONFIG_KOVRA\" "
        "LIMIT 1"));
    // Without a configuration row all three codes are 0, so any title with a nonzero index falls
    // into class X below.
    const long long mn = cfg.empty() ? 0 : cfg[0][0].toLongLong();
    const long long e1 = cfg.empty() ? 0 : cfg[0][1].toLongLong();
    const long long e2 = cfg.empty() ? 0 : cfg[0][2].toLongLong();
    std::map<long long, QString> cifras;
    for (const QStringList& r :
         erp.rows(QStringLiteral("SELECT CODIGO_INDICE, CIFRA FROM \"KOVRA_FIN.INDICE\"")))
        cifras[r[0].toLongLong()] = r[1];

    // Current instruction of each title: the highest instruction number among the kept rows.
    std::map<long long, std::pair<long long, std::pair<long long, QString>>> instrucoes;
    if (f.instrucaoCobranca) {
        for (const QStringList& r : erp.rows(QStringLiteral(
                 "SELECT IT.SEQUENCIAL_TITULO_RECEBER, IT.SEQUENCIAL_INSTRUCAO_RECEBER, "
                 "IT.CODIGO_INSTRUCAO_COBRANCA, IC.DESCRICAO, IT.DATA "
                 "FROM \"KOVRA_FIN.INSTRUCAO_TITULO\" IT, \"KOVRA_FIN.INSTRUCAO_COBRANCA\" IC "
                 "WHERE IC.CODIGO_INSTRUCAO_COBRANCA = IT.CODIGO_INSTRUCAO_COBRANCA"))) {
            // Filtering before the search for the highest number matters: with instruction 5 dated
            // at the base date and 8 on another day, 5 becomes the current one.
            if (f.filtraDataBase && r[4] != f.dataBase)
                continue;
            const long long titulo = r[0].toLongLong();
            const long long seq = r[1].toLongLong();
            auto it = instrucoes.find(titulo);
            if (it == instrucoes.end() || it->second.first < seq)
                instrucoes[titulo] = {seq, {r[2].toLongLong(), r[3]}};
        }
    }

    const std::set<QChar> origens(f.origens.begin(), f.origens.end());
    ResultadoEsperado out;
    const auto titulos = erp.rows(QStringLiteral(
        "SELECT SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, DATA_EMISSAO, "
        "DATA_VENCIMENTO, CODIGO_CLIENTE, RAZAO_SOCIAL_CLIENTE, CNPJ_MATRIZ_CLIENTE, "
        "CODIGO_EMPENHO, CODIGO_GRUPO_EMPENHO, TIPO_DOC, TIPO, DATA_BAIXA, ORIGEM, "
        "SEQUENCIAL_REGIAO_VENDA, CODIGO_REPRESENTANTE, SEQUENCIAL_BORDERO, VALOR_BRUTO, "
        "VALOR_LIQUIDO, ACRESCIMO, DESCONTO, CODIGO_INDICE "
        "FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\""));
    std::vector<TituloEsperado> nivel2;
    for (const QStringList& r : titulos) {
        const long long chave = r[0].toLongLong();
        auto codigo = [](const QString& s) { return s.isNull() ? 0.0 : s.toDouble(); };
        // In the numeric filters zero means "not filtered"; only the borderô number uses an
        // optional instead.
        if (f.empresa != 0 && r[1].toDouble() != f.empresa)
            continue;
        if (f.empresaLocal != 0 && r[2].toDouble() != f.empresaLocal)
            continue;
        // A title without a head-office document compares as "X", so filtering by "X" selects
        // exactly those and any stored as "X".
        if (!f.clienteMatriz.isEmpty() &&
            (r[7].isNull() ? QStringLiteral("X") : r[7]) != f.clienteMatriz)
            continue;
        if (f.cliente != 0 && r[5].toDouble() != f.cliente)
            continue;
        if (r[11] != QLatin1String("P"))
            continue;
        // A title settled exactly at the base date is already out; only a later settlement leaves
        // it pending.
        if (!r[12].isNull() && !(r[12] > f.dataBase))
            continue;
        if (f.grupo != 0 && codigo(r[9]) != f.grupo)
            continue;
        if (f.conta != 0 && codigo(r[8]) != f.conta)
            continue;
        const bool cheque = r[10] == QLatin1String("CHE");
        // Leaving cheques out also drops titles whose document type is NULL.
        if (!f.imprimirCheques && (r[10].isNull() || cheque))
            continue;
        if (r[3] > f.dataBase)
            continue;
        if (!r[13].isNull() && !origens.count(r[13].at(0)))
            continue;
        // Must precede the due-date comparisons, where a null string would sort before every date
        // and pass as overdue.
        if (r[4].isNull())
            continue;
        if (f.vencimento && (r[4] < f.dataInicial || r[4] > f.dataFinal))
            continue;
        if (f.regiao != 0 && codigo(r[14]) != f.regiao)
            continue;
        if (f.representante != 0 && codigo(r[15]) != f.representante)
            continue;
        if (f.bordero && (r[16].isNull() || r[16].toDouble() != *f.bordero))
            continue;
        // Also applies when a borderô number is given: without listarTitulosBordero, that
        // combination lists nothing.
        if (!f.listarTitulosBordero && !r[16].isNull())
            continue;

        // The routine names contain dots, so each is quoted as a single identifier.
        auto rotina = [&](const char* nome) {
            return erp.scalar(QStringLiteral("SELECT \"%1\"(%2, %3)")
                                  .arg(QLatin1String(nome))
                                  .arg(chave)
                                  .arg(quote(f.dataBase)));
        };
        TituloEsperado t;
        t.chave = chave;
        t.aberto = num(rotina(cheque ? "KOVRA_FIN.PKG_CHEQUE_PRE.VALOR_ABERTO"
                                     : "KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO")
                           .value_or(QString()));
        // Drops zero, negative and NULL open values before the remaining routines are called.
        if (!(t.aberto > 0))
            continue;
        // A title due exactly at the base date counts as overdue. Later ones keep their open value
        // and the view's stored surcharge and discount.
        const bool vencido = r[4] <= f.dataBase;
        if (vencido) {
            t.atualizado =
                num(rotina("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO").value_or(QString()));
            t.acrescimo =
                num(rotina("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MORA").value_or(QString())) +
                num(rotina("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_MULTA").value_or(QString()));
            t.desconto =
                num(rotina("KOVRA_FIN.PKG_TITULO_RECEBER.VALOR_DESCONTO").value_or(QString()));
        } else {
            t.atualizado = t.aberto;
            t.acrescimo = num(r[19]);
            t.desconto = num(r[20]);
        }
        t.bruto = num(r[17]) == 0 ? num(r[18]) : num(r[17]);
        const long long indice = r[21].toLongLong();
        // An index outside the three configured ones takes the national code and symbol. With
        // codes 1, 2 and 3, a title in index 7 becomes class X with index 1, so a currency filter
        // of 1 keeps it.
        if (indice != mn && indice != e1 && indice != e2) {
            t.classe = QStringLiteral("X");
            t.indice = mn;
            t.cifra = cifras.count(mn) ? cifras[mn] : QString();
        } else {
            t.classe = indice == mn   ? QStringLiteral("N")
                       : indice == e1 ? QStringLiteral("E1")
                                      : QStringLiteral("E2");
            t.indice = indice;
            t.cifra = cifras.count(indice) ? cifras[indice] : QString();
        }
        auto ins = instrucoes.find(chave);
        if (ins != instrucoes.end()) {
            t.codigoInstrucao = ins->second.second.first;
            t.descricaoInstrucao = ins->second.second.second;
        }
        t.emissao = r[3];
        t.cliente = r[5].toLongLong();
        t.razaoCliente = r[6];
        t.empenho = r[8].toLongLong();
        nivel2.push_back(t);
    }

    double total = 0;
    for (const TituloEsperado& t : nivel2) {
        // Added before the two filters below: titles of 100 and 50, with the second filtered out,
        // give a total of 150 while soma over atualizado gives 100.
        total += t.atualizado;
        if (f.codigoIndice != 0 && double(t.indice) != f.codigoIndice)
            continue;
        if (f.codigoInstrucao != 0 && double(t.codigoInstrucao) != f.codigoInstrucao)
            continue;
        out.titulos[t.chave] = t;
    }
    out.total = centavos(total);
    return out;
}
