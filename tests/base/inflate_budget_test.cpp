#include "base/inflate_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qelt {
namespace {

constexpr INFLATE_LIMITS limits{10, 1000, 50000};

TEST(InflateBudgetTest, FollowsThePackedSizeBetweenFloorAndCap) {
    struct Case {
        std::uint64_t packed_size;
        std::uint64_t budget;
    };
    const Case cases[] = {
        {0, 1000},
        {99, 1000},
        {100, 1000},
        {101, 1010},
        {4999, 49990},
        {5000, 50000},
        {5001, 50000},
        // A size whose product with the ratio would wrap.
        {std::numeric_limits<std::uint64_t>::max(), 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed_size);
        EXPECT_EQ(inflate_budget(c.packed_size, limits), c.budget);
    }
}

TEST(InflateBudgetTest, TakesUntilSpentAndStaysOverrunAfterARefusal) {
    CInflateBudget budget(0, limits);
    EXPECT_EQ(budget.left(), 1000u);
    EXPECT_TRUE(budget.take(600));
    EXPECT_TRUE(budget.take(400));
    EXPECT_FALSE(budget.overrun());
    EXPECT_EQ(budget.left(), 0u);
    EXPECT_TRUE(budget.take(0));

    // A refused take takes nothing, and the file counts as too large even if a smaller take fits.
    CInflateBudget second(0, limits);
    EXPECT_TRUE(second.take(900));
    EXPECT_FALSE(second.take(101));
    EXPECT_TRUE(second.overrun());
    EXPECT_EQ(second.left(), 100u);
    EXPECT_TRUE(second.take(100));
    EXPECT_TRUE(second.overrun());

    // A take larger than anything left never wraps the count.
    EXPECT_FALSE(budget.take(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(budget.left(), 0u);

    second.reset(200, limits);
    EXPECT_FALSE(second.overrun());
    EXPECT_EQ(second.left(), 2000u);
}

}  // namespace
}  // namespace qelt
