#pragma once

#include "server/schedule/Scheduler.h"
#include "server/web/ReportServer.h"

class QHttpServerRequest;

// /api/v1/agendamentos: a caller's schedules, saved (checked first: expression, controls,
// recipients of the allowed domains, a folder pattern that stays below the root), read with
// their fires, and deleted. Called by ReportApi once the caller's key is known.
class ScheduleApi {
public:
    static constexpr const char* kPrefix = "/api/v1/agendamentos";

    explicit ScheduleApi(Scheduler& scheduler) : scheduler_(scheduler) {}

    ReportServer::Reply handle(const QHttpServerRequest& request, const QString& user);

private:
    ReportServer::Reply create(const QHttpServerRequest& request, const QString& user);
    QJsonObject toJson(const Schedule& s) const;

    Scheduler& scheduler_;
};
