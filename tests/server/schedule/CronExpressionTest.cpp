// When a cron expression fires, read against the calendar and the time zone database: each
// expected instant is written in UTC from the zone's published offsets, not computed.
#include "server/schedule/CronExpression.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

QString next(const char* expr, const char* afterUtc, const char* zone) {
    QString problem;
    const auto c = CronExpression::parse(QString::fromLatin1(expr), &problem);
    EXPECT_TRUE(c) << expr << ": " << problem.toStdString();
    if (!c)
        return QString();
    return c->nextAfter(utc(afterUtc), QTimeZone(QByteArray(zone))).toString(Qt::ISODate);
}

} // namespace

TEST(CronExpression, NextFireFollowsTheCalendarAndTheZone) {
    struct Case {
        const char* expr;
        const char* after; // UTC
        const char* zone;
        const char* fire; // UTC
    };
    const Case cases[] = {
        // 2026-12-18 is a Friday; São Paulo is UTC-3 all year.
        {"0 7 * * 1-5", "2026-12-18T11:00:00Z", "America/Sao_Paulo", "2026-12-21T10:00:00Z"},
        {"0 7 * * 1-5", "2026-12-18T09:59:00Z", "America/Sao_Paulo", "2026-12-18T10:00:00Z"},
        // Strictly after: a fire at the very minute given is the next one's start.
        {"0 7 * * 1-5", "2026-12-18T10:00:00Z", "America/Sao_Paulo", "2026-12-21T10:00:00Z"},
        {"*/20 * * * *", "2026-12-18T10:05:30Z", "UTC", "2026-12-18T10:20:00Z"},
        {"0 8 * * 7", "2026-12-18T12:00:00Z", "UTC", "2026-12-20T08:00:00Z"}, // 7 is Sunday
        {"0 8 * * 0", "2026-12-18T12:00:00Z", "UTC", "2026-12-20T08:00:00Z"},
        // The 31st: months without one are skipped; 29 February waits for a leap year.
        {"0 0 31 * *", "2026-04-01T00:00:00Z", "UTC", "2026-05-31T00:00:00Z"},
        {"0 0 29 2 *", "2026-03-01T00:00:00Z", "UTC", "2028-02-29T00:00:00Z"},
        // Both day fields restricted: either fires (Friday 6 February before the 13th).
        {"0 12 13 * 5", "2026-02-01T00:00:00Z", "UTC", "2026-02-06T12:00:00Z"},
        {"15 9 1-7 6 *", "2026-06-07T09:15:00Z", "UTC", "2027-06-01T09:15:00Z"},
        // Berlin springs forward on 2026-03-29 at 02:00 CET (01:00 UTC) to 03:00 CEST: 02:30
        // does not exist that day and fires once, at the end of the gap; the next day as usual.
        {"30 2 * * *", "2026-03-28T12:00:00Z", "Europe/Berlin", "2026-03-29T01:00:00Z"},
        {"30 2 * * *", "2026-03-29T01:00:00Z", "Europe/Berlin", "2026-03-30T00:30:00Z"},
        {"*/15 2 * * *", "2026-03-28T23:00:00Z", "Europe/Berlin", "2026-03-29T01:00:00Z"},
        {"*/15 2 * * *", "2026-03-29T01:00:00Z", "Europe/Berlin", "2026-03-30T00:00:00Z"},
        // Berlin falls back on 2026-10-25 at 03:00 CEST (01:00 UTC) to 02:00 CET: 02:30 comes
        // twice and fires once, the first time; the next fire is the next day's.
        {"30 2 * * *", "2026-10-24T12:00:00Z", "Europe/Berlin", "2026-10-25T00:30:00Z"},
        {"30 2 * * *", "2026-10-25T00:30:00Z", "Europe/Berlin", "2026-10-26T01:30:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next(c.expr, c.after, c.zone), QString::fromLatin1(c.fire))
            << c.expr << " after " << c.after << " in " << c.zone;
}

TEST(CronExpression, RefusesWhatIsNoExpressionOrNeverFires) {
    for (const char* bad :
         {"", "* * * *", "* * * * * *", "60 * * * *", "* 24 * * *", "* * 0 * *", "* * 32 * *",
          "* * * 13 *", "* * * * 8", "5-1 * * * *", "*/0 * * * *", "a * * * *", "1,,2 * * * *",
          "@daily", "0 0 30 2 *", "0 0 31 4,6,9,11 *", "1-2-3 * * * *", "-1 * * * *"}) {
        QString problem;
        EXPECT_FALSE(CronExpression::parse(QString::fromLatin1(bad), &problem)) << bad;
        EXPECT_FALSE(problem.isEmpty()) << bad;
    }
    QString problem;
    // The 30th of February alone never fires; with a weekday it does (either matches).
    EXPECT_TRUE(CronExpression::parse(QStringLiteral("0 0 30 2 1"), &problem));
    EXPECT_TRUE(CronExpression::parse(QStringLiteral(" 0  7 * *   1-5 "), &problem));
}
