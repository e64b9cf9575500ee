// The report end to end: pendrec-host loads the real plug-in, sets the window's controls by
// name, clicks "Imprime" and the printer output lands in a PDF, read back with pdftotext.
// Expected figures come from the title-by-title computation over the same database file.

#include "ErpFixture.h"
#include "Esperado.h"
#include "TestSupport.h"

#include "erp/KovraErp.h"
#include "tests/platform/sheet/LibreOffice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

namespace {

const char* const kRole = "e2e-role-password";

const QString& demoDb() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::DemoOptions options;
        options.rolePassword = kRole;
        options.demoPassword = ErpFixture::kDemoPassword;
        options.referenceDate = "2024-03-15";
        kovra::createDemoDatabase(p.toStdString(), 300, 7, options);
        return p;
    }();
    return path;
}

struct Execucao {
    int status = -1;
    QString erro;
    QString pdf;
    QString texto;
};

// `saida` "--pdf" writes the report, "--xlsx" its rows (the file is then e.pdf, not read).
Execucao executaHost(const QStringList& acoes, QTemporaryDir& dir,
                     const QString& saida = QStringLiteral("--pdf")) {
    Execucao e;
    e.pdf = dir.filePath(saida == QLatin1String("--pdf") ? QStringLiteral("pendentes.pdf")
                                                         : QStringLiteral("pendentes.xlsx"));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QStringLiteral("DEMO"));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"),
               QString::fromLatin1(ErpFixture::kDemoPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(PENDREC_HOST),
               QStringList{QStringLiteral("--db"), demoDb(), QStringLiteral("--plugin"),
                           QStringLiteral(PENDREC_PLUGIN), saida, e.pdf} +
                   acoes);
    if (!host.waitForFinished(120000))
        return e;
    e.status = host.exitCode();
    e.erro = QString::fromLocal8Bit(host.readAllStandardError());
    if (QFile::exists(e.pdf) && saida == QLatin1String("--pdf"))
        e.texto = textoPdf(e.pdf);
    return e;
}

const QStringList kBase = {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
                           QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
                           QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};

FiltroEsperado filtroBase() {
    FiltroEsperado f;
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    f.filtraDataBase = true;
    return f;
}

// The summary's national row: the last line with the national symbol and no caption.
QString linhaResumo(const QString& texto) {
    QString ultima;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("R$")) && !l.contains(QStringLiteral("Total")) &&
            QRegularExpression(QStringLiteral("^\\s+\\d+\\s+R\\$")).match(l).hasMatch())
            ultima = l;
    return ultima;
}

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
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
