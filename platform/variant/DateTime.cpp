/*
 * Converts between a day count, calendar dates and text. The sign convention is shared by two
 * places: fromDateTime builds the count with the time pointing away from zero, and split takes it
 * apart the same way, so they must change together. The readers of a stored value, apart from
 * dateOnly, go through split and see milliseconds. Both parsers check the text with a pattern,
 * then the date and time ranges, and write the result only on success.
 */
#include "DateTime.h"
#include "FormatSettings.h"

#include <QRegularExpression>
#include <cmath>

namespace pendrec {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Splits the value into whole days (towards minus infinity for the date part as the host does:
// the integer part is the day, the absolute fraction the time) and milliseconds of the day.
void split(double days, qint64* wholeDays, qint64* msOfDay) {
    // trunc goes towards zero and the fraction loses its sign: -1.25 is day -1 (1899-12-29) at
    // 06:00, and 1.25 is day 1 (1899-12-31) at 06:00.
    double ip = std::trunc(days);
    double frac = std::fabs(days - ip);
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    // Rounding can reach 86400000, one past the last millisecond of a day, so it carries into the
    // day: 1.9999999999 becomes day 2 at 0 ms.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        ip += days < 0 ? -1 : 1;
    }
    *wholeDays = qint64(ip);
    *msOfDay = ms;
}

// Pads only; a number wider than width is returned whole.
QString pad(int v, int width) {
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

DateTime DateTime::fromDate(int year, int month, int day) {
    return fromQDate(QDate(year, month, day));
}

// Before day 0 the time is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25. Adding it would give
// -0.75, which split reads as 18:00 on 1899-12-30.
DateTime DateTime::fromDateTime(int year, int month, int day, int hour, int minute, int second,
                                int msec) {
    const double d = fromDate(year, month, day).days();
    const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
    return DateTime(d >= 0 ? d + frac : d - frac);
}

// An invalid date becomes day 0, because QDate::daysTo returns 0 for it.
DateTime DateTime::fromQDate(const QDate& d) {
    return DateTime(double(kEpoch.daysTo(d)));
}

DateTime DateTime::fromQDateTime(const QDateTime& dt) {
    const QTime t = dt.time();
    return fromDateTime(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(), t.minute(),
                        t.second(), t.msec());
}

DateTime DateTime::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

bool DateTime::parseIso(const QString& text, DateTime* out) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return false;
    // Groups absent from the text are empty and convert to 0, so a bare date means midnight.
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    int ms = 0;
    // The digits are a decimal fraction, hence the padding on the right: ".5" is 500 ms, ".05" is
    // 50 ms.
    if (!m.captured(7).isEmpty())
        ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
    if (h > 23 || mi > 59 || s > 59)
        return false;
    *out = fromDateTime(d.year(), d.month(), d.day(), h, mi, s, ms);
    return true;
}

// Only the order of day, month and year is taken from the pattern; any single non-digit separates
// them in the text.
bool DateTime::parseShort(const QString& text, DateTime* out) {
    const QString fmt = FormatSettings::process().shortDateFormat.toLower();
    // Order of day, month and year as they appear in the pattern.
    const int pd = fmt.indexOf(QLatin1Char('d')), pm = fmt.indexOf(QLatin1Char('m')),
              py = fmt.indexOf(QLatin1Char('y'));
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})\D(\d{1,2})\D(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || pd < 0 || pm < 0 || py < 0)
        return false;
    int parts[3] = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    int order[3] = {pd, pm, py};
    // Counts the pattern positions ahead of p, which is the index of that part in the text. With
    // "yyyy-mm-dd" the positions are y 0, m 5 and d 8, so "2024-03-05" takes its day from parts[2]
    // and its year from parts[0].
    auto rank = [&](int p) {
        int r = 0;
        for (int o : order)
            r += o < p;
        return r;
    };
    const int day = parts[rank(pd)], month = parts[rank(pm)];
    int year = parts[rank(py)];
    // Goes by the digits written, not the value: "49" means 2049 and "50" means 1950, while "0050"
    // stays year 50. The + 1 is there because group 0 is the whole match.
    if (m.captured(rank(py) + 1).size() <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (h > 23 || mi > 59 || s > 59)
        return false;
    *out = fromDateTime(year, month, day, h, mi, s);
    return true;
}

QDate DateTime::date() const {
    qint64 d, ms;
    split(days_, &d, &ms);
    return kEpoch.addDays(d);
}

QDateTime DateTime::toQDateTime() const {
    qint64 d, ms;
    split(days_, &d, &ms);
    return QDateTime(kEpoch.addDays(d), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Dropping the fraction suits both signs: -1.25 becomes -1, the same day.
DateTime DateTime::dateOnly() const {
    return DateTime(std::trunc(days_));
}

// Compares rounded milliseconds, so a tiny floating-point remainder does not count as a time.
bool DateTime::hasTime() const {
    qint64 d, ms;
    split(days_, &d, &ms);
    return ms != 0;
}

QString DateTime::toIso() const {
    return format(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
}

QString DateTime::format(const QString& pattern) const {
    // Straight from the day count: a local QDateTime would move times that fall into a
    // daylight-saving gap (midnight on some days in Brazil).
    qint64 days, ms;
    split(days_, &days, &ms);
    const QDate d = kEpoch.addDays(days);
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(ms));
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        int n = 1;
        // Takes the whole run of one letter, in either case, as a single field; its length n picks
        // the padding.
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        switch (c.unicode()) {
        case 'd':
            out += n >= 2 ? pad(d.day(), 2) : QString::number(d.day());
            break;
        case 'm':
            out += n >= 2 ? pad(d.month(), 2) : QString::number(d.month());
            break;
        case 'y':
            // One or two letters give the year's last two digits, three or more the full year.
            out += n >= 3 ? pad(d.year(), 4) : pad(d.year() % 100, 2);
            break;
        case 'h':
            out += n >= 2 ? pad(t.hour(), 2) : QString::number(t.hour());
            break;
        // Minutes use n because m is the month wherever it appears.
        case 'n':
            out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            break;
        case 's':
            out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second());
            break;
        case 'z':
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            break;
        default:
            // Copied from the pattern itself, so the original case survives.
            out += pattern.mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

QString DateTime::toString() const {
    const FormatSettings& fs = FormatSettings::process();
    QString s = format(fs.shortDateFormat);
    if (hasTime())
        s += QLatin1Char(' ') + format(fs.longTimeFormat);
    return s;
}

} // namespace pendrec
