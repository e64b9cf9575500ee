/*
 * Tests DateTime, which holds a moment as a signed number of days from 1899-12-30 with the time of
 * day in the fraction. Fixed day counts are checked in both directions, then text is taken through
 * the ISO and short forms and back, and last comes a midnight that daylight saving skipped. The
 * short form follows the process-wide FormatSettings, so that test sets the pattern before it
 * parses.
 */
#include "platform/variant/DateTime.h"
#include "platform/variant/FormatSettings.h"

#include <QFile>
#include <ctime>
#include <gtest/gtest.h>

namespace pendrec {
namespace {

struct DayCase {
    int y, m, d, h, mi, s;
    double days; // counted independently from 1899-12-30
};

TEST(DateTime, CountsDaysFrom18991230) {
    // Below zero the fraction still adds time to its day: 1899-12-29 06:00 is day -1 with a
    // quarter day, written -1.25, although it is later than -1.
    const DayCase cases[] = {
        {1899, 12, 30, 0, 0, 0, 0},        {1899, 12, 31, 0, 0, 0, 1},
        {1900, 1, 1, 0, 0, 0, 2},          {1899, 12, 29, 0, 0, 0, -1},
        {1899, 12, 29, 6, 0, 0, -1.25},    {1899, 12, 28, 18, 0, 0, -2.75},
        {2000, 1, 1, 0, 0, 0, 36526},      {2024, 3, 15, 12, 0, 0, 45366.5},
        {2024, 3, 15, 18, 0, 0, 45366.75}, {1600, 2, 29, 0, 0, 0, -109512},
        {9999, 12, 31, 0, 0, 0, 2958465},
    };
    for (const DayCase& c : cases) {
        const DateTime dt = DateTime::fromDateTime(c.y, c.m, c.d, c.h, c.mi, c.s);
        EXPECT_DOUBLE_EQ(dt.days(), c.days) << c.y << "-" << c.m << "-" << c.d;
        // And back: the integer part is the day, the fraction the time, also below zero.
        const QDateTime back = DateTime(c.days).toQDateTime();
        EXPECT_EQ(back.date(), QDate(c.y, c.m, c.d)) << c.days;
        EXPECT_EQ(back.time(), QTime(c.h, c.mi, c.s)) << c.days;
        EXPECT_EQ(DateTime(c.days).dateOnly(), DateTime::fromDate(c.y, c.m, c.d)) << c.days;
        // Looking at the hour is enough because each row with a time has a nonzero hour; a row at
        // 00:30 would need the minutes as well.
        EXPECT_EQ(DateTime(c.days).hasTime(), c.h != 0) << c.days;
    }
    // The integer part is zero, so the day is 1899-12-30 itself and the half is noon, as it would
    // be for +0.5.
    EXPECT_EQ(DateTime(-0.5).toIso(), QStringLiteral("1899-12-30 12:00:00"));
}

TEST(DateTime, ParsesAndFormatsRoundTrip) {
    FormatSettingsGuard guard;
    FormatSettings::process().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    const DateTime values[] = {
        DateTime::fromDate(2024, 2, 29), DateTime::fromDateTime(1999, 12, 31, 23, 59, 59),
        DateTime::fromDateTime(1899, 12, 29, 6, 0, 0), DateTime::fromDateTime(2024, 1, 1, 0, 0, 1)};
    for (const DateTime& v : values) {
        DateTime iso, shortForm;
        ASSERT_TRUE(DateTime::parseIso(v.toIso(), &iso)) << v.toIso().toStdString();
        EXPECT_EQ(iso, v);
        ASSERT_TRUE(DateTime::parseShort(v.toString(), &shortForm)) << v.toString().toStdString();
        EXPECT_EQ(shortForm, v);
    }
    DateTime d;
    // One fraction digit counts as tenths: .5 reads back as 500 milliseconds.
    EXPECT_TRUE(DateTime::parseIso(QStringLiteral("2024-03-15T08:09:10.5"), &d));
    EXPECT_EQ(d.format(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz")),
              QStringLiteral("2024-03-15 08:09:10.500"));
    // A two-digit year lands in this century, 24 becoming 2024; the next case takes single-digit
    // day and month and a time without seconds.
    EXPECT_TRUE(DateTime::parseShort(QStringLiteral("15/03/24"), &d));
    EXPECT_EQ(d, DateTime::fromDate(2024, 3, 15));
    EXPECT_TRUE(DateTime::parseShort(QStringLiteral("5/3/2024 7:08"), &d));
    EXPECT_EQ(d, DateTime::fromDateTime(2024, 3, 5, 7, 8, 0));
    // A failed parse must leave its output alone, so this value has to survive both lists of bad
    // text.
    const DateTime untouched(123.0);
    d = untouched;
    for (const char* bad :
         {"31/02/2024", "2024-03-15", "15/03", "", "aa/bb/cccc", "15/03/2024 25:00"})
        EXPECT_FALSE(DateTime::parseShort(QString::fromLatin1(bad), &d)) << bad;
    for (const char* bad : {"2023-02-29", "2024-3-15", "15/03/2024", "2024-03-15 10:61:00"})
        EXPECT_FALSE(DateTime::parseIso(QString::fromLatin1(bad), &d)) << bad;
    EXPECT_EQ(d, untouched);
    FormatSettings::process().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_TRUE(DateTime::parseShort(QStringLiteral("2024-03-15"), &d));
    EXPECT_EQ(d.toString(), QStringLiteral("2024-03-15"));
}

TEST(DateTime, MidnightInADaylightSavingGapKeepsItsTime) {
    // Brazil started daylight saving at 00:00 on 2018-11-04: that local midnight never existed.
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/America/Sao_Paulo")))
        GTEST_SKIP() << "no time zone data";
    // An unset TZ and an empty one both read as empty here, and both end up unset.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    const DateTime d = DateTime::fromDate(2018, 11, 4);
    // The texts are made while the zone is in force and checked after it is put back, so a failed
    // check cannot leave the zone changed.
    const QString iso = d.toIso();
    const QString text = d.toString();
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(iso, QStringLiteral("2018-11-04 00:00:00"));
    // A pure date prints no time, so a colon would mean midnight had moved, for instance to 01:00.
    EXPECT_FALSE(text.contains(QLatin1Char(':'))) << text.toStdString();
}

} // namespace
} // namespace pendrec
