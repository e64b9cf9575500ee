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
    QTemporaryDir dir;
    const Execucao e = executaHost(kBase, dir);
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

TEST(RelatorioPeloHost, PlanilhaComAsLinhasDoRelatorio) {
    if (!sheettest::haveLibreOffice())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    const Execucao e = executaHost(kBase, dir, QStringLiteral("--xlsx"));
    ASSERT_EQ(e.status, 0) << e.erro.toStdString();

    const QString planilha = parteXlsx(e.pdf, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(planilha.contains(QStringLiteral("state=\"frozen\""))) << "header row frozen";
    EXPECT_TRUE(planilha.contains(QStringLiteral("<autoFilter ref=\"A1:")));
    EXPECT_TRUE(planilha.contains(QStringLiteral("<cols>")));
    const QString estilos = parteXlsx(e.pdf, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(estilos.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("<b/>")));

    QString erro;
    const sheettest::Sheets lidas = sheettest::convertAll({e.pdf}, &erro);
    ASSERT_EQ(lidas.size(), 1u) << erro.toStdString();
    const sheettest::Rows& linhas = lidas.begin()->second.at(QStringLiteral("Relatório"));
    ASSERT_FALSE(linhas.empty());
    const QStringList cabecalho = linhas.front();
    const auto coluna = [&](const char* nome) {
        return int(cabecalho.indexOf(QString::fromLatin1(nome)));
    };
    const int chave = coluna("SEQUENCIAL_TITULO_RECEBER");
    const int atualizado = coluna("LIQUIDO_ATUALIZADO");
    const int emissao = coluna("DATA_EMISSAO");
    ASSERT_GE(chave, 0);
    ASSERT_GE(atualizado, 0);
    ASSERT_GE(emissao, 0);

    ErpFixture erp(demoDb());
    const ResultadoEsperado r = calculaEsperado(erp, filtroBase());
    ASSERT_FALSE(r.titulos.empty());
    EXPECT_EQ(linhas.size() - 1, r.titulos.size());
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        const QStringList& l = linhas[i];
        const auto t = r.titulos.find(l.at(chave).toLongLong());
        ASSERT_NE(t, r.titulos.end()) << l.at(chave).toStdString();
        // Money as "#,##0.00" under the en-US reading: "12,762.36".
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d{1,3}(,\\d{3})*\\.\\d\\d$"))
                        .match(l.at(atualizado))
                        .hasMatch())
            << l.at(atualizado).toStdString();
        EXPECT_NEAR(QString(l.at(atualizado)).remove(QLatin1Char(',')).toDouble(),
                    t->second.atualizado, 0.005)
            << t->first;
        // Dates as dates, shown in the sheet's date format.
        const QString iso = t->second.emissao.left(10);
        EXPECT_EQ(l.at(emissao), iso.mid(8, 2) + QLatin1Char('/') + iso.mid(5, 2) +
                                     QLatin1Char('/') + iso.left(4));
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
    const int cliente = coluna("CODIGO_CLIENTE");
    const int cifra = coluna("CIFRA2");
    ASSERT_GE(cliente, 0);
    ASSERT_GE(cifra, 0);
    const auto centavos = [](const QString& texto) {
        return std::llround(QString(texto).remove(QLatin1Char(',')).toDouble() * 100);
    };
    std::map<Chave, long long> doRelatorio;
    for (std::size_t i = 1; i < linhas.size(); ++i)
        doRelatorio[{linhas[i].at(cliente).toLongLong(), linhas[i].at(cifra)}] +=
            centavos(linhas[i].at(atualizado));

    const auto aba = lidas.begin()->second.find(QStringLiteral("Vencimentos"));
    ASSERT_NE(aba, lidas.begin()->second.end());
    const sheettest::Rows& vencimentos = aba->second;
    ASSERT_FALSE(vencimentos.empty());
    EXPECT_EQ(vencimentos.front(),
              (QStringList{QStringLiteral("Cliente"), QStringLiteral("Razão Social"),
                           QStringLiteral("Moeda"), QStringLiteral("A vencer"),
                           QStringLiteral("1–30"), QStringLiteral("31–60"), QStringLiteral("61–90"),
                           QStringLiteral("Acima de 90"), QStringLiteral("Total")}));
    std::map<Chave, std::array<long long, 6>> lido;
    bool totais = false;
    for (std::size_t i = 1; i < vencimentos.size(); ++i) {
        const QStringList& l = vencimentos[i];
        ASSERT_GE(l.size(), 9) << l.join(QLatin1Char(';')).toStdString();
        const bool total = l.at(0) == QLatin1String("Total");
        EXPECT_TRUE(total || !totais) << "the totals close the sheet";
        totais = totais || total;
        const Chave c{total ? -1 : l.at(0).toLongLong(), l.at(2)};
        EXPECT_FALSE(lido.count(c)) << "one row per customer and currency";
        for (int f = 0; f < 6; ++f)
            lido[c][std::size_t(f)] = centavos(l.at(3 + f));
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
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
