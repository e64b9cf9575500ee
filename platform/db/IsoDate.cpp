/*
 * Converts between ISO text, calendar fields and a fractional day count. Text is handled by parse
 * and format, while toDays and fromDays join the integer calendar arithmetic to a time-of-day
 * fraction. Only parse checks its input; the conversions take fields as given.
 */
#include "platform/db/IsoDate.h"

#include <cmath>

namespace pendrec::db {

namespace {

constexpr std::int64_t kEpochFromUnix = -25569; // 1899-12-30 counted from 1970-01-01

inline bool digits(const char* s, int n, int* out) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Characters below '0' wrap to large unsigned values, so one comparison rejects every
        // non-digit.
        const unsigned c = unsigned(s[i]) - '0';
        if (c > 9)
            return false;
        v = v * 10 + int(c);
    }
    *out = v;
    return true;
}

} // namespace

bool IsoDate::validDate(int y, int m, int d) {
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= mdays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

bool IsoDate::parse(const char* s, int len, IsoDate* out) {
    // Lengths 11 to 18 fail here, which also guards the fixed-position reads below.
    if (len != 10 && len < 19)
        return false;
    IsoDate r;
    if (s[4] != '-' || s[7] != '-' || !digits(s, 4, &r.year) || !digits(s + 5, 2, &r.month) ||
        !digits(s + 8, 2, &r.day) || !validDate(r.year, r.month, r.day))
        return false;
    if (len > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':' ||
            !digits(s + 11, 2, &r.hour) || !digits(s + 14, 2, &r.minute) ||
            !digits(s + 17, 2, &r.second) || r.hour > 23 || r.minute > 59 || r.second > 59)
            return false;
        if (len > 19) {
            const int fl = len - 20;
            if (s[19] != '.' || fl < 1 || fl > 3 || !digits(s + 20, fl, &r.msec))
                return false;
            // Scales a short fraction to milliseconds: ".5" is read as 5 and becomes 500.
            for (int i = fl; i < 3; ++i)
                r.msec *= 10;
        }
    }
    *out = r;
    return true;
}

void IsoDate::format(char* b) const {
    // Fills from the right, so short values get leading zeros; milliseconds are not written.
    auto put = [](char* p, int v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            p[i] = char('0' + v % 10);
            v /= 10;
        }
    };
    put(b, year, 4);
    b[4] = '-';
    put(b + 5, month, 2);
    b[7] = '-';
    put(b + 8, day, 2);
    b[10] = ' ';
    put(b + 11, hour, 2);
    b[13] = ':';
    put(b + 14, minute, 2);
    b[16] = ':';
    put(b + 17, second, 2);
}

std::int64_t IsoDate::daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so the leap day falls last and one formula fits the month
    // lengths; January and February belong to the previous year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 2000-03-01 has era 5 and doe 0: 730485 - 719468 + 25569 = 36586.
    return era * 146097 + std::int64_t(doe) - 719468 - kEpochFromUnix;
}

void IsoDate::civilFromDays(std::int64_t z, int* y, int* m, int* d) {
    z += 719468 + kEpochFromUnix;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Leap days are taken out before dividing by 365, otherwise late days of an era would land in
    // the wrong year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(std::int64_t(yoe) + era * 400 + (*m <= 2));
}

double IsoDate::toDays() const {
    const double d = double(daysFromCivil(year, month, day));
    const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    // 1899-12-29 06:00 is day -1 with fraction 0.25, giving -1.25 rather than -0.75.
    return d >= 0 ? d + frac : d - frac;
}

IsoDate IsoDate::fromDays(double days) {
    double ip = std::trunc(days);
    // The fraction counts forward from midnight on negative days too, hence the absolute value:
    // -1.25 gives 06:00.
    std::int64_t ms = std::llround(std::fabs(days - ip) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ip += days < 0 ? -1 : 1;
    }
    IsoDate r;
    civilFromDays(std::int64_t(ip), &r.year, &r.month, &r.day);
    r.hour = int(ms / 3600000);
    r.minute = int(ms / 60000 % 60);
    r.second = int(ms / 1000 % 60);
    r.msec = int(ms % 1000);
    return r;
}

} // namespace pendrec::db
