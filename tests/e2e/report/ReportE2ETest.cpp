// The report end to end: pendrec-host loads the real plug-in, sets the window's controls by
// name, clicks "Imprime" and the printer output lands in a PDF, read back with pdftotext.
// Expected figures come from the title-by-title computation over the same database file.

#include "ErpFixture.h"
#include "Esperado.h"
#include "TestSupport.h"

#include "erp/KovraErp.h"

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

Execucao executaHost(const QStringList& acoes, QTemporaryDir& dir) {
    Execucao e;
    e.pdf = dir.filePath(QStringLiteral("pendentes.pdf"));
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
                           QStringLiteral(PENDREC_PLUGIN), QStringLiteral("--pdf"), e.pdf} +
                   acoes);
    if (!host.waitForFinished(120000))
        return e;
    e.status = host.exitCode();
    e.erro = QString::fromLocal8Bit(host.readAllStandardError());
    if (QFile::exists(e.pdf))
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
