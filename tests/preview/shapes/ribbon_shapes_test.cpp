#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(RibbonShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"wave", 100, 50, nullptr, "<path d='M0, 6 C33, -14 66, 26 100, 6 L100, 44 C66, 64 33, 24 0, 44 z' />"},
        {"doubleWave", 100, 50, nullptr,
         "<path d='M0, 3 C16, -7 33, 13 50, 3 C66, -7 83, 13 100, 3 L100, 47 C83, 57 66, 37 50, 47 C33, 57 16, 37 "
         "0, 47 z' />"},
        // A negative offset shortens the top edge at its left end and the bottom edge at its right end.
        {"wave", 100, 50, "<a:avLst><a:gd name='adj2' fmla='val -10000'/></a:avLst>",
         "<path d='M20, 6 C46, -14 73, 26 100, 6 L80, 44 C53, 64 26, 24 0, 44 z' />"},
        // Arc pieces follow the formatted pieces without a blank of their own.
        {"ribbon", 200, 100, nullptr,
         "<path d='M0, 0 L69, 0 L69 0 A 6 4 0 0 1 75 4 A 6 4 0 0 1 69 8 L56, 8 L56 8 A 6 4 0 0 0 50 12 "
         "A 6 4 0 0 0 56 16 L144, 16 L144 16 A 6 4 0 0 0 150 12 A 6 4 0 0 0 144 8 L131, 8 L131 8 A 6 4 0 0 1 125 4 "
         "A 6 4 0 0 1 131 0 L200, 0 L175, 42 L200, 84 L150, 84 L150, 96 L150 96 A 6 4 0 0 1 144 100 L56, 100 "
         "L56 100 A 6 4 0 0 1 50 96 L50, 84 L0, 84 L25, 42 z M75, 4 L75, 16 M125, 16 L125, 4 M50, 84 L50, 12 "
         "M150, 12 L150, 84' />"},
        // Two consecutive arcs join without a blank: "18 12L18 12".
        {"verticalScroll", 100, 100, nullptr,
         "<path d='M12, 88 L12, 6 L12 6 A 6 6 0 0 1 18 0 L94, 0 L94 0 A 6 6 0 0 1 100 6 A 6 6 0 0 1 94 12 L88, 12 "
         "L88, 94 L88 94 A 6 6 0 0 1 82 100 L6, 100 L6 100 A 6 6 0 0 1 0 94 A 6 6 0 0 1 6 88 z M18, 0 "
         "L18 0 A 6 6 0 0 1 24 6 A 6 6 0 0 1 18 12L18 12 A 3 3 0 0 1 15 9 A 3 3 0 0 1 18 6 L24, 6 M88, 12 L18, 12 "
         "M12, 94 L12 94 A 6 6 0 0 1 6 100 A 6 6 0 0 1 0 94 A 6 6 0 0 1 6 88L6 88 A 3 3 0 0 1 9 91 "
         "A 3 3 0 0 1 6 94 z M12, 94 L12, 88' />"},
        // The curls grow from the shorter side, 100, of a wide box.
        {"horizontalScroll", 300, 100, nullptr,
         "<path d='M0, 18 L0 18 A 6 6 0 0 1 6 12 L288, 12 L288, 6 L288 6 A 6 6 0 0 1 294 0 A 6 6 0 0 1 300 6 "
         "L300, 82 L300 82 A 6 6 0 0 1 294 88 L12, 88 L12, 94 L12 94 A 6 6 0 0 1 6 100 A 6 6 0 0 1 0 94 z "
         "M294, 12 L294 12 A 6 6 0 0 0 300 6 A 6 6 0 0 0 294 0 A 6 6 0 0 0 288 6L288 6 A 3 3 0 0 0 291 9 "
         "A 3 3 0 0 0 294 6 z M294, 12 L288, 12 M6, 24 L6, 18 L6 18 A 3 3 0 0 1 9 15 A 3 3 0 0 1 12 18"
         "L12 18 A 6 6 0 0 1 6 24 A 6 6 0 0 1 0 18 M12, 18 L12, 88 ' />"},
        // The quoted text has no blank between "z" and "M" and none after the comma of the fold
        // lines' moves; the upward band measures the same guides from the bottom edge.
        {"ellipseRibbon", 200, 100, nullptr,
         "<path d='M0, 0 Q37, 8 75, 11 L50, 22 Q100, 28 150, 22 L125, 11 Q163, 8 200, 0 L175, 42 L200, 75 "
         "Q175, 81 150, 84 L150, 97 Q100, 103 50, 97 L50, 84 Q25, 81 0, 75 L25, 42 zM50,84 L50, 22 M150,22 L150, 84 "
         "M75,11 L75, 24 M125,24 L125, 11' />"},
        {"ellipseRibbon2", 200, 100, nullptr,
         "<path d='M0, 100 L25, 58 L0, 25 Q25, 19 50, 16 L50, 3 Q100, -3 150, 3 L150, 16 Q175, 19 200, 25 L175, 58 "
         "L200, 100 Q163, 92 125, 89 L150, 78 Q100, 72 50, 78 L75, 89 Q37, 92 0, 100 zM50, 78 L50, 16 M150, 16 "
         "L150, 78 M75, 76 L75, 89 M125, 89 L125, 76' />"},
        // Without width the elliptical band's curves divide by zero: not drawn.
        {"ellipseRibbon", 0, 100, nullptr, ""},
        {"ellipseRibbon2", 0, 100, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(RibbonShapes, PiecesThatTellTheNamesApart) {
    struct Case {
        const char* name;
        int width;
        int height;
        const char* piece;
    };
    const Case cases[] = {
        {"ribbon2", 200, 100, "L150, 16 L150, 16 L200, 16"},
        // The two points at q1 are doubles in their shortest form.
        {"ellipseRibbon2", 100, 150, "L0, 37.5 Q"},
        {"ellipseRibbon2", 100, 150, " 100, 37.5 L"},
        {"ellipseRibbon2", 200, 100, "L0, 25 Q"},
        {"ellipseRibbon2", 200, 100, " 200, 25 L"},
        {"verticalScroll", 300, 100, "<path d='M12, 88 L12, 6 L12 6 A 6 6 0 0 1 18 0 L294, 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.piece);
        EXPECT_NE(draw_bare_shape(c.name, c.width, c.height).find(c.piece), std::string::npos)
            << draw_bare_shape(c.name, c.width, c.height);
    }
}

TEST(RibbonShapes, ValuesPastTheirLimitsDrawAsTheLimit) {
    const SAME_SHAPE rows[] = {
        {"wave", 100, 50, "<a:avLst><a:gd name='adj2' fmla='val 20000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 10000'/></a:avLst>"},
        {"doubleWave", 100, 50, "<a:avLst><a:gd name='adj1' fmla='val 20000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 12500'/></a:avLst>"},
        {"ribbon", 200, 100, "<a:avLst><a:gd name='adj1' fmla='val 50000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 33333'/></a:avLst>"},
        {"ribbon", 200, 100, "<a:avLst><a:gd name='adj2' fmla='val 10000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 25000'/></a:avLst>"},
        // adj3 never exceeds adj1, nor falls below adj1 less half of what adj1 leaves.
        {"ellipseRibbon", 200, 99, "<a:avLst><a:gd name='adj1' fmla='val 10000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 10000'/><a:gd name='adj3' fmla='val 10000'/></a:avLst>"},
        {"ellipseRibbon", 200, 99, "<a:avLst><a:gd name='adj1' fmla='val 80000'/></a:avLst>",
         "<a:avLst><a:gd name='adj1' fmla='val 80000'/><a:gd name='adj3' fmla='val 70000'/></a:avLst>"},
        {"verticalScroll", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 2147483647'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>"},
        // Guides without a name: passed over by name, still the first value by position.
        {"wave", 100, 50, "<a:avLst><a:gd fmla='val 0'/></a:avLst>", nullptr},
        {"verticalScroll", 100, 100, "<a:avLst><a:gd fmla='val 25000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>"},
        // A formula without a number leaves that one value at its default.
        {"ribbon", 200, 100,
         "<a:avLst><a:gd name='adj1' fmla='val x'/><a:gd name='adj2' fmla='val 25000'/></a:avLst>",
         "<a:avLst><a:gd name='adj2' fmla='val 25000'/></a:avLst>"},
        {"horizontalScroll", 100, 100, "<a:avLst><a:gd name='adj' fmla='val'/></a:avLst>", nullptr},
    };
    expect_same_shapes(rows);
}

}  // namespace
}  // namespace qelt
