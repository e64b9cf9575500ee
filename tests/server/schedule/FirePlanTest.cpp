// Which fires a schedule makes as the clock moves, a restart and a long stop among them, and the
// dates a fire puts in for "hoje".
#include "server/schedule/FirePlan.h"
#include "server/schedule/CronChoices.h"

#include <gtest/gtest.h>

namespace {

QDateTime instant(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// The fires of `cron` when the server looks at the clock at each of `ticks` in turn, starting
// from `handled`; a tick of "restart" reads the mark from where the previous one left it, as a
// restarted server reads it back from its store.
QStringList fires(const char* cron, const char* handled, const QList<const char*>& ticks,
                  qint64 grace = 600) {
    QString problem;
    const auto c = CronExpression::parse(QString::fromLatin1(cron), &problem);
    EXPECT_TRUE(c);
    QDateTime mark = instant(handled);
    QStringList out;
    for (const char* tick : ticks) {
        const FirePlan::Due d = FirePlan::due(*c, QTimeZone::utc(), mark, instant(tick), grace);
        EXPECT_GE(d.handledUntil, mark) << "the mark never goes back";
        mark = d.handledUntil;
        if (d.fire.isValid())
            out << d.fire.toString(Qt::ISODate);
    }
    return out;
}

} // namespace

TEST(FirePlan, EveryMinuteFiresOncePerMinuteWhateverTheTicks) {
    // Ticks every 20 seconds: each minute fires once, at its own instant.
    EXPECT_EQ(fires("* * * * *", "2026-12-18T10:00:00Z",
                    {"2026-12-18T10:00:20Z", "2026-12-18T10:00:40Z", "2026-12-18T10:01:00Z",
                     "2026-12-18T10:01:20Z", "2026-12-18T10:01:40Z", "2026-12-18T10:02:05Z"}),
              (QStringList{"2026-12-18T10:01:00Z", "2026-12-18T10:02:00Z"}));
    // The server stops after the 10:01 fire and starts again at 10:03:30: the minutes missed
    // fire once (the latest), within the grace; then on as before, nothing repeated.
    EXPECT_EQ(
        fires("* * * * *", "2026-12-18T10:00:00Z",
              {"2026-12-18T10:01:10Z", "2026-12-18T10:03:30Z", "2026-12-18T10:03:50Z",
               "2026-12-18T10:04:00Z"}),
        (QStringList{"2026-12-18T10:01:00Z", "2026-12-18T10:03:00Z", "2026-12-18T10:04:00Z"}));
}

TEST(FirePlan, AFireMissedLongerThanTheGraceIsPassedOverNotLeftPending) {
    // Daily at 07:00; down from the 17th to the 18th at 09:00, a grace of one hour.
    EXPECT_EQ(fires("0 7 * * *", "2026-12-17T07:00:00Z",
                    {"2026-12-18T09:00:00Z", "2026-12-18T09:00:30Z", "2026-12-19T07:00:10Z"}, 3600),
              (QStringList{"2026-12-19T07:00:00Z"}));
    // Back at 07:30 instead: within the grace, the 07:00 fire runs once, late.
    EXPECT_EQ(fires("0 7 * * *", "2026-12-17T07:00:00Z",
                    {"2026-12-18T07:30:00Z", "2026-12-18T07:31:00Z"}, 3600),
              (QStringList{"2026-12-18T07:00:00Z"}));
}

TEST(FirePlan, RelativeDatesTakeTheDayOfTheFire) {
    const QDate today(2026, 3, 1);
    struct Case {
        const char* value;
        const char* date;
    };
    const Case cases[] = {
        {"hoje", "01/03/2026"},      {"hoje-1", "28/02/2026"},
        {"Hoje + 30", "31/03/2026"}, {"hoje\u22125", "24/02/2026"},
        {"hoje+365", "01/03/2027"},  {"15/06/2026", "15/06/2026"},
        {"hoje-", "hoje-"},          {"ontem", "ontem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirePlan::resolveDate(QString::fromUtf8(c.value), today),
                  QString::fromLatin1(c.date))
            << c.value;
}

TEST(CronChoices, ThePagesChoicesMakeTheseExpressions) {
    struct Case {
        const char* frequency;
        const char* time;
        QList<int> weekdays;
        int day;
        const char* cron; // "" when refused
    };
    const Case cases[] = {
        {"diaria", "07:30", {}, 0, "30 7 * * *"},
        {"semanal", "18:05", {3, 1, 3}, 0, "5 18 * * 1,3"},
        {"mensal", "00:00", {}, 31, "0 0 31 * *"},
        {"semanal", "07:30", {}, 0, ""},
        {"semanal", "07:30", {7}, 0, ""},
        {"mensal", "07:30", {}, 32, ""},
        {"diaria", "7h30", {}, 0, ""},
        {"diaria", "24:00", {}, 0, ""},
        {"anual", "07:30", {}, 1, ""},
    };
    for (const Case& c : cases) {
        QString problem;
        const QString cron =
            CronChoices::expression(QString::fromLatin1(c.frequency), QString::fromLatin1(c.time),
                                    c.weekdays, c.day, &problem);
        EXPECT_EQ(cron, QString::fromLatin1(c.cron)) << c.frequency << ' ' << c.time;
        EXPECT_EQ(problem.isEmpty(), !cron.isEmpty()) << c.frequency << ' ' << c.time;
        if (!cron.isEmpty())
            EXPECT_TRUE(CronExpression::parse(cron, &problem)) << cron.toStdString();
    }
}
