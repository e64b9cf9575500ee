#pragma once

#include "server/schedule/Scheduler.h"
#include "server/web/ReportServer.h"

#include <optional>

// "Agendamentos" (/agendamentos): a logged-in user's schedules, one made from simple choices
// (daily, chosen weekdays or a day of the month at a time; the base date, the grouping, the
// format and the deliveries), and one deleted. The API takes every control; the page offers
// the ones a scheduled report is mostly made of.
class SchedulesPage {
public:
    explicit SchedulesPage(Scheduler& scheduler) : scheduler_(scheduler) {}

    // A session route of ReportServer for /agendamentos.
    std::optional<ReportServer::Reply> handle(const QHttpServerRequest& request,
                                              const SessionStore::Session& session,
                                              const QList<QPair<QString, QString>>* fields);

private:
    Scheduler& scheduler_;
};
