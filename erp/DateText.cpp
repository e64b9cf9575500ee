/*
 * Converts calendar text, day counts and clock time to and from one value: seconds since
 * 1970-01-01 00:00:00, with no time zone attached. parse validates the fields and passes them to
 * fromCivil, which counts days through daysFromCivil. format goes the other way, splitting off the
 * day with dayNumber before civilFromDays. Values before 1970 are negative, so divisions and
 * rounding handle the sign explicitly.
 */
#include "erp/DateText.h"

#include <cstdio>
#include <ctime>

namespace kovra::DateText {

namespace {

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Howard Hinnant's algorithm: exact for the proleptic Gregorian calendar.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Years are counted from March, which puts leap day at the end. For 1970-01-01 the shifted
    // year is 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February and belong to the next
    // calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Accepts digits only, no sign or space, and leaves out untouched on failure.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

} // namespace

// Does no range checks; parse makes them before calling. 1970-01-02 01:00:00 gives 86400 + 3600 =
// 90000.
std::int64_t fromCivil(int year, int month, int day, int hour, int minute, int second) {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

std::optional<std::int64_t> parse(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    int y, mo, d, h = 0, mi = 0, se = 0;
    // The length test stands before the single-character reads, so short text fails without
    // reading past its end.
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d))
        return std::nullopt;
    if (s.size() > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || !digits(s, 11, 2, h) || s.size() < 16 ||
            s[13] != ':' || !digits(s, 14, 2, mi))
            return std::nullopt;
        if (s.size() > 16) {
            if (s[16] != ':' || !digits(s, 17, 2, se))
                return std::nullopt;
            if (s.size() > 19) {
                if (s[19] != '.')
                    return std::nullopt;
                // A fraction is checked and then dropped, not rounded: 59.9 seconds count as 59.
                for (std::size_t i = 20; i < s.size(); ++i)
                    if (s[i] < '0' || s[i] > '9')
                        return std::nullopt;
            }
        }
    }
    // The month is tested before daysInMonth uses it as an index. 2024-02-29 passes, 2023-02-29
    // does not.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    return fromCivil(y, mo, d, h, mi, se);
}

std::int64_t fromDelphiDays(double days) {
    // 1899-12-30 is 25569 days before 1970-01-01; round to the second like the DateTime type.
    const double seconds = (days - 25569.0) * 86400.0;
    // The cast cuts toward zero, so half a second is added away from zero first: -0.7 becomes -1.2
    // and then -1.
    return static_cast<std::int64_t>(seconds < 0 ? seconds - 0.5 : seconds + 0.5);
}

std::int64_t dayNumber(std::int64_t seconds) {
    // Rounds down, where plain division would put -1 into day 0; both -1 and -86400 give day -1.
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

std::string format(std::int64_t seconds) {
    const std::int64_t days = dayNumber(seconds);
    // Rounding down keeps the rest within 0 to 86399, so -1 prints as "1969-12-31 23:59:59".
    const std::int64_t rest = seconds - days * 86400;
    int y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return buf;
}

std::string formatDate(std::int64_t seconds) {
    // The text keeps its time part, always 00:00:00.
    return format(dayNumber(seconds) * 86400);
}

std::int64_t now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Local clock time is encoded as if it had no zone, so it compares directly with parsed text
    // but equals Unix time only where local time is UTC.
    return fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

} // namespace kovra::DateText
