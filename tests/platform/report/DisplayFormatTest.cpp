/*
 * Checks how values become text through a display pattern: numbers with separate sections for
 * negative and zero, dates, nulls and plain text. The characters for the decimal and thousand
 * separators come from settings shared by the whole process, not from the pattern. Tests that
 * change those settings hold a FormatSettingsGuard while they do so. A table covers the patterns
 * under comma-decimal settings, a second test swaps the separators, and a third walks day counts
 * through month ends, leap years and negative days.
 */
#include "platform/report/model/DisplayFormat.h"
#include "platform/variant/FormatSettings.h"

#include <gtest/gtest.h>

using namespace pendrec;
using namespace pendrec::report;

namespace {

struct FormatCase {
    const char* pattern;
    Variant value;
    const char* expected;
};

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        FormatSettings::process().decimalSeparator = QLatin1Char(',');
        FormatSettings::process().thousandSeparator = QLatin1Char('.');
    }
    // Being a member, the guard is constructed before SetUp() changes the process settings and
    // lives until the test is over.
    FormatSettingsGuard guard_;
};

TEST_P(DisplayFormatTest, FormatsValue) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(DisplayFormat(QString::fromUtf8(c.pattern)).format(c.value).toStdString(),
              std::string(c.expected));
}

const QString kMoney = QStringLiteral("#,0.00;(#,0.00)");

// Sections are split by semicolons: positive, negative, zero. Rounding comes before the choice of
// section, so -0.004 prints 0,00 without parentheses. Halves go away from zero (2.5 gives 3), and
// a carry may open a new thousand: 999.995 gives 1.000,00. Null prints as nothing, and an ISO date
// held as text is still formatted as a date.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFormatTest,
    ::testing::Values(
        FormatCase{"#,0.00;(#,0.00)", Variant(Currency{12345678900}), "1.234.567,89"},
        FormatCase{"#,0.00;(#,0.00)", Variant(-1234.5), "(1.234,50)"},
        FormatCase{"#,0.00;(#,0.00)", Variant(0.0), "0,00"},
        FormatCase{"#,0.00;(#,0.00)", Variant(0.005), "0,01"},
        FormatCase{"#,0.00;(#,0.00)", Variant(-0.004), "0,00"},
        FormatCase{"#,0.00;(#,0.00)", Variant(999.995), "1.000,00"},
        FormatCase{"#,0.00;(#,0.00)", Variant(int(7)), "7,00"},
        FormatCase{"#,0.00;(#,0.00)", Variant::null(), ""},
        FormatCase{"#,0;(#,0)", Variant(int(1234)), "1.234"},
        FormatCase{"#,0;(#,0)", Variant(int(-15)), "(15)"},
        FormatCase{"#,0;(#,0)", Variant(2.5), "3"},
        FormatCase{"#,0.00", Variant(-1234.5), "-1.234,50"},
        FormatCase{"0.00;(0.00);zero", Variant(0.0), "zero"},
        FormatCase{"dd/mm/yyyy", Variant(DateTime::fromDate(2024, 3, 5)), "05/03/2024"},
        FormatCase{"dd/mm/yyyy hh:nn", Variant(DateTime::fromDateTime(2024, 12, 31, 23, 7, 0)),
                   "31/12/2024 23:07"},
        FormatCase{"dd/mm/yyyy", Variant("2024-03-05"), "05/03/2024"},
        FormatCase{"", Variant("ABC"), "ABC"}));

TEST(DisplayFormat, FollowsProcessSeparators) {
    FormatSettingsGuard guard;
    FormatSettings::process().decimalSeparator = QLatin1Char('.');
    FormatSettings::process().thousandSeparator = QLatin1Char(',');
    // formatScaled() takes ten-thousandths, so -98765432100 is -9876543.21. The negative section
    // supplies the parentheses in place of a minus sign.
    EXPECT_EQ(DisplayFormat(kMoney).formatScaled(-98765432100), QStringLiteral("(9,876,543.21)"));
}

// Day counts across eras and month ends (days since 30/12/1899; the whole part of a negative
// count is its day, its fraction the time of day), with the dates written out.
TEST(DisplayFormat, DatePatternsAcrossEras) {
    struct Case {
        double days;
        const char* dmy;      // dd/mm/yyyy
        const char* shortDmy; // d/m/yy
        const char* iso;      // yyyy-mm-dd
    };
    // 1900 has no leap day, so day 60 is 28/02 and day 61 is 01/03, while 2000 has one. For -1.25
    // the day is -1, 29/12/1899; rounding down to -2 would give the 28th.
    const Case cases[] = {
        {0, "30/12/1899", "30/12/99", "1899-12-30"},
        {1, "31/12/1899", "31/12/99", "1899-12-31"},
        {59, "27/02/1900", "27/2/00", "1900-02-27"},
        {60, "28/02/1900", "28/2/00", "1900-02-28"},
        {61, "01/03/1900", "1/3/00", "1900-03-01"},
        {366, "31/12/1900", "31/12/00", "1900-12-31"},
        {25569, "01/01/1970", "1/1/70", "1970-01-01"},
        {36585, "29/02/2000", "29/2/00", "2000-02-29"},
        {36951, "01/03/2001", "1/3/01", "2001-03-01"},
        {45292, "01/01/2024", "1/1/24", "2024-01-01"},
        {45351.5, "29/02/2024", "29/2/24", "2024-02-29"},
        {45657, "31/12/2024", "31/12/24", "2024-12-31"},
        {73050, "31/12/2099", "31/12/99", "2099-12-31"},
        {-1, "29/12/1899", "29/12/99", "1899-12-29"},
        {-1.25, "29/12/1899", "29/12/99", "1899-12-29"},
        {-36522, "01/01/1800", "1/1/00", "1800-01-01"},
        {2958465, "31/12/9999", "31/12/99", "9999-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const Variant v(DateTime(c.days));
        EXPECT_EQ(DisplayFormat(QStringLiteral("dd/mm/yyyy")).format(v).toStdString(), c.dmy);
        EXPECT_EQ(DisplayFormat(QStringLiteral("d/m/yy")).format(v).toStdString(), c.shortDmy);
        EXPECT_EQ(DisplayFormat(QStringLiteral("yyyy-mm-dd")).format(v).toStdString(), c.iso);
    }
}

} // namespace
