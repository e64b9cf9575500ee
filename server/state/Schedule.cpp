/*
 * Turns a schedule into the JSON object it is stored as, and back. Both directions must use the
 * same Portuguese keys, with the delivery targets grouped under "entrega". Times are written in
 * UTC with milliseconds, and an unset one as empty text that reads back as unset.
 */
#include "server/state/Schedule.h"

#include <QJsonArray>

namespace {

QString iso(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime fromIso(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

} // namespace

QJsonObject Schedule::toJson() const {
    // Written in list order and appended in the same order by fromJson(), so the newest fire stays
    // last.
    QJsonArray f;
    for (const Fire& x : fires)
        f.append(
            QJsonObject{{"momento", iso(x.time)}, {"execucao", x.runId}, {"resultado", x.outcome}});
    return {{"id", id},
            {"usuario", owner},
            {"relatorio", report},
            {"formato", format},
            {"controles", controls},
            {"cron", cron},
            {"entrega", QJsonObject{{"email", QJsonArray::fromStringList(email)},
                                    {"fila", queue},
                                    {"pasta", folder}}},
            {"criado", iso(created)},
            {"tratado_ate", iso(handledUntil)},
            {"disparos", f}};
}

// A missing key gives an empty value and not an error. The target is filled in even when the
// result is false, so the caller must then drop it.
bool Schedule::fromJson(const QJsonObject& o, Schedule* s) {
    s->id = o.value("id").toString();
    s->owner = o.value("usuario").toString();
    s->report = o.value("relatorio").toString();
    s->format = o.value("formato").toString();
    s->controls = o.value("controles").toObject();
    s->cron = o.value("cron").toString();
    const QJsonObject e = o.value("entrega").toObject();
    // Cleared first, as is the list of fires, because the caller's object may already hold
    // entries.
    s->email.clear();
    for (const QJsonValue& v : e.value("email").toArray())
        s->email << v.toString();
    s->queue = e.value("fila").toString();
    s->folder = e.value("pasta").toString();
    s->created = fromIso(o.value("criado"));
    s->handledUntil = fromIso(o.value("tratado_ate"));
    s->fires.clear();
    for (const QJsonValue& v : o.value("disparos").toArray()) {
        const QJsonObject f = v.toObject();
        s->fires.append({fromIso(f.value("momento")), f.value("execucao").toString(),
                         f.value("resultado").toString()});
    }
    // Without an ID, an owner or a cron expression a schedule is refused; all else may be empty.
    return !s->id.isEmpty() && !s->owner.isEmpty() && !s->cron.isEmpty();
}
