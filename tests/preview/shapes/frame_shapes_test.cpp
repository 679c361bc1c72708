/*
 * Pins the SVG text of the box-like presets (frames, diagonal stripe, plus, can, cube, bevel,
 * folded corner, plaque) at fixed box sizes and adjust lists. One constant table pairs each
 * preset, size and optional adjust list with the text it must give, and goes to the shared golden
 * helper in one call. Rows with huge or negative adjust values hold the limits; rows with a zero
 * side hold the degenerate boxes. The rows do not refer to one another, so a new case is one more
 * row.
 */
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// The limits can be checked by hand. In the 100 x 50 box the largest frame value stops at 25, half
// the shorter side, where the inner rectangle shrinks to a line from 25 to 75. The cube takes a
// negative value as 0, but the plus keeps it: -5000 of 100000 gives -5 across 100 and -3 down 60.
TEST(FrameShapes, Golden) {
    // A null adjust list asks for the defaults. The half frame's arms are 17 thick by default but
    // 14 with both guides at 33333, which agrees with counting whole 9525ths: 33333 / 9525 is 3,
    // and 3·9525·50/100000 is 14.29. The bar ends are cut parallel to the box's diagonal, so the
    // upper one ends at 100 - 2·14.29, written 71.
    const GOLDEN_SHAPE rows[] = {
        {"frame", 100, 50, nullptr,
         "<path d='M 0 0 L 100 0 L 100 50 L 0 50 z M 5 5 L 5 45 L 95 45 L 95 5 z'  fill-rule='evenodd'/>"},
        {"frame", 100, 50, "<a:avLst><a:gd name='adj1' fmla='val 30000'/></a:avLst>",
         "<path d='M 0 0 L 100 0 L 100 50 L 0 50 z M 15 15 L 15 35 L 85 35 L 85 15 z'  fill-rule='evenodd'/>"},
        // Below one whole 9525th the inner rectangle is the outer one and the even-odd rule fills nothing.
        {"frame", 100, 50, "<a:avLst><a:gd name='adj1' fmla='val 9000'/></a:avLst>",
         "<path d='M 0 0 L 100 0 L 100 50 L 0 50 z M 0 0 L 0 50 L 100 50 L 100 0 z'  fill-rule='evenodd'/>"},
        {"frame", 100, 50, "<a:avLst><a:gd name='adj1' fmla='val 2147483647'/></a:avLst>",
         "<path d='M 0 0 L 100 0 L 100 50 L 0 50 z M 25 25 L 25 25 L 75 25 L 75 25 z'  fill-rule='evenodd'/>"},
        {"halfFrame", 100, 50, nullptr,
         "<path d='M 0 0  L 100 0 L 67 17 L 17 17 L 17 42 L 0 50 z'  fill-rule='evenodd'/>"},
        {"halfFrame", 100, 50,
         "<a:avLst><a:gd name='adj1' fmla='val 33333'/><a:gd name='adj2' fmla='val 33333'/></a:avLst>",
         "<path d='M 0 0  L 100 0 L 71 14 L 14 14 L 14 43 L 0 50 z'  fill-rule='evenodd'/>"},
        // Read by name: another name is ignored, and a later guide of the same name wins.
        {"halfFrame", 100, 50, "<a:avLst><a:gd name='adj' fmla='val 33333'/></a:avLst>",
         "<path d='M 0 0  L 100 0 L 67 17 L 17 17 L 17 42 L 0 50 z'  fill-rule='evenodd'/>"},
        {"halfFrame", 100, 50,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj1' fmla='val 33333'/>"
         "<a:gd name='adj2' fmla='val 33333'/></a:avLst>",
         "<path d='M 0 0  L 100 0 L 71 14 L 14 14 L 14 43 L 0 50 z'  fill-rule='evenodd'/>"},
        // Its bars divide by both sides: a box without area has no figure.
        {"halfFrame", 0, 50, nullptr, ""},
        {"halfFrame", 100, 0, nullptr, ""},
        {"diagStripe", 100, 50, nullptr, "<path d='M 0 25 L 50 0 L 100 0 L 0 50 z'  fill-rule='evenodd'/>"},
        {"diagStripe", 100, 50, "<a:avLst><a:gd name='adj' fmla='val -2147483648'/></a:avLst>",
         "<path d='M 0 0 L 0 0 L 100 0 L 0 50 z'  fill-rule='evenodd'/>"},
        {"plus", 100, 60, nullptr,
         " <polygon points='25 0, 25 15, 0 15, 0 45, 25 45, 25 60, 75 60, 75 45, 100 45, 100 15, 75 15, 75 0' />"},
        // Not pinned: a negative arm width puts points outside the box.
        {"plus", 100, 60, "<a:avLst><a:gd name='adj' fmla='val -5000'/></a:avLst>",
         " <polygon points='-5 0, -5 -3, 0 -3, 0 63, -5 63, -5 60, 105 60, 105 63, 100 63, 100 -3, 105 -3, 105 0' />"},
        {"can", 100, 80, nullptr,
         "<path  d='M100 10 A 50 10 0 0 1 50 20 A 50 10 0 0 1 0 10L0 10 A 50 10 0 0 1 50 0 A 50 10 0 0 1 100 10 "
         "L100, 70L100 70 A 50 10 0 0 1 50 80 A 50 10 0 0 1 0 70 L0, 10' />"},
        {"flowChartMagneticDisk", 100, 80, "<a:avLst><a:gd name='adj' fmla='val 10000'/></a:avLst>",
         "<path  d='M100 20 A 50 20 0 0 1 50 40 A 50 20 0 0 1 0 20L0 20 A 50 20 0 0 1 50 0 A 50 20 0 0 1 100 20 "
         "L100, 60L100 60 A 50 20 0 0 1 50 80 A 50 20 0 0 1 0 60 L0, 20' />"},
        {"cube", 100, 80, nullptr,
         "<path d='M0, 20 L20, 0 L100, 0 L100, 60 L80, 80 L0, 80 z M0, 20 L80, 20 M80, 20 L100, 0 M80, 20 L80, 80' />"},
        {"cube", 100, 80, "<a:avLst><a:gd name='adj' fmla='val -5'/></a:avLst>",
         "<path d='M0, 0 L0, 0 L100, 0 L100, 80 L100, 80 L0, 80 z M0, 0 L100, 0 M100, 0 L100, 0 M100, 0 L100, 80' />"},
        {"bevel", 100, 80, nullptr,
         "<path d='M0, 0 L100, 0 L100, 80 L0, 80 z M10, 10 L90, 10 L90, 70 L10, 70 z M0, 0 L10, 10 M0, 80 L10, 70 "
         "M100, 0 L90, 10 M100, 80 L90, 70' />"},
        {"foldedCorner", 100, 80, nullptr,
         "<path d='M87, 80 L89, 69 L100, 67 L87, 80 L0, 80 L0, 0 L100, 0 L100, 67' />"},
        {"plaque", 100, 60, nullptr,
         "<path d='M0, 10 L0 10 A 10 10 0 0 0 10 0 L90, 0 L90 0 A 10 10 0 0 0 100 10 L100, 50 L100 50 A 10 10 0 0 0 "
         "90 60 L10, 60 L10 60 A 10 10 0 0 0 0 50 z' />"},
        // A box without area keeps a finite, degenerate figure where nothing divides by its sides.
        {"frame", 0, 0, nullptr,
         "<path d='M 0 0 L 0 0 L 0 0 L 0 0 z M 0 0 L 0 0 L 0 0 L 0 0 z'  fill-rule='evenodd'/>"},
        {"cube", 0, 80, nullptr, "<path d='M0, 0 L0, 0 L0, 0 L0, 80 L0, 80 L0, 80 z M0, 0 L0, 0 M0, 0 L0, 0 M0, 0 L0, 80' />"},
    };
    // Blanks in the expected texts, doubled ones included, belong to the generators' output, so
    // tidying a string in the table changes what is tested.
    expect_golden_shapes(rows);
}

}  // namespace
}  // namespace qelt
