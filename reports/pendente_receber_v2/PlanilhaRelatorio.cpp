#include "reports/pendente_receber_v2/PlanilhaRelatorio.h"

#include "platform/report/model/DBText.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Report.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"

#include <algorithm>

namespace pendrec::pendentes {

namespace {

using Kind = framework::SheetColumn::Kind;

// A detail value of the report beside the heading printed above it, and the one type its
// column takes in the sheet. The symbol of the title's currency prints without a heading.
struct ColunaImpressa {
    const char* valor;
    const char* titulo; // nullptr: no heading
    Kind tipo;
};

const ColunaImpressa kColunas[] = {
    {"ppDBCodigoEmpresa", "ppLblEmp", Kind::Code},
    {"ppDBEmpresaLocal", "ppLblLocal", Kind::Code},
    {"ppDBDataEmissao", "ppLblEmissaoTitulo", Kind::Date},
    {"ppDBDataVencimento", "ppLblVencimento", Kind::Date},
    {"ppDBPrazo", "ppLblPrazo", Kind::Whole},
    {"ppDBCifra2", nullptr, Kind::Text},
    {"ppDBValorBruto", "ppLblValorBruto", Kind::Money},
    {"ppDBAcrescimo", "ppLblAcrescimo", Kind::Money},
    {"ppDBDesconto", "ppLblDesconto", Kind::Money},
    {"ppDBLiquido", "ppLblLiquido", Kind::Money},
    {"ppDBLiquidoAtualizado", "ppLblLiquidoAtualizado", Kind::Money},
    {"ppDBChave", "ppLblChave", Kind::Code},
    {"ppDBNumeroTitulo", "ppLblDocumento", Kind::Text},
    {"ppDBAgente", "ppLblAgenteTitulo", Kind::Text},
    {"ppDBCodigoCliente", "ppLblCodigoCliente", Kind::Code},
    {"ppDBCliente", "ppLblClienteTitulo", Kind::Text},
    {"ppDBCnpj", "ppLblCnpj", Kind::Text},
    {"ppDBMemoHistorico", "ppLblHistorico", Kind::Text},
    {"ppDBCodigoInstrucao", "ppLblCodigoInstrucao", Kind::Code},
    {"ppDBMemoInstrucao", "ppLblInstrucao", Kind::Text},
};

// The header texts of the groups ("Conta Contábil: 1.1.01 - Caixa") open with the caption of
// their key; the sheet keeps what follows it. The emission date is a date of its own.
framework::SheetColumn conta(const char* campo) {
    return {QStringLiteral("Conta Contábil"), QLatin1String(campo), Kind::Text,
            QStringLiteral("Conta Contábil: "), true};
}
framework::SheetColumn cliente(const char* campo) {
    return {QStringLiteral("Cliente"), QLatin1String(campo), Kind::Text,
            QStringLiteral("Cliente: "), true};
}
framework::SheetColumn emissao() {
    return {QStringLiteral("Emissão"), QStringLiteral("DATA_EMISSAO"), Kind::Date, QString()};
}

} // namespace

std::vector<framework::SheetColumn>
PlanilhaRelatorio::colunas(const RelatorioPendentesReceber& relatorio, int itemAgrupamento) {
    std::vector<framework::SheetColumn> colunas;
    switch (itemAgrupamento) {
    case 0: // account, emission date, customer
        colunas = {conta("DESCRICAO_QUEBRA1"), emissao(), cliente("DESCRICAO_QUEBRA3")};
        break;
    case 1: // "Data e Cliente"
        colunas = {emissao(), cliente("DESCRICAO_QUEBRA2")};
        break;
    default: // "Cliente e Data"
        colunas = {cliente("DESCRICAO_QUEBRA1"), emissao()};
        break;
    }

    struct Impressa {
        double left;
        framework::SheetColumn coluna;
    };
    std::vector<Impressa> impressas;
    for (const ColunaImpressa& c : kColunas) {
        const report::Component* valor = relatorio.component(QLatin1String(c.valor));
        if (!valor || !valor->visible())
            continue;
        QString campo;
        if (const auto* texto = dynamic_cast<const report::DBText*>(valor))
            campo = texto->fieldName();
        else if (const auto* memo = dynamic_cast<const report::Memo*>(valor))
            campo = memo->fieldName();
        QString titulo = QStringLiteral("Moeda");
        if (c.titulo)
            if (const auto* l = relatorio.component<report::Label>(QLatin1String(c.titulo)))
                titulo = l->caption();
        impressas.push_back({valor->left(), {titulo, campo, c.tipo, QString()}});
    }
    std::stable_sort(impressas.begin(), impressas.end(),
                     [](const Impressa& a, const Impressa& b) { return a.left < b.left; });
    for (const Impressa& i : impressas)
        colunas.push_back(i.coluna);
    return colunas;
}

framework::SheetHeading PlanilhaRelatorio::cabecalho(const RelatorioPendentesReceber& relatorio,
                                                     DateTime dataBase) {
    framework::SheetHeading h;
    h.title = relatorio.ppRelatorio()->documentTitle();
    h.baseDate =
        QStringLiteral("Data Base: ") + dataBase.date().toString(QStringLiteral("dd/MM/yyyy"));
    // The filters that narrow the run, as the page header prints them; those left at "all"
    // ("0 - < Todos >", "<Todas>") say nothing. The grouping always counts.
    QStringList partes;
    for (const auto& [legenda, valor] : relatorio.filtrosImpressos()) {
        const bool vazio =
            std::none_of(valor.begin(), valor.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (vazio || legenda == QLatin1String("Data Base:") ||
            (valor.contains(QLatin1Char('<')) && legenda != QLatin1String("Agrupamento:")))
            continue;
        partes << legenda + QLatin1Char(' ') + valor.trimmed();
    }
    h.filters = partes.join(QStringLiteral("; "));
    return h;
}

} // namespace pendrec::pendentes
