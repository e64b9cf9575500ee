/*
 * Serves a logged-in user's schedules: lists them, creates one from a posted form and deletes one
 * named in the path. A new schedule must pass Scheduler::refusal() before it is put in the store,
 * where the scheduler's next look at the clock finds it without a further call. Successful changes
 * answer with a redirect, so reloading the page does not send the form again; failures show the
 * list with a message. Other paths yield nullopt.
 */
#include "server/schedule/SchedulesPage.h"

#include "server/log/ServerLog.h"
#include "server/schedule/CronChoices.h"
#include "server/state/SessionStore.h"
#include "server/web/Pages.h"

#include <QHttpServerRequest>
#include <QRegularExpression>
#include <cstdio>

namespace {

using Reply = ReportServer::Reply;
using Fields = QList<QPair<QString, QString>>;

// Takes the first field of that name. A missing field and a blank one both come back empty, so
// callers need to test only for emptiness.
QString field(const Fields& fields, const QString& name) {
    for (const auto& [k, v] : fields)
        if (k == name)
            return v.trimmed();
    return QString();
}

Reply seeOther(const QByteArray& to) {
    Reply r;
    r.status = 303;
    r.contentType = "text/plain; charset=utf-8";
    r.headers.emplace_back("Location", to);
    return r;
}

} // namespace

std::optional<Reply> SchedulesPage::handle(const QHttpServerRequest& request,
                                           const SessionStore::Session& session,
                                           const Fields* fields) {
    static const QRegularExpression deletePath(
        QStringLiteral("^/agendamentos/([0-9a-f]{32})/apagar$"));
    const QString path = request.url().path();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    auto page = [&](const QString& message, int status = 200) {
        // The two lists run in parallel: next holds at each index the coming fire of the schedule
        // at the same index in mine.
        QList<Schedule> mine;
        QList<QDateTime> next;
        for (const Schedule& s : scheduler_.store().all())
            if (s.owner == session.user) {
                mine << s;
                next << scheduler_.nextFire(s).toTimeZone(scheduler_.settings().zone);
            }
        Reply r;
        r.status = status;
        r.body = Pages::schedules(mine, next, QString::fromLatin1(session.csrf), message).toUtf8();
        return r;
    };
    if (path == QLatin1String("/agendamentos")) {
        if (!post)
            return page(QString());
        // From here on the request must have come with its parsed fields, as the pointer is
        // dereferenced.
        QList<int> weekdays;
        for (const auto& [k, v] : *fields)
            if (k == QLatin1String("dia_semana"))
                weekdays << (v.toInt() >= 0 && v.size() == 1 ? v.toInt() : -1);
        QString problem;
        Schedule s;
        s.cron = CronChoices::expression(
            field(*fields, QStringLiteral("frequencia")), field(*fields, QStringLiteral("hora")),
            weekdays, field(*fields, QStringLiteral("dia_mes")).toInt(), &problem);
        if (s.cron.isEmpty())
            return page(problem, 400);
        // The ID has to be 32 lower-case hex digits, or deletePath would not match it and the
        // schedule could not be deleted from the page.
        s.id = QString::fromLatin1(SessionStore::randomToken().left(32));
        s.owner = session.user;
        s.report = QStringLiteral("pendentes-receber");
        s.format = field(*fields, QStringLiteral("formato"));
        // This assignment replaces the whole object, so it has to come before the insert that
        // follows.
        if (const QString base = field(*fields, QStringLiteral("data_base")); !base.isEmpty())
            s.controls = {{QStringLiteral("cbxDataBase"), true},
                          {QStringLiteral("edtDataBase"), base}};
        if (const QString g = field(*fields, QStringLiteral("rdgAgrupamento")); !g.isEmpty())
            s.controls.insert(QStringLiteral("rdgAgrupamento"), g);
        for (const QString& e :
             field(*fields, QStringLiteral("email")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.email << e.trimmed();
        s.queue = field(*fields, QStringLiteral("fila"));
        s.folder = field(*fields, QStringLiteral("pasta"));
        s.created = QDateTime::currentDateTimeUtc();
        // The mark starts at the creation time, so no earlier instant of the expression is handled
        // as a missed fire.
        s.handledUntil = s.created;
        if (const QString refused = scheduler_.refusal(s); !refused.isEmpty())
            return page(refused, 400);
        scheduler_.store().put(s);
        ServerLog::write(QStringLiteral("schedule %1 of %2 saved (%3)").arg(s.id, s.owner, s.cron));
        return seeOther("/agendamentos");
    }
    const auto m = deletePath.match(path);
    // Only a POST deletes; a GET on the same path is not answered here.
    if (!m.hasMatch() || !post)
        return std::nullopt;
    for (const Schedule& s : scheduler_.store().all())
        if (s.id == m.captured(1) && s.owner == session.user) {
            scheduler_.store().remove(s.id);
            return seeOther("/agendamentos");
        }
    // Another user's schedule is as unknown as one that never was.
    return page(QStringLiteral("Agendamento não encontrado."), 404);
}
