#include "preview/shapes/preset_shape_generators.h"
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(ArrowCalloutShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"leftArrowCallout", 100, 100, nullptr,
         "<path d='M0, 50 L25, 25 L25, 38 L36, 38 L36, 0 L100, 0 L100, 100 L36, 100 L36, 62 L25, 62 L25, 75 z' />"},
        {"rightArrowCallout", 100, 100, nullptr,
         "<path d='M0, 0 L64, 0 L64, 38 L75, 38 L75, 25 L100, 50 L75, 75 L75, 62 L64, 62 L64, 100 L0, 100 z' />"},
        // The same lengths along the other axis.
        {"upArrowCallout", 100, 100, nullptr,
         "<path d='M0, 36 L38, 36 L38, 25 L25, 25 L50, 0 L75, 25 L62, 25 L62, 36 L100, 36 L100, 100 L0, 100 z' />"},
        {"downArrowCallout", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 64 L62, 64 L62, 75 L75, 75 L50, 100 L25, 75 L38, 75 L38, 64 L0, 64 z' />"},
        {"leftRightArrowCallout", 100, 100, nullptr,
         "<path d='M0, 50 L25, 25 L25, 38 L26, 38 L26, 0 L74, 0 L74, 38 L75, 38 L75, 25 L100, 50 L75, 75 L75, 62 "
         "L74, 62 L74, 100 L26, 100 L26, 62 L25, 62 L25, 75 z' />"},
        {"quadArrowCallout", 100, 100, nullptr,
         "<path d='M 0 50 L 10 40 L 10 45 L 25 45 L 25 25 L 45 25 L 45 10 L 40 10 L 50 0 L 60 10 L 55 10 L 55 25 "
         "L 75 25 L 75 45 L 90 45 L 90 40 L 100 50 L 90 60 L 90 55 L 75 55 L 75 75 L 55 75 L 55 90 L 60 90 L 50 100 "
         "L 40 90 L 45 90 L 45 75 L 25 75 L 25 55 L 10 55 L 10 60 z' />"},
        // Whole tenths: 19000 is 1 (the default), 9000 is 0 and leaves heads and shafts no width.
        {"quadArrowCallout", 100, 100, "<a:avLst><a:gd name='adj2' fmla='val 19000'/></a:avLst>",
         "<path d='M 0 50 L 10 40 L 10 45 L 25 45 L 25 25 L 45 25 L 45 10 L 40 10 L 50 0 L 60 10 L 55 10 L 55 25 "
         "L 75 25 L 75 45 L 90 45 L 90 40 L 100 50 L 90 60 L 90 55 L 75 55 L 75 75 L 55 75 L 55 90 L 60 90 L 50 100 "
         "L 40 90 L 45 90 L 45 75 L 25 75 L 25 55 L 10 55 L 10 60 z' />"},
        {"quadArrowCallout", 100, 100, "<a:avLst><a:gd name='adj2' fmla='val 9000'/></a:avLst>",
         "<path d='M 0 50 L 10 50 L 10 50 L 25 50 L 25 25 L 50 25 L 50 10 L 50 10 L 50 0 L 50 10 L 50 10 L 50 25 "
         "L 75 25 L 75 50 L 90 50 L 90 50 L 100 50 L 90 50 L 90 50 L 75 50 L 75 75 L 50 75 L 50 90 L 50 90 L 50 100 "
         "L 50 90 L 50 90 L 50 75 L 25 75 L 25 50 L 10 50 L 10 50 z' />"},
        // A negative width is 0, and the shaft is then held to it as well.
        {"leftArrowCallout", 100, 100, "<a:avLst><a:gd name='adj2' fmla='val -5000'/></a:avLst>",
         "<path d='M0, 50 L25, 50 L25, 50 L36, 50 L36, 0 L100, 0 L100, 100 L36, 100 L36, 50 L25, 50 L25, 50 z' />"},
        // adj2 is cut to half the side, adj1 to twice the cut adj2: head and shaft fill the height.
        {"rightArrowCallout", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 150000'/><a:gd name='adj2' fmla='val 80000'/></a:avLst>",
         "<path d='M0, 0 L64, 0 L64, 0 L75, 0 L75, 0 L100, 50 L75, 100 L75, 100 L64, 100 L64, 100 L0, 100 z' />"},
        // A box past its limit reaches exactly to the bases of the two heads.
        {"leftRightArrowCallout", 100, 100, "<a:avLst><a:gd name='adj4' fmla='val 100000'/></a:avLst>",
         "<path d='M0, 50 L25, 25 L25, 38 L25, 38 L25, 0 L75, 0 L75, 38 L75, 38 L75, 25 L100, 50 L75, 75 L75, 62 "
         "L75, 62 L75, 100 L25, 100 L25, 62 L25, 62 L25, 75 z' />"},
        // A formula without a number leaves that one value at its default.
        {"leftArrowCallout", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val x'/><a:gd name='adj3' fmla='val'/></a:avLst>",
         "<path d='M0, 50 L25, 25 L25, 38 L36, 38 L36, 0 L100, 0 L100, 100 L36, 100 L36, 62 L25, 62 L25, 75 z' />"},
        // Boxes without area draw every point on the box's edge, with no division by the side.
        {"leftArrowCallout", 0, 0, nullptr,
         "<path d='M0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 z' />"},
        {"leftArrowCallout", 0, 50, nullptr,
         "<path d='M0, 25 L0, 25 L0, 25 L0, 25 L0, 0 L0, 0 L0, 50 L0, 50 L0, 25 L0, 25 L0, 25 z' />"},
        {"quadArrowCallout", 0, 0, nullptr,
         "<path d='M 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 "
         "L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 L 0 0 z' />"},
        // One pixel along two arrows leaves no half length to divide by: not drawn.
        {"leftRightArrowCallout", 1, 100, nullptr, ""},
        {"upDownArrowCallout", 100, 1, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(ArrowCalloutShapes, TheNameIsNotRead) {
    CShapeFixture fixture(std::nullopt);
    fixture.context().width = 100;
    fixture.context().height = 100;
    EXPECT_EQ(generate_left_arrow_callout(fixture.context(), "rightArrowCallout"),
              generate_left_arrow_callout(fixture.context(), "leftArrowCallout"));
    EXPECT_EQ(generate_quad_arrow_callout(fixture.context(), ""),
              generate_quad_arrow_callout(fixture.context(), "quadArrowCallout"));
}

}  // namespace
}  // namespace qelt
