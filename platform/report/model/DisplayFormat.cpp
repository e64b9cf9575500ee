/*
 * Turns values into text by a pattern that the constructor parses once. A pattern without 0 or #
 * is taken as a date pattern; any other is split at semicolons into at most three number sections.
 * format() chooses the route by the value's type: numbers become integers in units of 1/10000 for
 * formatScaled(), which picks a section and lets formatSection() write the digits, while dates go
 * to formatDate().
 */
#include "platform/report/model/DisplayFormat.h"

#include "platform/variant/FormatSettings.h"

#include <cmath>

namespace pendrec::report {

namespace {

// Indexed by a number of decimals, which parseSection() caps at 6, the last entry.
constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

bool hasDigitPlaceholder(const QString& s) {
    return s.contains(QLatin1Char('0')) || s.contains(QLatin1Char('#'));
}

} // namespace

DisplayFormat::DisplayFormat(const QString& pattern) : pattern_(pattern) {
    if (pattern.isEmpty())
        return;
    if (!hasDigitPlaceholder(pattern)) {
        isDate_ = true;
        // Stays true unless the pattern has a letter for a time part; only then can formatDate()
        // work from the day number alone.
        dateOnly_ = true;
        for (QChar c : pattern) {
            const QChar l = c.toLower();
            if (l == QLatin1Char('h') || l == QLatin1Char('n') || l == QLatin1Char('s') ||
                l == QLatin1Char('z') || l == QLatin1Char('a') || l == QLatin1Char('t'))
                dateOnly_ = false;
        }
        return;
    }
    const QStringList parts = pattern.split(QLatin1Char(';'));
    sectionCount_ = std::min<int>(3, int(parts.size()));
    for (int i = 0; i < sectionCount_; ++i)
        sections_[i] = parseSection(parts.at(i));
}

// The number part runs from the first to the last of the characters 0, #, comma and dot, and the
// text around it becomes prefix and suffix. "(#,0.00)" gives "(" and ")", thousands on and 2
// decimals. 0 and # count alike after the dot, so the number of decimals printed is fixed.
DisplayFormat::Section DisplayFormat::parseSection(const QString& text) {
    Section s;
    int first = -1, last = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') ||
            c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no number part prints as plain text, whatever the value.
    if (first < 0) {
        s.prefix = text;
        return s;
    }
    s.digits = true;
    s.prefix = text.left(first);
    s.suffix = text.mid(last + 1);
    const QString body = text.mid(first, last - first + 1);
    s.thousands = body.contains(QLatin1Char(','));
    const int dot = body.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        for (int i = dot + 1; i < body.size(); ++i)
            if (body.at(i) == QLatin1Char('0') || body.at(i) == QLatin1Char('#'))
                ++s.decimals;
    }
    s.decimals = std::min(s.decimals, 6);
    return s;
}

QString DisplayFormat::formatSection(const Section& s, std::uint64_t absScaled, bool minus) const {
    if (!s.digits)
        return s.prefix;
    const FormatSettings& fs = FormatSettings::process();
    // absScaled is in units of 1/10000; round half away from zero to the section's decimals.
    std::uint64_t units; // value x 10^decimals
    if (s.decimals <= 4) {
        // 12.345 arrives as 123450; with 2 decimals div is 100 and units is (123450 + 50) / 100 =
        // 1235, later split into 12 and 35.
        const std::uint64_t div = kPow10[4 - s.decimals];
        units = (absScaled + div / 2) / div;
    } else {
        units = absScaled * kPow10[s.decimals - 4];
    }
    const std::uint64_t scale = kPow10[s.decimals];
    std::uint64_t intPart = units / scale;
    std::uint64_t frac = units % scale;

    // Large enough for 20 integer digits, 6 thousand separators, 6 decimals, a decimal separator
    // and a sign, 34 characters in all.
    char16_t buf[64];
    int n = 0;
    // Digits are produced backwards, then reversed.
    for (int i = 0; i < s.decimals; ++i) {
        buf[n++] = char16_t(u'0' + frac % 10);
        frac /= 10;
    }
    if (s.decimals > 0)
        buf[n++] = fs.decimalSeparator.unicode();
    int group = 0;
    // Runs at least once, so a value below 1 still gets a zero before the decimal separator.
    do {
        if (s.thousands && group == 3) {
            buf[n++] = fs.thousandSeparator.unicode();
            group = 0;
        }
        buf[n++] = char16_t(u'0' + intPart % 10);
        intPart /= 10;
        ++group;
    } while (intPart > 0);
    // The sign is appended last and so comes out between the prefix and the first digit.
    if (minus && units != 0)
        buf[n++] = u'-';
    QString out;
    out.reserve(s.prefix.size() + n + s.suffix.size());
    out += s.prefix;
    for (int i = n - 1; i >= 0; --i)
        out += QChar(buf[i]);
    out += s.suffix;
    return out;
}

QString DisplayFormat::formatScaled(std::int64_t scaled) const {
    if (sectionCount_ == 0)
        return formatGeneral(double(scaled) / 10000.0);
    const bool negative = scaled < 0;
    // Negating as unsigned also works for the smallest 64-bit value, whose magnitude does not fit
    // the signed type.
    const std::uint64_t absScaled =
        negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    // A value that rounds to zero prints as zero, never as "(0,00)" or "-0,00".
    const int d = std::min(sections_[0].decimals, 4);
    // The first section's decimals decide what counts as zero: with 2, a scaled 49 gives (49 + 50)
    // / 100 = 0, while 50 gives 1.
    const std::uint64_t div = kPow10[4 - d];
    if ((absScaled + div / 2) / div == 0)
        return formatSection(sections_[sectionCount_ >= 3 ? 2 : 0], 0, false);
    if (!negative)
        return formatSection(sections_[0], absScaled, false);
    // A negative section gets no minus, since its own text shows the sign: -12.5 prints as (12.50)
    // with "0.00;(0.00)" and as -12.50 with "0.00", where the decimal separator is a dot.
    if (sectionCount_ >= 2)
        return formatSection(sections_[1], absScaled, false);
    return formatSection(sections_[0], absScaled, true);
}

QString DisplayFormat::formatDouble(double value) const {
    // Times 10000, the limit is 9.0e18, just inside the range of a signed 64-bit integer.
    if (std::isfinite(value) && std::fabs(value) < 9.0e14)
        return formatScaled(std::llround(value * 10000.0));
    return formatGeneral(value);
}

// Date fields print by the million: the calendar date is computed directly from the day count
// (days since 1899-12-30; the integer part is the day, also for negative values).
QString DisplayFormat::formatDate(double days) const {
    if (!dateOnly_ || !std::isfinite(days) || std::fabs(days) > 2.0e6)
        return DateTime(days).format(pattern_);
    long long day = (long long)std::trunc(days);
    const double frac = std::fabs(days - double(day));
    // A fraction that rounds to a full day in milliseconds moves on to the next day, away from
    // zero: 45000.999999999 counts as 45001.
    if (std::llround(frac * 86400000.0) >= 86400000LL)
        day += days < 0 ? -1 : 1;
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    const long long z = day - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const long long y = yoe + era * 400 + (m <= 2);
    QString out;
    out.reserve(pattern_.size() + 2);
    auto pad = [&](long long v, int width) {
        QString t = QString::number(v);
        while (t.size() < width)
            t.prepend(QLatin1Char('0'));
        out += t;
    };
    // Takes a run of equal letters at a time, ignoring case, and copies runs other than d, m and y
    // as they are: "dd/mm/yyyy" gives 15/03/2023 for day 45000.
    for (int i = 0; i < pattern_.size();) {
        const QChar c = pattern_.at(i).toLower();
        int n = 1;
        while (i + n < pattern_.size() && pattern_.at(i + n).toLower() == c)
            ++n;
        if (c == QLatin1Char('d'))
            n >= 2 ? pad(d, 2) : pad(d, 1);
        else if (c == QLatin1Char('m'))
            n >= 2 ? pad(m, 2) : pad(m, 1);
        else if (c == QLatin1Char('y'))
            n >= 3 ? pad(y, 4) : pad(((y % 100) + 100) % 100, 2);
        else
            out += pattern_.mid(i, n);
        i += n;
    }
    return out;
}

QString DisplayFormat::format(const Variant& value) const {
    if (value.isNullOrEmpty())
        return QString();
    if (pattern_.isEmpty())
        return value.toString();
    if (isDate_) {
        if (value.type() == VarType::Date)
            return formatDate(value.toDateTime().days());
        if (value.isString()) {
            DateTime dt;
            // Text that reads as an ISO date is formatted like a date; other text comes back
            // unchanged.
            if (DateTime::parseIso(value.toString(), &dt))
                return formatDate(dt.days());
        }
        return value.toString();
    }
    if (value.isInteger())
        return formatScaled(value.toInt64() * 10000);
    switch (value.type()) {
    case VarType::Currency:
        return formatScaled(value.toCurrency().scaled);
    case VarType::Single:
    case VarType::Double:
        return formatDouble(value.toDouble());
    default:
        break;
    }
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok)
            return formatDouble(d);
    }
    return value.toString();
}

} // namespace pendrec::report
