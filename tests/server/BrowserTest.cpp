// A real browser against pendrec-server: Debian's chromium, headless, driven through
// chromedriver (WebDriver over HTTP). It logs in, fills the form by keyboard and mouse, runs a
// PDF and a workbook, downloads them, and they must equal pendrec-host's files for the same
// filters. With SERVER_SCREENSHOTS=FOLDER it leaves the pictures of the login, the form and a
// finished run there (docs/ keeps them).

#include "ServerRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace server_run;

namespace {

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The few WebDriver commands the test needs.
class WebDriver {
public:
    WebDriver(const QString& downloads) {
        port_ = freePort();
        driver_.start(QStandardPaths::findExecutable(QStringLiteral("chromedriver")),
                      {QStringLiteral("--port=%1").arg(port_)});
        for (int i = 0; i < 100 && !ready(); ++i)
            QThread::msleep(100);
        const QJsonObject prefs{{QStringLiteral("download.default_directory"), downloads},
                                {QStringLiteral("download.prompt_for_download"), false},
                                {QStringLiteral("plugins.always_open_pdf_externally"), true}};
        const QJsonObject chrome{
            {QStringLiteral("binary"), QStandardPaths::findExecutable(QStringLiteral("chromium"))},
            {QStringLiteral("args"),
             QJsonArray{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--window-size=900,1300")}},
            {QStringLiteral("prefs"), prefs}};
        const QJsonObject caps{
            {QStringLiteral("capabilities"),
             QJsonObject{{QStringLiteral("alwaysMatch"),
                          QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                                      {QStringLiteral("goog:chromeOptions"), chrome}}}}}};
        const QJsonObject answer = command("POST", "/session", caps);
        session_ = answer.value(QStringLiteral("sessionId")).toString().toLatin1();
        if (session_.isEmpty())
            ADD_FAILURE() << "no browser session: " << QJsonDocument(answer).toJson().constData();
    }
    ~WebDriver() {
        if (!session_.isEmpty())
            httpRequest(port_, "DELETE", "/session/" + session_);
        driver_.terminate();
        driver_.waitForFinished(5000);
    }
    bool started() const { return !session_.isEmpty(); }

    void go(const QString& url) { call("POST", "/url", {{QStringLiteral("url"), url}}); }
    QString url() { return call("GET", "/url").toString(); }
    QString source() { return call("GET", "/source").toString(); }
    QByteArray element(const QString& css) {
        const QJsonObject o = call("POST", "/element",
                                   {{QStringLiteral("using"), QStringLiteral("css selector")},
                                    {QStringLiteral("value"), css}})
                                  .toObject();
        return o.isEmpty() ? QByteArray() : o.constBegin().value().toString().toLatin1();
    }
    void click(const QString& css) { call("POST", "/element/" + element(css) + "/click"); }
    void type(const QString& css, const QString& text) {
        call("POST", "/element/" + element(css) + "/value", {{QStringLiteral("text"), text}});
    }
    void clear(const QString& css) { call("POST", "/element/" + element(css) + "/clear"); }
    void screenshot(const QString& file) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromBase64(call("GET", "/screenshot").toString().toLatin1()));
    }

private:
    bool ready() {
        return QJsonDocument::fromJson(httpRequest(port_, "GET", "/status").body)
            .object()
            .value(QStringLiteral("value"))
            .toObject()
            .value(QStringLiteral("ready"))
            .toBool();
    }
    QJsonObject command(const QByteArray& method, const QByteArray& path,
                        const QJsonObject& body = {}) {
        const Response r = httpRequest(
            port_, method, path,
            method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
            {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("value")).toObject();
    }
    QJsonValue call(const QByteArray& method, const QByteArray& path,
                    const QJsonObject& body = {}) {
        const Response r = httpRequest(
            port_, method, "/session/" + session_ + path,
            method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
            {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        const QJsonValue v =
            QJsonDocument::fromJson(r.body).object().value(QStringLiteral("value"));
        if (r.status != 200)
            ADD_FAILURE() << method.constData() << ' ' << path.constData() << ": "
                          << r.body.left(300).constData();
        return v;
    }

    QProcess driver_;
    int port_ = 0;
    QByteArray session_;
};

// The file a finished download left in `folder` with this suffix.
QString downloaded(const QString& folder, const QString& suffix) {
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        if (files.filter(QStringLiteral(".crdownload")).isEmpty())
            for (const QString& f : files)
                if (f.endsWith(suffix))
                    return QDir(folder).filePath(f);
        QThread::msleep(100);
    }
    return QString();
}

TEST(Browser, LogsInFillsTheFormAndGetsTheHostsPdfAndWorkbook) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/bootstrap --test)";
    QTemporaryDir dir;
    const QString pdfs = dir.filePath(QStringLiteral("pdf"));
    const QString sheets = dir.filePath(QStringLiteral("xlsx"));
    QDir().mkpath(pdfs);
    QDir().mkpath(sheets);
    const QString shots = qEnvironmentVariable("SERVER_SCREENSHOTS", dir.path());
    Server server;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    struct Case {
        const char* format;
        QStringList hostArguments;
        QString downloads;
    };
    const Case cases[] = {
        {"pdf",
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--set", "rdgAgrupamento=1",
          "--check", "CHK_ImprimirDados"},
         pdfs},
        {"xlsx",
         {"--check", "cbxDataBase", "--set", "edtDataBase=15/03/2024", "--set", "rdgAgrupamento=1",
          "--check", "CHK_ImprimirDados"},
         sheets},
    };
    for (const Case& c : cases) {
        WebDriver browser(c.downloads);
        ASSERT_TRUE(browser.started());
        const bool pdf = QByteArray(c.format) == "pdf";
        browser.go(base + QStringLiteral("/"));
        EXPECT_TRUE(browser.url().endsWith(QLatin1String("/login"))) << browser.url().toStdString();
        if (pdf)
            browser.screenshot(shots + QStringLiteral("/server-login.png"));
        browser.type(QStringLiteral("#usuario"), QStringLiteral("DEMO"));
        browser.type(QStringLiteral("#senha"), QString::fromLatin1(kPassword));
        browser.click(QStringLiteral("form.login button"));
        // The click may return before the form's page has replaced the login page.
        const QDeadlineTimer loggedIn(10000);
        while (!loggedIn.hasExpired() &&
               !browser.source().contains(QStringLiteral("name=\"cbxEmpresa\"")))
            QThread::msleep(200);
        ASSERT_TRUE(browser.source().contains(QStringLiteral("name=\"cbxEmpresa\"")))
            << browser.source().toStdString();

        if (pdf) {
            // The type-ahead (busca.js, under the page's script policy) lists the customers
            // whose names hold the typed text.
            const QString name =
                sqlColumn(
                    QStringLiteral(
                        "SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" ORDER BY CODIGO_CLIENTE"))
                    .value(0);
            ASSERT_GT(name.size(), 8);
            browser.type(QStringLiteral("#edtCliente"), name.left(8).toLower());
            const QDeadlineTimer listed(10000);
            while (!listed.hasExpired() && !browser.source().contains(name.toHtmlEscaped()))
                QThread::msleep(200);
            EXPECT_TRUE(browser.source().contains(name.toHtmlEscaped())) << name.toStdString();
            browser.clear(QStringLiteral("#edtCliente"));
        }
        browser.click(QStringLiteral("#cbxDataBase"));
        browser.type(QStringLiteral("#edtDataBase"), QStringLiteral("15/03/2024"));
        browser.click(QStringLiteral("input[name=rdgAgrupamento][value='1']"));
        browser.click(QStringLiteral("#CHK_ImprimirDados"));
        browser.click(
            QStringLiteral("input[name=formato][value='%1']").arg(QLatin1String(c.format)));
        if (pdf)
            browser.screenshot(shots + QStringLiteral("/server-form.png"));
        browser.click(QStringLiteral("#executar"));
        const QDeadlineTimer deadline(90000);
        while (!deadline.hasExpired() &&
               !browser.source().contains(QStringLiteral("id=\"arquivo\"")) &&
               !browser.source().contains(QStringLiteral("Falhou")))
            QThread::msleep(500);
        ASSERT_TRUE(browser.source().contains(QStringLiteral("id=\"arquivo\"")))
            << browser.source().toStdString();
        if (pdf)
            browser.screenshot(shots + QStringLiteral("/server-run.png"));
        browser.click(QStringLiteral("#arquivo"));
        const QString got = downloaded(c.downloads, QLatin1Char('.') + QLatin1String(c.format));
        ASSERT_FALSE(got.isEmpty()) << "nothing was downloaded";

        const QString expected = dir.filePath(QStringLiteral("host.") + QLatin1String(c.format));
        ASSERT_EQ(hostRun(expected, c.hostArguments), 0);
        if (pdf) {
            EXPECT_TRUE(pdfText(expected).contains(QStringLiteral("15/03/2024")));
            EXPECT_EQ(pdfText(got), pdfText(expected));
        } else {
            EXPECT_TRUE(workbookCells(expected).contains(QStringLiteral("<c ")));
            EXPECT_EQ(workbookCells(got), workbookCells(expected));
        }
    }
}

// The keys and schedules pages as a person uses them: a key made and shown once, which the API
// then takes; a schedule made from simple choices. With SERVER_SCREENSHOTS the pictures of both
// pages are left there.
TEST(Browser, MakesAKeyAndAScheduleThroughThePages) {
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/bootstrap --test)";
    QTemporaryDir dir;
    const QString shots = qEnvironmentVariable("SERVER_SCREENSHOTS", dir.path());
    const QString root = dir.filePath(QStringLiteral("entregas"));
    QDir().mkpath(root);
    Server server({QStringLiteral("PENDREC_SERVER_FOLDER_ROOT=") + root,
                   QStringLiteral("PENDREC_SERVER_TIME_ZONE=America/Sao_Paulo")});
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    WebDriver browser(dir.path());
    ASSERT_TRUE(browser.started());
    auto waitFor = [&browser](const QString& text) {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !browser.source().contains(text))
            QThread::msleep(200);
        return browser.source().contains(text);
    };
    browser.go(base + QStringLiteral("/login"));
    browser.type(QStringLiteral("#usuario"), QStringLiteral("DEMO"));
    browser.type(QStringLiteral("#senha"), QString::fromLatin1(kPassword));
    browser.click(QStringLiteral("form.login button"));
    ASSERT_TRUE(waitFor(QStringLiteral("name=\"cbxEmpresa\"")));

    browser.go(base + QStringLiteral("/chaves"));
    browser.type(QStringLiteral("#nome"), QStringLiteral("Planilha do financeiro"));
    browser.clear(QStringLiteral("#validade_dias"));
    browser.type(QStringLiteral("#validade_dias"), QStringLiteral("30"));
    browser.click(QStringLiteral("#criar"));
    ASSERT_TRUE(waitFor(QStringLiteral("id=\"chave\""))) << browser.source().toStdString();
    static const QRegularExpression shown(QStringLiteral("id=\"chave\">(pdk_[0-9a-f.]+)<"));
    const QByteArray key = shown.match(browser.source()).captured(1).toLatin1();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(browser.source().contains(QStringLiteral("Planilha do financeiro")));
    browser.screenshot(shots + QStringLiteral("/server-keys.png"));
    EXPECT_EQ(server
                  .request("GET", "/api/v1/relatorios", QByteArray(),
                           {{"Authorization", "Bearer " + key}})
                  .status,
              200);
    // Shown once: the list no longer holds it.
    browser.go(base + QStringLiteral("/chaves"));
    EXPECT_FALSE(browser.source().contains(QString::fromLatin1(key)));

    browser.go(base + QStringLiteral("/agendamentos"));
    browser.click(QStringLiteral("input[name=frequencia][value='semanal']"));
    browser.click(QStringLiteral("input[name=dia_semana][value='1']"));
    browser.click(QStringLiteral("input[name=dia_semana][value='3']"));
    browser.clear(QStringLiteral("#data_base"));
    browser.type(QStringLiteral("#data_base"), QStringLiteral("hoje-1"));
    browser.type(QStringLiteral("#pasta"), QStringLiteral("pendentes/{data}.pdf"));
    browser.click(QStringLiteral("#agendar"));
    ASSERT_TRUE(waitFor(QStringLiteral("0 7 * * 1,3"))) << browser.source().toStdString();
    browser.screenshot(shots + QStringLiteral("/server-schedules.png"));
    const QJsonArray saved =
        QJsonDocument::fromJson(server
                                    .request("GET", "/api/v1/agendamentos", QByteArray(),
                                             {{"Authorization", "Bearer " + key}})
                                    .body)
            .object()
            .value(QStringLiteral("agendamentos"))
            .toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()
                  .toObject()
                  .value(QStringLiteral("controles"))
                  .toObject()
                  .value(QStringLiteral("edtDataBase")),
              QStringLiteral("hoje-1"));
}

} // namespace
