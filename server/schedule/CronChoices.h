#pragma once

#include <QList>
#include <QString>

// The "Agendamentos" page's simple choices as a cron expression: daily at HH:MM, on chosen
// weekdays at HH:MM, or on a day of the month at HH:MM.
namespace CronChoices {

// `frequency` is "diaria", "semanal" or "mensal"; `weekdays` 0 (Sunday) to 6, for "semanal";
// `dayOfMonth` 1 to 31, for "mensal". Empty, with `problem` set, for a choice that makes none.
QString expression(const QString& frequency, const QString& time, const QList<int>& weekdays,
                   int dayOfMonth, QString* problem);

} // namespace CronChoices
