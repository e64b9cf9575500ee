// The report end to end: pendrec-host loads the real plug-in, sets the window's controls by
// name, clicks "Imprime" and the printer output lands in a PDF, read back with pdftotext.
// Expected figures come from the title-by-title computation over the same database file.

#include "ErpFixture.h"
#include "Esperado.h"
#include "RelatorioBase.h"
#include "TestSupport.h"

#include "erp/sqlite/KovraErp.h"
#include "tests/platform/sheet/LibreOffice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace {

const QString& demoDb() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::createDemoDatabase(p.toStdString(), 300, 7, opcoesDemo());
        return p;
    }();
    return path;
}

// `saida` "--pdf" writes the report, "--xlsx" its rows (the file is then e.pdf, not read).
Execucao executaHost(const QStringList& acoes, QTemporaryDir& dir,
                     const QString& saida = QStringLiteral("--pdf")) {
    const QString arquivo =
        dir.filePath(saida == QLatin1String("--pdf") ? QStringLiteral("pendentes.pdf")
                                                     : QStringLiteral("pendentes.xlsx"));
    QProcess host;
    inicia(host, demoDb(), arquivo, acoes, ambiente(), saida);
    return termina(host, arquivo);
}

const QStringList kBase = acoesBase();

TEST(RelatorioPeloHost, ContaDataEClienteComOTotalGeral) {
    // In autocommit, and inside a transaction the host keeps open for the whole run, as an ERP
    // program does (the host fails the run when the plug-in ended or broke it).
    for (const QStringList& modo :
         {QStringList(), QStringList{QStringLiteral("--in-transaction")}}) {
        SCOPED_TRACE(modo.isEmpty() ? "autocommit" : "inside the host's transaction");
        QTemporaryDir dir;
        const Execucao e = executaHost(kBase + modo, dir);
        ASSERT_EQ(e.status, 0) << e.erro.toStdString();
        EXPECT_EQ(tamanhoPaginaPdf(e.pdf), QStringLiteral("842 x 595 pts (A4)"));

        ErpFixture erp(demoDb());
        const ResultadoEsperado r = calculaEsperado(erp, filtroBase());
        ASSERT_FALSE(r.titulos.empty());
        const QString resumo = linhaResumo(e.texto);
        EXPECT_TRUE(resumo.contains(dinheiro(r.soma(&TituloEsperado::atualizado, "N,X"))))
            << resumo.toStdString();
        EXPECT_TRUE(resumo.contains(dinheiro(r.soma(&TituloEsperado::bruto, "N,X"))))
            << resumo.toStdString();
        EXPECT_TRUE(resumo.contains(dinheiro(r.soma(&TituloEsperado::aberto, "N"))))
            << resumo.toStdString();

        std::set<long long> contas;
        for (const auto& [k, t] : r.titulos)
            contas.insert(t.empenho);
        EXPECT_EQ(e.texto.count(QStringLiteral("Total Conta Contábil")), int(contas.size()));
        for (const auto& [k, t] : r.titulos)
            EXPECT_TRUE(e.texto.contains(QStringLiteral(" %1 ").arg(t.chave))) << t.chave;
        EXPECT_TRUE(e.texto.contains(QStringLiteral("Empresa Local: 0 - <Todas>")));
        EXPECT_TRUE(e.texto.contains(QStringLiteral("Data Base: 15/03/2024")));
    }
}

TEST(RelatorioPeloHost, DataEClienteEOficioComHistorico) {
    QTemporaryDir dir;
    const Execucao e = executaHost(
        kBase + QStringList{QStringLiteral("--set"), QStringLiteral("rdgAgrupamento=1"),
                            QStringLiteral("--check"), QStringLiteral("CHK_ImprimirDados")},
        dir);
    ASSERT_EQ(e.status, 0) << e.erro.toStdString();
    EXPECT_EQ(tamanhoPaginaPdf(e.pdf), QStringLiteral("1008 x 612 pts"));
    ErpFixture erp(demoDb());
    const ResultadoEsperado r = calculaEsperado(erp, filtroBase());
    std::set<QString> datas;
    for (const auto& [k, t] : r.titulos)
        datas.insert(t.emissao);
    EXPECT_EQ(e.texto.count(QRegularExpression(QStringLiteral("^Emissão: \\d\\d/\\d\\d/\\d{4}"),
                                               QRegularExpression::MultilineOption)),
              int(datas.size()));
    EXPECT_FALSE(e.texto.contains(QStringLiteral("Total -")));
    EXPECT_TRUE(e.texto.contains(QStringLiteral("Agrupamento: Data e Cliente")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("CNPJ\\s+Histórico")).match(e.texto).hasMatch());
    EXPECT_TRUE(
        linhaResumo(e.texto).contains(dinheiro(r.soma(&TituloEsperado::atualizado, "N,X"))));
}

TEST(RelatorioPeloHost, DataBaseSemDataTerminaComAMensagem) {
    QTemporaryDir dir;
    const Execucao e = executaHost({QStringLiteral("--check"), QStringLiteral("cbxDataBase")}, dir);
    EXPECT_NE(e.status, 0);
    EXPECT_TRUE(e.erro.contains(
        QStringLiteral("ATENÇÃO: É necessário informar a data base. Por favor verifique.")))
        << e.erro.toStdString();
    EXPECT_FALSE(QFile::exists(e.pdf));
}

// One part of a workbook (a zip) as text, through Python's zipfile.
QString parteXlsx(const QString& xlsx, const QString& parte) {
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, zipfile; "
                             "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
                             ".decode())"),
              xlsx, parte});
    py.waitForFinished(30000);
    return QString::fromUtf8(py.readAllStandardOutput());
}

// The workbook written in place of paper reads like the printed report: the group keys, then
// the columns the report prints in its order and under its titles, one row per title, each
// column of one type and one format. Types and values are read back through LibreOffice's flat
// XML spreadsheet; expected figures come from the title-by-title computation.
TEST(RelatorioPeloHost, PlanilhaComAsColunasDoRelatorio) {
    if (!sheettest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    const Execucao e = executaHost(kBase, dir, QStringLiteral("--xlsx"));
    ASSERT_EQ(e.status, 0) << e.erro.toStdString();

    // It prints well: A4 landscape, wider than a page so at 72 % over as many pages across as
    // that takes (legible, see Relatorio.PlanilhaImpressaLegivel), the header row on every
    // page, the page numbers below.
    const QString planilha = parteXlsx(e.pdf, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(planilha.contains(QStringLiteral("state=\"frozen\""))) << "header row frozen";
    EXPECT_TRUE(planilha.contains(QStringLiteral("<autoFilter ref=\"A1:")));
    EXPECT_TRUE(planilha.contains(QStringLiteral("scale=\"72\"")));
    EXPECT_FALSE(planilha.contains(QStringLiteral("fitToPage")));
    EXPECT_TRUE(planilha.contains(QStringLiteral("orientation=\"landscape\"")));
    EXPECT_TRUE(planilha.contains(QStringLiteral("paperSize=\"9\""))) << "A4";
    EXPECT_TRUE(planilha.contains(QStringLiteral("<oddFooter>&amp;CPágina &amp;P de &amp;N<")));
    EXPECT_TRUE(parteXlsx(e.pdf, QStringLiteral("xl/workbook.xml"))
                    .contains(QStringLiteral("name=\"_xlnm.Print_Titles\" localSheetId=\"0\">"
                                             "'Relatório'!$1:$1<")));

    QString erro;
    const sheettest::TypedSheets lidas = sheettest::convertTyped({e.pdf}, &erro);
    ASSERT_EQ(lidas.size(), 1u) << erro.toStdString();
    const auto& abas = lidas.begin()->second;
    ASSERT_TRUE(abas.count(QStringLiteral("Relatório")));
    const sheettest::CellRows& linhas = abas.at(QStringLiteral("Relatório"));
    ASSERT_FALSE(linhas.empty());
    QStringList cabecalho;
    for (const sheettest::Cell& c : linhas.front())
        cabecalho << c.shown;
    // Grouping by account, emission date and customer, on A4: the printed titles of the columns
    // an A4 page holds (no history, no collection instruction), the currency symbol as "Moeda".
    EXPECT_EQ(cabecalho, (QStringList{"Conta Contábil", "Emissão",
                                      "Cliente",        "Emp.",
                                      "Local",          "Emissão",
                                      "Vencimento",     "Prazo",
                                      "Moeda",          "Valor Bruto",
                                      "Acréscimo",      "Desconto",
                                      "Líquido",        "Líquido Atualizado",
                                      "Chave",          "Documento",
                                      "Agente",         "Código",
                                      "Cliente",        "CNPJ"}));
    ASSERT_EQ(cabecalho.size(), 20);

    // One type and one format per column, over every row: (type, format) per column.
    struct Tipo {
        const char* tipo;
        const char* formato;
    };
    const Tipo tipos[] = {
        {"string", "@"},       {"date", "date"},      {"string", "@"},       {"float", "0"},
        {"float", "0"},        {"date", "date"},      {"date", "date"},      {"float", "#,##0"},
        {"string", "@"},       {"float", "#,##0.00"}, {"float", "#,##0.00"}, {"float", "#,##0.00"},
        {"float", "#,##0.00"}, {"float", "#,##0.00"}, {"float", "0"},        {"string", "@"},
        {"string", "@"},       {"float", "0"},        {"string", "@"},       {"string", "@"},
    };
    const auto celula = [&](std::size_t linha, int coluna) {
        const auto& l = linhas[linha];
        return std::size_t(coluna) < l.size() ? l[std::size_t(coluna)] : sheettest::Cell{};
    };
    for (std::size_t i = 1; i < linhas.size(); ++i)
        for (int c = 0; c < 20; ++c) {
            const sheettest::Cell x = celula(i, c);
            if (x.type.isEmpty() && (c == 7 || c == 16 || c == 19))
                continue; // no term, agent or document number for this title
            EXPECT_EQ(x.type, QLatin1String(tipos[c].tipo))
                << "row " << i << " " << cabecalho[c].toStdString() << " " << x;
            EXPECT_EQ(x.format, QLatin1String(tipos[c].formato))
                << "row " << i << " " << cabecalho[c].toStdString() << " " << x;
        }

    ErpFixture erp(demoDb());
    const ResultadoEsperado r = calculaEsperado(erp, filtroBase());
    ASSERT_FALSE(r.titulos.empty());
    EXPECT_EQ(linhas.size() - 1, r.titulos.size());
    const int chave = 14, atualizado = 13, emissao = 5, grupoEmissao = 1, codigo = 17, cifra = 8;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        const auto t = r.titulos.find(celula(i, chave).value.toLongLong());
        ASSERT_NE(t, r.titulos.end()) << celula(i, chave);
        EXPECT_NEAR(celula(i, atualizado).value.toDouble(), t->second.atualizado, 0.005)
            << t->first;
        EXPECT_EQ(celula(i, emissao).value.left(10), t->second.emissao.left(10)) << t->first;
        EXPECT_EQ(celula(i, grupoEmissao).value, celula(i, emissao).value);
        EXPECT_EQ(celula(i, codigo).value.toLongLong(), t->second.cliente) << t->first;
        EXPECT_EQ(celula(i, cifra).value, t->second.cifra) << t->first;
        // The group keys without the captions that head them in print.
        EXPECT_FALSE(celula(i, 0).value.startsWith(QStringLiteral("Conta Contábil")));
        EXPECT_TRUE(celula(i, 2).value.startsWith(QString::number(t->second.cliente) +
                                                  QStringLiteral(" - ")))
            << celula(i, 2);
    }

    // "Vencimentos": per customer and currency, the updated values by days overdue at the base
    // date. Expected: each title's updated value from the per-title computation, its bucket from
    // SQL over its due date, summed in cents.
    using Chave = std::pair<long long, QString>;        // customer, currency ("Total": -1)
    std::map<Chave, std::array<long long, 6>> esperado; // five buckets and the total
    std::map<long long, int> faixaDoTitulo;
    for (const QStringList& f : erp.rows(QStringLiteral(
             "SELECT SEQUENCIAL_TITULO_RECEBER, CASE "
             "WHEN julianday('2024-03-15') - julianday(date(DATA_VENCIMENTO)) <= 0 THEN 0 "
             "WHEN julianday('2024-03-15') - julianday(date(DATA_VENCIMENTO)) <= 30 THEN 1 "
             "WHEN julianday('2024-03-15') - julianday(date(DATA_VENCIMENTO)) <= 60 THEN 2 "
             "WHEN julianday('2024-03-15') - julianday(date(DATA_VENCIMENTO)) <= 90 THEN 3 "
             "ELSE 4 END FROM \"KOVRA_FIN.V_TITULO_RECEBER_GERAL\"")))
        faixaDoTitulo[f[0].toLongLong()] = f[1].toInt();
    std::set<int> faixasUsadas;
    for (const auto& [k, t] : r.titulos) {
        ASSERT_TRUE(faixaDoTitulo.count(k)) << k;
        const int faixa = faixaDoTitulo[k];
        faixasUsadas.insert(faixa);
        const long long centavos = std::llround(t.atualizado * 100);
        for (const Chave& c : {Chave{t.cliente, t.cifra}, Chave{-1, t.cifra}}) {
            esperado[c][std::size_t(faixa)] += centavos;
            esperado[c][5] += centavos;
        }
    }
    EXPECT_GE(faixasUsadas.size(), 3u) << "the demo data spans the buckets";

    // The customer totals of the report sheet itself, in cents.
    const auto centavos = [](const QString& valor) { return std::llround(valor.toDouble() * 100); };
    std::map<Chave, long long> doRelatorio;
    for (std::size_t i = 1; i < linhas.size(); ++i)
        doRelatorio[{celula(i, codigo).value.toLongLong(), celula(i, cifra).value}] +=
            centavos(celula(i, atualizado).value);

    ASSERT_TRUE(abas.count(QStringLiteral("Vencimentos")));
    const sheettest::CellRows& vencimentos = abas.at(QStringLiteral("Vencimentos"));
    ASSERT_FALSE(vencimentos.empty());
    QStringList titulos;
    for (const sheettest::Cell& c : vencimentos.front())
        titulos << c.shown;
    EXPECT_EQ(titulos, (QStringList{"Cliente", "Razão Social", "Moeda", "A vencer", "1–30", "31–60",
                                    "61–90", "Acima de 90", "Total"}));
    std::map<Chave, std::array<long long, 6>> lido;
    bool totais = false;
    for (std::size_t i = 1; i < vencimentos.size(); ++i) {
        const auto& l = vencimentos[i];
        ASSERT_GE(l.size(), 9u) << i;
        const bool total = l[0].value == QLatin1String("Total");
        EXPECT_TRUE(total || !totais) << "the totals close the sheet";
        totais = totais || total;
        EXPECT_EQ(l[0].type, QLatin1String(total ? "string" : "float"));
        const Chave c{total ? -1 : l[0].value.toLongLong(), l[2].value};
        EXPECT_FALSE(lido.count(c)) << "one row per customer and currency";
        for (int f = 0; f < 6; ++f) {
            EXPECT_EQ(l[std::size_t(3 + f)].format, QStringLiteral("#,##0.00"));
            lido[c][std::size_t(f)] = centavos(l[std::size_t(3 + f)].value);
        }
        if (!total) {
            EXPECT_EQ(lido[c][5], doRelatorio[c]) << "customer " << c.first;
        }
    }
    EXPECT_TRUE(totais);
    EXPECT_EQ(lido.size(), esperado.size());
    for (const auto& [c, valores] : esperado) {
        const auto l = lido.find(c);
        ASSERT_NE(l, lido.end()) << c.first << " " << c.second.toStdString();
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(l->second[std::size_t(f)], valores[std::size_t(f)])
                << "customer " << c.first << " " << c.second.toStdString() << " column " << f;
    }

    // Beside the table, a chart per currency: the five buckets of its total row, one series on
    // an axis of its own.
    const QString grafico = parteXlsx(e.pdf, QStringLiteral("xl/charts/chart1.xml"));
    EXPECT_TRUE(grafico.contains(QStringLiteral("<c:barDir val=\"col\"/>")));
    EXPECT_EQ(grafico.count(QStringLiteral("<c:ser>")), 1);
    EXPECT_TRUE(grafico.contains(QStringLiteral("Vencimentos em ")));
    EXPECT_TRUE(grafico.contains(QStringLiteral("<c:f>Vencimentos!$D$1:$H$1</c:f>")));
    EXPECT_TRUE(parteXlsx(e.pdf, QStringLiteral("xl/worksheets/sheet2.xml"))
                    .contains(QStringLiteral("<drawing r:id=")));
}

// For programs that read the file: every field of the rows under its own name.
TEST(RelatorioPeloHost, PlanilhaComOsCamposParaOutrosProgramas) {
    QTemporaryDir dir;
    const Execucao e = executaHost(kBase + QStringList{QStringLiteral("--xlsx-fields")}, dir,
                                   QStringLiteral("--xlsx"));
    ASSERT_EQ(e.status, 0) << e.erro.toStdString();
    const QString planilha = parteXlsx(e.pdf, QStringLiteral("xl/worksheets/sheet1.xml"));
    for (const char* campo : {"QUEBRA1", "DESCRICAO_QUEBRA1", "USUARIO", "CIFRA2",
                              "MOEDA_ESTRANGEIRA1_LIQUIDO", "SEQUENCIAL_TITULO_RECEBER"})
        EXPECT_TRUE(planilha.contains(QStringLiteral("<t>%1</t>").arg(QLatin1String(campo))))
            << campo;
    EXPECT_FALSE(planilha.contains(QStringLiteral("<t>Líquido Atualizado</t>")));
    EXPECT_FALSE(planilha.contains(QStringLiteral("<t>Conta Contábil</t>")));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
