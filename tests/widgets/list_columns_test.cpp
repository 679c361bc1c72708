/*
 * Checks how fit_column_widths shares a list's client width among its columns in proportion to
 * their current widths and within their limits, with one column taking what rounding or the limits
 * leave over.
 */
#include "widgets/list_columns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qelt::widgets {
namespace {

constexpr LIST_COLUMN REASON_AND_SUGGESTION[] = {
    {"原因", 1, 500, 100, 1000, 0},
    {"建议", 2, 500, 100, 1000, LIST_COLUMN_FILL},
};

// Of 621 pixels 601 are shared: half is cut to 300 and the filling column gets 301. Of 320, the
// first column's tenth of 300 would be 30, so it is raised to 100 and 200 remain.
TEST(FitColumnWidths, ColumnsShareTheWidthWithinTheirLimits) {
    struct Case {
        const char* name;
        int client_width;
        std::vector<int> current;
        std::optional<std::vector<int>> expected;
    };
    // The scroll bar takes 16 pixels and 4 more are kept free.
    const Case cases[] = {
        {"halves of a wider list", 1220, {500, 500}, std::vector<int>{600, 600}},
        {"shares kept as the list grows", 1220, {300, 700}, std::vector<int>{360, 840}},
        {"the filling column takes the rest", 621, {500, 500}, std::vector<int>{300, 301}},
        {"minimum width", 320, {100, 900}, std::vector<int>{100, 200}},
        {"maximum width of the filling column", 3020, {500, 500}, std::vector<int>{1000, 1000}},
        {"no wider than 80 besides the scroll bar", 100, {500, 500}, std::nullopt},
        {"width equal to the sum", 1020, {600, 400}, std::nullopt},
        {"columns without width", 1000, {0, 0}, std::nullopt},
        {"no columns", 1000, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit_column_widths(c.client_width, 16, c.current, REASON_AND_SUGGESTION), c.expected);
    }
}

// Each share is cut to 326 and the 2 pixels left over go to "b"; a maximum of 0 sets no limit.
TEST(FitColumnWidths, WithoutAFlaggedColumnTheWidestDefaultFills) {
    constexpr LIST_COLUMN columns[] = {
        {"a", 1, 100, 0, 0, 0},
        {"b", 2, 300, 0, 0, 0},
        {"c", 3, 300, 0, 0, 0},
    };
    // 1000 - 20 = 980 shared by 100:100:100; "b" is the first of the widest defaults.
    EXPECT_EQ(fit_column_widths(1000, 16, {100, 100, 100}, columns), (std::vector<int>{326, 328, 326}));
}

}  // namespace
}  // namespace qelt::widgets
