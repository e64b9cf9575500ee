// The report layout on its own, over rows made up in the query text: the foreign-currency rule
// for negative totals, which the ERP's titles cannot produce, and the summary's lower line.

#include "ErpFixture.h"
#include "TestSupport.h"

#include "platform/db/Query.h"
#include "platform/report/model/Band.h"
#include "platform/report/model/Component.h"
#include "platform/report/model/DBText.h"
#include "platform/report/model/Label.h"
#include "platform/report/model/Memo.h"
#include "platform/report/model/Report.h"
#include "reports/pendente_receber_v2/RelatorioPendentesReceber.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

using namespace pendrec::pendentes;

namespace {

// One title row with every column the layout prints; e1 and e2 are the updated foreign values.
QString linha(const char* quebra1, const char* quebra2, int chave, double nacional, double e1,
              double e2, double acrescimo = 0, double desconto = 0) {
    return QStringLiteral(
               "SELECT '%1' QUEBRA1, '%2' QUEBRA2, NULL QUEBRA3, 'Grupo %1' DESCRICAO_QUEBRA1, "
               "'%2' DESCRICAO_QUEBRA2, NULL DESCRICAO_QUEBRA3, 1 CODIGO_EMPRESA, "
               "1 CODIGO_EMPRESA_LOCAL, '2024-03-01 00:00:00' DATA_EMISSAO, "
               "'2024-04-01 00:00:00' DATA_VENCIMENTO, 31 PRAZO, %3 SEQUENCIAL_TITULO_RECEBER, "
               "'D%3' NUMERO_TITULO, 'H' HISTORICO, 'Agente' RAZAO_SOCIAL_REPRESENTANTE, "
               "7 CODIGO_CLIENTE, 'Cliente' RAZAO_SOCIAL_CLIENTE, '1' CNPJ_CLIENTE, "
               "%4 LIQUIDO, %4 LIQUIDO_ATUALIZADO, %4 VALOR_BRUTO, %7 ACRESCIMO, %8 DESCONTO, "
               "'R$' CIFRA2, 'DEMO' USUARIO, %4 MOEDA_NACIONAL_ATUALIZADO, "
               "%4 MOEDA_NACIONAL_LIQUIDO, %5 MOEDA_ESTRANGEIRA1_ATUALIZADO, "
               "%6 MOEDA_ESTRANGEIRA2_ATUALIZADO, %4 VALOR_BRUTO_MOEDA_NACIONAL, "
               "%7 ACRESCIMO_MOEDA_NACIONAL, %8 DESCONTO_MOEDA_NACIONAL, "
               "NULL CODIGO_INSTRUCAO_COBRANCA, NULL DESCRICAO_INSTRUCAO_COBRANCA FROM DUAL")
        .arg(QLatin1String(quebra1), QLatin1String(quebra2))
        .arg(chave)
        .arg(nacional, 0, 'f', 2)
        .arg(e1, 0, 'f', 2)
        .arg(e2, 0, 'f', 2)
        .arg(acrescimo, 0, 'f', 2)
        .arg(desconto, 0, 'f', 2);
}

// The words of one page in printed rows, top to bottom, each left to right. A word belongs to the
// row whose first word's height holds its middle, so that an amount printed smaller or a little
// lower than the symbol beside it stays in that row.
std::vector<std::vector<PalavraPdf>> linhasImpressas(std::vector<PalavraPdf> palavras) {
    std::sort(palavras.begin(), palavras.end(),
              [](const auto& a, const auto& b) { return a.yMin + a.yMax < b.yMin + b.yMax; });
    std::vector<std::vector<PalavraPdf>> linhas;
    for (const PalavraPdf& p : palavras) {
        const double meio = (p.yMin + p.yMax) / 2;
        if (linhas.empty() || meio > linhas.back().front().yMax)
            linhas.emplace_back();
        linhas.back().push_back(p);
    }
    for (auto& l : linhas)
        std::sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    return linhas;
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

// Totals of 999,999,999.99 in every column of every footer and of the summary, read back from
// the PDF: no two words of a total row overlap, and each amount is one well-formed number.
TEST(LayoutDoRelatorio, TotaisGrandesNaoSeSobrepoem) {
    ErpFixture erp(50);
    const double v = 999999999.99;
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(linha("A", "A1", 1, v, v, v, v, v));
    RelatorioPendentesReceber relatorio(&q);
    FiltrosImpressos f;
    f.itemAgrupamento = 0; // three levels: three footers and the summary
    relatorio.setFiltros(f);
    relatorio.setCifraNacional(QStringLiteral("R$"));
    relatorio.setCifraEstrangeira1(QStringLiteral("US$"));
    relatorio.setCifraEstrangeira2(QStringLiteral("EUR"));
    relatorio.configuraPagina(false, false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grandes.pdf"));
    pendrec::report::Report* r = relatorio.ppRelatorio();
    r->setDeviceType(QStringLiteral("PDFFile"));
    r->setOutputFileName(pdf);
    r->print();

    std::vector<PalavraPdf> todas = palavrasPdf(pdf);
    for (const PalavraPdf& p : todas)
        ASSERT_EQ(p.pagina, 1);
    const auto linhas = linhasImpressas(std::move(todas));
    const QString valor = dinheiro(v);
    static const QRegularExpression numero(QStringLiteral("^[\\d.,()]*\\d[\\d.,()]*$"));
    int linhasNacionais = 0, linhasEstrangeiras = 0;
    for (const auto& palavras : linhas) {
        const bool detalhe = std::any_of(palavras.begin(), palavras.end(), [](const auto& p) {
            return p.texto == QLatin1String("Cliente");
        });
        int valores = 0;
        for (const PalavraPdf& p : palavras)
            valores += p.texto == valor;
        if (detalhe || std::none_of(palavras.begin(), palavras.end(), [&](const auto& p) {
                return numero.match(p.texto).hasMatch() && p.texto.contains(QLatin1Char('.'));
            }))
            continue;
        QStringList textos;
        for (const PalavraPdf& p : palavras)
            textos << p.texto;
        SCOPED_TRACE(textos.join(QLatin1Char(' ')).toStdString());
        for (size_t i = 0; i < palavras.size(); ++i) {
            const PalavraPdf& a = palavras[i];
            if (numero.match(a.texto).hasMatch() && a.texto.contains(QLatin1Char('.')))
                EXPECT_EQ(a.texto, valor);
            for (size_t j = i + 1; j < palavras.size(); ++j) {
                const PalavraPdf& b = palavras[j];
                EXPECT_TRUE(a.xMax <= b.xMin + 0.01 || b.xMax <= a.xMin + 0.01)
                    << a.texto.toStdString() << " overlaps " << b.texto.toStdString();
            }
        }
        if (valores == 5)
            ++linhasNacionais;
        else if (valores == 1)
            ++linhasEstrangeiras;
        else
            ADD_FAILURE() << valores << " amounts in a total row";
    }
    EXPECT_EQ(linhasNacionais, 4);
    EXPECT_EQ(linhasEstrangeiras, 8);
}

// One title row whose five money columns (national and per title alike) hold their own amounts,
// with the updated foreign values e1 and e2.
QString linhaValores(const double (&v)[5], double e1, double e2) {
    QString sql = linha("A", "A1", 1, 0, e1, e2, v[1], v[2]);
    const auto troca = [&](const char* de, double valor) {
        sql.replace(QStringLiteral("0.00 ") + QLatin1String(de),
                    QString::number(valor, 'f', 2) + QLatin1Char(' ') + QLatin1String(de));
    };
    troca("VALOR_BRUTO,", v[0]);
    troca("VALOR_BRUTO_MOEDA_NACIONAL", v[0]);
    troca("LIQUIDO,", v[3]);
    troca("MOEDA_NACIONAL_LIQUIDO", v[3]);
    troca("LIQUIDO_ATUALIZADO", v[4]);
    troca("MOEDA_NACIONAL_ATUALIZADO", v[4]);
    return sql;
}

// Each money amount of the printed page, in the detail row as in every footer and the summary,
// is whole and ends on its column's right edge within 0.5 mm; it
// stays inside its column, left of which its neighbour ends; and no two words of a row touch.
// Small amounts, the largest, and the largest credits, each read back with pdftotext -bbox.
TEST(LayoutDoRelatorio, ValoresETotaisSobSuasColunas) {
    constexpr double kMm = 72.0 / 25.4;
    const double maior = 999999999.99;
    struct Caso {
        const char* nome;
        double valores[5]; // bruto, acréscimo, desconto, líquido, atualizado
        double e1, e2;
    };
    const Caso casos[] = {
        {"pequenos", {1.5, 0.25, 0.1, 1.65, 2.05}, 3.5, 4.5},
        {"maiores", {maior, maior, maior, maior, maior}, maior, maior},
        {"creditos", {-maior, -maior, -maior, -maior, -maior}, maior, maior},
        {"mistos", {maior, 12.5, maior, 7.25, maior}, 0.5, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ErpFixture erp(50);
        pendrec::db::Query q(QStringLiteral("Data_Base"));
        q.setSql(linhaValores(caso.valores, caso.e1, caso.e2));
        RelatorioPendentesReceber relatorio(&q);
        FiltrosImpressos f;
        f.itemAgrupamento = 0; // three footers and the summary
        relatorio.setFiltros(f);
        relatorio.setCifraNacional(QStringLiteral("R$"));
        relatorio.setCifraEstrangeira1(QStringLiteral("US$"));
        relatorio.setCifraEstrangeira2(QStringLiteral("EUR"));
        relatorio.configuraPagina(false, false);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("colunas.pdf"));
        relatorio.ppRelatorio()->setDeviceType(QStringLiteral("PDFFile"));
        relatorio.ppRelatorio()->setOutputFileName(pdf);
        relatorio.ppRelatorio()->print();
        // A copy to look at: RPENDENTE_PDF_DIR=folder.
        if (const QString pasta = qEnvironmentVariable("RPENDENTE_PDF_DIR"); !pasta.isEmpty())
            QFile::copy(pdf,
                        pasta + QStringLiteral("/valores-%1.pdf").arg(QLatin1String(caso.nome)));

        std::vector<PalavraPdf> todas = palavrasPdf(pdf);
        for (const PalavraPdf& p : todas)
            ASSERT_EQ(p.pagina, 1);
        const auto linhas = linhasImpressas(std::move(todas));

        // The columns' right edges: the laid-out detail columns (left edge plus width, from the
        // left margin of 6.35 mm), "Valor Bruto" to "Líquido Atualizado".
        double bordas[5];
        const double colunas[5][2] = {
            {58.2, 17.7}, {76.2, 14.0}, {90.7, 12.7}, {105.8, 12.2}, {119.9, 19.8}};
        for (int c = 0; c < 5; ++c)
            bordas[c] = (6.35 + colunas[c][0] + colunas[c][1]) * kMm;

        QStringList esperados;
        for (double v : caso.valores)
            esperados << dinheiro(v);
        int linhasDetalhe = 0, linhasTotais = 0, linhasEstrangeiras = 0;
        for (const auto& palavras : linhas) {
            if (palavras.front().yMin < 45.0 * kMm) // the page header above the headings
                continue;
            QStringList textos;
            for (const PalavraPdf& p : palavras)
                textos << p.texto;
            SCOPED_TRACE(textos.join(QLatin1Char(' ')).toStdString());
            for (size_t i = 0; i + 1 < palavras.size(); ++i)
                EXPECT_LE(palavras[i].xMax, palavras[i + 1].xMin + 0.01)
                    << palavras[i].texto.toStdString() << " overlaps "
                    << palavras[i + 1].texto.toStdString();

            const bool detalhe = textos.contains(QStringLiteral("D1"));
            const bool nacional = textos.contains(QStringLiteral("R$"));
            const bool estrangeira =
                textos.contains(QStringLiteral("US$")) || textos.contains(QStringLiteral("EUR"));
            if (!detalhe && !nacional && !estrangeira)
                continue;
            // The amounts of the row, left to right, from the currency symbol on.
            std::vector<PalavraPdf> valores;
            double esquerda = 0; // right edge of the currency symbol
            for (const PalavraPdf& p : palavras) {
                if (p.texto == QLatin1String("R$") || p.texto == QLatin1String("US$") ||
                    p.texto == QLatin1String("EUR"))
                    esquerda = p.xMax;
                else if (esquerda > 0 && p.xMax < bordas[4] + 2 * kMm)
                    valores.push_back(p);
            }
            if (estrangeira) {
                ++linhasEstrangeiras;
                ASSERT_EQ(valores.size(), 1u);
                EXPECT_TRUE(valores[0].texto == dinheiro(caso.e1) ||
                            valores[0].texto == dinheiro(caso.e2))
                    << valores[0].texto.toStdString();
                EXPECT_NEAR(valores[0].xMax, bordas[4], 0.5 * kMm);
                EXPECT_GE(valores[0].xMin, bordas[3]);
                continue;
            }
            detalhe ? ++linhasDetalhe : ++linhasTotais;
            ASSERT_EQ(valores.size(), 5u);
            for (int c = 0; c < 5; ++c) {
                SCOPED_TRACE(c);
                EXPECT_EQ(valores[c].texto.toStdString(), esperados[c].toStdString()); // whole
                EXPECT_NEAR(valores[c].xMax, bordas[c], 0.5 * kMm);
                EXPECT_GE(valores[c].xMin, c == 0 ? esquerda : bordas[c - 1]);
            }
        }
        EXPECT_EQ(linhasDetalhe, 1);
        EXPECT_EQ(linhasTotais, 4);
        EXPECT_EQ(linhasEstrangeiras, caso.e2 > 0 ? 8 : caso.e1 > 0 ? 4 : 0);
    }
}

// The printed columns: heading, whether the heading is right-aligned, the detail field, where
// to look for its heading (left edge and width in millimetres), whether the value is
// right-aligned, and its format. Where the columns land on paper is checked on a printed page
// (ColunasImpressasSobOsTitulos), not against these figures.
struct Coluna {
    const char* titulo; // none for the currency symbol
    bool tituloDireita;
    const char* campo;
    double left;
    double largura;
    bool valorDireita;
    const char* formato;
};

const char* const kMoeda = "#,0.00;(#,0.00)";

const Coluna kColunas[] = {
    {"Emp.", false, "CODIGO_EMPRESA", 1.3, 6.1, false, nullptr},
    {"Local", true, "CODIGO_EMPRESA_LOCAL", 7.7, 7.1, false, nullptr},
    {"Emissão", false, "DATA_EMISSAO", 15.6, 13.5, false, nullptr},
    {"Vencimento", false, "DATA_VENCIMENTO", 29.9, 14.6, false, nullptr},
    {"Prazo", true, "PRAZO", 44.7, 7.4, true, "#,0;(#,0)"},
    {nullptr, false, "CIFRA2", 52.7, 4.8, true, nullptr},
    {"Valor Bruto", true, "VALOR_BRUTO", 58.2, 17.7, true, kMoeda},
    {"Acréscimo", true, "ACRESCIMO", 76.2, 14.0, true, kMoeda},
    {"Desconto", true, "DESCONTO", 90.7, 12.7, true, kMoeda},
    {"Líquido", true, "LIQUIDO", 105.8, 12.2, true, kMoeda},
    {"Líquido Atualizado", true, "LIQUIDO_ATUALIZADO", 119.9, 19.8, true, kMoeda},
    {"Chave", true, "SEQUENCIAL_TITULO_RECEBER", 140.5, 11.9, true, nullptr},
    {"Documento", true, "NUMERO_TITULO", 153.2, 17.7, true, nullptr},
    {"Agente", false, "RAZAO_SOCIAL_REPRESENTANTE", 172.0, 32.0, false, nullptr},
    {"Código", true, "CODIGO_CLIENTE", 205.1, 10.6, true, nullptr},
    {"Cliente", false, "RAZAO_SOCIAL_CLIENTE", 216.7, 36.8, false, nullptr},
    {"CNPJ", false, "CNPJ_CLIENTE", 254.5, 29.8, false, nullptr},
    {"Histórico", false, "HISTORICO", 286.0, 56.1, false, nullptr},
    {"Código", true, "CODIGO_INSTRUCAO_COBRANCA", 286.0, 9.0, true, nullptr},
    {"Instrução de Cobrança", false, "DESCRICAO_INSTRUCAO_COBRANCA", 296.3, 45.2, false, nullptr},
};

bool direita(const pendrec::report::TextComponent* t) {
    return (t->alignment() & Qt::AlignRight) != 0;
}

TEST(LayoutDoRelatorio, ColunasDoDetalheETitulos) {
    using namespace pendrec::report;
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    RelatorioPendentesReceber relatorio(&q);
    Report* r = relatorio.ppRelatorio();
    for (const Coluna& c : kColunas) {
        SCOPED_TRACE(c.campo);
        const TextComponent* valor = nullptr;
        for (const auto& comp : r->detail()->components()) {
            auto* db = dynamic_cast<const DBText*>(comp.get());
            auto* memo = dynamic_cast<const Memo*>(comp.get());
            if ((db && db->fieldName() == QLatin1String(c.campo)) ||
                (memo && memo->fieldName() == QLatin1String(c.campo))) {
                EXPECT_EQ(valor, nullptr) << "field printed twice";
                valor = static_cast<const TextComponent*>(comp.get());
            }
        }
        ASSERT_NE(valor, nullptr);
        EXPECT_NEAR(valor->top(), 0.0, 1e-9);
        EXPECT_EQ(direita(valor), c.valorDireita);
        EXPECT_EQ(valor->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(valor->font().pointSizeF(), 7.0);
        EXPECT_FALSE(valor->font().bold());
        if (auto* db = dynamic_cast<const DBText*>(valor); db && c.formato)
            EXPECT_EQ(db->displayFormat(), QLatin1String(c.formato));

        if (!c.titulo)
            continue;
        // Headings sit in the page header at 45.8 mm, bold, over their column; two columns
        // share "Código".
        const double meio = c.left + c.largura / 2;
        int titulos = 0;
        for (const auto& comp : r->pageHeader()->components()) {
            auto* l = dynamic_cast<const Label*>(comp.get());
            if (l && l->caption() == QString::fromUtf8(c.titulo) &&
                std::abs(l->top() - 45.8) < 1e-9 && l->left() <= meio &&
                meio <= l->left() + l->width()) {
                ++titulos;
                EXPECT_EQ(direita(l), c.tituloDireita);
                EXPECT_TRUE(l->font().bold());
                EXPECT_EQ(l->font().family(), QStringLiteral("Arial"));
            }
        }
        EXPECT_EQ(titulos, 1) << c.titulo;
    }
}

// The same columns read back from a printed page: each value's aligned edge sits under its
// heading's, and no two words of the heading row or of the detail row overlap. Every value is
// distinct, so each is found by its text.
TEST(LayoutDoRelatorio, ColunasImpressasSobOsTitulos) {
    ErpFixture erp(50);
    QString sql = linha("A", "A1", 456, 1234.5, 0, 0, 12.5, 7.25);
    sql.replace(QStringLiteral("1234.50 LIQUIDO_ATUALIZADO"),
                QStringLiteral("2345.60 LIQUIDO_ATUALIZADO"))
        .replace(QStringLiteral("1234.50 VALOR_BRUTO,"), QStringLiteral("3456.70 VALOR_BRUTO,"))
        .replace(QStringLiteral("1 CODIGO_EMPRESA_LOCAL"),
                 QStringLiteral("23 CODIGO_EMPRESA_LOCAL"))
        .replace(QStringLiteral("'1' CNPJ_CLIENTE"), QStringLiteral("'98' CNPJ_CLIENTE"))
        .replace(QStringLiteral("'Agente' RAZAO"), QStringLiteral("'Vendedora' RAZAO"))
        .replace(QStringLiteral("'Cliente' RAZAO"), QStringLiteral("'Compradora' RAZAO"));
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    RelatorioPendentesReceber relatorio(&q);
    FiltrosImpressos f;
    f.itemAgrupamento = 1;
    relatorio.setFiltros(f);
    relatorio.setCifraNacional(QStringLiteral("R$"));
    relatorio.configuraPagina(false, false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("colunas.pdf"));
    relatorio.ppRelatorio()->setDeviceType(QStringLiteral("PDFFile"));
    relatorio.ppRelatorio()->setOutputFileName(pdf);
    relatorio.ppRelatorio()->print();

    std::map<long, std::vector<PalavraPdf>> linhas;
    for (const PalavraPdf& p : palavrasPdf(pdf))
        if (p.pagina == 1)
            linhas[std::lround(p.yMin * 2)].push_back(p);
    auto linhaCom = [&](const char* palavra) -> const std::vector<PalavraPdf>* {
        for (const auto& [y, ps] : linhas)
            for (const PalavraPdf& p : ps)
                if (p.texto == QString::fromUtf8(palavra))
                    return &ps;
        return nullptr;
    };
    const auto* titulos = linhaCom("Vencimento");
    const auto* detalhe = linhaCom("D456");
    ASSERT_NE(titulos, nullptr);
    ASSERT_NE(detalhe, nullptr);
    ASSERT_NE(titulos, detalhe);
    for (const auto* l : {titulos, detalhe})
        for (size_t i = 0; i < l->size(); ++i)
            for (size_t j = i + 1; j < l->size(); ++j)
                EXPECT_TRUE((*l)[i].xMax <= (*l)[j].xMin + 0.01 ||
                            (*l)[j].xMax <= (*l)[i].xMin + 0.01)
                    << (*l)[i].texto.toStdString() << " overlaps " << (*l)[j].texto.toStdString();

    struct Impressa {
        const char* titulo;
        bool direita; // heading and value both right-aligned; false: both left-aligned
        QString valor;
        double avanco = 0; // mm the heading reaches past its values' aligned edge
    };
    const Impressa colunas[] = {
        {"Emp.", false, QStringLiteral("1")},
        {"Emissão", false, QStringLiteral("01/03/2024")},
        {"Vencimento", false, QStringLiteral("01/04/2024")},
        {"Prazo", true, QStringLiteral("31")},
        {"Valor Bruto", true, dinheiro(3456.7)},
        {"Acréscimo", true, dinheiro(12.5)},
        {"Desconto", true, dinheiro(7.25)},
        {"Líquido", true, dinheiro(1234.5)},
        // In 7 points like the others, this heading ends a millimetre right of its column, or
        // it would touch "Líquido".
        {"Líquido Atualizado", true, dinheiro(2345.6), 1.0},
        {"Chave", true, QStringLiteral("456")},
        {"Documento", true, QStringLiteral("D456")},
        {"Agente", false, QStringLiteral("Vendedora")},
        {"Código", true, QStringLiteral("7")},
        {"Cliente", false, QStringLiteral("Compradora")},
        {"CNPJ", false, QStringLiteral("98")},
    };
    for (const Impressa& c : colunas) {
        SCOPED_TRACE(c.titulo);
        const QStringList partes = QString::fromUtf8(c.titulo).split(QLatin1Char(' '));
        // The heading's aligned edge: the last word's right edge or the first word's left.
        const QString palavra = c.direita ? partes.last() : partes.first();
        const PalavraPdf* valor = nullptr;
        for (const PalavraPdf& p : *detalhe)
            if (p.texto == c.valor)
                valor = &p;
        ASSERT_NE(valor, nullptr) << c.valor.toStdString();
        const double borda = c.direita ? valor->xMax : valor->xMin;
        double melhor = 1e9;
        for (const PalavraPdf& p : *titulos)
            if (p.texto == palavra)
                melhor = std::min(melhor, std::abs((c.direita ? p.xMax : p.xMin) - borda -
                                                   c.avanco * 72.0 / 25.4));
        EXPECT_LE(melhor, 0.75) << c.valor.toStdString();
    }
    // Every heading prints in the same size: its words are as high as the others.
    for (const PalavraPdf& p : *titulos)
        EXPECT_NEAR(p.yMax - p.yMin, titulos->front().yMax - titulos->front().yMin, 0.05)
            << p.texto.toStdString();
}

// A name longer than its column (agent, customer) is cut after a whole character and ends in
// "…" inside the column; a name that fits prints whole.
TEST(LayoutDoRelatorio, NomesLongosTerminamEmReticencias) {
    constexpr double kMm = 72.0 / 25.4;
    const QString agente = QStringLiteral("Representações Comerciais Irmãos Albuquerque Ltda");
    const QString cliente =
        QStringLiteral("Distribuidora de Medicamentos e Produtos Farmacêuticos São João");
    ErpFixture erp(50);
    QString sql = linha("A", "A1", 456, 10, 0, 0);
    sql.replace(QStringLiteral("'Agente' RAZAO"),
                QLatin1Char('\'') + agente + QStringLiteral("' RAZAO"));
    sql.replace(QStringLiteral("'Cliente' RAZAO"), QStringLiteral("'Ana' RAZAO"));
    const QString sql2 = linha("A", "A1", 457, 20, 0, 0)
                             .replace(QStringLiteral("'Cliente' RAZAO"),
                                      QLatin1Char('\'') + cliente + QStringLiteral("' RAZAO"));
    pendrec::db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql + QStringLiteral(" UNION ALL ") + sql2 + QStringLiteral(" ORDER BY 12"));
    RelatorioPendentesReceber relatorio(&q);
    FiltrosImpressos f;
    f.itemAgrupamento = 1;
    relatorio.setFiltros(f);
    relatorio.setCifraNacional(QStringLiteral("R$"));
    relatorio.configuraPagina(false, false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("nomes.pdf"));
    relatorio.ppRelatorio()->setDeviceType(QStringLiteral("PDFFile"));
    relatorio.ppRelatorio()->setOutputFileName(pdf);
    relatorio.ppRelatorio()->print();

    // The words printed in a column (left edge and width in mm) of the detail row holding `chave`.
    const auto linhas = linhasImpressas(palavrasPdf(pdf));
    const auto coluna = [&](const char* chave, double left, double largura) {
        QStringList palavras;
        double direita = 0;
        for (const auto& l : linhas) {
            if (std::none_of(l.begin(), l.end(),
                             [&](const auto& p) { return p.texto == QLatin1String(chave); }))
                continue;
            for (const PalavraPdf& p : l)
                if (p.xMin >= (6.35 + left) * kMm - 0.5 && p.xMin < (6.35 + left + largura) * kMm) {
                    palavras << p.texto;
                    direita = std::max(direita, p.xMax);
                }
        }
        EXPECT_LE(direita, (6.35 + left + largura) * kMm + 0.3) << chave;
        return palavras.join(QLatin1Char(' '));
    };
    const struct {
        const char* chave;
        double left, largura;
        QString nome;
    } casos[] = {
        {"D456", 172.0, 32.0, agente},
        {"D457", 216.7, 36.8, cliente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        const QString impresso = coluna(c.chave, c.left, c.largura);
        ASSERT_TRUE(impresso.endsWith(QChar(0x2026))) << impresso.toStdString();
        const QString inicio = impresso.chopped(1);
        EXPECT_GE(inicio.size(), 10);
        EXPECT_TRUE(c.nome.startsWith(inicio)) << impresso.toStdString();
        EXPECT_FALSE(inicio.endsWith(QLatin1Char(' ')));
    }
    EXPECT_EQ(coluna("D456", 216.7, 36.8), QStringLiteral("Ana"));
    EXPECT_EQ(coluna("D457", 172.0, 32.0), QStringLiteral("Agente"));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
