#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(WedgeCalloutShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        // The default tail (30, 112) leaves through the bottom edge.
        {"wedgeRectCallout", 100, 100, nullptr,
         "<path d='M0, 0 L16, 0 L16, 0 L41, 0 L100, 0 L100, 58 L100, 58 L100, 83 L100, 100 L41, 100 L30, 112 "
         "L16, 100 L0, 100 L0, 83 L0,58 L0, 58 z' />"},
        {"wedgeRoundRectCallout", 100, 100, nullptr,
         "<path d='M0, 16 L0 16 A 16 16 0 0 1 16 0 L16, 0 L16, 0 L41, 0 L84, 0 L84 0 A 16 16 0 0 1 100 16 L100, 58 "
         "L100, 58 L100, 83 L100, 84 L100 84 A 16 16 0 0 1 84 100 L41, 100 L30, 112 L16, 100 L16, 100 L16 100 "
         "A 16 16 0 0 1 0 84 L0, 83 L0, 58 L0, 58 z' />"},
        // Left of the centre: the ellipse stays open between 97 and 119 degrees.
        {"wedgeEllipseCallout", 100, 100, nullptr,
         "<path d='M26, 93 L30, 112 L45, 99 M26 93 A 50 50 0 0 1 7 26 A 50 50 0 0 1 74 7 A 50 50 0 0 1 93 74 "
         "A 50 50 0 0 1 44 99' />"},
        // Straight below the centre: 90 degrees, the arc from 101 to 439.
        {"wedgeEllipseCallout", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 0'/></a:avLst>",
         "<path d='M41, 99 L50, 112 L59, 99 M41 99 A 50 50 0 0 1 1 41 A 50 50 0 0 1 59 1 A 50 50 0 0 1 99 59 "
         "A 50 50 0 0 1 59 99' />"},
        // No direction for the wedge (tail on the centre, or no height): not drawn.
        {"wedgeEllipseCallout", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 0'/></a:avLst>", ""},
        {"wedgeEllipseCallout", 100, 0, nullptr, ""},
        {"wedgeEllipseCallout", 0, 0, nullptr, ""},
        // No width to compare the tail's slope with: not drawn, no division by zero.
        {"wedgeRectCallout", 0, 50, nullptr, ""},
        {"wedgeRoundRectCallout", 0, 50, nullptr, ""},
        // h·dxPos is about 2.3·10^13 here: the tail is far right, on the right edge.
        {"wedgeRectCallout", 32767, 32767, "<a:avLst><a:gd name='adj1' fmla='val 2147483647'/></a:avLst>",
         "<path d='M0, 0 L19114, 0 L19114, 0 L27305, 0 L32767, 0 L32767, 19114 L703682349, 36862 L32767, 27305 "
         "L32767, 32767 L27305, 32767 L19114, 32767 L19114, 32767 L0, 32767 L0, 27305 L0,19114 L0, 19114 z' />"},
        // Without an adjust list each group has its own leader; with an empty one the common defaults.
        {"callout1", 100, 100, nullptr, "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-38, 112' />"},
        {"callout1", 100, 100, "<a:avLst/>", "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18' />"},
        {"borderCallout1", 100, 100, nullptr, "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-38, 112' />"},
        {"borderCallout1", 100, 100, "<a:avLst/>", "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18' />"},
        {"accentCallout1", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-38, 112 M-8, 0 L-8, 100' />"},
        {"accentBorderCallout1", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-38, 112 M-8, 0 L-8, 100' />"},
        {"callout2", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18 L-46, 112 L-16, 18' />"},
        {"accentCallout2", 100, 100, "<a:avLst/>",
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18 L-16, 100 L-16, 18 M-8, 0 L-8, 100' />"},
        {"callout3", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18 L-16, 100 L-8, 112 L-16, 100 L-16, 18' />"},
        {"accentBorderCallout3", 100, 100, nullptr,
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M-8, 18 L-16, 18 L-16, 100 L-8, 112 L-16, 100 L-16, 18 "
         "M-8, 0 L-8, 100' />"},
        // Values by name, a later one winning; one without a number keeps its default.
        {"callout1", 100, 100,
         "<a:avLst><a:gd name='adj2' fmla='val 50000'/><a:gd name='adj2' fmla='val 25000'/>"
         "<a:gd name='adj1' fmla='val x'/></a:avLst>",
         "<path d='M0, 0 L100, 0 L100, 100 L0, 100 z M25, 18 L-16, 18' />"},
    };
    expect_golden_shapes(rows);
}

}  // namespace
}  // namespace qelt
