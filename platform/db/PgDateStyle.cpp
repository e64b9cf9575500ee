#include "platform/db/PgDateStyle_p.h"

#include <cstring>
#include <string_view>

namespace pendrec::db {

namespace {

// A cursor over the text with the few readers the four styles need.
class Reader {
public:
    Reader(const char* p, int n) : s_(p, std::size_t(n > 0 ? n : 0)) {}

    bool number(int digits, int* out) {
        if (i_ + std::size_t(digits) > s_.size())
            return false;
        int v = 0;
        for (int k = 0; k < digits; ++k) {
            const unsigned c = unsigned(s_[i_ + std::size_t(k)]) - '0';
            if (c > 9)
                return false;
            v = v * 10 + int(c);
        }
        i_ += std::size_t(digits);
        *out = v;
        return true;
    }
    // A year of four digits or more (the server writes 10000 and later in full).
    bool year(int* out) {
        int v = 0, n = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && n < 7) {
            v = v * 10 + (s_[i_++] - '0');
            ++n;
        }
        *out = v;
        return n >= 4;
    }
    bool literal(char c) {
        if (i_ >= s_.size() || s_[i_] != c)
            return false;
        ++i_;
        return true;
    }
    // "Jan" … "Dec" as 1 … 12.
    bool monthName(int* out) {
        static const char* const names = "JanFebMarAprMayJunJulAugSepOctNovDec";
        if (i_ + 3 > s_.size())
            return false;
        for (int m = 0; m < 12; ++m)
            if (std::memcmp(names + 3 * m, s_.data() + i_, 3) == 0) {
                i_ += 3;
                *out = m + 1;
                return true;
            }
        return false;
    }
    void skipWord() {
        while (i_ < s_.size() && s_[i_] != ' ')
            ++i_;
    }
    // "HH:MM:SS" with an optional fraction, kept to milliseconds.
    bool time(IsoDate* d) {
        if (!number(2, &d->hour) || !literal(':') || !number(2, &d->minute) || !literal(':') ||
            !number(2, &d->second))
            return false;
        if (literal('.')) {
            int ms = 0, n = 0;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                if (n < 3)
                    ms = ms * 10 + (s_[i_] - '0');
                ++n;
                ++i_;
            }
            if (n == 0)
                return false;
            for (; n < 3; ++n)
                ms *= 10;
            d->msec = ms;
        }
        return d->hour <= 23 && d->minute <= 59 && d->second <= 59;
    }
    // What may follow a whole value: nothing, or a zone (" UTC", "+00", "-03:30"); " BC" is no
    // date this engine keeps.
    bool end() {
        const std::string_view rest = s_.substr(i_);
        if (rest.empty())
            return true;
        if (rest.find("BC") != std::string_view::npos)
            return false;
        return rest[0] == ' ' || rest[0] == '+' || rest[0] == '-';
    }
    bool atEnd() const { return i_ >= s_.size(); }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// "A?B?YYYY[ time][ zone]" with the day and month in the style's order.
bool numericDate(Reader& r, char separator, bool dayFirst, IsoDate* d) {
    int a = 0, b = 0;
    if (!r.number(2, &a) || !r.literal(separator) || !r.number(2, &b) || !r.literal(separator) ||
        !r.year(&d->year))
        return false;
    d->day = dayFirst ? a : b;
    d->month = dayFirst ? b : a;
    return r.atEnd() || (r.literal(' ') && r.time(d) && r.end());
}

// "Dow Mon DD HH:MM:SS[.f] YYYY[ zone]" (the month first) or "Dow DD Mon …" (the day first).
bool postgresTimestamp(Reader& r, bool dayFirst, IsoDate* d) {
    r.skipWord();
    if (!r.literal(' '))
        return false;
    if (dayFirst) {
        if (!r.number(2, &d->day) || !r.literal(' ') || !r.monthName(&d->month))
            return false;
    } else if (!r.monthName(&d->month) || !r.literal(' ') || !r.number(2, &d->day)) {
        return false;
    }
    return r.literal(' ') && r.time(d) && r.literal(' ') && r.year(&d->year) && r.end();
}

} // namespace

PgDateStyle PgDateStyle::fromParameter(const char* dateStyle) {
    PgDateStyle s;
    if (!dateStyle)
        return s;
    const std::string_view v(dateStyle);
    if (v.rfind("SQL", 0) == 0)
        s.output = Output::Sql;
    else if (v.rfind("Postgres", 0) == 0)
        s.output = Output::Postgres;
    else if (v.rfind("German", 0) == 0)
        s.output = Output::German;
    s.dayFirst = v.find("DMY") != std::string_view::npos;
    return s;
}

bool PgDateStyle::parse(const char* text, int length, IsoDate* out) const {
    Reader r(text, length);
    IsoDate d;
    bool ok = false;
    switch (output) {
    case Output::Iso:
        ok = r.year(&d.year) && r.literal('-') && r.number(2, &d.month) && r.literal('-') &&
             r.number(2, &d.day) &&
             (r.atEnd() || ((r.literal(' ') || r.literal('T')) && r.time(&d) && r.end()));
        break;
    case Output::Sql:
        ok = numericDate(r, '/', dayFirst, &d);
        break;
    case Output::German:
        ok = numericDate(r, '.', true, &d);
        break;
    case Output::Postgres: {
        // A date alone is "DD-MM-YYYY" or "MM-DD-YYYY"; a timestamp starts with the weekday.
        Reader look = r;
        int probe = 0;
        ok = look.number(2, &probe) ? numericDate(r, '-', dayFirst, &d)
                                    : postgresTimestamp(r, dayFirst, &d);
        break;
    }
    }
    if (!ok || !IsoDate::validDate(d.year, d.month, d.day))
        return false;
    *out = d;
    return true;
}

} // namespace pendrec::db
