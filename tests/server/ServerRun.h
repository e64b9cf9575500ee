#pragma once

// pendrec-server started as a deployment starts it, on a loopback port picked free, over a demo
// database of the test program's own; a small HTTP client that speaks to it.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/tools/host/HostRun.h"

namespace server_run {

// The server runs over the batch host tests' demo database: the same logins and passwords.
using host_run::demoDb;
using host_run::kPassword; // every demo login's
using host_run::kRole;

// The first column of every row, straight from SQLite.
QStringList sqlColumn(const QString& sql);

struct Response {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
};

// One request on a fresh connection to 127.0.0.1:PORT; a POST without a Content-Type header
// is sent as a form.
Response httpRequest(int port, const QByteArray& method, const QByteArray& path,
                     const QByteArray& body = QByteArray(),
                     const QList<QPair<QByteArray, QByteArray>>& headers = {});

// Starts pendrec-server with these arguments and settings (added to the test's own, as
// Server adds them) and waits for it to stop by itself; kills it after 20 s. Returns its exit
// status, and what it wrote on standard error in `log`.
int runServerToEnd(const QStringList& arguments, const QStringList& environment, QByteArray* log);

class Server;

// Posts the login form as a browser does: the form (and its pre-session cookie) from GET /login
// first, then `form` with its token. `cookies` are sent with both (a session cookie, say).
Response logIn(Server& server, const QByteArray& form, const QByteArray& cookies = QByteArray());

class Server {
public:
    // Starts the server; `environment` holds NAME=VALUE settings added to its own (with
    // PENDREC_SERVER_DB among them, the server serves that database instead of the demo one). A
    // `wrapper`
    // (a program and its arguments, such as prlimit) starts it instead, with its command line
    // after them.
    // `listen` is the --listen argument.
    explicit Server(const QStringList& environment = {}, const QString& resultFolder = QString(),
                    const QStringList& wrapper = {},
                    const QString& listen = QStringLiteral("127.0.0.1:0"));
    ~Server();

    // SIGKILL, as a crash or a power cut would stop it.
    void killHard();
    void stop();
    int port() const { return port_; }
    QString resultFolder() const { return results_; }
    // Everything the server wrote on standard error so far.
    QByteArray log();

    Response request(const QByteArray& method, const QByteArray& path,
                     const QByteArray& body = QByteArray(),
                     const QList<QPair<QByteArray, QByteArray>>& headers = {});

private:
    QTemporaryDir dir_;
    QString results_;
    QProcess process_;
    QByteArray log_;
    int port_ = 0;
};

// A logged-in browser: its cookie and its form token.
class Browser {
public:
    Browser(Server& server, const char* user);
    bool loggedIn() const { return !cookie_.isEmpty(); }
    QByteArray cookie() const { return cookie_; }
    QByteArray csrf() const { return csrf_; }

    Response get(const QByteArray& path, bool json = false);
    // Posts a form; the form token is added unless `withToken` is false.
    Response post(const QByteArray& path, const QByteArray& form, bool withToken = true,
                  bool json = false);
    // Submits the filters and returns the run's path (/relatorios/ID), empty when refused.
    QByteArray run(const QByteArray& form, Response* response = nullptr);
    // Polls the run's JSON until it has ended ("pronto", "falhou", "cancelado"); returns its last
    // state.
    QByteArray waitEnded(const QByteArray& runPath, QByteArray* json = nullptr);

private:
    Server& server_;
    QByteArray cookie_;
    QByteArray csrf_;
};

// The host's run of the same filters, for the comparison: its file in `out`, of the kind its
// suffix names (.pdf, .xlsx, .json).
int hostRun(const QString& out, const QStringList& filterArguments, const char* user = "DEMO");
// The text of a PDF without its print time; the cells of a workbook's sheets.
QString pdfText(const QString& pdf);
QString workbookCells(const QString& xlsx);

} // namespace server_run
