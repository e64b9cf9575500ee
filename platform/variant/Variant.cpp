#include "Variant.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pendrec {

namespace {

// UInt64 is left out because it has its own unsigned storage; isNumeric adds it back, while
// isInteger stays false for it.
bool isIntegerType(VarType t) {
    switch (t) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return true;
    default:
        return false;
    }
}

QString typeName(VarType t) {
    switch (t) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::Array:
        return QStringLiteral("Array");
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return QStringLiteral("String");
    default:
        return QStringLiteral("Number");
    }
}

// Never returns, which is why switch cases can end with it and functions need no return value
// after it.
[[noreturn]] void castError(VarType from, const char* to) {
    throw VariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                           .arg(typeName(from), QLatin1String(to))
                           .toStdString());
}

// Reads a number written with the process decimal separator (or a plain "." one).
bool parseNumber(const QString& text, double* out) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = FormatSettings::process().decimalSeparator;
    if (dec != QLatin1Char('.'))
        t.replace(dec, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

// Four decimals are kept and halves go away from zero: 1.23456 becomes 12346, that is 1.2346.
Currency Currency::fromDouble(double v) {
    return Currency{std::llround(v * 10000.0)};
}

Variant Variant::null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

Variant::Variant(bool v) : type_(VarType::Boolean), value_(std::int64_t(v ? 1 : 0)) {}
Variant::Variant(int v) : type_(VarType::Integer), value_(std::int64_t(v)) {}
Variant::Variant(std::int64_t v) : type_(VarType::Int64), value_(v) {}
Variant::Variant(double v) : type_(VarType::Double), value_(v) {}
Variant::Variant(Currency v) : type_(VarType::Currency), value_(v.scaled) {}
Variant::Variant(DateTime v) : type_(VarType::Date), value_(v.days()) {}
Variant::Variant(const QString& v) : type_(VarType::UString), value_(v) {}
Variant::Variant(const char* v) : type_(VarType::UString), value_(QString::fromUtf8(v)) {}
// The elements sit behind a shared pointer to const, so copies of the Variant share one array that
// none of them can change.
Variant::Variant(VariantArray v)
    : type_(VarType::Array), value_(std::make_shared<const VariantArray>(std::move(v))) {}

Variant Variant::fromInteger(VarType type, std::int64_t v) {
    Variant r;
    r.type_ = type;
    if (type == VarType::UInt64)
        r.value_ = std::uint64_t(v);
    else
        r.value_ = v;
    return r;
}

Variant Variant::fromSingle(float v) {
    Variant r{double(v)};
    r.type_ = VarType::Single;
    return r;
}

Variant Variant::fromAnsiString(const QString& v) {
    Variant r(v);
    r.type_ = VarType::String;
    return r;
}

Variant Variant::fromOleString(const QString& v) {
    Variant r(v);
    r.type_ = VarType::OleStr;
    return r;
}

// Shares the Array tag with element arrays, so code handling that tag has to test which
// alternative is stored.
Variant Variant::fromBlob(const QByteArray& v) {
    Variant r;
    r.type_ = VarType::Array;
    r.value_ = v;
    return r;
}

// Reuses the existing string buffer when it can, sparing an allocation on repeated assignment.
// That takes a UString whose buffer is not shared and is large enough; in ASCII one byte is one
// UTF-16 unit, so size fits both.
void Variant::assignUtf8(const char* utf8, qsizetype size) {
    if (auto* s = std::get_if<QString>(&value_);
        s && type_ == VarType::UString && s->isDetached() && s->capacity() >= size) {
        bool ascii = true;
        // The scan finishes before anything is written, so text with a non-ASCII byte reaches the
        // general decoder below with the old value intact.
        for (qsizetype i = 0; i < size && ascii; ++i)
            ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
        if (ascii) {
            s->resize(size);
            QChar* d = s->data();
            for (qsizetype i = 0; i < size; ++i)
                d[i] = QChar(static_cast<unsigned char>(utf8[i]));
            return;
        }
    }
    type_ = VarType::UString;
    value_ = QString::fromUtf8(utf8, size);
}

bool Variant::isNumeric() const {
    return isIntegerType(type_) || type_ == VarType::UInt64 || type_ == VarType::Single ||
           type_ == VarType::Double || type_ == VarType::Currency;
}

bool Variant::isInteger() const {
    return isIntegerType(type_);
}

bool Variant::isString() const {
    return type_ == VarType::String || type_ == VarType::UString || type_ == VarType::OleStr;
}

QString Variant::toString() const {
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return QString();
    case VarType::Boolean:
        return std::get<std::int64_t>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::UInt64:
        return QString::number(std::get<std::uint64_t>(value_));
    case VarType::Single:
        return formatGeneral(double(float(std::get<double>(value_))), 7);
    case VarType::Double:
        return formatGeneral(std::get<double>(value_));
    case VarType::Currency:
        // The scaled integer holds ten-thousandths: 12500 prints as 1.25 with the process decimal
        // separator.
        return formatGeneral(double(std::get<std::int64_t>(value_)) / 10000.0);
    case VarType::Date:
        return DateTime(std::get<double>(value_)).toString();
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return std::get<QString>(value_);
    case VarType::Array:
        // A blob is decoded as UTF-8; an array of elements has no text form and throws.
        if (std::holds_alternative<QByteArray>(value_))
            return QString::fromUtf8(std::get<QByteArray>(value_));
        castError(type_, "String");
    default:
        return QString::number(std::get<std::int64_t>(value_));
    }
}

// Empty and Null count as 0, a Date gives its day count and True gives 1. Text that is no number
// throws, the empty string included.
double Variant::toDouble() const {
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return 0.0;
    case VarType::UInt64:
        return double(std::get<std::uint64_t>(value_));
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return std::get<double>(value_);
    case VarType::Currency:
        return double(std::get<std::int64_t>(value_)) / 10000.0;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        double v;
        if (!parseNumber(std::get<QString>(value_), &v))
            castError(type_, "Double");
        return v;
    }
    case VarType::Array:
        castError(type_, "Double");
    default:
        return double(std::get<std::int64_t>(value_));
    }
}

std::int64_t Variant::toInt64() const {
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return 0;
    case VarType::UInt64:
        // Keeps the bits, reversing fromInteger: values above the signed maximum come out
        // negative.
        return std::int64_t(std::get<std::uint64_t>(value_));
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
    case VarType::Currency:
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        const double d = std::nearbyint(toDouble()); // default rounding mode: half to even
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. The upper bound is exclusive because 2^63 itself does not fit.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            castError(type_, "Int64");
        return std::int64_t(d);
    }
    case VarType::Array:
        castError(type_, "Int64");
    default:
        return std::get<std::int64_t>(value_);
    }
}

// Text other than true or false must be a number: "0" is false, "2" is true and "abc" throws.
// Empty and Null are false.
bool Variant::toBool() const {
    if (isString()) {
        const QString s = std::get<QString>(value_).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return toDouble() != 0.0;
}

DateTime Variant::toDateTime() const {
    if (isString()) {
        DateTime d;
        const QString& s = std::get<QString>(value_);
        // The short format is tried first. Under "dd/mm/yyyy" the text "2024-03-05" would make
        // 2024 the day, which is invalid, so parseIso gets to read it. Numeric text such as
        // "45000" is not taken as a day count and throws.
        if (DateTime::parseShort(s, &d) || DateTime::parseIso(s, &d))
            return d;
        castError(type_, "Date");
    }
    return DateTime(toDouble());
}

Currency Variant::toCurrency() const {
    // Hands over the scaled integer directly; a detour through double could lose digits of large
    // amounts.
    if (type_ == VarType::Currency)
        return Currency{std::get<std::int64_t>(value_)};
    return Currency::fromDouble(toDouble());
}

QByteArray Variant::toBlob() const {
    // Checked before toString, whose UTF-8 decoding would alter bytes that are not valid text.
    if (std::holds_alternative<QByteArray>(value_))
        return std::get<QByteArray>(value_);
    if (isNullOrEmpty())
        return {};
    return toString().toUtf8();
}

// The reference points into the shared array, so it is good only while some Variant still holds
// that array. A blob throws here despite its Array tag.
const VariantArray& Variant::toArray() const {
    if (auto p = std::get_if<std::shared_ptr<const VariantArray>>(&value_))
        return **p;
    castError(type_, "Array");
}

// The tags must match, so Integer 1 differs from Int64 1. Arrays compare by shared pointer: a copy
// equals its source, while two arrays built separately do not.
bool operator==(const Variant& a, const Variant& b) {
    return a.type_ == b.type_ && a.value_ == b.value_;
}

namespace {

// The decimal digits of |v| on its first `precision` significant digits, and the position of the
// decimal point among them (digits ahead of it; may be <= 0 or beyond the digits).
void significantDigits(double v, int precision, QByteArray* digits, int* point) {
    char buf[64];
    // Scientific notation has one digit before the point, so the digits start at buf[0] and go on
    // at buf + 2, and the exponent plus one is the point's position: 1234.5 gives digits "12345"
    // and point 4. v must be finite, since "inf" has no 'e' to find; both callers deal with that
    // first.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
    const char* e = std::strchr(buf, 'e');
    digits->clear();
    digits->append(buf[0]);
    if (precision > 1)
        digits->append(buf + 2, int(e - buf - 2));
    *point = std::atoi(e + 1) + 1;
    // Drops trailing zeros but leaves at least one digit.
    while (digits->size() > 1 && digits->endsWith('0'))
        digits->chop(1);
    if (*digits == "0")
        *point = 1;
}

} // namespace

// Rounds decimal digits rather than the binary value: 1.005 with two decimals has the digits
// "1005", so the 5 rounds up to 1.01 even though the double lies slightly below 1.005.
QString formatFloat(double v, int decimals, bool thousands) {
    const FormatSettings& fs = FormatSettings::process();
    if (!std::isfinite(v))
        return formatGeneral(v);
    decimals = std::clamp(decimals, 0, 18);
    QByteArray d;
    int point;
    significantDigits(v, 15, &d, &point);
    // Align to an integer part of at least one digit and exactly `decimals` fraction digits.
    if (point <= 0) {
        // 0.05 has digits "5" and point -1; two zeros in front make "005" with the point after the
        // first.
        d.prepend(QByteArray(1 - point, '0'));
        point = 1;
    }
    const int keep = point + decimals;
    // Guarantees one digit past those kept, which the rounding test reads.
    if (d.size() < keep + 1)
        d.append(QByteArray(keep + 1 - d.size(), '0'));
    QByteArray kept = d.left(keep);
    if (d.at(keep) >= '5') {
        // Carries through nines: 9.99 with one decimal keeps "99", which turns into "00", gains a
        // leading 1 and moves the point, giving 10.0.
        int i = keep - 1;
        for (; i >= 0 && kept[i] == '9'; --i)
            kept[i] = '0';
        if (i >= 0) {
            kept[i] = char(kept[i] + 1);
        } else {
            kept.prepend('1');
            ++point;
        }
    }
    QString intPart = QString::fromLatin1(kept.left(point));
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    const QString fracPart = QString::fromLatin1(kept.mid(point));
    // A value that rounds to zero loses its sign: -0.001 with two decimals prints as zero without
    // a minus.
    const bool negative = v < 0 && kept.count('0') != kept.size();
    if (thousands) {
        // Works from the right so earlier insertions do not shift later positions; stopping at 0
        // keeps a separator off the front. 1234567 is split at 4 and then 1.
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator);
    }
    QString out = negative ? QStringLiteral("-") + intPart : intPart;
    if (decimals > 0)
        out += fs.decimalSeparator + fracPart;
    return out;
}

QString formatGeneral(double v, int precision) {
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    QByteArray d;
    int point;
    significantDigits(v, precision, &d, &point);
    const QChar dec = FormatSettings::process().decimalSeparator;
    QString out = v < 0 ? QStringLiteral("-") : QString();
    const int n = int(d.size());
    // At 15 digits, 1e15 has point 16 and prints as 1E15, while 0.00001 has point -4 and is still
    // written out.
    if (point > precision || point < -4) { // below 0.00001 or too many digits
        // Scientific: one digit ahead of the point, exponent without sign padding.
        out += QLatin1Char(d.at(0));
        if (n > 1)
            out += dec + QString::fromLatin1(d.mid(1));
        out += QLatin1Char('E') + QString::number(point - 1);
    } else if (point <= 0) {
        // 0.05 has point -1, so one zero goes between the separator and the 5.
        out += QLatin1Char('0') + QString(dec) + QString(-point, QLatin1Char('0')) +
               QString::fromLatin1(d);
    } else if (point >= n) {
        // Restores the trailing zeros that were stripped: 1200 has digits "12" and point 4, so two
        // are added.
        out += QString::fromLatin1(d) + QString(point - n, QLatin1Char('0'));
    } else {
        // The point falls among the digits: 12.5 has digits "125" and point 2.
        out += QString::fromLatin1(d.left(point)) + dec + QString::fromLatin1(d.mid(point));
    }
    return out;
}

} // namespace pendrec
