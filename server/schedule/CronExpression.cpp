#include "server/schedule/CronExpression.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One field into `bits` (values low..high). False on any text that is not a valid field.
template <std::size_t N>
bool parseField(const QString& field, int low, int high, std::bitset<N>& bits) {
    for (const QString& part : field.split(QLatin1Char(','))) {
        QString range = part;
        int step = 1;
        if (const int slash = int(part.indexOf(QLatin1Char('/'))); slash >= 0) {
            bool ok = false;
            step = part.mid(slash + 1).toInt(&ok);
            if (!ok || step < 1 || step > high)
                return false;
            range = part.left(slash);
        }
        int from = low, to = high;
        if (range != QLatin1String("*")) {
            const QStringList ends = range.split(QLatin1Char('-'));
            bool ok1 = false, ok2 = true;
            if (ends.size() > 2)
                return false;
            from = ends.at(0).toInt(&ok1);
            to = ends.size() == 2 ? ends.at(1).toInt(&ok2) : (step > 1 ? high : from);
            if (!ok1 || !ok2 || from < low || to > high || from > to)
                return false;
        }
        for (int v = from; v <= to; v += step)
            bits.set(std::size_t(v));
    }
    return true;
}

} // namespace

std::optional<CronExpression> CronExpression::parse(const QString& text, QString* problem) {
    const QStringList fields = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    CronExpression c;
    c.text_ = fields.join(QLatin1Char(' '));
    std::bitset<8> weekdays;
    static const QRegularExpression allowed(QStringLiteral("^[0-9*,/-]+$"));
    bool ok = fields.size() == 5;
    for (const QString& f : fields)
        ok = ok && allowed.match(f).hasMatch();
    ok = ok && parseField(fields.at(0), 0, 59, c.minutes_) &&
         parseField(fields.at(1), 0, 23, c.hours_) && parseField(fields.at(2), 1, 31, c.days_) &&
         parseField(fields.at(3), 1, 12, c.months_) && parseField(fields.at(4), 0, 7, weekdays);
    if (!ok) {
        *problem = QStringLiteral("Expressão cron inválida: use cinco campos (minuto, hora, dia, "
                                  "mês, dia da semana), como \"30 7 * * 1-5\".");
        return std::nullopt;
    }
    for (int d = 0; d < 7; ++d)
        c.weekdays_[std::size_t(d)] = weekdays[std::size_t(d)];
    if (weekdays[7])
        c.weekdays_.set(0);
    c.anyDay_ = fields.at(2) == QLatin1String("*");
    c.anyWeekday_ = fields.at(4) == QLatin1String("*");
    // A day of the month that no chosen month has never fires (unless a weekday may).
    if (!c.anyDay_ && c.anyWeekday_) {
        static const int longest[] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool some = false;
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= longest[m]; ++d)
                some = some || (c.months_[std::size_t(m)] && c.days_[std::size_t(d)]);
        if (!some) {
            *problem = QStringLiteral("A expressão cron não cai em nenhum dia que exista.");
            return std::nullopt;
        }
    }
    return c;
}

bool CronExpression::dayMatches(const QDate& d) const {
    if (!months_[std::size_t(d.month())])
        return false;
    const bool day = days_[std::size_t(d.day())];
    const bool weekday = weekdays_[std::size_t(d.dayOfWeek() % 7)];
    if (anyDay_ || anyWeekday_)
        return day && weekday;
    return day || weekday;
}

QDateTime CronExpression::nextAfter(const QDateTime& after, const QTimeZone& zone) const {
    const QDateTime afterUtc = after.toUTC();
    const QDateTime local = after.toTimeZone(zone);
    // Wall-clock minutes from the one after `after`'s own, each day in order.
    QDate day = local.date();
    const QTime firstOfToday = QTime(local.time().hour(), local.time().minute());
    for (int n = 0; n < 366 * 5 + 2; ++n, day = day.addDays(1)) {
        if (!dayMatches(day))
            continue;
        for (int h = 0; h < 24; ++h) {
            if (!hours_[std::size_t(h)])
                continue;
            for (int m = 0; m < 60; ++m) {
                if (!minutes_[std::size_t(m)])
                    continue;
                const QTime t(h, m);
                if (n == 0 && t <= firstOfToday)
                    continue;
                QDateTime fire(day, t, zone);
                // Skipped by a change of offset: the first instant after the gap.
                if (!fire.isValid() || fire.toTimeZone(zone).time() != t) {
                    const QTimeZone::OffsetData change =
                        zone.nextTransition(QDateTime(day, QTime(0, 0), zone).addSecs(-3600));
                    fire = change.atUtc;
                }
                // A repeated hour: Qt gives the later occurrence; the earlier one is the fire,
                // and the later is never one, since each wall-clock time is tried once here.
                for (const int shift : {3600, 1800}) {
                    const QDateTime earlier = fire.addSecs(-shift);
                    if (earlier.toTimeZone(zone).time() == t &&
                        earlier.toTimeZone(zone).date() == day) {
                        fire = earlier;
                        break;
                    }
                }
                // An instant already passed (several minutes in one gap) is not fired again.
                if (fire.isValid() && fire.toUTC() > afterUtc)
                    return fire.toUTC();
            }
        }
    }
    return QDateTime();
}
