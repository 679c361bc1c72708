#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(CurvedArrowShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"curvedRightArrow", 100, 200, nullptr,
         "<path d='M0, 81 L0 81 A 100 81 0 0 0 70 158 L75, 160  L75, 147 L100, 175 L75, 197 L75, 185 L71 183 A 100 81 "
         "0 0 1 1 107 L0, 81 L0 81 A 100 81 0 0 1 100 0 L100, 25 L100 25 A 100 81 0 0 0 1 95' />"},
        // Piece 6 has no trailing blank: the next arc's letter follows the 0 directly.
        {"curvedUpArrow", 200, 100, nullptr,
         "<path d='M92 99 A 81 100 0 0 0 158 29 L160, 25 L147, 25 L175, 0 L197, 25 L185, 25 L183 29 A 81 100 0 0 1 "
         "107 99 L81, 100 L81 100 A 81 100 0 0 1 0 0 L25, 0L25 0 A 81 100 0 0 0 106 100' />"},
        // x3 = 157.5 is written 158 but enters the arcs as 157; floating sums just below 270 and
        // 180 truncate a degree lower.
        {"curvedDownArrow", 300, 120, nullptr,
         "<path d='M270, 120 L236, 90 L251, 90L250 91 A 127 120 0 0 0 127 0 L158, 0L157 0 A 127 120 0 0 1 280 91 "
         "L281, 90 L296, 90 z M158, 0L140 2 A 127 120 0 0 0 30 120L0 120 A 127 120 0 0 1 127 0 A 127 120 0 0 1 142 "
         "1' />"},
        // The up and down arrows do not limit adj3: a head longer than the box drives a square root
        // negative, and the shape has no figure instead of a conversion of a value that is not a number.
        {"curvedUpArrow", 200, 100, "<a:avLst><a:gd name='adj3' fmla='val 2147483647'/></a:avLst>", ""},
        {"curvedDownArrow", 200, 100, "<a:avLst><a:gd name='adj3' fmla='val -2147483648'/></a:avLst>", ""},
        // Boxes without area divide by zero sides.
        {"curvedRightArrow", 0, 0, nullptr, ""},
        {"curvedRightArrow", 100, 0, nullptr, ""},
        {"curvedLeftArrow", 0, 100, nullptr, ""},
        {"curvedUpArrow", 0, 100, nullptr, ""},
        {"curvedDownArrow", 100, 0, nullptr, ""},
        {"circularArrow", 0, 100, nullptr, ""},
        {"circularArrow", 100, 0, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(CurvedArrowShapes, CircularArrowOfDefaultValues) {
    // The outer arc from 180 to 340 degrees on radius 87, the head with its tip at (175, 100),
    // and the first step of the inner arc on radius 62 back towards 180 degrees.
    const std::string text = draw_bare_shape("circularArrow", 200, 200);
    EXPECT_TRUE(text.starts_with("<path d='M13 100 A 87 87 0 0 1 100 13 A 87 87 0 0 1 183 75 L 196 76 L 175 100 "
                                 "L 146 76 L 158 76 L156 75 A 62 62 0 0 0 75 44"))
        << text;
    EXPECT_TRUE(text.ends_with(" z' />")) << text;
}

TEST(CurvedArrowShapes, AdjustValuesAreReadByNameAndCut) {
    const SAME_SHAPE rows[] = {
        // A later guide of the same name wins; "adj" is not read.
        {"curvedLeftArrow", 100, 200,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj1' fmla='val 25000'/></a:avLst>", "<a:avLst/>"},
        {"curvedLeftArrow", 100, 200, "<a:avLst><a:gd name='adj' fmla='val 90000'/></a:avLst>", "<a:avLst/>"},
        // Negative thickness and head width are 0.
        {"curvedRightArrow", 100, 200, "<a:avLst><a:gd name='adj1' fmla='val -5'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 0'/></a:avLst>"},
        // adj2 is cut to 50000·h/ss for the right and left arrows, to 50000·w/ss for the up and down arrows.
        {"curvedRightArrow", 100, 200, "<a:avLst><a:gd name='adj2' fmla='val 150000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 100000'/></a:avLst>"},
        {"curvedUpArrow", 200, 100, "<a:avLst><a:gd name='adj2' fmla='val 150000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 100000'/></a:avLst>"},
        // adj1 is cut to 100000 for the up and down arrows.
        {"curvedDownArrow", 300, 120, "<a:avLst><a:gd name='adj1' fmla='val 400000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 100000'/></a:avLst>"},
        // The circular arrow: adj3 below one 60000th of a degree is that 60000th; adj4 is cut to
        // 21599999; adj5 to 25000 and adj1 to twice the cut adj5.
        {"circularArrow", 200, 200, "<a:avLst><a:gd name='adj3' fmla='val 0'/></a:avLst>",
         "<a:avLst><a:gd name='adj3' fmla='val -7.5'/></a:avLst>"},
        {"circularArrow", 200, 200, "<a:avLst><a:gd name='adj4' fmla='val 30000000'/></a:avLst>",
         "<a:avLst><a:gd name='adj4' fmla='val 21599999'/></a:avLst>"},
        {"circularArrow", 200, 200,
         "<a:avLst><a:gd name='adj5' fmla='val 90000'/><a:gd name='adj1' fmla='val 40000'/></a:avLst>",
         "<a:avLst><a:gd name='adj5' fmla='val 25000'/><a:gd name='adj1' fmla='val 40000'/></a:avLst>"},
        {"circularArrow", 200, 200,
         "<a:avLst><a:gd name='adj5' fmla='val 10000'/><a:gd name='adj1' fmla='val 90000'/></a:avLst>",
         "<a:avLst><a:gd name='adj5' fmla='val 10000'/><a:gd name='adj1' fmla='val 20000'/></a:avLst>"},
        // Its angles are read as floating-point numbers, exponents included.
        {"circularArrow", 200, 200, "<a:avLst><a:gd name='adj4' fmla='val 54e5'/></a:avLst>",
         "<a:avLst><a:gd name='adj4' fmla='val 5400000'/></a:avLst>"},
    };
    expect_same_shapes(rows);
    EXPECT_NE(draw_bare_shape("curvedLeftArrow", 100, 200, "<a:avLst><a:gd name='adj1' fmla='val 10000'/></a:avLst>"),
              draw_bare_shape("curvedLeftArrow", 100, 200));
    EXPECT_NE(draw_bare_shape("circularArrow", 200, 200, "<a:avLst><a:gd name='adj4' fmla='val 5400000'/></a:avLst>"),
              draw_bare_shape("circularArrow", 200, 200));
}

}  // namespace
}  // namespace qelt
