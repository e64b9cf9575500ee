/*
 * Shared steps for the end-to-end report tests: the demo database options, the host's environment,
 * the base filter and the reading of the result. A run is split in two: inicia launches the
 * process and returns at once, so a test can act on it or start a second one, and termina then
 * collects the outcome. Both need the same QProcess and output path.
 */
#include "RelatorioBase.h"

#include "ErpFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

const char* const kRole = "e2e-role-password";

kovra::DemoOptions opcoesDemo() {
    kovra::DemoOptions options;
    options.rolePassword = kRole;
    options.demoPassword = ErpFixture::kDemoPassword;
    options.referenceDate = "2024-03-15";
    return options;
}

QProcessEnvironment ambiente() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same kRole goes into the database through opcoesDemo(), so the two must stay equal.
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QStringLiteral("DEMO"));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"),
               QString::fromLatin1(ErpFixture::kDemoPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void inicia(QProcess& host, const QString& banco, const QString& arquivo, const QStringList& acoes,
            const QProcessEnvironment& env, const QString& saida) {
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(PENDREC_HOST),
               QStringList{QStringLiteral("--db"), banco, QStringLiteral("--plugin"),
                           QStringLiteral(PENDREC_PLUGIN), saida, arquivo} +
                   acoes);
}

Execucao termina(QProcess& host, const QString& arquivo) {
    Execucao e;
    e.pdf = arquivo;
    // After two minutes without an end, status keeps its -1 and erro and texto stay empty.
    if (!host.waitForFinished(120000))
        return e;
    e.status = host.exitCode();
    e.erro = QString::fromLocal8Bit(host.readAllStandardError());
    if (QFile::exists(arquivo) && arquivo.endsWith(QLatin1String(".pdf")))
        e.texto = textoPdf(arquivo);
    return e;
}

QStringList acoesBase() {
    return {QStringLiteral("--set"),   QStringLiteral("cbxEmpresa=0"),
            QStringLiteral("--check"), QStringLiteral("cbxDataBase"),
            QStringLiteral("--set"),   QStringLiteral("edtDataBase=15/03/2024")};
}

FiltroEsperado filtroBase() {
    FiltroEsperado f;
    // The same day as edtDataBase in acoesBase(); change both together, or the expected figures
    // part from the report's.
    f.dataBase = QStringLiteral("2024-03-15 00:00:00");
    f.filtraDataBase = true;
    return f;
}

QString linhaResumo(const QString& texto) {
    QString ultima;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("R$")) && !l.contains(QStringLiteral("Total")) &&
            QRegularExpression(QStringLiteral("^\\s+\\d+\\s+R\\$")).match(l).hasMatch())
            ultima = l;
    return ultima;
}
