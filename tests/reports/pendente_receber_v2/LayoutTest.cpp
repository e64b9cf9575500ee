// The report layout on its own, over rows made up in the query text: the foreign-currency rule
// for negative totals, which the ERP's titles cannot produce, and the summary's lower line.

#include "ErpFixture.h"
#include "TestSupport.h"

#include "platform/db/Query.h"
#include "platform/report/Component.h"
#include "platform/report/Report.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// One title row with every column the layout prints; e1 and e2 are the updated foreign values.
QString linha(const char* quebra1, const char* quebra2, int chave, double nacional, double e1,
              double e2) {
    return QStringLiteral(
               "SELECT '%1' QUEBRA1, '%2' QUEBRA2, NULL QUEBRA3, 'Grupo %1' DESCRICAO_QUEBRA1, "
               "'%2' DESCRICAO_QUEBRA2, NULL DESCRICAO_QUEBRA3, 1 CODIGO_EMPRESA, "
               "1 CODIGO_EMPRESA_LOCAL, '2024-03-01 00:00:00' DATA_EMISSAO, "
               "'2024-04-01 00:00:00' DATA_VENCIMENTO, 31 PRAZO, %3 SEQUENCIAL_TITULO_RECEBER, "
               "'D%3' NUMERO_TITULO, 'H' HISTORICO, 'Agente' RAZAO_SOCIAL_REPRESENTANTE, "
               "7 CODIGO_CLIENTE, 'Cliente' RAZAO_SOCIAL_CLIENTE, '1' CNPJ_CLIENTE, "
               "%4 LIQUIDO, %4 LIQUIDO_ATUALIZADO, %4 VALOR_BRUTO, 0 ACRESCIMO, 0 DESCONTO, "
               "'R$' CIFRA2, 'DEMO' USUARIO, %4 MOEDA_NACIONAL_ATUALIZADO, "
               "%4 MOEDA_NACIONAL_LIQUIDO, %5 MOEDA_ESTRANGEIRA1_ATUALIZADO, "
               "%6 MOEDA_ESTRANGEIRA2_ATUALIZADO, %4 VALOR_BRUTO_MOEDA_NACIONAL, "
               "0 ACRESCIMO_MOEDA_NACIONAL, 0 DESCONTO_MOEDA_NACIONAL, "
               "NULL CODIGO_INSTRUCAO_COBRANCA, NULL DESCRICAO_INSTRUCAO_COBRANCA FROM DUAL")
        .arg(QLatin1String(quebra1), QLatin1String(quebra2))
        .arg(chave)
        .arg(nacional, 0, 'f', 2)
        .arg(e1, 0, 'f', 2)
        .arg(e2, 0, 'f', 2);
}

TEST(LayoutDoRelatorio, TotaisEstrangeirosNegativosNaoAparecem) {
    ErpFixture erp(50);
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    // Group A: a credit in the first foreign currency (total -50); group B: +30 in it.
    q.setSql(linha("A", "A1", 1, 100, -50, 0) + QStringLiteral(" UNION ALL ") +
             linha("B", "B1", 2, 200, 30, 0) + QStringLiteral(" ORDER BY 1, 2"));
    RelatorioPendentesReceber relatorio(&q);
    FiltrosImpressos f;
    f.itemAgrupamento = 1;
    relatorio.setFiltros(f);
    relatorio.setCifraNacional(QStringLiteral("R$"));
    relatorio.setCifraEstrangeira1(QStringLiteral("US$"));
    relatorio.setCifraEstrangeira2(QStringLiteral("EUR"));
    relatorio.configuraPagina(false, false);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("layout.pdf"));
    pendrec::report::Report* r = relatorio.ppRelatorio();
    r->setDeviceType(QStringLiteral("PDFFile"));
    r->setOutputFileName(pdf);
    r->print();
    const QStringList linhas = textoPdf(pdf).split(QLatin1Char('\n'));

    QStringList estrangeiras;
    for (const QString& l : linhas)
        if (l.contains(QStringLiteral("US$")) || l.contains(QStringLiteral("EUR")))
            estrangeiras << l.simplified();
    // Only group B's footers (second level, then first level) show the first foreign row; the
    // summary's total (-20) is hidden like group A's, and no second foreign row shows at all.
    EXPECT_EQ(estrangeiras, (QStringList{QStringLiteral("US$ ") + dinheiro(30),
                                         QStringLiteral("US$ ") + dinheiro(30)}));

    // Without a shown foreign row the summary's lower line sits under the national row.
    auto* linhaResumo = relatorio.component(QStringLiteral("ppLineResumo2"));
    auto* cifra = relatorio.component(QStringLiteral("lblCifraNacionalResumo"));
    EXPECT_NEAR(linhaResumo->topInches(), cifra->topInches() + cifra->heightInches() + 0.0417,
                1e-9);
    EXPECT_FALSE(relatorio.component(QStringLiteral("clcMoedaEstrangeira1Resumo"))->visible());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
