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

class Server {
public:
    // Starts the server; `environment` holds NAME=VALUE settings added to its own.
    explicit Server(const QStringList& environment = {}, const QString& resultFolder = QString());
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
    // Polls the run's JSON until it has ended; returns its last state.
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
