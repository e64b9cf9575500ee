#pragma once

#include "server/runs/RunQueue.h"
#include "server/settings/ServerSettings.h"
#include "server/state/LoginThrottle.h"
#include "server/state/SessionStore.h"
#include "server/web/ErpDatabase.h"
#include "server/web/ReportView.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FilterForm;

// The web side of the report: login, the filter form, the runs and their files. Every answer
// carries the security headers; every page but the login, the health check and the style
// sheet needs a session, and every POST of a session needs its form token.
class ReportServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        // Sent in pieces instead of the body when set (a report's file, open for reading).
        std::unique_ptr<QFile> file;
        // When set, the answer is what this gives when run on a worker thread.
        std::function<Reply()> later;
    };

    // Type-ahead searches that run at once; more wait for a free thread.
    static constexpr int kSearchThreads = 4;

    explicit ReportServer(const ServerSettings& settings, QObject* parent = nullptr);

    RunQueue& runs() { return runs_; }
    // Listens on the address through the HTTP edge's listener; returns the port, 0 on failure.
    quint16 start(const QHostAddress& address, quint16 port);

    // Routes of other parts of the server, by path prefix (the prefix itself or below it). A
    // route answers before any session is looked at, so it checks its callers itself (the API
    // takes access keys, never the cookie). A session route answers only for a logged-in
    // session, after its form token was checked on a POST (`fields` is then the posted form).
    // Either returns nullopt for a path it does not serve.
    using Route = std::function<std::optional<Reply>(const QHttpServerRequest&)>;
    using SessionRoute =
        std::function<std::optional<Reply>(const QHttpServerRequest&, const SessionStore::Session&,
                                           const QList<QPair<QString, QString>>* fields)>;
    void addRoute(const QString& prefix, Route route);
    void addSessionRoute(const QString& prefix, SessionRoute route);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Reply route(const QHttpServerRequest& request);
    Reply loginPost(const QHttpServerRequest& request);
    // The login form, with a token tied to the browser's pre-session cookie (set when missing).
    Reply loginPage(const QHttpServerRequest& request, const QString& message, const QString& user,
                    int status);
    QByteArray loginToken(const QByteArray& preSession) const;
    Reply withSession(const QHttpServerRequest& request, const QString& path);
    Reply runPage(const QHttpServerRequest& request, const QString& id,
                  const SessionStore::Session& session, bool json);
    Reply submit(const QHttpServerRequest& request, const SessionStore::Session& session);
    Reply resultFile(const ReportRun& run);
    // Gives the form the companies the user may choose; false (logged) when they cannot be read.
    bool withCompanies(FilterForm& form, const SessionStore::Session& session);
    Reply typeAhead(const QHttpServerRequest& request, const SessionStore::Session& session);
    // Writes the answer (its headers only, for a HEAD).
    void send(QTcpSocket* socket, bool head, Reply reply);

    static QByteArray sessionToken(const QHttpServerRequest& request);
    static QByteArray cookie(const QHttpServerRequest& request, const QByteArray& name);
    static bool wantsJson(const QHttpServerRequest& request);

    ServerSettings settings_;
    ErpDatabase database_;
    SessionStore sessions_;
    LoginThrottle throttle_;
    RunQueue runs_;
    ReportView view_;
    QTimer housekeeping_;
    QThreadPool searches_; // type-ahead searches
    // Signs the login form's token from the browser's pre-session cookie; new at each start.
    QByteArray loginKey_;
    QList<QPair<QString, Route>> routes_;
    QList<QPair<QString, SessionRoute>> sessionRoutes_;
};
