/*
 * Turns a form's choices into a five-field cron expression, checking the time first and then only
 * the values the chosen frequency uses; a refused choice returns an empty string with the reason
 * in `problem`.
 */
#include "server/schedule/CronChoices.h"

#include <QStringList>
#include <QTime>
#include <algorithm>

namespace CronChoices {

QString expression(const QString& frequency, const QString& time, const QList<int>& weekdays,
                   int dayOfMonth, QString* problem) {
    const QTime t = QTime::fromString(time, QStringLiteral("HH:mm"));
    if (!t.isValid()) {
        *problem = QStringLiteral("Hora inválida: use HH:MM.");
        return QString();
    }
    // Cron puts the minute first and takes no leading zeros from here: "07:05" becomes "5 7".
    const QString at = QStringLiteral("%1 %2").arg(t.minute()).arg(t.hour());
    if (frequency == QLatin1String("diaria"))
        return at + QStringLiteral(" * * *");
    if (frequency == QLatin1String("semanal")) {
        QList<int> days = weekdays;
        std::sort(days.begin(), days.end());
        // unique() drops only neighbouring duplicates, hence the sort before it: 5, 1, 5 becomes
        // "1,5".
        days.erase(std::unique(days.begin(), days.end()), days.end());
        QStringList list;
        for (const int d : days) {
            if (d < 0 || d > 6) {
                *problem = QStringLiteral("Dia da semana inválido.");
                return QString();
            }
            list << QString::number(d);
        }
        if (list.isEmpty()) {
            *problem = QStringLiteral("Escolha ao menos um dia da semana.");
            return QString();
        }
        return at + QStringLiteral(" * * ") + list.join(QLatin1Char(','));
    }
    if (frequency == QLatin1String("mensal")) {
        // Day 31 is accepted, though CronExpression then fires only in months that have one.
        if (dayOfMonth < 1 || dayOfMonth > 31) {
            *problem = QStringLiteral("Dia do mês inválido: de 1 a 31.");
            return QString();
        }
        return at + QStringLiteral(" %1 * *").arg(dayOfMonth);
    }
    *problem = QStringLiteral("Escolha a frequência: diária, semanal ou mensal.");
    return QString();
}

} // namespace CronChoices
