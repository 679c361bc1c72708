#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr const char* kQuadArrow =
    "<path d='M 0 50 L 20 30 L 20 40 L 40 40 L 40 20 L 30 20 L 50 0 L 70 20 L 60 20 L 60 40 L 80 40 L 80 30 L 100 50 "
    "L 80 70 L 80 60 L 60 60 L 60 80 L 70 80 L 50 100 L 30 80 L 40 80 L 40 60 L 20 60 L 20 70 z' />";

TEST(BentArrowShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"quadArrow", 100, 100, nullptr, kQuadArrow},
        {"leftRightUpArrow", 100, 100, nullptr,
         "<path d='M 0 80 L 20 60 L 20 70 L 40 70 L 40 20 L 30 20 L 50 0 L 70 20 L 60 20 L 60 70 L 80 70 L 80 60 "
         "L 100 80 L 80 100 L 80 90 L 20 90 L 20 100 z' />"},
        {"leftUpArrow", 100, 100, nullptr,
         "<path d='M 0  80 L 20 60 L 20 70 L 70 70 L 70 20 L 60 20 L 80 0 L 100 20 L 90 20 L 90 90 L 20 90 L 20 100 "
         "z' />"},
        {"bentUpArrow", 100, 100, nullptr,
         "<path d='M 0 80 L 70 80 L 70 20 L 60 20 L 80 0 L 100 20 L 90 20 L 90 100 L 0 100 z' />"},
        {"bentArrow", 100, 100, nullptr,
         "<path d='M 0 100 L 0 50 L0 50 A 40 40 0 0 1 40 10 L 80 10 L 80 0 L 100 20 L 80 40 L 80 30 L 40 30 L40 30 "
         "A 20 20 0 0 0 20 50 L 20 100 z' />"},
        {"uturnArrow", 100, 100, nullptr,
         "<path d='M 0 100 L 0 40 L0 40 A 40 40 0 0 1 40 0 L 50 0 L50 0 A 40 40 0 0 1 90 40 L 90 50 L 100 50 L 80 70 "
         "L 60 50 L 70 50 L 70 40 L70 40 A 20 20 0 0 0 50 20 L 40 20L40 20 A 20 20 0 0 0 20 40 L 20 100 z' />"},
        // Every guide's formula is read, but one without a number only leaves its own value at the default.
        {"quadArrow", 100, 100, "<a:avLst><a:gd name='other' fmla='val x'/><a:gd name='adj3' fmla='val'/></a:avLst>",
         kQuadArrow},
        // The bent and U-turn arrows bound adjust values by dividing by ss (and by h): a box without
        // area has no figure instead of a division by zero.
        {"bentArrow", 0, 0, nullptr, ""},
        {"bentArrow", 100, 0, nullptr, ""},
        {"uturnArrow", 0, 100, nullptr, ""},
        {"uturnArrow", 100, 0, nullptr, ""},
        // The other arrows do not divide by the box and draw a point.
        {"bentUpArrow", 0, 0, nullptr, "<path d='M 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 z' />"},
    };
    expect_golden_shapes(rows);
}

TEST(BentArrowShapes, PinsFollowTheValuesPinnedBeforeThem) {
    const SAME_SHAPE rows[] = {
        // With adj2 at 5 steps adj3 may reach at most (10 − 10)/2 = 0: the heads have no depth.
        {"quadArrow", 100, 100, "<a:avLst><a:gd name='adj2' fmla='val 50000'/><a:gd name='adj3' fmla='val 90000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 50000'/><a:gd name='adj3' fmla='val 0'/></a:avLst>"},
        // Whole steps: 45000 and 38100 are both 4.
        {"bentUpArrow", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 45000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 38100'/></a:avLst>"},
        // An adj5 below its minimum ((a3 + a1)·ss/h = 4 steps here) takes the minimum.
        {"uturnArrow", 100, 100, "<a:avLst><a:gd name='adj5' fmla='val 0'/></a:avLst>",
         "<a:avLst><a:gd name='adj5' fmla='val 38100'/></a:avLst>"},
        // A later guide of the same name wins.
        {"leftUpArrow", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj1' fmla='val 30000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 30000'/></a:avLst>"},
    };
    expect_same_shapes(rows);
    EXPECT_NE(draw_bare_shape("uturnArrow", 100, 100, "<a:avLst><a:gd name='adj5' fmla='val 0'/></a:avLst>"),
              draw_bare_shape("uturnArrow", 100, 100));
}

TEST(BentArrowShapes, InnerBendOfRadiusZeroIsStillWritten) {
    // adj4 of 2 steps makes the outer bend as thick as the shaft.
    const std::string text = draw_bare_shape("bentArrow", 100, 100, "<a:avLst><a:gd name='adj4' fmla='val 19050'/></a:avLst>");
    EXPECT_NE(text.find(" L 20 30 L20 30 A 0 0 0 0 0 20 30 L 20 100 z'"), std::string::npos) << text;
}

}  // namespace
}  // namespace qelt
