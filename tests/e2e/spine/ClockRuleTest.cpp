#include "host/Lifecycle.h"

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

TEST(ClockWarning, ExactText) {
    EXPECT_EQ(pendrec::host::clockWarning(),
              QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

} // namespace
