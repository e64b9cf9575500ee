#include "host/Lifecycle.h"
#include "platform/variant/FormatSettings.h"

#include <gtest/gtest.h>

using pendrec::DateTime;
using pendrec::host::serverClockAcceptable;

namespace {

struct Case {
    const char* name;
    double serverMinusLocal;
    bool accepted;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ClockRule : public ::testing::TestWithParam<Case> {};

TEST_P(ClockRule, ThreeHoursEitherWayIncluded) {
    const DateTime local(46006.5);
    const DateTime server(local.days() + GetParam().serverMinusLocal);
    EXPECT_EQ(serverClockAcceptable(server, local), GetParam().accepted)
        << GetParam().serverMinusLocal;
}

INSTANTIATE_TEST_SUITE_P(Differences, ClockRule,
                         ::testing::Values(Case{"Same", 0, true}, Case{"Ahead3h", 0.125, true},
                                           Case{"Behind3h", -0.125, true},
                                           Case{"AheadOver3h", 0.125 + 1e-6, false},
                                           Case{"BehindOver3h", -0.125 - 1e-6, false},
                                           Case{"DayAhead", 1, false},
                                           Case{"DayBehind", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The warning's exact text is checked where it is shown (the spine's ServerClock cases). Here:
// loading sets the library's short date format whatever the process had before, which a check
// of the default value could not tell apart from doing nothing.
TEST(StartUp, SetsTheShortDateFormat) {
    pendrec::FormatSettingsGuard keep;
    pendrec::FormatSettings::process().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    pendrec::host::startUp();
    EXPECT_EQ(pendrec::FormatSettings::process().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    pendrec::host::shutDownOnUnload();
}

} // namespace
