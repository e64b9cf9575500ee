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
    FormatSettingsGuard guard_;
};

TEST_P(DisplayFormatTest, FormatsValue) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(DisplayFormat(QString::fromUtf8(c.pattern)).format(c.value).toStdString(),
              std::string(c.expected));
}

const QString kMoney = QStringLiteral("#,0.00;(#,0.00)");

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
    EXPECT_EQ(DisplayFormat(kMoney).formatScaled(-98765432100), QStringLiteral("(9,876,543.21)"));
}

// Day counts across eras and month ends, against DateTime's own formatting.
TEST(DisplayFormat, DatePatternsAgreeWithDateTime) {
    const double days[] = {0,     1,       59,    60,    61, 366,   25569,  36585,  36951,
                           45292, 45351.5, 45657, 73050, -1, -1.25, -36522, 2958465};
    for (const char* pattern : {"dd/mm/yyyy", "d/m/yy", "yyyy-mm-dd"}) {
        const DisplayFormat f{QString::fromLatin1(pattern)};
        for (double d : days)
            EXPECT_EQ(f.format(Variant(DateTime(d))), DateTime(d).format(QLatin1String(pattern)))
                << pattern << " " << d;
    }
}

} // namespace
