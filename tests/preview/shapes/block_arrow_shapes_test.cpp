#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr const char* kBoth50000 =
    "<a:avLst><a:gd name='adj1' fmla='val 50000'/><a:gd name='adj2' fmla='val 50000'/></a:avLst>";
constexpr const char* kHead50000 = "<a:avLst><a:gd name='adj2' fmla='val 50000'/></a:avLst>";
constexpr const char* kStriped100 =
    "<path d='M 0  25 L 3 25 L 3 75 L 0 75 z M 6 25 L 12 25 L 12 75 L 6 75 z M 15 25 L 50 25 L 50 0 L 100 50 "
    "L 50 100 L 50 75 L 15 75 z' />";

TEST(BlockArrowShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"leftArrow", 200, 100, nullptr,
         "<polygon points='0 50, 100 100, 100 75, 200 75, 200 25, 100 25, 100, 0' />"},
        {"rightArrow", 200, 100, nullptr, "<polygon points='200 50, 100 0, 100 25, 0 25, 0 75, 100 75, 100 100' />"},
        // The two heads meet in the middle and the shaft has no length.
        {"leftRightArrow", 200, 100, nullptr,
         "<polygon points='0 50, 100 100, 100 75, 100 75, 100 100, 200 50, 100 0, 100 25, 100 25, 100 0' />"},
        // An explicit head is a share of the shorter side, unlike the default half of the length.
        {"leftArrow", 200, 100, kBoth50000, "<polygon points='0 50, 50 100, 50 75, 200 75, 200 25, 50 25, 50, 0' />"},
        // Halves to even: 2.5 and 7.5.
        {"rightArrow", 6, 10, nullptr, "<polygon points='6 5, 3 0, 3 2, 0 2, 0 8, 3 8, 3 10' />"},
        {"upArrow", 100, 200, nullptr, "<polygon points='50 0, 0 100, 25 100, 25 200, 75 200, 75 100, 100 100' />"},
        {"upArrow", 100, 50, kHead50000, "<polygon points='50 0, 0 50, 25 50, 25 50, 75 50, 75 50, 100 50' />"},
        // 0.5 − 0.4 is slightly below 0.1, so the shaft is 81 wide.
        {"downArrow", 100, 200, "<a:avLst><a:gd name='adj1' fmla='val 80000'/></a:avLst>",
         "<polygon points='9 0, 9 100, 0 100, 50 200, 100 100, 90 100, 90 0' />"},
        {"flowChartOffpageConnector", 100, 100, nullptr,
         "<polygon points='0 0, 0 78, 0 78, 50 100, 100 78, 100 78, 100 0' />"},
        {"flowChartOffpageConnector", 100, 100, kBoth50000,
         "<polygon points='0 0, 0 78, 0 78, 50 100, 100 78, 100 78, 100 0' />"},
        {"upDownArrow", 100, 200, kHead50000,
         "<polygon points='50 0, 0 50, 25 50, 25 150, 0 150, 50 200, 100 150, 75 150, 75 50, 100 50' />"},
        {"notchedRightArrow", 200, 100, nullptr,
         "<path d='M0, 25 L150, 25 L150, 0 L200, 50 L150, 100 L150, 75 L0, 75 L25, 50 z' />"},
        // adj2 far above its pin: the head takes the whole width.
        {"notchedRightArrow", 200, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 100000'/><a:gd name='adj2' fmla='val 400000'/></a:avLst>",
         "<path d='M0, 0 L0, 0 L0, 0 L200, 50 L0, 100 L0, 100 L0, 100 L200, 50 z' />"},
        {"stripedRightArrow", 100, 100, nullptr, kStriped100},
        // Whole steps of 9525: 45000 is 4 steps, a shaft of 0.4·h.
        {"stripedRightArrow", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 45000'/></a:avLst>",
         "<path d='M 0  30 L 3 30 L 3 70 L 0 70 z M 6 30 L 12 30 L 12 70 L 6 70 z M 15 30 L 50 30 L 50 0 L 100 50 "
         "L 50 100 L 50 70 L 15 70 z' />"},
        // A formula without a number on a guide the arrow does not use leaves the figure alone.
        {"stripedRightArrow", 100, 100, "<a:avLst><a:gd name='x' fmla='val x'/><a:gd name='adj1' fmla='val'/></a:avLst>",
         kStriped100},
        // Without adj2 nothing divides by the box's sides, and a box without area is a point.
        {"leftArrow", 0, 0, nullptr, "<polygon points='0 0, 0 0, 0 0, 0 0, 0 0, 0 0, 0, 0' />"},
        // An explicit head divides by the box's ratio, which a box without area does not have.
        {"leftArrow", 0, 0, kHead50000, ""},
        {"upDownArrow", 0, 0, kHead50000, ""},
        // The notch point divides by the half height, 0 below two pixels.
        {"notchedRightArrow", 50, 1, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(BlockArrowShapes, NotchPointKeepsItsFraction) {
    EXPECT_TRUE(draw_bare_shape("notchedRightArrow", 50, 100).ends_with(" L12.5, 50 z' />"));
    EXPECT_TRUE(draw_bare_shape("notchedRightArrow", 70, 90).ends_with(" L17.11111111111111, 45 z' />"));
}

}  // namespace
}  // namespace qelt
