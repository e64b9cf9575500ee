#pragma once

#include "server/runs/RunQueue.h"
#include "server/settings/ServerLogin.h"
#include "server/state/ApiKeys.h"
#include "server/web/ReportServer.h"

#include <QJsonObject>
#include <optional>

class QHttpServerRequest;
class ScheduleApi;

// The JSON API under /api/v1 for other programs: the reports, their controls, runs started,
// followed, downloaded and cancelled, and the caller's history. A caller is known by an access
// key (Authorization: Bearer) and by nothing else: the browser's cookie is never looked at, so
// no form token is needed and no page can make a logged-in browser call it. Runs are the form's
// runs (the same queue, checks and child), logged in through the ERP's delegated login. Errors
// are RFC 9457 problems; /api/v1/openapi.json describes it all.
class ReportApi {
public:
    static constexpr const char* kPrefix = "/api/v1";
    static constexpr const char* kReport = "pendentes-receber";
    static constexpr int kLongestPage = 100;

    ReportApi(QString database, RunQueue& runs, ApiKeys& keys, ServerLogin login);
    // Serves /api/v1/agendamentos through `schedules` (not owned).
    void setSchedules(ScheduleApi* schedules) { schedules_ = schedules; }

    // The answer for a path under kPrefix.
    std::optional<ReportServer::Reply> handle(const QHttpServerRequest& request);

private:
    using Reply = ReportServer::Reply;

    Reply authorized(const QHttpServerRequest& request, const QString& user);
    Reply reports() const;
    Reply controls(const QString& user, const QString& instance);
    Reply typeAhead(const QHttpServerRequest& request, const QString& user, const QString& field);
    Reply submit(const QHttpServerRequest& request, const QString& user);
    Reply history(const QHttpServerRequest& request, const QString& user) const;
    Reply cancel(const ReportRun& run, const QString& instance);
    Reply file(const ReportRun& run, const QString& instance) const;
    // The companies the user may choose, read as the user (delegated login); throws.
    QList<QPair<QString, QString>> companiesOf(const QString& user) const;

    static QJsonObject runJson(const ReportRun& run);

    QString database_;
    RunQueue& runs_;
    ApiKeys& keys_;
    ServerLogin login_;
    ScheduleApi* schedules_ = nullptr;
};
