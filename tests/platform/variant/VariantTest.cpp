/*
 * Tests Variant, a value that carries its own type code, and the number formatter formatFloat.
 * Tables of cases cover the numeric codes, the default text, rounding and fixed decimals; shorter
 * tests cover equality, blobs, arrays and refilling a text in place. Text made from numbers and
 * numbers read from text both depend on the separators in the process-wide FormatSettings, so
 * those tests take a guard and set the separators before they convert.
 */
#include "platform/variant/Variant.h"
#include "platform/variant/FormatSettings.h"

#include <cstring>
#include <gtest/gtest.h>

namespace pendrec {
namespace {

struct TypeCase {
    Variant value;
    // A plain int rather than a VarType, so renumbering the enumerators makes the test fail.
    int code;
};

TEST(Variant, TypeCodesFollowTheHostNumbering) {
    // The C++ type of the argument picks the code: int gives 3, a 64-bit integer 20, and unsigned
    // int also 20. Blobs and arrays share 0x2000, while the three text types have codes 8, 256 and
    // 258.
    const TypeCase cases[] = {
        {Variant(), 0},
        {Variant::null(), 1},
        {Variant::fromInteger(VarType::SmallInt, -3), 2},
        {Variant(7), 3},
        {Variant::fromSingle(1.5f), 4},
        {Variant(1.5), 5},
        {Variant(Currency::fromDouble(1.5)), 6},
        {Variant(DateTime(1.0)), 7},
        {Variant::fromOleString(QStringLiteral("o")), 8},
        {Variant(true), 11},
        {Variant::fromInteger(VarType::ShortInt, -1), 16},
        {Variant::fromInteger(VarType::Byte, 255), 17},
        {Variant::fromInteger(VarType::Word, 65535), 18},
        {Variant::fromInteger(VarType::LongWord, 4000000000LL), 19},
        {Variant(std::int64_t(1) << 40), 20},
        {Variant(1LL << 40), 20}, // long long is no ambiguity
        {Variant(3u), 20},
        {Variant(std::uint64_t(1) << 63), 21},
        {Variant::fromAnsiString(QStringLiteral("a")), 256},
        {Variant(QStringLiteral("u")), 258},
        {Variant("utf-8 ç"), 258},
        {Variant::fromBlob(QByteArray("ab")), 0x2000},
        {Variant(VariantArray{Variant(1)}), 0x2000},
    };
    // The text after << is evaluated only when the check fails, which matters for the array row
    // because toString() throws on arrays.
    for (const TypeCase& c : cases)
        EXPECT_EQ(int(c.value.type()), c.code) << c.value.toString().toStdString();
}

struct TextCase {
    Variant value;
    const char* comma; // decimal separator ","
    const char* dot;   // decimal separator "."
};

class DefaultText : public ::testing::TestWithParam<TextCase> {};

// Renders the same Variant twice with the separators swapped in between, so the text must follow
// the settings at the time of the call and not those at construction.
TEST_P(DefaultText, UsesTheProcessSeparator) {
    const TextCase& c = GetParam();
    FormatSettingsGuard guard;
    FormatSettings::process().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    FormatSettings::process().longTimeFormat = QStringLiteral("hh:nn:ss");
    FormatSettings::process().decimalSeparator = QLatin1Char(',');
    FormatSettings::process().thousandSeparator = QLatin1Char('.');
    EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.comma));
    FormatSettings::process().decimalSeparator = QLatin1Char('.');
    FormatSettings::process().thousandSeparator = QLatin1Char(',');
    EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.dot));
}

// Floating values keep at most 15 significant digits, so 0.1 + 0.2 gives 0,3 and 1/3 gives fifteen
// threes. 123456789012345 still prints in full, while 1e15 needs a sixteenth digit and turns to
// 1E15. Thousands are not grouped, text passes through unchanged, and a date at midnight prints
// without its time.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultText,
    ::testing::Values(
        TextCase{Variant(42), "42", "42"}, TextCase{Variant(-1234567), "-1234567", "-1234567"},
        TextCase{Variant(std::int64_t(-5000000000)), "-5000000000", "-5000000000"},
        TextCase{Variant::fromInteger(VarType::Byte, 200), "200", "200"},
        TextCase{Variant(12.5), "12,5", "12.5"}, TextCase{Variant(100.0), "100", "100"},
        TextCase{Variant(-0.25), "-0,25", "-0.25"}, TextCase{Variant(0.1 + 0.2), "0,3", "0.3"},
        TextCase{Variant(1.0 / 3.0), "0,333333333333333", "0.333333333333333"},
        TextCase{Variant(123456789012345.0), "123456789012345", "123456789012345"},
        TextCase{Variant(1e15), "1E15", "1E15"}, TextCase{Variant(1.5e20), "1,5E20", "1.5E20"},
        TextCase{Variant(0.00001), "0,00001", "0.00001"},
        TextCase{Variant(1.5e-7), "1,5E-7", "1.5E-7"},
        TextCase{Variant::fromSingle(0.1f), "0,1", "0.1"},
        TextCase{Variant(Currency::fromDouble(12.5)), "12,5", "12.5"},
        TextCase{Variant(Currency::fromDouble(-1234.5678)), "-1234,5678", "-1234.5678"},
        TextCase{Variant(true), "True", "True"}, TextCase{Variant::null(), "", ""},
        TextCase{Variant(), "", ""}, TextCase{Variant("1,5"), "1,5", "1,5"},
        TextCase{Variant(DateTime::fromDate(2024, 3, 15)), "15/03/2024", "15/03/2024"},
        TextCase{Variant(DateTime::fromDateTime(2024, 3, 15, 10, 30, 5)), "15/03/2024 10:30:05",
                 "15/03/2024 10:30:05"},
        TextCase{Variant(DateTime(0.0)), "30/12/1899", "30/12/1899"},
        TextCase{Variant(DateTime(-1.25)), "29/12/1899 06:00:00", "29/12/1899 06:00:00"}));

TEST(Variant, TextToNumberUsesTheProcessSeparator) {
    FormatSettingsGuard guard;
    FormatSettings::process().decimalSeparator = QLatin1Char(',');
    EXPECT_DOUBLE_EQ(Variant("12,5").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Variant(" 7 ").toDouble(), 7.0);
    EXPECT_THROW(Variant("abc").toDouble(), VariantError);
    FormatSettings::process().decimalSeparator = QLatin1Char('.');
    EXPECT_DOUBLE_EQ(Variant("12.5").toDouble(), 12.5);
    // With the point in force a comma is an error; it is not read as 12 or 125.
    EXPECT_THROW(Variant("12,5").toDouble(), VariantError);
    // Null converts to zero, unlike text that is not a number, which throws.
    EXPECT_DOUBLE_EQ(Variant::null().toDouble(), 0.0);
}

TEST(Variant, IntegerConversionRoundsHalfToEven) {
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Other values go
    // to the nearest integer, so -7.6 gives -8.
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {-7.6, -8}, {1e12, 1000000000000LL}};
    for (auto [in, out] : cases)
        EXPECT_EQ(Variant(in).toInt64(), out) << in;
    // Far beyond the 64-bit range of about 9.2e18, so the conversion must throw and not wrap.
    EXPECT_THROW(Variant(1e300).toInt64(), VariantError);
    EXPECT_EQ(Variant(true).toInt(), 1);
    EXPECT_EQ(Variant(Currency::fromDouble(2.5)).toInt(), 2);
}

TEST(Variant, EqualityComparesTypeAndValue) {
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant::null(), Variant());
    // No numeric promotion takes place: a 32-bit 1 and a 64-bit 1 differ because their types do.
    EXPECT_NE(Variant(1), Variant(std::int64_t(1)));
    EXPECT_NE(Variant(1.0), Variant(1));
    // A char literal and a QString both become the Unicode text type, so they compare equal; ANSI
    // text with the same letters does not.
    EXPECT_EQ(Variant("a"), Variant(QStringLiteral("a")));
    EXPECT_NE(Variant("a"), Variant::fromAnsiString(QStringLiteral("a")));
}

TEST(Variant, BlobsAndArrays) {
    // The length is given because the data starts with a zero byte, where a C string would end.
    const QByteArray bytes("\x00\x01\xff", 3);
    EXPECT_EQ(Variant::fromBlob(bytes).toBlob(), bytes);
    const Variant arr(VariantArray{Variant(1), Variant("x")});
    EXPECT_EQ(arr.toArray().size(), 2u);
    // Neither direction is converted quietly: an array has no text, and a scalar is no one-element
    // array.
    EXPECT_THROW(arr.toString(), VariantError);
    EXPECT_THROW(Variant(1).toArray(), VariantError);
}

struct FixedCase {
    double value;
    int decimals;
    bool thousands;
    const char* text; // "," decimal, "." thousands
};

TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheDecimalValue) {
    FormatSettingsGuard guard;
    FormatSettings::process().decimalSeparator = QLatin1Char(',');
    FormatSettings::process().thousandSeparator = QLatin1Char('.');
    // The double nearest 2.675 lies just below it, so rounding the binary value would give 2,67;
    // the expected 2,68 needs rounding on the decimal digits. A result that rounds to zero drops
    // its sign, as -0.004 shows, and 999.995 carries into a new thousands group.
    const FixedCase cases[] = {
        {2.675, 2, false, "2,68"},
        {1.005, 2, false, "1,01"},
        {-2.675, 2, false, "-2,68"},
        {0.5, 0, false, "1"},
        {-0.5, 0, false, "-1"},
        {-0.004, 2, false, "0,00"},
        {999.995, 2, true, "1.000,00"},
        {1234567.891, 2, true, "1.234.567,89"},
        {1234567.891, 2, false, "1234567,89"},
        {0, 3, false, "0,000"},
        {123, 0, true, "123"},
        {0.0001, 2, false, "0,00"},
        {-1000, 1, true, "-1.000,0"},
        {1e16, 0, true, "10.000.000.000.000.000"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(formatFloat(c.value, c.decimals, c.thousands), QString::fromUtf8(c.text))
            << c.value << " / " << c.decimals;
}

} // namespace
} // namespace pendrec

namespace pendrec {
namespace {

TEST(Variant, AssignUtf8ReusesOnlyAnUnsharedBuffer) {
    Variant v(QStringLiteral("a longer first text"));
    const Variant copy = v; // shares the text
    // The buffer is shared with copy at this point, so the refill has to leave the old text
    // intact.
    v.assignUtf8("short", 5);
    EXPECT_EQ(v, Variant("short"));
    EXPECT_EQ(copy, Variant("a longer first text")) << "a copy never sees the refill";
    // The length counts bytes, not characters: these four letters take six bytes in UTF-8.
    v.assignUtf8("ação", qsizetype(std::strlen("ação")));
    EXPECT_EQ(v, Variant("ação"));
    // Refilling with nothing leaves an empty text, not a null or an empty Variant.
    v.assignUtf8("", 0);
    EXPECT_EQ(v.toString(), QString());
    EXPECT_EQ(v.type(), VarType::UString);
    Variant number(5);
    // A Variant that held a number changes type and becomes text.
    number.assignUtf8("5", 1);
    EXPECT_EQ(number, Variant("5"));
}

} // namespace
} // namespace pendrec
