/*
 * Starts the server as a child process, speaks plain HTTP to it, and gathers what tests compare
 * against: database columns, the host program's own output, and the text of PDF and workbook
 * files. A Server must have found its port in the child's log before requests can reach it. A
 * Browser then logs in through that Server and keeps the session cookie and form token that its
 * later calls send. Problems are reported with ADD_FAILURE, so a helper still returns a value and
 * the calling test goes on.
 */
#include "ServerRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace server_run {

// Returns the first column of each row that the query yields, in query order. A SQL NULL becomes
// an empty string in the list. The connection is read-only, so a query here cannot change the demo
// database. An SQL error fails the test and gives an empty list.
QStringList sqlColumn(const QString& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(demoDb().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // open statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

namespace {

// Builds on the environment of the test process, then sets the defaults. The caller's entries go
// in last, so they can replace any default.
QProcessEnvironment serverEnvironment(const QString& results, const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    // A demo password set in the tester's shell must not reach the server.
    env.remove(QStringLiteral("KOVRA_DEMO_PASSWORD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PENDREC_SERVER_RESULTS"), results);
    env.insert(QStringLiteral("PENDREC_SERVER_HOST"), QStringLiteral(PENDREC_HOST));
    env.insert(QStringLiteral("PENDREC_SERVER_PLUGIN"), QStringLiteral(PENDREC_PLUGIN));
    for (const QString& s : environment) {
        // Entries have the form NAME=value and are cut at the first '=', so a value may contain
        // more of them: "A=b=c" sets A to "b=c".
        const int eq = int(s.indexOf(QLatin1Char('=')));
        env.insert(s.left(eq), s.mid(eq + 1));
    }
    return env;
}

} // namespace

// For command lines with which the server is expected to exit on its own. One still running after
// 20 seconds is killed and fails the test. Returns the exit code, or -1 if the process crashed or
// was killed; log, if given, receives standard error only.
int runServerToEnd(const QStringList& arguments, const QStringList& environment, QByteArray* log) {
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(
        serverEnvironment(dir.filePath(QStringLiteral("results")), environment));
    p.start(QStringLiteral(PENDREC_SERVER), arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "the server did not stop by itself";
    }
    if (log)
        *log = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Returns once the server has announced its port, has ended, or 20 seconds have passed. With a
// wrapper, the wrapper is the program started and the server's command line becomes its arguments.
Server::Server(const QStringList& environment, const QString& resultFolder,
               const QStringList& wrapper, const QString& listen) {
    results_ = resultFolder.isEmpty() ? dir_.filePath(QStringLiteral("results")) : resultFolder;
    const QProcessEnvironment env = serverEnvironment(results_, environment);
    process_.setProcessEnvironment(env);
    // waitForReadyRead watches the current read channel only, and the line with the port comes on
    // standard error.
    process_.setReadChannel(QProcess::StandardError);
    QStringList command =
        wrapper + QStringList{QStringLiteral(PENDREC_SERVER), QStringLiteral("--listen"), listen};
    // A database named through the environment is left to take effect; otherwise the demo database
    // is passed as an argument.
    if (env.value(QStringLiteral("PENDREC_SERVER_DB")).isEmpty())
        command << QStringLiteral("--db") << demoDb();
    process_.start(command.first(), command.mid(1));
    // The slash after the digits matters: if a read ends in the middle of the number, as in ":401"
    // of ":40123/", nothing matches until the rest arrives.
    static const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)/"));
    const QDeadlineTimer deadline(20000);
    while (port_ == 0 && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(200);
        // The whole log so far is searched each time, since the line may come in several pieces.
        log_ += process_.readAllStandardError();
        if (const auto m = listening.match(QString::fromLocal8Bit(log_)); m.hasMatch())
            port_ = m.captured(1).toInt();
    }
    if (port_ == 0)
        ADD_FAILURE() << "the server did not start: " << log_.constData();
}

Server::~Server() {
    stop();
}

// Asks the process to end, and kills it if it has not done so within 10 seconds. Does nothing when
// the process is no longer running, so the destructor may follow an earlier stop() or killHard().
void Server::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    log_ += process_.readAllStandardError();
}

// Gives the server no chance to clean up, unlike stop().
void Server::killHard() {
    process_.kill();
    process_.waitForFinished(5000);
    log_ += process_.readAllStandardError();
}

QByteArray Server::log() {
    log_ += process_.readAllStandardError();
    return log_;
}

Response Server::request(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                         const QList<QPair<QByteArray, QByteArray>>& headers) {
    return httpRequest(port_, method, path, body, headers);
}

// Sends one request on a connection of its own and reads the answer until the announced length is
// there, the peer closes, or 30 seconds pass. A refused connection returns status 0 without
// failing the test, so callers can probe for a server.
Response httpRequest(int port, const QByteArray& method, const QByteArray& path,
                     const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers) {
    Response r;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return r; // status 0: nobody listens there (yet)
    QByteArray req = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& [k, v] : headers)
        req += k + ": " + v + "\r\n";
    if (method == "POST") {
        // A Content-Type given by the caller, in any letter case, replaces the form default.
        bool typed = false;
        for (const auto& h : headers)
            typed = typed || h.first.toLower() == "content-type";
        if (!typed)
            req += "Content-Type: application/x-www-form-urlencoded\r\n";
        req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    req += "\r\n" + body;
    socket.write(req);
    QByteArray in;
    const QDeadlineTimer deadline(30000);
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (!deadline.hasExpired()) {
        // Runs once, when the blank line after the headers has arrived. "HTTP/1.1 303 See Other"
        // gives status 303, and a malformed first line gives 0.
        if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = in.left(headerEnd).split('\n');
            r.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0) {
                    const QByteArray name = line.left(colon).toLower();
                    const QByteArray value = line.mid(colon + 1).trimmed();
                    // Repeated headers, such as several Set-Cookie lines, are joined with a
                    // newline so that none is lost. Names are stored in lower case.
                    r.headers.insert(name, r.headers.contains(name)
                                               ? r.headers.value(name) + "\n" + value
                                               : value);
                }
            }
            // A HEAD's answer announces a length and has no body.
            length = method == "HEAD" ? 0 : r.headers.value("content-length", "0").toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd 100 and length 20, the answer is
        // complete at 124 bytes.
        if (headerEnd >= 0 && in.size() - headerEnd - 4 >= length)
            break;
        if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        in += socket.readAll();
    }
    if (headerEnd >= 0)
        r.body = in.mid(headerEnd + 4, length);
    else
        ADD_FAILURE() << "no answer to " << method.constData() << ' ' << path.constData();
    return r;
}

// Fetches the login page for its cookie and hidden token, then posts the form with both. Cookies
// passed in go along with both requests. The answer to the POST is returned as it is, with no
// redirect followed.
Response logIn(Server& server, const QByteArray& form, const QByteArray& cookies) {
    QList<QPair<QByteArray, QByteArray>> h;
    if (!cookies.isEmpty())
        h.append({"Cookie", cookies});
    const Response page = server.request("GET", "/login", QByteArray(), h);
    static const QRegularExpression preSession(QStringLiteral("pendrec_login=([0-9a-f]+)"));
    static const QRegularExpression token(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
    const auto c = preSession.match(QString::fromLatin1(page.header("set-cookie")));
    const auto t = token.match(QString::fromUtf8(page.body));
    if (!c.hasMatch() || !t.hasMatch())
        ADD_FAILURE() << "no login form: " << page.body.constData();
    const QByteArray login = "pendrec_login=" + c.captured(1).toLatin1();
    h = {{"Cookie", cookies.isEmpty() ? login : cookies + "; " + login}};
    return server.request("POST", "/login", "csrf=" + t.captured(1).toLatin1() + '&' + form, h);
}

// A refused login leaves the cookie and token empty and does not fail the test by itself. The
// token is read from the start page, which get() can fetch only after cookie_ is set.
Browser::Browser(Server& server, const char* user) : server_(server) {
    const Response r = logIn(server, "usuario=" + QByteArray(user) +
                                         "&senha=" + QByteArray(kPassword).toPercentEncoding());
    const QByteArray setCookie = r.header("set-cookie");
    static const QRegularExpression token(QStringLiteral("pendrec_sessao=([0-9a-f]+)"));
    if (const auto m = token.match(QString::fromLatin1(setCookie)); m.hasMatch())
        cookie_ = m.captured(1).toLatin1();
    if (cookie_.isEmpty())
        return;
    static const QRegularExpression csrf(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
    if (const auto m = csrf.match(QString::fromUtf8(get("/").body)); m.hasMatch())
        csrf_ = m.captured(1).toLatin1();
}

Response Browser::get(const QByteArray& path, bool json) {
    QList<QPair<QByteArray, QByteArray>> h{{"Cookie", "pendrec_sessao=" + cookie_}};
    if (json)
        h.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    return server_.request("GET", path, QByteArray(), h);
}

// The token goes in front of the form: "a=1" is sent as "csrf=...&a=1", and an empty form as the
// token alone. Without withToken the form is sent unchanged.
Response Browser::post(const QByteArray& path, const QByteArray& form, bool withToken, bool json) {
    QList<QPair<QByteArray, QByteArray>> h{{"Cookie", "pendrec_sessao=" + cookie_}};
    if (json)
        h.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    QByteArray body = form;
    if (withToken)
        body = "csrf=" + csrf_ + (form.isEmpty() ? QByteArray() : "&" + form);
    return server_.request("POST", path, body, h);
}

// Returns the path the server redirects to with a 303, which waitEnded() can then poll, or an
// empty value for any other status. Pass response to look at such an answer.
QByteArray Browser::run(const QByteArray& form, Response* response) {
    const Response r = post("/relatorios", form);
    if (response)
        *response = r;
    return r.status == 303 ? r.header("location") : QByteArray();
}

// Polls the run's JSON until "estado" holds one of the three final states, for at most 90 seconds.
// On timeout the test fails and the last state seen is returned. json is overwritten on each poll,
// so it ends up with the last answer.
QByteArray Browser::waitEnded(const QByteArray& runPath, QByteArray* json) {
    const QDeadlineTimer deadline(90000);
    QByteArray state;
    while (!deadline.hasExpired()) {
        const Response r = get(runPath, true);
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        state = o.value(QStringLiteral("estado")).toString().toUtf8();
        if (json)
            *json = r.body;
        if (state == "pronto" || state == "falhou" || state == "cancelado")
            return state;
        QThread::msleep(150);
    }
    ADD_FAILURE() << "the run " << runPath.constData() << " did not end: " << state.constData();
    return state;
}

// Runs the host directly, without the server, on the same database and plugin, so that its file
// can be compared with one the server made. Returns -1 if the host crashed.
int hostRun(const QString& out, const QStringList& filterArguments, const char* user) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KOVRA_ROLE_PASSWORD"), QString::fromLatin1(kRole));
    env.insert(QStringLiteral("KOVRA_DEMO_USER"), QString::fromLatin1(user));
    env.insert(QStringLiteral("KOVRA_DEMO_PASSWORD"), QString::fromLatin1(kPassword));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // As the server's runs, by its default locale setting.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    host.setProcessEnvironment(env);
    // The ending of out picks the output kind, in lower case only: "a.xlsx" gives --xlsx, and
    // anything but .xlsx or .json gives --pdf.
    const QString device = out.endsWith(QLatin1String(".xlsx"))   ? QStringLiteral("--xlsx")
                           : out.endsWith(QLatin1String(".json")) ? QStringLiteral("--json")
                                                                  : QStringLiteral("--pdf");
    host.start(QStringLiteral(PENDREC_HOST),
               QStringList{QStringLiteral("--db"), demoDb(), QStringLiteral("--plugin"),
                           QStringLiteral(PENDREC_PLUGIN), device, out} +
                   filterArguments);
    host.waitForFinished(120000);
    return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
}

// Extracts the text with its layout and blanks the print time, so two runs made at different
// minutes can still compare equal.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The print time is the minute each run printed.
    text.replace(QRegularExpression(QStringLiteral("Emissão: \\S+ \\S+")),
                 QStringLiteral("Emissão: -"));
    return text;
}

// Dumps the XML of the worksheets and shared strings from the workbook, which is a zip archive.
// Names are sorted, so the order inside the archive does not matter, and other parts, such as
// document properties, are left out.
QString workbookCells(const QString& xlsx) {
    QProcess p;
    p.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "for n in sorted(z.namelist()):\n"
                        "    if n.startswith('xl/worksheets/') or n == 'xl/sharedStrings.xml':\n"
                        "        print(n); print(z.read(n).decode())\n"),
         xlsx});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace server_run
