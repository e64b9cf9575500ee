/*
 * Converts a run to JSON and back. status() holds the progress and the outcome; record() starts
 * from it and adds the identity, the times and the control values, and fromRecord() reads that
 * same object. The keys and the state words are spelled out on both sides, so a change to one
 * needs the same change to the other. The password, the filter arguments and loginAs go into
 * neither object, and fromRecord() leaves those fields as they were.
 */
#include "server/runs/ReportRun.h"

#include <QJsonArray>
#include <QRegularExpression>

QString ReportRun::stateName(State s) {
    switch (s) {
    case State::Queued:
        return QStringLiteral("fila");
    case State::Running:
        return QStringLiteral("executando");
    case State::Done:
        return QStringLiteral("pronto");
    case State::Cancelled:
        return QStringLiteral("cancelado");
    case State::Failed:
        break;
    }
    // Failed arrives here through its break; a value outside the enum would read as failed too.
    return QStringLiteral("falhou");
}

QJsonObject ReportRun::status() const {
    QJsonArray used;
    for (const auto& [caption, value] : filters)
        used.append(
            QJsonObject{{QStringLiteral("campo"), caption}, {QStringLiteral("valor"), value}});
    // The row count travels as a double, which is exact up to 2^53.
    return {{QStringLiteral("estado"), stateName(state)},
            {QStringLiteral("linhas"), double(rows)},
            {QStringLiteral("paginas"), pages},
            {QStringLiteral("mensagem"), message},
            {QStringLiteral("filtros"), used}};
}

QJsonObject ReportRun::record() const {
    QJsonObject o = status();
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("usuario"), user);
    o.insert(QStringLiteral("formato"), format);
    // A time not set yet is an invalid QDateTime: it is written as an empty text and reads back as
    // invalid.
    o.insert(QStringLiteral("criado"), created.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("terminado"), ended.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("iniciado"), started.toString(Qt::ISODateWithMs));
    // Left out when empty, since fromRecord() reads a missing key as an empty object.
    if (!controls.isEmpty())
        o.insert(QStringLiteral("controles"), controls);
    return o;
}

// Returns false when the id, the user or the format is not acceptable. Those three fields are
// already overwritten by then, so the caller must not use the run after a false.
bool ReportRun::fromRecord(const QJsonObject& o, ReportRun* run) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    run->id = o.value(QStringLiteral("id")).toString();
    run->user = o.value(QStringLiteral("usuario")).toString();
    run->format = o.value(QStringLiteral("formato")).toString();
    if (!hex.match(run->id).hasMatch() || run->user.isEmpty() ||
        (run->format != QLatin1String("pdf") && run->format != QLatin1String("xlsx") &&
         run->format != QLatin1String("json")))
        return false;
    const QString estado = o.value(QStringLiteral("estado")).toString();
    // An unknown or missing word becomes Failed, which over() counts as ended. Queued and Running
    // come back as written, so over() is false for a run that was left unfinished.
    run->state = estado == QLatin1String("fila")         ? State::Queued
                 : estado == QLatin1String("executando") ? State::Running
                 : estado == QLatin1String("pronto")     ? State::Done
                 : estado == QLatin1String("cancelado")  ? State::Cancelled
                                                         : State::Failed;
    run->rows = qint64(o.value(QStringLiteral("linhas")).toDouble());
    run->pages = o.value(QStringLiteral("paginas")).toInt();
    run->message = o.value(QStringLiteral("mensagem")).toString();
    run->created =
        QDateTime::fromString(o.value(QStringLiteral("criado")).toString(), Qt::ISODateWithMs);
    run->ended =
        QDateTime::fromString(o.value(QStringLiteral("terminado")).toString(), Qt::ISODateWithMs);
    run->filters.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("filtros")).toArray())
        run->filters.append({v.toObject().value(QStringLiteral("campo")).toString(),
                             v.toObject().value(QStringLiteral("valor")).toString()});
    run->started =
        QDateTime::fromString(o.value(QStringLiteral("iniciado")).toString(), Qt::ISODateWithMs);
    run->controls = o.value(QStringLiteral("controles")).toObject();
    return true;
}
