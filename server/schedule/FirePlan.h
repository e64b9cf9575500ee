#pragma once

#include "server/schedule/CronExpression.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// When a schedule fires, as plain functions of the clock, so that a restart, a missed fire and a
// fire that must not repeat are tested without waiting for minutes to pass.
namespace FirePlan {

struct Due {
    QDateTime fire;         // invalid: nothing to fire now
    QDateTime handledUntil; // the schedule's new mark (unchanged when nothing was due)
};

// The instants the expression named after `handledUntil` up to `now` are all handled at once:
// the latest of them fires, once, when it is no older than `graceSeconds` (a fire missed while
// the server was down, or a tick that came late); older ones are passed over. Either way none of
// them is looked at again.
Due due(const CronExpression& cron, const QTimeZone& zone, const QDateTime& handledUntil,
        const QDateTime& now, qint64 graceSeconds);

// A date control's value with the day of the fire put in: "hoje", "hoje-N" or "hoje+N" days
// ("−" also taken as minus) becomes dd/MM/yyyy of `today`'s date moved so; any other text is
// returned as it is.
QString resolveDate(const QString& value, const QDate& today);

} // namespace FirePlan
