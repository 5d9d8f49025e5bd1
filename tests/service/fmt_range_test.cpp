// The one range rule for numbers from the service: a figure is shown, or
// made an integer, only when a double still holds every whole number up to
// it; past that it is "—" or no integer at all, never undefined behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "service/fmt.h"

using namespace tavlen;

TEST(FmtRange, IntegersComeOnlyFromFiguresInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        std::optional<qint64> want;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4, 2},
        {0, 0},
        {9007199254740991.0, 9007199254740991},
        {-9007199254740991.0, -9007199254740991},
        {9007199254740992.0, std::nullopt},
        {9.1e15, std::nullopt},
        {-1e300, std::nullopt},
        {1e300, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::integer(c.x), c.want) << c.x;
}

TEST(FmtRange, EveryNumberTextShowsADashOutOfRange) {
    for (const double x : {9.1e15, -1e300, 1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(Fmt::tok(x), "—") << x;
        EXPECT_EQ(Fmt::nf(x, 0), "—") << x;
        EXPECT_EQ(Fmt::mul(x), "—") << x;
    }
}
