/*
 * Decides which instant of a cron expression is to fire now and turns dates written relative to a
 * given day into dd/MM/yyyy; both functions work only from their arguments.
 */
#include "server/schedule/FirePlan.h"

#include <QRegularExpression>

namespace FirePlan {

Due due(const CronExpression& cron, const QTimeZone& zone, const QDateTime& handledUntil,
        const QDateTime& now, qint64 graceSeconds) {
    Due out{QDateTime(), handledUntil};
    QDateTime latest;
    // With a mark of 08:00, an hourly expression and now at 10:20, this steps through 09:00 and
    // 10:00 and leaves 10:00 in latest.
    for (QDateTime t = cron.nextAfter(handledUntil, zone); t.isValid() && t <= now;
         t = cron.nextAfter(t, zone))
        latest = t;
    if (!latest.isValid())
        return out;
    out.handledUntil = latest;
    if (latest.secsTo(now) <= graceSeconds)
        out.fire = latest;
    return out;
}

QString resolveDate(const QString& value, const QDate& today) {
    static const QRegularExpression relative(
        QStringLiteral("^\\s*hoje\\s*(?:([+\\-\\x{2212}])\\s*(\\d{1,4}))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = relative.match(value);
    if (!m.hasMatch())
        return value;
    const qint64 days = m.captured(2).isEmpty() ? 0 : m.captured(2).toLongLong();
    const bool minus = m.captured(1) == QLatin1String("-") || m.captured(1) == QChar(0x2212);
    // On 02/03/2024, "hoje-3" gives 28/02/2024.
    return today.addDays(minus ? -days : days).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace FirePlan
