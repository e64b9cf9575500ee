/*
 * Answers HTTP requests on schedules out of the scheduler's store. handle() splits them by path:
 * the bare prefix lists or creates, the prefix plus an id reads or deletes. create() builds a
 * schedule from the JSON body, has it checked and only then stores it. toJson() shapes the answer
 * for listing, reading and creating alike, so a field added there shows in all three. The only
 * state kept here is the reference to the scheduler, which must outlive this object.
 */
#include "server/api/ScheduleApi.h"

#include "server/api/Problem.h"
#include "server/log/ServerLog.h"
#include "server/state/SessionStore.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

using Method = QHttpServerRequest::Method;
using Reply = ReportServer::Reply;

} // namespace

QJsonObject ScheduleApi::toJson(const Schedule& s) const {
    QJsonArray fires;
    for (const Schedule::Fire& f : s.fires)
        fires.append(QJsonObject{
            {QStringLiteral("momento"), ApiAnswer::isoOrNull(f.time)},
            {QStringLiteral("execucao"), f.runId.isEmpty() ? QJsonValue() : QJsonValue(f.runId)},
            {QStringLiteral("resultado"), f.outcome}});
    // The time zone comes from the scheduler's settings, not from the schedule, so every schedule
    // reports the same one. The next fire is asked of the scheduler on each call.
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("relatorio"), s.report},
            {QStringLiteral("formato"), s.format},
            {QStringLiteral("controles"), s.controls},
            {QStringLiteral("cron"), s.cron},
            {QStringLiteral("fuso"), QString::fromLatin1(scheduler_.settings().zone.id())},
            {QStringLiteral("entrega"),
             QJsonObject{{QStringLiteral("email"), QJsonArray::fromStringList(s.email)},
                         {QStringLiteral("fila"), s.queue},
                         {QStringLiteral("pasta"), s.folder}}},
            {QStringLiteral("criado"), ApiAnswer::isoOrNull(s.created)},
            {QStringLiteral("proximo"), ApiAnswer::isoOrNull(scheduler_.nextFire(s))},
            {QStringLiteral("disparos"), fires}};
}

Reply ScheduleApi::handle(const QHttpServerRequest& request, const QString& user) {
    static const QRegularExpression one(QStringLiteral("^/api/v1/agendamentos/([0-9a-f]{32})$"));
    const QString path = request.url().path();
    const Method method = request.method();
    if (path == QLatin1String(kPrefix)) {
        if (method == Method::Post)
            return create(request, user);
        if (method != Method::Get)
            return Problem::methodNotAllowed(path, "GET, POST");
        QJsonArray list;
        for (const Schedule& s : scheduler_.store().all())
            if (s.owner == user)
                list.append(toJson(s));
        return ApiAnswer::json({{QStringLiteral("agendamentos"), list}});
    }
    const auto m = one.match(path);
    // Holds a copy of the schedule, which stays valid after the store's entry is removed below. It
    // stays empty for a path that does not match, an unknown id or another owner, and all three
    // get the same 404, even when the method is unsupported too.
    std::optional<Schedule> found;
    if (m.hasMatch())
        for (const Schedule& s : scheduler_.store().all())
            if (s.id == m.captured(1) && s.owner == user)
                found = s;
    // Another user's schedule is as unknown as one that never was.
    if (!found)
        return Problem::make(404, QStringLiteral("nao-encontrado"),
                             QStringLiteral("Nada foi encontrado neste endereço."), path);
    if (method == Method::Delete) {
        scheduler_.store().remove(found->id);
        Reply r;
        r.status = 204;
        r.contentType = "application/json";
        return r;
    }
    return method == Method::Get ? ApiAnswer::json(toJson(*found))
                                 : Problem::methodNotAllowed(path, "GET, DELETE");
}

Reply ScheduleApi::create(const QHttpServerRequest& request, const QString& user) {
    const QString path = request.url().path();
    // Lower-casing and testing only the start lets "Application/JSON; charset=utf-8" through.
    if (!request.value("Content-Type").toLower().startsWith("application/json"))
        return Problem::make(415, QStringLiteral("tipo"),
                             QStringLiteral("Envie o pedido como application/json."), path);
    const QJsonDocument doc = QJsonDocument::fromJson(request.body());
    // False for a body that does not parse as well as for valid JSON of another kind, such as an
    // array.
    if (!doc.isObject())
        return Problem::make(400, QStringLiteral("json"),
                             QStringLiteral("O corpo do pedido não é um objeto JSON."), path);
    const QJsonObject body = doc.object();
    Schedule s;
    // handle() matches only ids of exactly 32 lower-case hex digits, so the token's first 32
    // characters must have that form for the schedule to be reachable afterwards.
    s.id = QString::fromLatin1(SessionStore::randomToken().left(32));
    s.owner = user;
    s.report = body.value(QStringLiteral("relatorio")).toString();
    // The default applies when the field is missing or is not a string; an empty string is kept as
    // sent.
    s.format = body.value(QStringLiteral("formato")).toString(QStringLiteral("pdf"));
    s.controls = body.value(QStringLiteral("controles")).toObject();
    // Trims the ends and folds inner runs of blanks, so " 0  7 * * 1 " is stored as "0 7 * * 1".
    s.cron = body.value(QStringLiteral("cron")).toString().simplified();
    const QJsonObject delivery = body.value(QStringLiteral("entrega")).toObject();
    // An entry that is not a string becomes an empty address and stays in the list instead of
    // being dropped.
    for (const QJsonValue& v : delivery.value(QStringLiteral("email")).toArray())
        s.email << v.toString();
    s.queue = delivery.value(QStringLiteral("fila")).toString();
    s.folder = delivery.value(QStringLiteral("pasta")).toString();
    s.created = QDateTime::currentDateTimeUtc();
    s.handledUntil = s.created;
    // An unknown report, including a missing one read as empty, is refused without asking the
    // scheduler; anything else needs an empty answer from its refusal().
    QString problem = s.report == QLatin1String("pendentes-receber")
                          ? scheduler_.refusal(s)
                          : QStringLiteral("Relatório desconhecido: use \"pendentes-receber\".");
    if (!problem.isEmpty())
        return Problem::make(400, QStringLiteral("agendamento"), problem, path);
    scheduler_.store().put(s);
    Reply r = ApiAnswer::json(toJson(s), 201);
    r.headers.emplace_back("Location",
                           (QLatin1String(kPrefix) + QLatin1Char('/') + s.id).toLatin1());
    return r;
}
