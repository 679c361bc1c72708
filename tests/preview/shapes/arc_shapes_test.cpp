#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(ArcShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        // Two blanks where a literal piece ending in a blank meets a number.
        {"pie", 100, 100, nullptr, "<path d='M 50 50 L 50 0 A 50 50 0  1 1  0 50 z' transform='rotate(-270, 50, 50)'/>"},
        {"pieWedge", 100, 100, nullptr,
         "<path d='M 100 100 L 100 0 A 100 100 0  0 1  200 100 z' transform='rotate(-90, 100, 100)'/>"},
        {"arc", 100, 100, nullptr, "<path d='M 50 0 A 50 50 0  0 1  100 50' transform='rotate(360, 50, 50)'/>"},
        {"arc", 200, 100, nullptr, "<path d='M 100 0 A 100 50 0  0 1  200 50' transform='rotate(360, 100, 50)'/>"},
        // Equal angles, or a full turn apart: the arc ends where it starts.
        {"pie", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 5400000'/><a:gd name='adj2' fmla='val 5400000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  0 1  50 0 z' transform='rotate(-180, 50, 50)'/>"},
        {"pie", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 21600000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  1 1  50 0 z' transform='rotate(-270, 50, 50)'/>"},
        // Exactly half a turn is not the large arc.
        {"pie", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 10800000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  0 1  50 100 z' transform='rotate(-270, 50, 50)'/>"},
        // The two angles are the first two guides whatever their names; one guide alone is ignored.
        {"pie", 100, 100, "<a:avLst><a:gd name='adj2' fmla='val 0'/><a:gd name='adj1' fmla='val 10800000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  0 1  50 100 z' transform='rotate(-270, 50, 50)'/>"},
        {"pie", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 10800000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  1 1  0 50 z' transform='rotate(-270, 50, 50)'/>"},
        // A guide without a number keeps that angle's default.
        {"pie", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val x'/><a:gd name='adj2' fmla='val 10800000'/></a:avLst>",
         "<path d='M 50 50 L 50 0 A 50 50 0  0 1  50 100 z' transform='rotate(-270, 50, 50)'/>"},
        {"chord", 100, 100, nullptr,
         "<path d='M85 85 A 50 50 0 0 1 15 85 A 50 50 0 0 1 15 15 A 50 50 0 0 1 50 0 z'/>"},
        {"chord", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 5400000'/><a:gd name='adj2' fmla='val 5400000'/></a:avLst>",
         "<path d=''/>"},
        {"blockArc", 100, 100, nullptr,
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50 L 75 50 L75 50 A 25 25 0 0 0 50 25 "
         "A 25 25 0 0 0 25 50 z'/>"},
        // No thickness: the inner arc runs back along the outer one.
        {"blockArc", 100, 100, "<a:avLst><a:gd name='adj3' fmla='val 0'/></a:avLst>",
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50 L 100 50 L100 50 A 50 50 0 0 0 50 0 "
         "A 50 50 0 0 0 0 50 z'/>"},
        {"donut", 100, 100, nullptr,
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 L50 0 A 50 50 0 0 1 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z M 25 50 L25 50 A 25 25 0 0 0 50 75 L50 75 A 25 25 0 0 0 75 50 "
         "L75 50 A 25 25 0 0 0 50 25 L50 25 A 25 25 0 0 0 25 50 z' />"},
        // 60000 is held to 50000: no hole left in a square box.
        {"donut", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 60000'/></a:avLst>",
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 L50 0 A 50 50 0 0 1 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z M 50 50 L50 50 A 0 0 0 0 0 50 50 L50 50 A 0 0 0 0 0 50 50 "
         "L50 50 A 0 0 0 0 0 50 50 L50 50 A 0 0 0 0 0 50 50 z' />"},
        // Boxes without area: radii 0, every point on the centre.
        {"pie", 0, 0, nullptr, "<path d='M 0 0 L 0 0 A 0 0 0  1 1  0 0 z' transform='rotate(-270, 0, 0)'/>"},
        {"chord", 0, 0, nullptr, "<path d='M0 0 A 0 0 0 0 1 0 0 A 0 0 0 0 1 0 0 A 0 0 0 0 1 0 0 z'/>"},
        {"blockArc", 0, 0, nullptr,
         "<path d='M 0 0 L0 0 A 0 0 0 0 1 0 0 A 0 0 0 0 1 0 0 L 0 0 L0 0 A 0 0 0 0 0 0 0 A 0 0 0 0 0 0 0 z'/>"},
        {"donut", 0, 0, nullptr,
         "<path d='M 0 0 L0 0 A 0 0 0 0 1 0 0 L0 0 A 0 0 0 0 1 0 0 L0 0 A 0 0 0 0 1 0 0 L0 0 A 0 0 0 0 1 0 0 z "
         "M 0 0 L0 0 A 0 0 0 0 0 0 0 L0 0 A 0 0 0 0 0 0 0 L0 0 A 0 0 0 0 0 0 0 L0 0 A 0 0 0 0 0 0 0 z' />"},
    };
    expect_golden_shapes(rows);
}

}  // namespace
}  // namespace qelt
