// pendrec-host --script as a user runs it: the real plug-in's window and search dialog, driven
// line by line without a display. Expected names come from direct SQL on the same database.

#include "erp/KovraErp.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const char* const kRole = "script-host-role-password";
const char* const kPassword = "script-host-demo-password";

const QString& demoDb() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("demo.db"));
        kovra::DemoOptions options;
        options.rolePassword = kRole;
        options.demoPassword = kPassword;
        options.referenceDate = "2024-03-15";
        kovra::createDemoDatabase(p.toStdString(), 300, 11, options);
        return p;
    }();
    return path;
}

// First column of the first row, straight from SQLite.
QString sql(const QString& text) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(demoDb().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(out.isEmpty()) << text.toStdString();
    return out;
}

struct HostRun {
    int status = -1;
    QString stderrText;
    QString pdf;
    // The "pendrec-host: message: " lines, in order.
    QStringList messages() const {
        QStringList out;
        const QString prefix = QStringLiteral("pendrec-host: message: ");
        for (const QString& l : stderrText.split(QLatin1Char('\n')))
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }
};

HostRun runScript(const QString& script, const char* user = "DEMO", bool withPdf = true) {
    QTemporaryDir dir;
    HostRun r;
    const QString file = dir.filePath(QStringLiteral("script.txt"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    f.close();
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QString::fromLatin1(user));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(kPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--db"),     demoDb(),
                     QStringLiteral("--plugin"), QStringLiteral(PENDREC_PLUGIN),
                     QStringLiteral("--script"), file};
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    if (withPdf)
        args << QStringLiteral("--pdf") << pdf;
    host.start(QStringLiteral(PENDREC_HOST), args);
    if (!host.waitForFinished(120000))
        return r;
    r.status = host.exitCode();
    r.stderrText = QString::fromLocal8Bit(host.readAllStandardError());
    if (QFile::exists(pdf)) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        text.waitForFinished(30000);
        r.pdf = QString::fromUtf8(text.readAllStandardOutput());
    }
    return r;
}

TEST(ScriptHost, PicksChecksAndPrintsWithTheDescriptionsInTheHeader) {
    const QString servicos = sql(QStringLiteral(
        "SELECT DESCRICAO FROM \"KOVRA_GER.GRUPO_EMPENHO\" WHERE CODIGO_GRUPO_EMPENHO = 20"));
    const QString cliente = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.TITULO_RECEBER\" WHERE DATA_BAIXA IS NULL "
        "AND ORIGEM = 'F' AND CODIGO_INDICE = 1"));
    const QString razao = sql(
        QStringLiteral("SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" WHERE CODIGO_CLIENTE = %1")
            .arg(cliente));
    const QString real =
        sql(QStringLiteral("SELECT DESCRICAO FROM \"KOVRA_FIN.INDICE\" WHERE CODIGO_INDICE = 1"));
    const HostRun r = runScript(QStringLiteral("# the group through its search dialog\n"
                                               "click btnGrupo\n"
                                               "expect ComboBox1 Descrição\n"
                                               "expect ComboBox2 Contendo\n"
                                               "type Word_Search servi\n"
                                               "key Word_Search Enter\n"
                                               "expect edtGrupo 20\n"
                                               "expect txtGrupo %1\n"
                                               "type edtGrupo 0\n"
                                               "leave edtGrupo\n"
                                               "\n"
                                               "type edtMoeda 99\n"
                                               "leave edtMoeda\n"
                                               "expect lblDescMoeda < Todas >\n"
                                               "type edtMoeda 1\n"
                                               "key edtMoeda Enter\n"
                                               "expect lblDescMoeda %2\n"
                                               "type edtCliente %3\n"
                                               "leave edtCliente\n"
                                               "expect txtCliente %4\n"
                                               "print\n")
                                    .arg(servicos, real, cliente, razao));
    EXPECT_EQ(r.status, 0) << r.stderrText.toStdString();
    EXPECT_EQ(r.messages(), QStringList{QStringLiteral("Indice inválido ou não cadastrado.")});
    EXPECT_TRUE(r.pdf.contains(QStringLiteral("Cliente: %1 - %2").arg(cliente, razao)))
        << r.pdf.toStdString();
    EXPECT_TRUE(r.pdf.contains(QStringLiteral("Moeda: 1 - ") + real)) << r.pdf.toStdString();
}

TEST(ScriptHost, RestrictedLoginIsRefusedOutsideItsRegions) {
    const QString regiaoSul = sql(QStringLiteral(
        "SELECT NOME FROM \"KOVRA_FIN.REGIAO_VENDA\" WHERE SEQUENCIAL_REGIAO_VENDA = 3"));
    const QString matrizFora = sql(QStringLiteral(
        "SELECT MIN(CODIGO_CLIENTE) FROM \"KOVRA_FIN.CLIENTE\" WHERE CGC = CGC_MATRIZ AND "
        "IFNULL(SEQUENCIAL_REGIAO_VENDA, 0) NOT IN (2, 3)"));
    const HostRun r = runScript(QStringLiteral("type NumEdit1 4\n"
                                               "leave NumEdit1\n"
                                               "expect Label5 < Todas >\n"
                                               "type NumEdit1 0\n"
                                               "leave NumEdit1\n"
                                               "key NumEdit1 F3\n"
                                               "type Word_Search regi\n"
                                               "key Word_Search Enter\n"
                                               "expect NumEdit1 3\n"
                                               "expect Label5 %1\n"
                                               "type edtMatriz %2\n"
                                               "leave edtMatriz\n"
                                               "expect edtMatriz\n"
                                               "expect txtMatriz\n")
                                    .arg(regiaoSul, matrizFora),
                                "VENDEDOR_SUL", false);
    EXPECT_EQ(r.status, 0) << r.stderrText.toStdString();
    EXPECT_EQ(r.messages(),
              (QStringList{QStringLiteral("Região de venda não cadastrada para o usuário!"),
                           QStringLiteral("O \"CNPJ\" não existe ou o usuário não tem permissão de "
                                          "visualiza-lo!")}));
}

TEST(ScriptHost, ExitStatusTellsFailedChecksFromBadLines) {
    struct Case {
        const char* script;
        int status;
        const char* stderrHas;
    };
    const Case cases[] = {
        {"expect txtGrupo Nada\n", 1, "line 1: expect txtGrupo: \"< Todos >\", not \"Nada\""},
        {"# comment\n\nfrobnicate edtGrupo\n", 2, "line 3: unknown command \"frobnicate\""},
        {"type edtGrupo 10\nclick NoSuchButton\nexpect txtGrupo x\n", 2,
         "line 2: no control named NoSuchButton"},
        {"key edtGrupo F13\n", 2, "line 1: unknown key \"F13\""},
        {"print\n", 2, "line 1: print needs --pdf OUT.pdf"},
        // A search dialog left open is cancelled; the field stays as it was.
        {"click btnMoeda\n", 0, "the script ended with F_PesquisaGlobal5 open"},
        // A message box answered with a button it does not have.
        {"answer yes\ntype edtMoeda 99\nleave edtMoeda\n", 1, "the message offers OK, not yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const HostRun r = runScript(QString::fromUtf8(c.script), "DEMO", false);
        EXPECT_EQ(r.status, c.status) << r.stderrText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.stderrHas)))
            << r.stderrText.toStdString();
    }
}

} // namespace
