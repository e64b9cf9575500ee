#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <bitset>
#include <optional>

// A five-field cron expression (minute, hour, day of month, month, day of week), as crontab(5)
// writes it: `*`, numbers, ranges `a-b`, lists `a,b`, steps `*/n` and `a-b/n`; day of week 0-7
// (0 and 7 are Sunday). When both day fields are restricted, a day matching either fires, as in
// cron. Times are wall-clock times of a time zone.
class CronExpression {
public:
    // Nothing, with `problem` set (in Portuguese, for the user), when the text is no such
    // expression or names no day that exists (31 in February alone).
    static std::optional<CronExpression> parse(const QString& text, QString* problem);

    // The first fire strictly after `after`. A wall-clock time that a daylight-saving change
    // skips fires once, at the first instant after the gap; one that a change repeats fires
    // once, at its first occurrence. Invalid when there is none within five years.
    QDateTime nextAfter(const QDateTime& after, const QTimeZone& zone) const;

    const QString& text() const { return text_; }

private:
    bool dayMatches(const QDate& d) const;

    QString text_;
    std::bitset<60> minutes_;
    std::bitset<24> hours_;
    std::bitset<32> days_;    // 1-31
    std::bitset<13> months_;  // 1-12
    std::bitset<7> weekdays_; // 0 = Sunday
    bool anyDay_ = true;
    bool anyWeekday_ = true;
};
