#include "preview/shapes/arc_path.h"

#include <gtest/gtest.h>

#include <limits>

namespace qelt {
namespace {

TEST(ArcPath, QuarterTurnSteps) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int cx, cy, rx, ry, start, end;
        bool close;
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {50, 50, 50, 50, 180, 270, false, "M", "M0 50 A 50 50 0 0 1 50 0"},
        {50, 50, 50, 50, 0, 360, true, "M",
         "M100 50 A 50 50 0 0 1 50 100 A 50 50 0 0 1 0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50 z"},
        {50, 50, 50, 50, 0, -270, false, "L",
         "L100 50 A 50 50 0 0 0 50 0 A 50 50 0 0 0 0 50 A 50 50 0 0 0 50 100"},
        // A last step shorter than a quarter turn.
        {0, 0, 100, 100, 0, 120, false, "M", "M100 0 A 100 100 0 0 1 0 100 A 100 100 0 0 1 -49 86"},
        {10, 10, 5, 5, 45, 45, true, "M", ""},
        // 2^16 quarter turns are the most drawn; one step more and a span of 2^32 degrees give nothing.
        {0, 0, 1, 1, 0, 90 * 65537, false, "M", ""},
        {0, 0, 1, 1, kMin, kMax, false, "M", ""},
        {0, 0, 1, 1, kMax, kMin, false, "M", ""},
        // Centres near the limits write the sum, not a wrapped value.
        {kMax, kMin, 10, 10, 0, 90, false, "M", "M2147483657 -2147483648 A 10 10 0 0 1 2147483647 -2147483638"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(make_arc_path(c.cx, c.cy, c.rx, c.ry, c.start, c.end, c.close, c.command), c.expected);
    }
    const std::string longest = make_arc_path(0, 0, 1, 1, 0, 90 * 65536, false, "M");
    EXPECT_EQ(longest.rfind(" A 1 1 0 0 1 1 0"), longest.size() - 16);
}

}  // namespace
}  // namespace qelt
