#include "preview/shapes/shape_fixture.h"
#include "preview/shapes/svg_points.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr const char* kNotEqualGuides =
    "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 6600000'/>"
    "<a:gd name='adj3' fmla='val 11760'/></a:avLst>";

TEST(MathShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"mathPlus", 100, 100, nullptr,
         "<path d='M14, 39 L39, 39 L39, 14 L61, 14 L61, 39 L86, 39 L86, 61 L61, 61 L61, 86 L39, 86 L39, 61 L14, 61 z'  "
         "fill-rule='evenodd'/>"},
        // Bars as thick as the shorter side allows, arms reaching along each side.
        {"mathPlus", 200, 100, nullptr,
         "<path d='M27, 39 L89, 39 L89, 14 L111, 14 L111, 39 L173, 39 L173, 61 L111, 61 L111, 86 L89, 86 L89, 61 "
         "L27, 61 z'  fill-rule='evenodd'/>"},
        {"mathMinus", 100, 100, nullptr, "<path d='M14, 39 L 86, 39 L 86, 61 L 14, 61 z'  fill-rule='evenodd'/>"},
        // adj2 falls to its bound 2930/9525.
        {"mathDivide", 100, 100, nullptr,
         "<path d='M50, 15 L50 15 A 11 11 0 0 1 61 26 A 11 11 0 0 1 50 37 A 11 11 0 0 1 39 26 A 11 11 0 0 1 50 15 z "
         "M50, 85 L50 85 A 11 11 0 0 1 39 74 A 11 11 0 0 1 50 63 A 11 11 0 0 1 61 74 A 11 11 0 0 1 50 85 z "
         "M14, 39 L86, 39 L86, 61 L14, 61 z'  fill-rule='evenodd'/>"},
        {"mathEqual", 100, 100, nullptr,
         "<path d='M14, 22 L86, 22 L86, 45 L14, 45 z M14, 55 L86, 55 L86, 78 L14, 78 z'  fill-rule='evenodd'/>"},
        {"mathNotEqual", 100, 100, nullptr,
         "<path d='M13, 20 L49, 20 L56, 0 L78, 8 L74, 20 L86, 20 L86, 44 L65, 44 L61, 55 L86, 55 L86, 78 L53, 78 "
         "L44, 100 L22, 92 L28, 78 L13, 78 L13, 55 L36, 55 L40, 44 L13, 44 z'  fill-rule='evenodd'/>"},
        // The defaults given as guides draw the same sign.
        {"mathNotEqual", 100, 100, kNotEqualGuides,
         "<path d='M13, 20 L49, 20 L56, 0 L78, 8 L74, 20 L86, 20 L86, 44 L65, 44 L61, 55 L86, 55 L86, 78 L53, 78 "
         "L44, 100 L22, 92 L28, 78 L13, 78 L13, 55 L36, 55 L40, 44 L13, 44 z'  fill-rule='evenodd'/>"},
        // Slanted the other way at 70 degrees.
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 4200000'/>"
         "<a:gd name='adj3' fmla='val 11760'/></a:avLst>",
         "<path d='M13, 20 L26, 20 L22, 8 L44, 0 L51, 20 L86, 20 L86, 44 L60, 44 L64, 55 L86, 55 L86, 78 L72, 78 "
         "L78, 92 L56, 100 L47, 78 L13, 78 L13, 55 L39, 55 L35, 44 L13, 44 z'  fill-rule='evenodd'/>"},
        {"mathMultiply", 160, 90, nullptr,
         "<path d='M33, 30 L43, 12 L80, 32 L117, 12 L127, 30 L101, 45 L127, 60 L117, 78 L80, 58 L43, 78 L33, 60 "
         "L59, 45 z'  fill-rule='evenodd'/>"},
        // A lone guide is adj1 whatever its name, and the other values are 0: dots of the least
        // radius, right against the bar.
        {"mathDivide", 100, 100, "<a:avLst><a:gd name='x' fmla='val 23520'/></a:avLst>",
         "<path d='M50, 37 L50 37 A 1 1 0 0 1 51 38 A 1 1 0 0 1 50 39 A 1 1 0 0 1 49 38 A 1 1 0 0 1 50 37 z "
         "M50, 63 L50 63 A 1 1 0 0 1 49 62 A 1 1 0 0 1 50 61 A 1 1 0 0 1 51 62 A 1 1 0 0 1 50 63 z "
         "M14, 39 L86, 39 L86, 61 L14, 61 z'  fill-rule='evenodd'/>"},
        // A lone guide without a number keeps adj1 at its default; the others are still 0.
        {"mathEqual", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val x'/></a:avLst>",
         "<path d='M14, 27 L86, 27 L86, 50 L14, 50 z M14, 50 L86, 50 L86, 73 L14, 73 z'  fill-rule='evenodd'/>"},
        // A box without width or height has no diagonal, one under two pixels high no slant.
        {"mathMultiply", 0, 0, nullptr, ""},
        {"mathMultiply", 50, 0, nullptr, ""},
        {"mathNotEqual", 100, 1, nullptr, ""},
        {"mathNotEqual", 100, 0, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(MathShapes, GuidesThatDrawAsOthers) {
    const SAME_SHAPE rows[] = {
        // With only adj1 and adj2 the gap is 0, not its default: the bars meet at the centre.
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 6600000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 6600000'/>"
         "<a:gd name='adj3' fmla='val 0'/></a:avLst>"},
        // Angles are pinned to 70…110 degrees.
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj3' fmla='val 11760'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 4200000'/>"
         "<a:gd name='adj3' fmla='val 11760'/></a:avLst>"},
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val 2147483647'/>"
         "<a:gd name='adj3' fmla='val 11760'/></a:avLst>",
         kNotEqualGuides},
        // By name, the last of two wins; a formula without a number gives that value its default.
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 6600000'/>"
         "<a:gd name='adj3' fmla='val 11760'/><a:gd name='adj1' fmla='val 23520'/></a:avLst>",
         kNotEqualGuides},
        {"mathNotEqual", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 23520'/><a:gd name='adj2' fmla='val'/>"
         "<a:gd name='adj3' fmla='val 11760'/></a:avLst>",
         kNotEqualGuides},
        // Negative thickness is none; thickness past the bound is the bound.
        {"mathPlus", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val -5'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 0'/></a:avLst>"},
        {"mathPlus", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 2147483647'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 73490'/></a:avLst>"},
        {"mathMultiply", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 2147483647'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 51965'/></a:avLst>"},
        // An empty list, or a lone guide without "fmla", keeps every default.
        {"mathDivide", 100, 100, "<a:avLst/>", nullptr},
        {"mathDivide", 100, 100, "<a:avLst><a:gd name='adj1'/></a:avLst>", nullptr},
    };
    expect_same_shapes(rows);
}

// h·h + w·w leaves 32 bits at the largest box: the sign is still drawn, and inside it.
TEST(MathShapes, MultiplyAtTheLargestBoxStaysInside) {
    const std::string text = draw_bare_shape("mathMultiply", 32767, 32767);
    std::vector<SVG_POINT> points;
    std::string error;
    ASSERT_TRUE(read_svg_points(text, points, error)) << error << ": " << text;
    ASSERT_EQ(points.size(), 12u) << text;
    for (const SVG_POINT& point : points) {
        EXPECT_TRUE(point.x >= 0 && point.x <= 32767 && point.y >= 0 && point.y <= 32767) << text;
    }
}

}  // namespace
}  // namespace qelt
