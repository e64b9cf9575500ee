#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace pendrec {

// Type codes of a Variant, with the numbering the host's variant type uses.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    SmallInt = 2, // 16-bit signed
    Integer = 3,  // 32-bit signed
    Single = 4,
    Double = 5,
    Currency = 6, // fixed point, 4 decimals
    Date = 7,
    OleStr = 8,
    Boolean = 11,
    ShortInt = 16, // 8-bit signed
    Byte = 17,     // 8-bit unsigned
    Word = 18,     // 16-bit unsigned
    LongWord = 19, // 32-bit unsigned
    Int64 = 20,
    UInt64 = 21,
    String = 256,  // 8-bit string
    UString = 258, // UTF-16 string
    Array = 0x2000,
};

class Variant;
using VariantArray = std::vector<Variant>;

// Currency amounts are kept as integers of 1/10000, exactly as the host stores them.
struct Currency {
    std::int64_t scaled = 0; // value × 10000
    static Currency fromDouble(double v);
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency, Currency) = default;
};

class VariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of one of the host's variant types. Conversions follow the host's default rules and
// the process format settings.
class Variant {
public:
    Variant() = default; // Empty
    static Variant null();

    Variant(bool v);
    Variant(int v); // Integer
    Variant(std::int64_t v);
    // The other wide integer types (long long, unsigned, size_t) map to Int64 (UInt64 for unsigned
    // 64-bit values) instead of being ambiguous between int, int64, double and bool.
    template <typename T>
    requires(std::is_integral_v<T> && sizeof(T) >= sizeof(int) && !std::is_same_v<T, int> &&
             !std::is_same_v<T, std::int64_t>) Variant(T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8)
            *this = fromInteger(VarType::UInt64, std::int64_t(v));
        else
            *this = Variant(std::int64_t(v));
    }
    Variant(double v);
    Variant(Currency v);
    Variant(DateTime v);
    Variant(const QString& v); // UString
    Variant(const char* v);    // UString, from UTF-8
    Variant(VariantArray v);

    // Any integer type code (SmallInt, Integer, ShortInt, Byte, Word, LongWord, Int64, UInt64).
    static Variant fromInteger(VarType type, std::int64_t v);
    static Variant fromSingle(float v);
    static Variant fromAnsiString(const QString& v); // String (256)
    static Variant fromOleString(const QString& v);  // OleStr (8)
    static Variant fromBlob(const QByteArray& v);    // an array of bytes

    // Makes this a UString holding the UTF-8 text, reusing its own text buffer when it holds an
    // unshared one that is large enough (a row buffer refilled for every row of a stream).
    void assignUtf8(const char* utf8, qsizetype size);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isNullOrEmpty() const { return isNull() || isEmpty(); }
    bool isNumeric() const;
    // A signed or 8- to 32-bit unsigned integer type (UInt64 excluded: it may not fit in 64 signed
    // bits).
    bool isInteger() const;
    bool isString() const;

    // Default conversions. Null and Empty read as "", 0, false, day 0.
    QString toString() const;
    double toDouble() const;      // text is parsed with the process decimal separator
    std::int64_t toInt64() const; // fractions round half to even, as the host rounds
    int toInt() const { return int(toInt64()); }
    bool toBool() const;
    DateTime toDateTime() const;
    Currency toCurrency() const;
    QByteArray toBlob() const;
    const VariantArray& toArray() const;

    // Same type and value; Null equals Null.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    VarType type_ = VarType::Empty;
    std::variant<std::monostate, std::int64_t, std::uint64_t, double, QString, QByteArray,
                 std::shared_ptr<const VariantArray>>
        value_;
};

// Number formatting shared by the default conversion and the display formats.
// Fixed decimals, rounded half away from zero on the value's 15 significant digits (2.675 gives
// "2,68"), process separators.
QString formatFloat(double v, int decimals, bool thousands);
// General format with up to `precision` significant digits (15 for doubles, 7 for singles):
// plain digits, or "1,5E20" / "1E-5" style beyond that range; process decimal separator.
QString formatGeneral(double v, int precision = 15);

} // namespace pendrec
