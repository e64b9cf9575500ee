/*
 * Turns a pattern into either a date format or up to three numeric sections (positive, negative,
 * zero), then prints values with it. The constructor parses once; format picks the path by value
 * type. Numbers are brought to an integer in units of 1/10000, formatScaled chooses the section
 * and formatSection rounds and writes the digits. Doubles too large for that integer go to
 * formatGeneral instead.
 */
#include "platform/report/DisplayFormat.h"

#include "platform/variant/FormatSettings.h"

#include <cmath>

namespace pendrec::report {

namespace {

// Indexed by a number of decimals, 0 to 6; parseSection caps decimals at 6 to stay inside the
// table.
constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

bool hasDigitPlaceholder(const QString& s) {
    return s.contains(QLatin1Char('0')) || s.contains(QLatin1Char('#'));
}

} // namespace

DisplayFormat::DisplayFormat(const QString& pattern) : pattern_(pattern) {
    if (pattern.isEmpty())
        return;
    // Without 0 or # the pattern can print no digit of a number, so it is taken as a date pattern,
    // such as dd/mm/yyyy.
    if (!hasDigitPlaceholder(pattern)) {
        isDate_ = true;
        return;
    }
    const QStringList parts = pattern.split(QLatin1Char(';'));
    sectionCount_ = std::min<int>(3, int(parts.size()));
    for (int i = 0; i < sectionCount_; ++i)
        sections_[i] = parseSection(parts.at(i));
}

// Splits a section into literal prefix, number body and literal suffix. In "R$ #,##0.00" the
// prefix is "R$ ", and the body gives thousands grouping and two decimals.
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
    // A section with no placeholder is printed as it stands, so a third section of "-" shows zero
    // as a dash.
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
        // 0 and # count alike after the point: "0.##" prints two decimals, trailing zeros
        // included.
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
        // With two decimals div is 100: 12345670 (1234.567) gives (12345670 + 50) / 100 = 123457
        // units, later split into 1234 and 57.
        const std::uint64_t div = kPow10[4 - s.decimals];
        units = (absScaled + div / 2) / div;
    } else {
        // The scaled value holds four decimals, so finer sections gain zeros: 12345 at six
        // decimals becomes 1234500 units, printed as 1 and 234500.
        units = absScaled * kPow10[s.decimals - 4];
    }
    const std::uint64_t scale = kPow10[s.decimals];
    std::uint64_t intPart = units / scale;
    std::uint64_t frac = units % scale;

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
    // The body runs at least once, so a value below one still gets its leading zero.
    do {
        // The separator is written only when another digit follows, so 123 gets none and 1234 gets
        // one.
        if (s.thousands && group == 3) {
            buf[n++] = fs.thousandSeparator.unicode();
            group = 0;
        }
        buf[n++] = char16_t(u'0' + intPart % 10);
        intPart /= 10;
        ++group;
    } while (intPart > 0);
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
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit a signed integer.
    const std::uint64_t absScaled =
        negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    // A value that rounds to zero prints as zero, never as "(0,00)" or "-0,00".
    const int d = std::min(sections_[0].decimals, 4);
    const std::uint64_t div = kPow10[4 - d];
    // The first section's decimals decide what counts as zero. With two decimals, -0.004 is 40
    // units and (40 + 50) / 100 is 0, so it prints through the third section, or the first when
    // there are fewer than three.
    if ((absScaled + div / 2) / div == 0)
        return formatSection(sections_[sectionCount_ >= 3 ? 2 : 0], 0, false);
    if (!negative)
        return formatSection(sections_[0], absScaled, false);
    // A negative section carries its own sign marks, such as parentheses, so no minus is added.
    if (sectionCount_ >= 2)
        return formatSection(sections_[1], absScaled, false);
    return formatSection(sections_[0], absScaled, true);
}

QString DisplayFormat::formatDouble(double value) const {
    // The limit keeps the product within 9.0e18, below the 64-bit maximum of about 9.22e18;
    // infinities and NaN fail the test as well.
    if (std::isfinite(value) && std::fabs(value) < 9.0e14)
        return formatScaled(std::llround(value * 10000.0));
    return formatGeneral(value);
}

QString DisplayFormat::format(const Variant& value) const {
    if (value.isNullOrEmpty())
        return QString();
    if (pattern_.isEmpty())
        return value.toString();
    if (isDate_) {
        if (value.type() == VarType::Date)
            return value.toDateTime().format(pattern_);
        if (value.isString()) {
            DateTime dt;
            // Text that is not an ISO date falls through and is shown unchanged.
            if (DateTime::parseIso(value.toString(), &dt))
                return dt.format(pattern_);
        }
        return value.toString();
    }
    switch (value.type()) {
    case VarType::Currency:
        return formatScaled(value.toCurrency().scaled);
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return formatScaled(value.toInt64() * 10000);
    case VarType::Single:
    case VarType::Double:
        return formatDouble(value.toDouble());
    default:
        break;
    }
    if (value.isString()) {
        bool ok = false;
        // Numeric text is formatted like a number; other text is returned as it is.
        const double d = value.toString().toDouble(&ok);
        if (ok)
            return formatDouble(d);
    }
    return value.toString();
}

} // namespace pendrec::report
