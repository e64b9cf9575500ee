/*
 * Sums the updated value of the report's rows per customer and currency into overdue buckets, then
 * lays the result out as a worksheet with total rows and charts. Rows go in one at a time through
 * adiciona, which picks the bucket with faixa and adds exact integers to the map; escreve runs
 * after the last row, since it reads the map as it then stands. Totals per currency are not
 * gathered on the way but added up while the customer rows are written, and the charts point at
 * those total rows.
 */
#include "reports/pendente_receber_v2/PlanilhaVencimentos.h"

#include "framework/ReportWorkbook.h"
#include "platform/report/model/Calc.h"
#include "platform/report/pipeline/DataPipeline.h"
#include "platform/sheet/Workbook.h"

#include <numeric>

using pendrec::DateTime;
using pendrec::framework::ReportWorkbook;
using pendrec::report::Calc;
using pendrec::report::DataPipeline;

namespace pendrec::pendentes {

PlanilhaVencimentos::PlanilhaVencimentos(DateTime dataBase) : dataBase_(dataBase.date()) {}

// A title due on the base date itself counts as not yet due. The upper limits are inclusive: 30
// days falls in bucket 1, 31 in bucket 2, 90 in bucket 3 and 91 in bucket 4.
int PlanilhaVencimentos::faixa(int dias) {
    if (dias <= 0)
        return 0;
    if (dias <= 30)
        return 1;
    if (dias <= 60)
        return 2;
    if (dias <= 90)
        return 3;
    return 4;
}

void PlanilhaVencimentos::adiciona(const DataPipeline& linha) {
    // The field positions are looked up on the first row and reused, so later rows must come from
    // a pipeline with the same fields. The index tested here is assigned last and stands for all
    // five.
    if (campoAtualizado_ < 0) {
        campoCliente_ = linha.fieldIndex(QStringLiteral("CODIGO_CLIENTE"));
        campoRazao_ = linha.fieldIndex(QStringLiteral("RAZAO_SOCIAL_CLIENTE"));
        campoCifra_ = linha.fieldIndex(QStringLiteral("CIFRA2"));
        campoVencimento_ = linha.fieldIndex(QStringLiteral("DATA_VENCIMENTO"));
        campoAtualizado_ = linha.fieldIndex(QStringLiteral("LIQUIDO_ATUALIZADO"));
    }
    const pendrec::Variant valor = linha.value(campoAtualizado_);
    if (valor.isNullOrEmpty())
        return; // the report's sums skip it too
    const pendrec::Variant vencimento = linha.value(campoVencimento_);
    // daysTo is positive when the due date lies before the base date: due on 10 March with a base
    // date of 14 April gives 35 days, bucket 2. A row without a due date counts as not yet due.
    const int dias =
        vencimento.isNullOrEmpty() ? 0 : int(vencimento.toDateTime().date().daysTo(dataBase_));
    // The first row of a customer and currency creates the entry with zeroed buckets; a customer
    // with titles in two currencies gets two entries, so amounts of different currencies are not
    // added together.
    Cliente& c =
        clientes_[{linha.value(campoCliente_).toInt64(), linha.value(campoCifra_).toString()}];
    if (c.razao.isEmpty())
        c.razao = linha.value(campoRazao_).toString();
    // Integer sum in units of 1/10000: 12.34 is added as 123400, without rounding drift.
    c.faixas[std::size_t(faixa(dias))] += Calc::scaledOf(valor);
}

void PlanilhaVencimentos::escreve(ReportWorkbook& planilha) const {
    pendrec::sheet::Workbook& book = planilha.workbook();
    const int s = book.addSheet();
    book.setSheetName(s, QStringLiteral("Vencimentos"));
    const QStringList cabecalho = {
        QStringLiteral("Cliente"),  QStringLiteral("Razão Social"), QStringLiteral("Moeda"),
        QStringLiteral("A vencer"), QStringLiteral("1–30"),         QStringLiteral("31–60"),
        QStringLiteral("61–90"),    QStringLiteral("Acima de 90"),  QStringLiteral("Total")};
    for (int c = 0; c < int(cabecalho.size()); ++c)
        book.setText(s, c, 0, cabecalho.at(c), planilha.headerStyle());

    // Writes buckets into columns 3 to 7 and their sum into column 8. The sum is taken on the
    // integers and divided by 10000 only at the end.
    const auto valores = [&](int linha, const std::array<std::int64_t, kFaixas>& faixas,
                             int estilo) {
        for (int f = 0; f < kFaixas; ++f)
            book.setFloat(s, 3 + f, linha, double(faixas[std::size_t(f)]) / 10000.0, estilo);
        book.setFloat(s, 3 + kFaixas, linha,
                      double(std::accumulate(faixas.begin(), faixas.end(), std::int64_t(0))) /
                          10000.0,
                      estilo);
    };
    std::map<QString, std::array<std::int64_t, kFaixas>> totais;
    int linha = 0;
    for (const auto& [chave, cliente] : clientes_) {
        ++linha;
        book.setInteger(s, 0, linha, chave.first);
        book.setText(s, 1, linha, cliente.razao);
        book.setText(s, 2, linha, chave.second);
        valores(linha, cliente.faixas, planilha.moneyStyle());
        auto& total = totais[chave.second];
        for (int f = 0; f < kFaixas; ++f)
            total[std::size_t(f)] += cliente.faixas[std::size_t(f)];
    }
    // Last customer row, or 0 (the heading) when there are none. It ends the filter range and
    // locates the total rows for the charts.
    const int ultimoCliente = linha;
    for (const auto& [cifra, total] : totais) {
        ++linha;
        book.setText(s, 0, linha, QStringLiteral("Total"), planilha.headerStyle());
        book.setText(s, 2, linha, cifra, planilha.headerStyle());
        valores(linha, total, planilha.moneyStyle());
    }
    book.setColumnWidth(s, 0, 10);
    book.setColumnWidth(s, 1, 40);
    book.setColumnWidth(s, 2, 8);
    for (int c = 3; c < int(cabecalho.size()); ++c)
        book.setColumnWidth(s, c, 16);
    book.freezePanes(s, 1, 0);
    // The range stops before the total rows, so filtering customers leaves them out.
    book.setAutoFilter(s, 0, 0, ultimoCliente, int(cabecalho.size()) - 1);
    book.setPrintLayout(s, planilha.printLayout());
    // Beside the table, one chart per currency of its total row's five buckets, each on an axis
    // of its own: in one chart the foreign currencies' columns would stand near zero beside the
    // national one's.
    constexpr int kLinhasPorGrafico = 15; // rows of 20 pixels: the chart and a gap
    int n = 0;
    for (const auto& [cifra, total] : totais) {
        pendrec::sheet::StackedColumnChart grafico;
        grafico.title = QStringLiteral("Vencimentos em ") + cifra;
        grafico.categoryAxis = QStringLiteral("Dias de atraso");
        grafico.valueAxis = QStringLiteral("Líquido atualizado (") + cifra + QLatin1Char(')');
        grafico.valueFormat = QStringLiteral("#,##0");
        grafico.dataSheet = s;
        grafico.headerRow = 0;
        // The map is walked in the same order as when the totals were written: with 12 customers,
        // the first currency's total is on row 13 and the second's on row 14.
        grafico.firstRow = grafico.lastRow = ultimoCliente + 1 + n;
        grafico.categoryColumn = 2;
        grafico.firstValueColumn = 3;
        // Stops at the last bucket, so the Total column stays out of the chart.
        grafico.lastValueColumn = 3 + kFaixas - 1;
        grafico.seriesByRow = true;
        grafico.anchorColumn = int(cabecalho.size()) + 1;
        grafico.anchorRow = 1 + n * kLinhasPorGrafico;
        grafico.width = 560;
        grafico.height = 260;
        book.addChart(s, grafico);
        ++n;
    }
}

} // namespace pendrec::pendentes
