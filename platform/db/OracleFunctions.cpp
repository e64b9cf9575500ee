/*
 * Gives a SQLite connection the Oracle-style functions that translated SQL calls: case change,
 * substring, padding, conversions between text, number and date, truncation, and LIKE patterns
 * turned into GLOB patterns. SQLite calls the fn functions with argument values; they read them
 * through small helpers and set either one result or an ORA error text on the context. Dates
 * travel as text that IsoDate can parse, so TO_CHAR and TRUNC look at the value itself to choose
 * between date and number handling. Number output goes through a decimal digit string instead of
 * binary arithmetic, and date formats are first split into elements that formatting and parsing
 * both walk. No state is kept between calls.
 */
#include "platform/db/OracleFunctions.h"

#include "platform/db/IsoDate.h"
#include "platform/db/OracleDialect.h"

#include <QString>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace pendrec::db {

namespace {

using Ctx = sqlite3_context;
using Val = sqlite3_value;

// The text is fetched before its byte count, because the fetch may convert the value to UTF-8 and
// the count must describe that form. A null pointer becomes an empty string, so callers that must
// tell NULL apart test the type first.
std::string text(Val* v) {
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string(p, size_t(sqlite3_value_bytes(v))) : std::string();
}

void resultText(Ctx* ctx, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before this call returns; the string usually
    // belongs to a caller that is about to end.
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// TO_CHAR's text stays text even when it reads like a date.
void resultPlainText(Ctx* ctx, const std::string& s) {
    resultText(ctx, s);
    sqlite3_result_subtype(ctx, OracleFunctions::kPlainTextSubtype);
}

void resultQString(Ctx* ctx, const QString& s) {
    resultText(ctx, s.toStdString());
}

// Serves the functions whose result is NULL as soon as one argument is NULL, optional arguments
// included.
bool anyNull(int argc, Val** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

bool isNumber(Val* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Only values stored as text can be dates here, so a number is not mistaken for one however its
// digits read.
bool asDate(Val* v, IsoDate* d) {
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const std::string s = text(v);
    return IsoDate::parse(s.data(), int(s.size()), d);
}

void resultDate(Ctx* ctx, const IsoDate& d) {
    // The buffer has no room for a terminating zero, which is why the length 19 is passed
    // explicitly below.
    char buf[19];
    d.format(buf);
    sqlite3_result_text(ctx, buf, 19, SQLITE_TRANSIENT);
}

// ---- decimal text of a double, on its 15 significant digits (what the value means to people,
// without the binary representation's tail: 2.675 rounds to 2.68)

struct Decimal {
    // The value is 0.digits times ten to the power of point: 2.675 is "2675" with point 1, 1200 is
    // "12" with point 4, and 0.05 is "5" with point -1.
    bool negative = false;
    std::string digits; // significant digits, no leading or trailing zeros ("" for zero)
    int point = 0;      // digits ahead of the decimal point
};

Decimal decimal(double v) {
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. For 2.675 the
    // text is 2.67500000000000e+00, so the noise of the binary value is already rounded away.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    d.negative = v < 0;
    const char* e = std::strchr(buf, 'e');
    d.digits.push_back(buf[0]);
    // Skips the first digit and the point, then takes the digits up to the exponent mark.
    d.digits.append(buf + 2, size_t(e - buf - 2));
    // The exponent counts from the first digit, whereas point counts the digits ahead of the
    // decimal point, hence the added one.
    d.point = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Integer and fraction digits of |v| with `decimals` places, rounded half away from zero or
// truncated.
void fixedDigits(double v, int decimals, bool truncate, std::string* ip, std::string* fp) {
    // Works on the digit string throughout. With 2 decimals, 2.675 has digits "2675" and pp 1,
    // keeps "267", sees the 5 that follows and ends as "2" and "68"; when truncating it ends as
    // "2" and "67".
    const Decimal d = decimal(v);
    std::string s = d.digits;
    int pp = d.point;
    if (s.empty()) {
        s = "0";
        pp = 1;
    }
    if (pp <= 0) {
        // Puts the zeros of a small fraction back so that one digit stands ahead of the point:
        // 0.05 has pp -1, gains two zeros and becomes "005" with pp 1.
        s.insert(0, size_t(1 - pp), '0');
        pp = 1;
    } else if (pp > int(s.size())) {
        // Restores trailing zeros that were stripped from a whole number, such as "12" with pp 4
        // back to "1200".
        s.append(size_t(pp - int(s.size())), '0');
    }
    // One digit more than is kept must exist, since the rounding test reads the digit at keepLen.
    const int keepLen = pp + decimals;
    if (int(s.size()) < keepLen + 1)
        s.append(size_t(keepLen + 1 - int(s.size())), '0');
    std::string keep = s.substr(0, size_t(keepLen));
    if (!truncate && s[size_t(keepLen)] >= '5') {
        // Carries leftwards through the nines until a digit can be raised.
        int i = keepLen - 1;
        for (; i >= 0; --i) {
            if (keep[size_t(i)] == '9') {
                keep[size_t(i)] = '0';
            } else {
                ++keep[size_t(i)];
                break;
            }
        }
        // The carry ran out of digits, so the integer part grows by one: 9.99 with 1 decimal keeps
        // "99", turns into "00", then "100" with pp 2, giving "10" and "0".
        if (i < 0) {
            keep.insert(0, 1, '1');
            ++pp;
        }
    }
    std::string intPart = keep.substr(0, size_t(pp));
    // Leading zeros go, but an integer part of nothing but zeros stays as a single "0", which
    // numberFormat tests for.
    const size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    *ip = intPart;
    *fp = keep.substr(size_t(pp));
}

// Oracle's TO_CHAR(n) without a format: shortest text, no leading zero before the point.
std::string plainNumber(double v) {
    // Three layouts follow from where the point falls: 1200 pads "12" with zeros, 0.05 gives
    // ".05", and 12.5 splits "125" after two digits.
    const Decimal d = decimal(v);
    if (d.digits.empty())
        return "0";
    std::string out = d.negative ? "-" : "";
    const int n = int(d.digits.size());
    if (d.point >= n)
        out += d.digits + std::string(size_t(d.point - n), '0');
    else if (d.point <= 0)
        out += "." + std::string(size_t(-d.point), '0') + d.digits;
    else
        out += d.digits.substr(0, size_t(d.point)) + "." + d.digits.substr(size_t(d.point));
    return out;
}

// Changes single bytes a to z only, so the length and the bytes of multi-byte UTF-8 characters
// stay as they were. parseDateFormat relies on the unchanged length.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// ---- TO_CHAR with a number format model ('09', '999G990D00', 'FM9990.00')

bool numberFormat(double v, const std::string& fmtIn, std::string* out) {
    // Returns false only for a format it cannot read; a number too wide for the format is still a
    // success, with # signs as its text.
    std::string fmt = upperAscii(fmtIn);
    bool fm = false;
    if (fmt.rfind("FM", 0) == 0) {
        fm = true;
        fmt.erase(0, 2);
    }
    // The format is split at the point into two masks of 9s and 0s. The integer mask also keeps
    // the group separators, because they take up positions in the output.
    std::string intMask, fracMask;
    bool point = false;
    for (char c : fmt) {
        if (c == '.' || c == 'D') {
            if (point)
                return false;
            point = true;
        } else if (c == '9' || c == '0') {
            (point ? fracMask : intMask) += c;
        } else if ((c == ',' || c == 'G') && !point) {
            intMask += ',';
        } else {
            return false;
        }
    }
    std::string ip, fp;
    fixedDigits(v, int(fracMask.size()), false, &ip, &fp);
    // The sign is decided after rounding, so -0.001 in '0D00' prints as zero without a minus.
    const bool negative = v < 0 && (ip.find_first_not_of('0') != std::string::npos ||
                                    fp.find_first_not_of('0') != std::string::npos);
    int intSlots = 0;
    for (char c : intMask)
        intSlots += c != ',';
    if (ip == "0" && (point || intSlots == 0) && !fracMask.empty())
        ip.clear(); // Oracle prints ".50", not "0.50", unless a 0 in the mask asks for it
    // Too many integer digits for the slots fill the width with #, plus one for the sign position
    // unless FM is given: 1234 in '999' gives "####".
    if (int(ip.size()) > intSlots) {
        *out = std::string(fmt.size() + (fm ? 0 : 1), '#');
        return true;
    }
    // From the first 0 of the mask rightwards, empty slots print as 0; to its left they stay
    // blank. So 5 fills '0999' as "0005", but '9990' as three blanks and "5".
    const size_t firstZero = intMask.find('0');
    std::string field(intMask.size(), ' ');
    // Digits are placed from the right; k is the next digit to place and falls below zero once
    // they are used up.
    int k = int(ip.size()) - 1;
    for (int m = int(intMask.size()) - 1; m >= 0; --m) {
        const bool forced = firstZero != std::string::npos && size_t(m) >= firstZero;
        if (intMask[size_t(m)] == ',') {
            // A separator shows only when digits or forced zeros still stand to its left or at its
            // place; otherwise 12 in '9,999' would begin with a stray comma.
            field[size_t(m)] = (k >= 0 || forced) ? ',' : ' ';
            continue;
        }
        if (k >= 0)
            field[size_t(m)] = ip[size_t(k--)];
        else if (forced)
            field[size_t(m)] = '0';
    }
    std::string frac = fp;
    if (fm) {
        // FM drops the trailing zeros that only 9s of the mask stand for.
        size_t keep = frac.size();
        // Stops at the first 0 of the mask or the first nonzero digit: 1.5 gives "1.5" in
        // 'FM990D99' but "1.50" in 'FM990D00'. The point stays even when no fraction digit is
        // left.
        while (keep > 0 && fracMask[keep - 1] == '9' && frac[keep - 1] == '0')
            --keep;
        frac.resize(keep);
    }
    std::string body = field + (point ? "." : "") + frac;
    // The sign goes right before the first printed character, after the blanks, and a positive
    // number gets a blank there to keep the width equal. In '999G990D00', -1234.5 becomes two
    // blanks and "-1,234.50".
    const size_t lead = body.find_first_not_of(' ');
    const std::string trimmed = lead == std::string::npos ? std::string() : body.substr(lead);
    if (fm)
        *out = (negative ? "-" : "") + trimmed;
    else
        *out = std::string(lead == std::string::npos ? body.size() : lead, ' ') +
               (negative ? "-" : " ") + trimmed;
    return true;
}

// ---- date format models ('DD/MM/YYYY', 'DD/MM/YYYY HH24:MI:SS', 'YYYY-MM-DD', ...)

enum class El { Literal, Year4, Year2, RYear2, Month, Day, Hour24, Hour12, Minute, Second, AmPm };
// One piece of a parsed date format; literal holds text only when kind is Literal.
struct Element {
    El kind;
    std::string literal;
};

bool parseDateFormat(const std::string& fmtIn, std::vector<Element>* out, bool* fm) {
    // Matching is done on the upper-case copy while quoted text is cut from the original at the
    // same offsets, so its case survives.
    const std::string f = upperAscii(fmtIn);
    *fm = false;
    size_t i = 0;
    auto starts = [&](const char* w) { return f.compare(i, std::strlen(w), w) == 0; };
    while (i < f.size()) {
        const char c = f[i];
        struct Word {
            const char* w;
            El k;
        };
        // The first match wins, so longer words must stand before their own beginnings: with YY
        // ahead of YYYY, a four-digit year would be read as two short ones.
        static const Word words[] = {
            {"YYYY", El::Year4}, {"RRRR", El::Year4}, {"HH24", El::Hour24}, {"HH12", El::Hour12},
            {"YY", El::Year2},   {"RR", El::RYear2},  {"MM", El::Month},    {"DD", El::Day},
            {"HH", El::Hour12},  {"MI", El::Minute},  {"SS", El::Second},   {"AM", El::AmPm},
            {"PM", El::AmPm}};
        bool matched = false;
        // FM produces no element; wherever it stands, it turns off zero padding for the whole
        // format.
        if (starts("FM")) {
            *fm = true;
            i += 2;
            continue;
        }
        for (const Word& w : words) {
            if (starts(w.w)) {
                out->push_back({w.k, {}});
                i += std::strlen(w.w);
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (c == '"') {
            const size_t close = f.find('"', i + 1);
            // A quote that is not closed takes the rest of the format as literal text; i then lies
            // past the end and the loop stops.
            const size_t end = close == std::string::npos ? f.size() : close;
            out->push_back({El::Literal, fmtIn.substr(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // A letter or digit that starts no known word makes the whole format unusable, for example
        // MON or DAY. Other characters become one-character literals.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return false;
        out->push_back({El::Literal, std::string(1, c)});
        ++i;
    }
    return true;
}

// A format made of punctuation or quoted text alone does not count as a date format; at least one
// date or time element is needed.
bool isDateFormat(const std::string& fmt) {
    std::vector<Element> els;
    bool fm;
    if (!parseDateFormat(fmt, &els, &fm))
        return false;
    for (const Element& e : els)
        if (e.kind != El::Literal)
            return true;
    return false;
}

std::string pad(int v, int width, bool fm) {
    std::string s = std::to_string(v);
    if (!fm && int(s.size()) < width)
        s.insert(0, size_t(width - int(s.size())), '0');
    return s;
}

std::string formatDate(const IsoDate& d, const std::vector<Element>& els, bool fm) {
    std::string out;
    for (const Element& e : els) {
        switch (e.kind) {
        case El::Literal:
            out += e.literal;
            break;
        case El::Year4:
            out += pad(d.year, 4, fm);
            break;
        case El::Year2:
        case El::RYear2:
            out += pad(d.year % 100, 2, fm);
            break;
        case El::Month:
            out += pad(d.month, 2, fm);
            break;
        case El::Day:
            out += pad(d.day, 2, fm);
            break;
        case El::Hour24:
            out += pad(d.hour, 2, fm);
            break;
        case El::Hour12:
            // Hours 0 and 12 both print as 12, and 13 prints as 1.
            out += pad(d.hour % 12 == 0 ? 12 : d.hour % 12, 2, fm);
            break;
        case El::Minute:
            out += pad(d.minute, 2, fm);
            break;
        case El::Second:
            out += pad(d.second, 2, fm);
            break;
        case El::AmPm:
            out += d.hour < 12 ? "AM" : "PM";
            break;
        }
    }
    return out;
}

// Reads text by a date format the lenient way Oracle does: any punctuation matches any
// punctuation, numbers may have fewer digits than their element.
const char* parseDateText(const std::string& s, const std::vector<Element>& els, IsoDate* out) {
    // Returns null on success and otherwise a constant error text; the caller's date is written
    // only after all checks have passed.
    IsoDate d;
    d.year = d.month = d.day = 0;
    // Which parts were read is kept in flags, not inferred from zeros, so a month typed as "00" is
    // reported as invalid and not replaced by the default.
    bool pm = false, hasAmPm = false, hasMonth = false, hasDay = false, hasYear = false;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < s.size() && s[i] == ' ')
            ++i;
    };
    for (const Element& e : els) {
        if (e.kind == El::Literal) {
            skipSpaces();
            for (char c : e.literal) {
                if (c == ' ')
                    continue;
                // A literal character uses up one punctuation character if there is one and is
                // otherwise ignored. This lets both "1-2-2024" and "01022024" match 'DD/MM/YYYY'.
                if (i < s.size() && !std::isalnum(static_cast<unsigned char>(s[i])))
                    ++i;
            }
            continue;
        }
        skipSpaces();
        if (e.kind == El::AmPm) {
            if (s.compare(i, 2, "PM") == 0 || s.compare(i, 2, "pm") == 0)
                pm = true;
            hasAmPm = true;
            i += 2;
            continue;
        }
        const int width = (e.kind == El::Year4) ? 4 : 2;
        int v = 0, n = 0;
        // Stops at the element's width, so digits that run together are divided by the format:
        // "01022024" is read as 01, 02 and 2024.
        while (n < width && i < s.size() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (n == 0)
            return "ORA-01858: a non-numeric character was found where a numeric was expected";
        switch (e.kind) {
        case El::Year4:
            // One or two digits for a four-digit year are completed around 50: "24" gives 2024 and
            // "75" gives 1975. Three or four digits are taken as they are.
            d.year = (n <= 2) ? (v < 50 ? 2000 + v : 1900 + v) : v;
            hasYear = true;
            break;
        case El::Year2:
            d.year = 2000 + v;
            hasYear = true;
            break;
        case El::RYear2:
            d.year = v < 50 ? 2000 + v : 1900 + v;
            hasYear = true;
            break;
        case El::Month:
            d.month = v;
            hasMonth = true;
            break;
        case El::Day:
            d.day = v;
            hasDay = true;
            break;
        case El::Hour24:
            d.hour = v;
            break;
        case El::Hour12:
            // 12 becomes 0, so that adding 12 for PM later gives 12 for noon, and midnight stays
            // 0.
            d.hour = v % 12;
            break;
        case El::Minute:
            d.minute = v;
            break;
        case El::Second:
            d.second = v;
            break;
        default:
            break;
        }
    }
    skipSpaces();
    // Text left over after the last element is an error. fnToDate depends on this to refuse
    // trailing text in its date-only attempt.
    if (i < s.size())
        return "ORA-01830: date format picture ends before converting entire input string";
    if (hasAmPm && pm)
        d.hour += 12;
    if (!hasYear)
        d.year = 2000;
    if (!hasMonth)
        d.month = 1;
    if (!hasDay)
        d.day = 1;
    // The month is checked before the full date so that a wrong month gets its own message and not
    // the one about the day.
    if (d.month < 1 || d.month > 12)
        return "ORA-01843: not a valid month";
    if (!IsoDate::validDate(d.year, d.month, d.day))
        return "ORA-01847: day of month must be between 1 and last day of month";
    if (d.hour > 23)
        return "ORA-01850: hour must be between 0 and 23";
    if (d.minute > 59)
        return "ORA-01851: minutes must be between 0 and 59";
    if (d.second > 59)
        return "ORA-01852: seconds must be between 0 and 59";
    *out = d;
    return nullptr;
}

const char* kDefaultDateFormat = "DD/MM/YYYY";

// ---- the SQL functions

void fnUpper(Ctx* ctx, int, Val** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const std::string s = text(argv[0]);
    if (isAscii(s))
        return resultText(ctx, upperAscii(s));
    resultQString(ctx, QString::fromStdString(s).toUpper());
}

void fnLower(Ctx* ctx, int, Val** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string s = text(argv[0]);
    if (isAscii(s)) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        return resultText(ctx, s);
    }
    resultQString(ctx, QString::fromStdString(s).toLower());
}

// Byte offsets of the code points of a UTF-8 text, with the end as last entry.
std::vector<size_t> codePoints(const std::string& s) {
    // The extra end entry means character k spans at[k] to at[k + 1], the last one included, and
    // the character count is the size minus one. For a text of one two-byte character the result
    // is 0 and 2.
    std::vector<size_t> at;
    at.reserve(s.size() + 1);
    // Bytes of the form 10xxxxxx continue a character, so they start no entry.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            at.push_back(i);
    at.push_back(s.size());
    return at;
}

void fnSubstr(Ctx* ctx, int argc, Val** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const std::string s = text(argv[0]);
    const std::vector<size_t> at = codePoints(s);
    const long long len = (long long)(at.size()) - 1;
    long long pos = (long long)std::trunc(sqlite3_value_double(argv[1]));
    // Positions count from 1, 0 means the same as 1, and negative ones count from the end: -2 in
    // 'abcdef' gives start 4 and the result 'ef'. A start outside the text gives NULL, as does an
    // empty text.
    long long start = pos > 0 ? pos - 1 : pos == 0 ? 0 : len + pos;
    if (start < 0 || start >= len)
        return sqlite3_result_null(ctx);
    long long count = len - start;
    if (argc > 2) {
        const long long want = (long long)std::trunc(sqlite3_value_double(argv[2]));
        if (want < 1)
            return sqlite3_result_null(ctx); // Oracle: an empty result is NULL
        // Limiting the count to what is left keeps start + count within the offset table.
        count = std::min(count, want);
    }
    const size_t b = at[size_t(start)], e = at[size_t(start + count)];
    sqlite3_result_text(ctx, s.data() + b, int(e - b), SQLITE_TRANSIENT);
}

void fnToChar(Ctx* ctx, int argc, Val** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return sqlite3_result_null(ctx);
    const std::string fmt = argc > 1 ? text(argv[1]) : std::string();
    IsoDate d;
    // The value decides the branch, not the format: text that reads as a date must have a date
    // format, and gets ORA-01821 with a number format.
    if (!isNumber(argv[0]) && asDate(argv[0], &d)) {
        std::vector<Element> els;
        bool fm;
        if (!parseDateFormat(fmt.empty() ? kDefaultDateFormat : fmt, &els, &fm))
            return sqlite3_result_error(ctx, "ORA-01821: date format not recognized", -1);
        return resultPlainText(ctx, formatDate(d, els, fm));
    }
    if (fmt.empty()) {
        // Integers are printed directly, since the route through a double would keep only 15
        // significant digits.
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
            return resultPlainText(ctx, std::to_string(sqlite3_value_int64(argv[0])));
        if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
            return resultPlainText(ctx, plainNumber(sqlite3_value_double(argv[0])));
        return resultPlainText(ctx, text(argv[0]));
    }
    if (!isNumber(argv[0])) {
        // Numeric text such as '12' with a date format is stopped here with ORA-01722;
        // numberFormat would report a bad number format instead.
        if (isDateFormat(fmt))
            return sqlite3_result_error(ctx, "ORA-01722: invalid number",
                                        -1); // text that is no date, with a date format
        bool ok = false;
        QString::fromStdString(text(argv[0])).trimmed().toDouble(&ok);
        if (!ok)
            return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    }
    std::string out;
    if (!numberFormat(sqlite3_value_double(argv[0]), fmt, &out))
        return sqlite3_result_error(ctx, "ORA-01481: invalid number format model", -1);
    resultPlainText(ctx, out);
}

void fnToDate(Ctx* ctx, int argc, Val** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const std::string s = text(argv[0]);
    if (s.empty())
        return sqlite3_result_null(ctx);
    IsoDate d;
    // Without a format, ISO text is tried first; with one, the format is checked before the same
    // shortcut, so an unreadable format is reported even when the text is already a date.
    if (argc < 2 && IsoDate::parse(s.data(), int(s.size()), &d))
        return resultDate(ctx, d);
    std::vector<Element> els;
    bool fm;
    const std::string fmt = argc > 1 ? text(argv[1]) : std::string("DD/MM/YYYY HH24:MI:SS");
    if (!parseDateFormat(fmt, &els, &fm))
        return sqlite3_result_error(ctx, "ORA-01821: date format not recognized", -1);
    if (argc > 1 && IsoDate::parse(s.data(), int(s.size()), &d))
        return resultDate(ctx, d); // already a date (an implicit conversion in Oracle)
    if (argc < 2) {
        // Without a format the time is optional.
        const char* err = parseDateText(s, els, &d);
        if (err) {
            // The first five elements are DD, /, MM, / and YYYY, so the second attempt reads a
            // date alone. If that fails too, the error of the first attempt is reported. Changing
            // the default format above means changing this number.
            els.resize(5);
            if (parseDateText(s, els, &d))
                return sqlite3_result_error(ctx, err, -1);
        }
        return resultDate(ctx, d);
    }
    if (const char* err = parseDateText(s, els, &d))
        return sqlite3_result_error(ctx, err, -1);
    resultDate(ctx, d);
}

void fnToNumber(Ctx* ctx, int, Val** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (isNumber(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    const QString s = QString::fromStdString(text(argv[0])).trimmed();
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    bool ok = false;
    // Whole numbers are tried as 64-bit integers first, because a double cannot hold all of them
    // exactly beyond 2 to the power of 53.
    const qlonglong i = s.toLongLong(&ok);
    if (ok)
        return sqlite3_result_int64(ctx, i);
    const double v = s.toDouble(&ok);
    if (!ok)
        return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    sqlite3_result_double(ctx, v);
}

void resultNumber(Ctx* ctx, double v) {
    // Whole results become integers, so 2 does not come out as 2.0. The limit lies just under 2 to
    // the power of 53, below which a double holds whole numbers exactly.
    if (v == std::trunc(v) && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    else
        sqlite3_result_double(ctx, v);
}

void fnTrunc(Ctx* ctx, int argc, Val** argv) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    IsoDate d;
    if (!isNumber(argv[0]) && asDate(argv[0], &d)) {
        const std::string unit = upperAscii(argc > 1 ? text(argv[1]) : std::string("DD"));
        IsoDate r = d;
        r.msec = 0;
        r.second = 0;
        // The steps build on each other: MI clears the seconds, the hour units also the minutes,
        // and the rest the whole time of day, after which month and year units reset the day and
        // month to 1.
        if (unit == "MI") {
        } else if (unit == "HH" || unit == "HH24" || unit == "HH12") {
            r.minute = 0;
        } else {
            r.minute = r.hour = 0;
            if (unit == "MM" || unit == "MON" || unit == "MONTH" || unit == "RM") {
                r.day = 1;
            } else if (unit == "YYYY" || unit == "YEAR" || unit == "YYY" || unit == "YY" ||
                       unit == "Y" || unit == "SYYYY" || unit == "RRRR" || unit == "RR") {
                r.day = r.month = 1;
            } else if (unit != "DD" && unit != "DDD" && unit != "J") {
                return sqlite3_result_error(ctx, "ORA-01821: date format not recognized", -1);
            }
        }
        return resultDate(ctx, r);
    }
    double v;
    if (isNumber(argv[0])) {
        v = sqlite3_value_double(argv[0]);
    } else {
        bool ok = false;
        v = QString::fromStdString(text(argv[0])).trimmed().toDouble(&ok);
        if (!ok)
            return sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    }
    // An integer without places is returned as it is, which spares large values the detour through
    // a double.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && argc < 2)
        return sqlite3_result_value(ctx, argv[0]);
    const int places = argc > 1 ? int(sqlite3_value_int(argv[1])) : 0;
    if (places <= 0) {
        // Zero or negative places cut digits left of the point: 1234 with -2 is divided by 100,
        // cut to 12 and multiplied back to 1200.
        const double p = std::pow(10.0, -places);
        return resultNumber(ctx, std::trunc(v / p) * p);
    }
    std::string ip, fp;
    // Cutting decimal digits avoids binary error: 1.15 * 100 is slightly below 115 as a double and
    // would be cut to 1.14, while the digits "115" keep 1.15. The digits carry no sign, so it is
    // put back at the end.
    fixedDigits(v, places, true, &ip, &fp);
    const double r = std::strtod((ip + "." + fp).c_str(), nullptr);
    resultNumber(ctx, v < 0 ? -r : r);
}

// Shared by LPAD and RPAD; lengths count characters, not bytes.
void pad(Ctx* ctx, int argc, Val** argv, bool left) {
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const std::string s = text(argv[0]);
    const long long n = (long long)std::trunc(sqlite3_value_double(argv[1]));
    const std::string filler = argc > 2 ? text(argv[2]) : std::string(" ");
    // An empty filler has to leave here, as its length is the divisor in the loop below.
    if (n < 1 || filler.empty())
        return sqlite3_result_null(ctx);
    const std::vector<size_t> at = codePoints(s);
    const long long len = (long long)(at.size()) - 1;
    // Text that is already long enough is cut to its first n characters on both sides' variants:
    // 'abc' padded to 2 gives 'ab'.
    if (len >= n)
        return sqlite3_result_text(ctx, s.data(), int(at[size_t(n)]), SQLITE_TRANSIENT);
    const std::vector<size_t> fat = codePoints(filler);
    const long long flen = (long long)(fat.size()) - 1;
    std::string fill;
    // Repeats the filler character by character, so it may end partway: '7' left-padded to 4 with
    // 'ab' gives 'aba7'.
    for (long long i = 0; i < n - len; ++i) {
        const long long k = i % flen;
        fill.append(filler, fat[size_t(k)], fat[size_t(k + 1)] - fat[size_t(k)]);
    }
    resultText(ctx, left ? fill + s : s + fill);
}

void fnLpad(Ctx* ctx, int argc, Val** argv) {
    pad(ctx, argc, argv, true);
}
void fnRpad(Ctx* ctx, int argc, Val** argv) {
    pad(ctx, argc, argv, false);
}

// LIKE pattern to GLOB pattern: % and _ become * and ?; GLOB's own specials and escaped
// characters become one-character sets. An escape character must be one character and be
// followed by %, _ or itself, as in Oracle.
void fnLikeGlob(Ctx* ctx, int argc, Val** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = QString::fromStdString(text(argv[0]));
    QChar escape;
    if (argc > 1) {
        const QString e = QString::fromStdString(text(argv[1]));
        if (e.size() != 1) {
            sqlite3_result_error(ctx,
                                 "ORA-01425: escape character must be character string of "
                                 "length 1",
                                 -1);
            return;
        }
        escape = e[0];
    }
    QString glob;
    glob.reserve(pattern.size() + 8);
    auto literal = [&](QChar c) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            glob += QLatin1Char('[') + c + QLatin1Char(']');
        else
            glob += c;
    };
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const QChar c = pattern[k];
        if (argc > 1 && c == escape) {
            if (k + 1 >= pattern.size() ||
                !(pattern[k + 1] == QLatin1Char('%') || pattern[k + 1] == QLatin1Char('_') ||
                  pattern[k + 1] == escape)) {
                sqlite3_result_error(ctx,
                                     "ORA-01424: missing or illegal character following "
                                     "the escape character",
                                     -1);
                return;
            }
            literal(pattern[++k]);
        } else if (c == QLatin1Char('%')) {
            glob += QLatin1Char('*');
        } else if (c == QLatin1Char('_')) {
            glob += QLatin1Char('?');
        } else {
            literal(c);
        }
    }
    resultQString(ctx, glob);
}

// The functions are declared deterministic, which lets SQLite reuse results for equal arguments. A
// function that reads the clock or other changing state must not be registered this way.
void add(sqlite3* db, const char* name, int nArg, void (*fn)(Ctx*, int, Val**)) {
    sqlite3_create_function_v2(db, name, nArg, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn,
                               nullptr, nullptr, nullptr);
}

} // namespace

// SQLite keeps functions per connection, so this must run on a connection before translated SQL
// does. Forms with an optional argument are registered once per argument count; SQLite rejects
// other counts, which is why the functions read argv[0] unchecked and use argc only for the
// optional part.
void OracleFunctions::registerAll(sqlite3* db) {
    add(db, OracleDialect::kUpper, 1, fnUpper);
    add(db, OracleDialect::kLower, 1, fnLower);
    add(db, OracleDialect::kSubstr, 2, fnSubstr);
    add(db, OracleDialect::kSubstr, 3, fnSubstr);
    add(db, OracleDialect::kToChar, 1, fnToChar);
    add(db, OracleDialect::kToChar, 2, fnToChar);
    add(db, OracleDialect::kToDate, 1, fnToDate);
    add(db, OracleDialect::kToDate, 2, fnToDate);
    add(db, OracleDialect::kToNumber, 1, fnToNumber);
    add(db, OracleDialect::kToNumber, 2, fnToNumber);
    add(db, OracleDialect::kTrunc, 1, fnTrunc);
    add(db, OracleDialect::kTrunc, 2, fnTrunc);
    add(db, OracleDialect::kLpad, 2, fnLpad);
    add(db, OracleDialect::kLpad, 3, fnLpad);
    add(db, OracleDialect::kRpad, 2, fnRpad);
    add(db, OracleDialect::kRpad, 3, fnRpad);
    add(db, OracleDialect::kLikeGlob, 1, fnLikeGlob);
    add(db, OracleDialect::kLikeGlob, 2, fnLikeGlob);
}

} // namespace pendrec::db
