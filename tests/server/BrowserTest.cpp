// A real browser against pendrec-server: Debian's chromium, headless, driven through
// chromedriver (WebDriver over HTTP). It logs in, fills the form by keyboard and mouse, runs a
// PDF and a workbook, downloads them, and they must equal pendrec-host's files for the same
// filters. With SERVER_SCREENSHOTS=FOLDER it leaves the pictures of the login, the form and a
// finished run there (docs/ keeps them).

#include "ServerRun.h"
#include "tests/tools/host/ExpectedTotals.h"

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

// Listening on port 0 makes the system choose an unused port. The probe closes when it goes out of
// scope on return, and that lets chromedriver bind the same number afterwards.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The few WebDriver commands the test needs.
class WebDriver {
public:
    // Starts chromedriver, waits until it answers, then opens one browser session whose files land
    // in `downloads`. A session that doesn't open is recorded as a test failure but nothing is
    // thrown, so the tests check started() before they send commands.
    WebDriver(const QString& downloads) {
        port_ = freePort();
        driver_.start(QStandardPaths::findExecutable(QStringLiteral("chromedriver")),
                      {QStringLiteral("--port=%1").arg(port_)});
        // Up to 100 tries with 100 ms between them, so about 10 seconds plus the time of the
        // requests. If it still isn't ready, the session request below goes out anyway and its
        // empty session id reports the problem.
        for (int i = 0; i < 100 && !ready(); ++i)
            QThread::msleep(100);
        // Downloads must finish with nobody there to answer a dialog, so the prompt is off. PDFs
        // are set to be saved: otherwise the browser would show them in its own viewer and
        // downloaded() would find no file.
        const QJsonObject prefs{{QStringLiteral("download.default_directory"), downloads},
                                {QStringLiteral("download.prompt_for_download"), false},
                                {QStringLiteral("plugins.always_open_pdf_externally"), true}};
        // Chromium refuses to run as root with its sandbox on, as is usual in a container, hence
        // --no-sandbox. The 900x1300 window is the size the first test goes back to after its
        // phone-width checks.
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
        // No session exists yet, so this goes through command() and not call(), which puts the
        // session id in the path. On an error the same `value` object holds the driver's
        // explanation, and the message below prints it.
        const QJsonObject answer = command("POST", "/session", caps);
        session_ = answer.value(QStringLiteral("sessionId")).toString().toLatin1();
        if (session_.isEmpty())
            ADD_FAILURE() << "no browser session: " << QJsonDocument(answer).toJson().constData();
    }
    // Deleting the session closes the browser, so it comes before the driver is stopped; a driver
    // ended first could no longer do it. The wait gives chromedriver 5 seconds to leave before
    // QProcess's own destructor kills it.
    ~WebDriver() {
        if (!session_.isEmpty())
            httpRequest(port_, "DELETE", "/session/" + session_);
        driver_.terminate();
        driver_.waitForFinished(5000);
    }
    bool started() const { return !session_.isEmpty(); }

    // With WebDriver's default page load strategy this returns after the page has loaded, so the
    // tests use the new page's elements straight after it.
    void go(const QString& url) { call("POST", "/url", {{QStringLiteral("url"), url}}); }
    QString url() { return call("GET", "/url").toString(); }
    QString source() { return call("GET", "/source").toString(); }
    // Finds the first element matching the selector and returns its WebDriver id. The reply is an
    // object with a single entry whose key is a fixed identifier from the standard, so the first
    // value is taken without spelling that key. Ids belong to the page now loaded, which is why
    // click(), type() and clear() look the element up afresh each time.
    QByteArray element(const QString& css) {
        const QJsonObject o = call("POST", "/element",
                                   {{QStringLiteral("using"), QStringLiteral("css selector")},
                                    {QStringLiteral("value"), css}})
                                  .toObject();
        return o.isEmpty() ? QByteArray() : o.constBegin().value().toString().toLatin1();
    }
    // WebDriver scrolls the element into view and clicks its centre. If another element covers
    // that point the driver answers with an error, which call() turns into a test failure.
    void click(const QString& css) { call("POST", "/element/" + element(css) + "/click"); }
    // The keys are added to what the field already holds, so a field with a preset value needs
    // clear() first.
    void type(const QString& css, const QString& text) {
        call("POST", "/element/" + element(css) + "/value", {{QStringLiteral("text"), text}});
    }
    void clear(const QString& css) { call("POST", "/element/" + element(css) + "/clear"); }
    void resize(int width, int height) {
        call("POST", "/window/rect",
             {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
    }
    // What a phone user would run into on the page shown: how far it scrolls sideways, and the
    // controls (inputs, lists, buttons) shorter than a finger's 24 px target.
    QString phoneProblems() {
        // An empty string means no problems. A 410 px wide document in a 390 px window gives
        // "scrolls sideways by 20 px", and a button 80 wide and 20 high is listed as "80x20" after
        // its id, name or text, whichever is found first. An element that isn't displayed measures
        // 0x0 and would be listed too, so hidden inputs are left out by the selector.
        const QJsonValue v =
            call("POST", "/execute/sync",
                 {{QStringLiteral("script"),
                   QStringLiteral(
                       "var out = [];"
                       "var over = document.documentElement.scrollWidth - window.innerWidth;"
                       "if (over > 0) out.push('scrolls sideways by ' + over + ' px');"
                       "document.querySelectorAll('input:not([type=hidden]), select, button')"
                       ".forEach(function (e) {"
                       "  var r = e.getBoundingClientRect();"
                       "  if (r.height < 24 || r.width < 24)"
                       "    out.push((e.id || e.name || e.textContent) + ' is ' + r.width + 'x' +"
                       "             r.height);"
                       "});"
                       "return out.join('; ');")},
                  {QStringLiteral("args"), QJsonArray()}});
        return v.toString();
    }
    // Runs a script in the page; its return value.
    QJsonValue execute(const QString& script) {
        // WebDriver runs the text as the body of a function, so a script needs its own `return` to
        // give a value back. A script that throws makes the driver answer with an error status,
        // and call() records that as a test failure.
        return call("POST", "/execute/sync",
                    {{QStringLiteral("script"), script}, {QStringLiteral("args"), QJsonArray()}});
    }
    // Types keys (WebDriver key codes such as \uE015, arrow down) into the focused element.
    void press(const QString& keys) {
        // The focused element is asked for on every call, because a key such as arrow down can
        // move the focus to another row and the next key has to go there.
        const QJsonObject o = call("GET", "/element/active").toObject();
        const QByteArray active =
            o.isEmpty() ? QByteArray() : o.constBegin().value().toString().toLatin1();
        call("POST", "/element/" + active + "/value", {{QStringLiteral("text"), keys}});
    }
    // The driver sends the picture as base64 text of a PNG. If the file can't be opened no picture
    // is taken and the test goes on, since no check depends on it.
    void screenshot(const QString& file) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromBase64(call("GET", "/screenshot").toString().toLatin1()));
    }

private:
    // A missing, empty or malformed answer falls through Qt's JSON defaults to false. Together
    // with not using call(), this keeps the attempts made while the driver is still starting from
    // counting as test failures.
    bool ready() {
        return QJsonDocument::fromJson(httpRequest(port_, "GET", "/status").body)
            .object()
            .value(QStringLiteral("value"))
            .toObject()
            .value(QStringLiteral("ready"))
            .toBool();
    }
    // For requests outside a session. WebDriver wants a JSON object in each POST, so an empty
    // `body` still goes out as {}, while other methods send nothing. A `value` that isn't an
    // object comes back as an empty one.
    QJsonObject command(const QByteArray& method, const QByteArray& path,
                        const QJsonObject& body = {}) {
        const Response r = httpRequest(
            port_, method, path,
            method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
            {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("value")).toObject();
    }
    // The session's counterpart of command(): it prefixes the session path and keeps `value` in
    // whatever type it has, such as text for the URL, an object for an element or a script's own
    // result.
    QJsonValue call(const QByteArray& method, const QByteArray& path,
                    const QJsonObject& body = {}) {
        const Response r = httpRequest(
            port_, method, "/session/" + session_ + path,
            method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact) : QByteArray(),
            {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))});
        const QJsonValue v =
            QJsonDocument::fromJson(r.body).object().value(QStringLiteral("value"));
        // ADD_FAILURE marks the test as failed without stopping it, so the caller still gets
        // `value`, which then describes the error. The body is cut to 300 bytes to keep the log
        // readable.
        if (r.status != 200)
            ADD_FAILURE() << method.constData() << ' ' << path.constData() << ": "
                          << r.body.left(300).constData();
        return v;
    }

    QProcess driver_;
    int port_ = 0;
    // Empty until the driver has granted a session; started() and the destructor go by that.
    QByteArray session_;
};

// The file a finished download left in `folder` with this suffix.
QString downloaded(const QString& folder, const QString& suffix) {
    // Polls the folder for up to 30 seconds. The first file with the suffix is returned, so a
    // folder should receive just one file of each kind.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // Chromium writes an unfinished download under a name with .crdownload. While one is
        // present nothing is returned, so a half-written file isn't compared.
        if (files.filter(QStringLiteral(".crdownload")).isEmpty())
            for (const QString& f : files)
                if (f.endsWith(suffix))
                    return QDir(folder).filePath(f);
        QThread::msleep(100);
    }
    // A null string tells the caller that the time ran out; the test's ASSERT_FALSE on isEmpty()
    // catches it.
    return QString();
}

// Goes through the whole path once per format, then lets the host make its own file and compares
// the extracted text or cells, not the raw bytes of the two files.
TEST(Browser, LogsInFillsTheFormAndGetsTheHostsPdfAndWorkbook) {
    // Without the two programs there is nothing to drive, so the test is reported as skipped and
    // not as failed.
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/bootstrap --test)";
    QTemporaryDir dir;
    // Each format has its own download folder, apart from the host's files, which go directly into
    // `dir`.
    const QString pdfs = dir.filePath(QStringLiteral("pdf"));
    const QString sheets = dir.filePath(QStringLiteral("xlsx"));
    QDir().mkpath(pdfs);
    QDir().mkpath(sheets);
    // Without the variable the pictures go into the temporary folder and are deleted with it at
    // the end of the test.
    const QString shots = qEnvironmentVariable("SERVER_SCREENSHOTS", dir.path());
    Server server;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

    // `hostArguments` has to describe the same filters that the clicks further down set in the
    // form. A change to one side alone makes the comparison at the end fail.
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
        // The download folder is fixed when the session is created, so each format gets a new
        // browser. It starts with a fresh profile, which is why the login is repeated in each
        // round.
        WebDriver browser(c.downloads);
        ASSERT_TRUE(browser.started());
        // The phone-width checks, the type-ahead and the pictures don't depend on the format, so
        // they run in the PDF round and aren't repeated.
        const bool pdf = QByteArray(c.format) == "pdf";
        // The start page is asked for without a login, and the browser must end up on the login
        // page.
        browser.go(base + QStringLiteral("/"));
        EXPECT_TRUE(browser.url().endsWith(QLatin1String("/login"))) << browser.url().toStdString();
        if (pdf) {
            // A phone's width (390 px): nothing scrolls sideways, every control is large enough.
            browser.resize(390, 844);
            EXPECT_EQ(browser.phoneProblems().toStdString(), "") << "the login page";
            browser.resize(900, 1300);
        }
        if (pdf)
            browser.screenshot(shots + QStringLiteral("/server-login.png"));
        browser.type(QStringLiteral("#usuario"), QStringLiteral("DEMO"));
        browser.type(QStringLiteral("#senha"), QString::fromLatin1(kPassword));
        browser.click(QStringLiteral("form.login button"));
        // The click may return before the form's page has replaced the login page.
        const QDeadlineTimer loggedIn(10000);
        // The form is recognised by its company field. Polling every 200 ms for up to 10 seconds
        // ends as soon as it appears; on a timeout the assertion below prints the page that was
        // there instead.
        while (!loggedIn.hasExpired() &&
               !browser.source().contains(QStringLiteral("name=\"cbxEmpresa\"")))
            QThread::msleep(200);
        ASSERT_TRUE(browser.source().contains(QStringLiteral("name=\"cbxEmpresa\"")))
            << browser.source().toStdString();
        if (pdf) {
            // The same 390 px check as on the login page, now with the form's many controls. The
            // wide window is restored before the form is filled and photographed.
            browser.resize(390, 844);
            EXPECT_EQ(browser.phoneProblems().toStdString(), "") << "the form";
            browser.resize(900, 1300);
        }

        if (pdf) {
            // The type-ahead (busca.js, under the page's script policy) lists the customers
            // whose names hold the typed text.
            const QString name =
                sqlColumn(
                    QStringLiteral(
                        "SELECT RAZAO_SOCIAL FROM \"KOVRA_FIN.CLIENTE\" ORDER BY CODIGO_CLIENTE"))
                    .value(0);
            // The name has to be longer than the 8 characters typed, so that finding it whole in
            // the page means the list supplied the rest. A query without rows gives an empty name
            // and stops here too.
            ASSERT_GT(name.size(), 8);
            // Typed in lower case, so a name stored in capitals is listed only if the search
            // ignores case.
            browser.type(QStringLiteral("#edtCliente"), name.left(8).toLower());
            const QDeadlineTimer listed(10000);
            // The page source is HTML, so the name is escaped before the search: an & in it stands
            // there as &amp;.
            while (!listed.hasExpired() && !browser.source().contains(name.toHtmlEscaped()))
                QThread::msleep(200);
            EXPECT_TRUE(browser.source().contains(name.toHtmlEscaped())) << name.toStdString();
            // The customer filter must be empty again, because the host's run has none and the two
            // files would otherwise cover different titles.
            browser.clear(QStringLiteral("#edtCliente"));
        }
        // These steps mirror the host arguments: --check for the two boxes, --set for the date and
        // the grouping. A click toggles a checkbox, so they count on both boxes being clear when
        // the form opens.
        browser.click(QStringLiteral("#cbxDataBase"));
        browser.type(QStringLiteral("#edtDataBase"), QStringLiteral("15/03/2024"));
        browser.click(QStringLiteral("input[name=rdgAgrupamento][value='1']"));
        browser.click(QStringLiteral("#CHK_ImprimirDados"));
        browser.click(
            QStringLiteral("input[name=formato][value='%1']").arg(QLatin1String(c.format)));
        if (pdf)
            browser.screenshot(shots + QStringLiteral("/server-form.png"));
        browser.click(QStringLiteral("#executar"));
        // The run may take up to 90 seconds. The loop ends at the file's link or at the word
        // "Falhou", so a failed run is reported at once by the assertion below and not after the
        // full wait.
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
        // The dot is part of the suffix, so "pdf" looks for a name ending in ".pdf".
        const QString got = downloaded(c.downloads, QLatin1Char('.') + QLatin1String(c.format));
        ASSERT_FALSE(got.isEmpty()) << "nothing was downloaded";

        const QString expected = dir.filePath(QStringLiteral("host.") + QLatin1String(c.format));
        ASSERT_EQ(hostRun(expected, c.hostArguments), 0);
        if (pdf) {
            // Checks that the host's own file really holds the filtered date. Without it, two
            // extractions that both came back empty would count as equal.
            EXPECT_TRUE(pdfText(expected).contains(QStringLiteral("15/03/2024")));
            EXPECT_EQ(pdfText(got), pdfText(expected));
        } else {
            // The same guard for the workbook: "<c " opens a cell element in a sheet's XML, so
            // there must be at least one cell to compare.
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
    // The settings are handed over as NAME=value strings. The folder root is made beforehand
    // inside the temporary folder, so it goes away with the test.
    Server server({QStringLiteral("PENDREC_SERVER_FOLDER_ROOT=") + root,
                   QStringLiteral("PENDREC_SERVER_TIME_ZONE=America/Sao_Paulo")});
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    WebDriver browser(dir.path());
    ASSERT_TRUE(browser.started());
    // Looks for text in the page source for up to 10 seconds. The source is read once more after
    // the loop, so text that turns up during the last pause still counts.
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
    // Typing adds to what the field holds: if it were preset to 90, typing 30 without clearing
    // would give 9030.
    browser.clear(QStringLiteral("#validade_dias"));
    browser.type(QStringLiteral("#validade_dias"), QStringLiteral("30"));
    browser.click(QStringLiteral("#criar"));
    ASSERT_TRUE(waitFor(QStringLiteral("id=\"chave\""))) << browser.source().toStdString();
    // Captures the key from the element with the id `chave`: the prefix pdk_, then lower-case hex
    // digits and dots, up to the next tag. Without a match the capture is empty and the assertion
    // below stops the test.
    static const QRegularExpression shown(QStringLiteral("id=\"chave\">(pdk_[0-9a-f.]+)<"));
    const QByteArray key = shown.match(browser.source()).captured(1).toLatin1();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(browser.source().contains(QStringLiteral("Planilha do financeiro")));
    browser.screenshot(shots + QStringLiteral("/server-keys.png"));
    // The request is made outside the browser with the key as its bearer token, so it is the key
    // that must be accepted and not the browser's login.
    EXPECT_EQ(server
                  .request("GET", "/api/v1/relatorios", QByteArray(),
                           {{"Authorization", "Bearer " + key}})
                  .status,
              200);
    // Shown once: the list no longer holds it.
    browser.go(base + QStringLiteral("/chaves"));
    EXPECT_FALSE(browser.source().contains(QString::fromLatin1(key)));

    browser.go(base + QStringLiteral("/agendamentos"));
    // Weekly on days 1 and 3 should become the cron line "0 7 * * 1,3", meaning 07:00 on Mondays
    // and Wednesdays. The test sets no hour, so the 7 is a default of the form or the server.
    browser.click(QStringLiteral("input[name=frequencia][value='semanal']"));
    browser.click(QStringLiteral("input[name=dia_semana][value='1']"));
    browser.click(QStringLiteral("input[name=dia_semana][value='3']"));
    browser.clear(QStringLiteral("#data_base"));
    // A date relative to the day of the run. The last check expects exactly this text in the saved
    // schedule, so it must be stored as typed and not turned into a fixed date.
    browser.type(QStringLiteral("#data_base"), QStringLiteral("hoje-1"));
    browser.type(QStringLiteral("#pasta"), QStringLiteral("pendentes/{data}.pdf"));
    browser.click(QStringLiteral("#agendar"));
    ASSERT_TRUE(waitFor(QStringLiteral("0 7 * * 1,3"))) << browser.source().toStdString();
    browser.screenshot(shots + QStringLiteral("/server-schedules.png"));
    // Reads the schedule back through the API with the key made above, so what was saved is
    // checked independently of how the page shows it.
    const QJsonArray saved =
        QJsonDocument::fromJson(server
                                    .request("GET", "/api/v1/agendamentos", QByteArray(),
                                             {{"Authorization", "Bearer " + key}})
                                    .body)
            .object()
            .value(QStringLiteral("agendamentos"))
            .toArray();
    // This test's server is expected to start without schedules, so exactly one entry means the
    // form created one and didn't submit twice.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()
                  .toObject()
                  .value(QStringLiteral("controles"))
                  .toObject()
                  .value(QStringLiteral("edtDataBase")),
              QStringLiteral("hoje-1"));
}

} // namespace

namespace {

// `condition` is a JavaScript expression, not a statement, since it is placed inside "return !!(
// )". The double negation matters: an element would come back as an object, which toBool() reads
// as false. Conditions should guard against null, because a script that throws is recorded as a
// failure on each try.
bool waitFor(WebDriver& browser, const QString& condition, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (browser.execute(QStringLiteral("return !!(") + condition + QLatin1Char(')')).toBool())
            return true;
        QThread::msleep(200);
    }
    return false;
}

// What the on-screen report shows of the open outermost group: its updated total (national, as
// a number and as printed), and its titles' updated amounts added up in cents by the currency
// symbol each carries, with their due dates by group.
const QString kReadOpenGroup = QStringLiteral(R"JS(
var grade = document.getElementById('tela');
var cols = Array.prototype.map.call(grade.tHead.rows[0].cells,
                                    function (th) { return th.getAttribute('data-coluna'); });
var iL = cols.indexOf('liquido_atualizado'), iC = cols.indexOf('cifra2');
var iV = cols.indexOf('data_vencimento');
var grupo = grade.querySelector('tr.grupo[aria-level="1"][aria-expanded="true"]');
var caminho = grupo.getAttribute('data-caminho');
var somas = {}, datas = {}, n = 0;
grade.tBodies[0].querySelectorAll('tr.titulo').forEach(function (r) {
  if (r.getAttribute('data-grupo').indexOf(caminho + '.') !== 0 || r.hidden) return;
  var c = r.cells[iC].textContent;
  somas[c] = (somas[c] || 0) + Math.round(Number(r.cells[iL].getAttribute('data-valor')) * 100);
  (datas[r.getAttribute('data-grupo')] = datas[r.getAttribute('data-grupo')] || [])
    .push(r.cells[iV].getAttribute('data-valor'));
  n++;
});
return {chave: grupo.getAttribute('data-chave'), titulos: n, somas: somas, datas: datas,
        total: Number(grupo.cells[iL].getAttribute('data-valor')),
        texto: grupo.cells[iL].textContent,
        nivel2: grade.querySelectorAll('tr[aria-level="2"][data-grupo="' + caminho + '"], ' +
                                       'tr.grupo[aria-level="2"]').length};
)JS");

// Turns the page's sums into a map that can be compared with the host's. JSON numbers are doubles,
// which hold whole cents exactly up to 2^53.
std::map<QString, long long> bySymbol(const QJsonObject& sums) {
    std::map<QString, long long> out;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        out[it.key()] = qint64(it.value().toDouble());
    return out;
}

// Finds the largest customer by SQL, opens it on screen, and compares its figures with the
// database, the host's JSON and the host's PDF, then again after sorting. The totals are compared
// in whole cents.
TEST(Browser, OpensTheLargestCustomerOnScreenWithThePdfsAndTheDatabasesFigures) {
    using namespace expected_totals;
    if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium and chromium-driver are not installed (scripts/bootstrap --test)";
    QTemporaryDir dir;
    const QString shots = qEnvironmentVariable("SERVER_SCREENSHOTS", dir.path());
    Server server;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    WebDriver browser(dir.path());
    ASSERT_TRUE(browser.started());
    browser.go(base + QStringLiteral("/login"));
    browser.type(QStringLiteral("#usuario"), QStringLiteral("DEMO"));
    browser.type(QStringLiteral("#senha"), QString::fromLatin1(kPassword));
    browser.click(QStringLiteral("form.login button"));
    ASSERT_TRUE(waitFor(browser, QStringLiteral("document.getElementById('executar')"), 10000));

    // All companies at the reference date, by customer and date, on screen.
    browser.click(QStringLiteral("#cbxEmpresa option[value='0']"));
    browser.click(QStringLiteral("#cbxDataBase"));
    browser.type(QStringLiteral("#edtDataBase"), QStringLiteral("15/03/2024"));
    browser.click(QStringLiteral("input[name=rdgAgrupamento][value='2']"));
    browser.click(QStringLiteral("input[name=formato][value='json']"));
    browser.click(QStringLiteral("#executar"));
    // Here #tela is the link on the run's page; on the page it opens, the same id belongs to the
    // grid. The `a` in the selector keeps the two apart, and `data-pronto` below marks the grid as
    // ready for use.
    ASSERT_TRUE(waitFor(browser, QStringLiteral("document.querySelector('a#tela')"), 90000))
        << browser.source().toStdString();
    browser.click(QStringLiteral("a#tela"));
    ASSERT_TRUE(waitFor(browser, QStringLiteral("document.querySelector('#tela[data-pronto]')")))
        << browser.source().toStdString();

    // The customer with the largest updated total, by SQL.
    const std::map<QString, Totals> expected =
        expectedTotals({QStringLiteral("RAZAO_SOCIAL_CLIENTE || CODIGO_CLIENTE"),
                        QStringLiteral("SUBSTR(DATA_EMISSAO, 1, 10)")});
    // The map also holds the whole report under kReport and the dates under paths with a |, and
    // both are passed over. `largest` is tested for emptiness first because at() throws for a key
    // that isn't there. On a tie the first customer in key order stays.
    QString largest;
    for (const auto& [path, totals] : expected)
        if (path != kReport && !path.contains(QLatin1Char('|')) &&
            (largest.isEmpty() || totals.at("nacional.liquido_atualizado") >
                                      expected.at(largest).at("nacional.liquido_atualizado")))
            largest = path;
    ASSERT_FALSE(largest.isEmpty());

    // By keyboard alone: into the grid (the one row in the tab order), down to the customer,
    // Enter opens it.
    browser.execute(
        QStringLiteral("document.querySelector('#tela tbody tr[tabindex=\"0\"]').focus()"));
    const QString activeKey =
        QStringLiteral("return document.activeElement.getAttribute('data-chave')");
    // The bound of 500 key presses keeps a missing customer or a stuck focus from looping forever;
    // the assertion after it tells which of the two ways the loop ended.
    for (int i = 0; i < 500 && browser.execute(activeKey).toString() != largest; ++i)
        browser.press(QStringLiteral("\uE015")); // arrow down
    ASSERT_EQ(browser.execute(activeKey).toString(), largest);
    // The row must still be closed, since Enter has to be seen opening it.
    EXPECT_EQ(
        browser
            .execute(QStringLiteral("return document.activeElement.getAttribute('aria-expanded')"))
            .toString(),
        QStringLiteral("false"));
    browser.press(QStringLiteral("\uE007")); // Enter
    // Expanded alone isn't enough: loading must be over and the next row must be of level 2. The
    // sibling is tested before its attribute is read, because reading from null would throw and
    // count as a failure.
    ASSERT_TRUE(
        waitFor(browser, QStringLiteral("document.activeElement.getAttribute('aria-expanded') === "
                                        "'true' && !document.querySelector('[aria-busy]') && "
                                        "document.activeElement.nextElementSibling && "
                                        "document.activeElement.nextElementSibling"
                                        ".getAttribute('aria-level') === '2'")));
    // Tree-grid roles: the opened group's first row is one level deeper and first of its set,
    // and one row alone, the focused one, is in the tab order.
    EXPECT_EQ(
        browser
            .execute(QStringLiteral(
                "var r = document.activeElement, n = r.nextElementSibling;"
                "return [r.getAttribute('aria-level'), n.getAttribute('aria-level'),"
                " n.getAttribute('aria-posinset'), String(n.getAttribute('aria-setsize') > 0),"
                " String(document.querySelectorAll('#tela tr[tabindex=\"0\"]').length),"
                " String(r.tabIndex)].join(' ')"))
            .toString(),
        QStringLiteral("1 2 1 true 1 0"));
    // Its dates open with a click each.
    const QJsonArray dates =
        browser
            .execute(QStringLiteral(
                "var p = document.activeElement.getAttribute('data-caminho');"
                "return Array.prototype.map.call(document.querySelectorAll('#tela "
                "tr.grupo[aria-level=\"2\"]'),"
                " function (r) { return r.getAttribute('data-caminho'); }).filter(function (c) {"
                " return c.indexOf(p + '.') === 0; });"))
            .toArray();
    // These are the paths of the date rows under the opened customer. The dot added to the
    // customer's path keeps path 1 from also matching those under 10.
    ASSERT_FALSE(dates.isEmpty());
    // (Brought to the middle of the frame first: the sticky totals cover its last line.)
    for (const QJsonValue& d : dates) {
        // Rows are addressed by path and not by position, so rows that appear when another date
        // opens don't shift the target.
        const QString row = QStringLiteral("#tela tr[data-caminho='%1']").arg(d.toString());
        // The selector uses single quotes inside, so it fits into the script's double-quoted
        // string.
        browser.execute(QStringLiteral("document.querySelector(\"%1\").scrollIntoView({block: "
                                       "'center'})")
                            .arg(row));
        browser.click(row);
    }
    // Waits until nothing is loading and no visible date is still closed. Hidden dates are
    // ignored, as they belong to groups that aren't open.
    ASSERT_TRUE(
        waitFor(browser, QStringLiteral("!document.querySelector('[aria-busy]') && "
                                        "!document.querySelector('#tela tr.grupo[aria-level=\"2\"]"
                                        ":not([hidden])[aria-expanded=\"false\"]')")));
    // The script finds its columns by name in the header, takes the first expanded level 1 row,
    // and adds up the visible titles whose group path starts with that row's path and a dot. Each
    // amount is rounded to cents before it is added, 12.34 becoming 1234, so the sums carry no
    // fractions.
    const QJsonObject shown = browser.execute(kReadOpenGroup).toObject();
    EXPECT_EQ(shown.value(QStringLiteral("chave")).toString(), largest);
    // With no titles the sums and the due dates would be empty and prove little, so at least one
    // is required.
    EXPECT_GT(shown.value(QStringLiteral("titulos")).toInt(), 0);

    // The same figures as the database, the host's data and the host's PDF of these filters.
    const QStringList hostArguments = {"--set",       "cbxEmpresa=0",    "--check",
                                       "cbxDataBase", "--set",           "edtDataBase=15/03/2024",
                                       "--set",       "rdgAgrupamento=2"};
    // Two runs with the same filters: the JSON gives the figures as numbers, the PDF gives the
    // line as printed.
    const QString json = dir.filePath(QStringLiteral("host.json"));
    const QString pdf = dir.filePath(QStringLiteral("host.pdf"));
    ASSERT_EQ(hostRun(json, hostArguments), 0);
    ASSERT_EQ(hostRun(pdf, hostArguments), 0);
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject hostGroup;
    // The host's groups carry the same key as the SQL paths and the grid's rows, so the customer
    // is found by comparing `chave`.
    for (const QJsonValue& g :
         QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("grupos")).toArray())
        if (g.toObject().value(QStringLiteral("chave")).toString() == largest)
            hostGroup = g.toObject();
    ASSERT_FALSE(hostGroup.isEmpty());
    const QJsonArray hostTotals = hostGroup.value(QStringLiteral("totais")).toArray();
    // Rounded to whole cents so that the comparisons below don't depend on how doubles represent
    // fractions.
    const long long shownCents = cents(shown.value(QStringLiteral("total")).toDouble());
    EXPECT_EQ(shownCents, expected.at(largest).at("nacional.liquido_atualizado"));
    EXPECT_EQ(
        shownCents,
        cents(hostTotals.at(0).toObject().value(QStringLiteral("liquido_atualizado")).toDouble()));
    // Entries with the same symbol are added together, because the page can tell titles apart only
    // by the symbol printed. Zero totals are left out: a currency without titles has no entry in
    // the page's sums, and the maps must match key for key.
    std::map<QString, long long> hostBySymbol;
    for (const QJsonValue& c : hostTotals)
        if (const long long v =
                cents(c.toObject().value(QStringLiteral("liquido_atualizado")).toDouble());
            v != 0)
            hostBySymbol[c.toObject().value(QStringLiteral("cifra")).toString()] += v;
    // The titles shown add up to the totals, per currency.
    EXPECT_EQ(bySymbol(shown.value(QStringLiteral("somas")).toObject()), hostBySymbol);
    // The customer's total line of the PDF prints the figure the screen shows (each in its own
    // notation: the PDF in the ERP's national settings, the page in Brazilian Portuguese).
    const QString pdfLines = pdfText(pdf);
    const QString caption = hostGroup.value(QStringLiteral("legenda")).toString();
    // The position of the customer's caption is where the search for the total line starts, so
    // totals printed for earlier customers aren't picked up.
    const qsizetype at = pdfLines.indexOf(caption);
    ASSERT_GE(at, 0) << caption.toStdString();
    // Expects a title count, a currency symbol and five amounts after "Total", and captures the
    // fifth. From "Total 12 R$ 1,00 2,00 3,00 4,00 5,00" group 2 is "5,00"; group 1 repeats and
    // keeps just the fourth amount.
    const QRegularExpressionMatch totalLine =
        QRegularExpression(QStringLiteral("\\nTotal +[0-9]+ +\\S+ +([0-9.,]+ +){4}([0-9.,]+)"))
            .match(pdfLines, at);
    ASSERT_TRUE(totalLine.hasMatch()) << pdfLines.mid(at, 3000).toStdString();
    // Dropping everything but digits removes the difference in notation: "1.234,56" and "1,234.56"
    // both become "123456", which is also the amount in cents as long as two decimals are printed.
    auto digitsOf = [](QString text) {
        return text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    };
    EXPECT_EQ(digitsOf(totalLine.captured(2)), QString::number(shownCents));
    EXPECT_EQ(digitsOf(shown.value(QStringLiteral("texto")).toString()),
              QString::number(shownCents));

    // Sorted by due date, the titles stay in their groups, in order, with the same sums.
    browser.click(QStringLiteral("#tela th[data-coluna='data_vencimento'] button"));
    // Waits for the grid to state the new order itself and for loading to end, so the rows aren't
    // read halfway through the sort.
    ASSERT_TRUE(waitFor(
        browser, QStringLiteral("document.getElementById('tela').getAttribute('data-ordenado')"
                                " === 'data_vencimento asc' && "
                                "!document.querySelector('[aria-busy]')")));
    EXPECT_EQ(browser
                  .execute(QStringLiteral(
                      "return document.querySelector(\"#tela "
                      "th[data-coluna='data_vencimento']\").getAttribute('aria-sort')"))
                  .toString(),
              QStringLiteral("ascending"));
    // The same reader runs again. Equal counts and sums show that sorting neither lost nor doubled
    // a title nor moved one out of the customer.
    const QJsonObject sorted = browser.execute(kReadOpenGroup).toObject();
    EXPECT_EQ(sorted.value(QStringLiteral("titulos")), shown.value(QStringLiteral("titulos")));
    EXPECT_EQ(bySymbol(sorted.value(QStringLiteral("somas")).toObject()), hostBySymbol);
    const QJsonObject byGroup = sorted.value(QStringLiteral("datas")).toObject();
    // One list of due dates for each date opened earlier, so no group lost its titles to another.
    EXPECT_EQ(byGroup.size(), dates.size());
    for (auto it = byGroup.begin(); it != byGroup.end(); ++it) {
        const QJsonArray due = it.value().toArray();
        // Neighbours are compared as text, which follows the calendar for values written year
        // first. Equal dates are allowed, and a group with a single title has nothing to compare.
        for (qsizetype i = 1; i < due.size(); ++i)
            EXPECT_LE(due.at(i - 1).toString(), due.at(i).toString()) << it.key().toStdString();
    }
    // Scrolls the frame back to its left edge, so the picture shows the grid from its first
    // columns.
    browser.execute(QStringLiteral("document.querySelector('.tela-quadro').scrollLeft = 0"));
    browser.screenshot(shots + QStringLiteral("/server-screen.png"));
}

} // namespace
