#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(FigureShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        // The two inner pieces run backwards; s1 = 28, s2 = -151, sweep -146.
        {"noSmoking", 100, 100, nullptr,
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 L50 0 A 50 50 0 0 1 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z M 78 65 L77 64 A 31 31 0 0 0 64 23 A 31 31 0 0 0 36 23 z "
         "M 22 35 L23 35 A 31 31 0 0 0 35 77 A 31 31 0 0 0 64 77 z' />"},
        // A ring of thickness 0: the two inner pieces meet along the diagonal.
        {"noSmoking", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 0'/></a:avLst>",
         "<path d='M 0 50 L0 50 A 50 50 0 0 1 50 0 L50 0 A 50 50 0 0 1 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z M 85 85 L85 85 A 50 50 0 0 0 85 15 A 50 50 0 0 0 15 15 z "
         "M 15 15 L15 15 A 50 50 0 0 0 15 85 A 50 50 0 0 0 85 85 z' />"},
        // Eyes and face join their neighbours without a blank.
        {"smileyFace", 100, 100, nullptr,
         "<path d='M28 35 A 5 5 0 0 1 33 30 A 5 5 0 0 1 38 35 A 5 5 0 0 1 33 40 A 5 5 0 0 1 28 35"
         "M60 35 A 5 5 0 0 1 65 30 A 5 5 0 0 1 70 35 A 5 5 0 0 1 65 40 A 5 5 0 0 1 60 35"
         "M22, 72 Q50, 89 77, 72 Q50, 89 22, 72M0, 50L0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50 "
         "A 50 50 0 0 1 50 100 A 50 50 0 0 1 0 50 z' />"},
        // A frown: the mouth's control point above its corners.
        {"smileyFace", 100, 100, "<a:avLst><a:gd name='adj' fmla='val -4653'/></a:avLst>",
         "<path d='M28 35 A 5 5 0 0 1 33 30 A 5 5 0 0 1 38 35 A 5 5 0 0 1 33 40 A 5 5 0 0 1 28 35"
         "M60 35 A 5 5 0 0 1 65 30 A 5 5 0 0 1 70 35 A 5 5 0 0 1 65 40 A 5 5 0 0 1 60 35"
         "M22, 80 Q50, 63 77, 80 Q50, 63 22, 80M0, 50L0 50 A 50 50 0 0 1 50 0 A 50 50 0 0 1 100 50 "
         "A 50 50 0 0 1 50 100 A 50 50 0 0 1 0 50 z' />"},
        {"heart", 100, 100, nullptr, "<path d='M 50 25 C 70 -33 152 25 50 100 C -52 25 30 -33 50 25 z' />"},
        {"lightningBolt", 100, 100, nullptr,
         "<path d='M39, 0 L59, 28 L51, 31 L76, 55 L68, 59 L100, 100 L46, 69 L56, 64 L23, 44 L35, 38 L0, 18 z' />"},
        {"sun", 100, 100, nullptr,
         "<path d='M100, 50 L80, 60 L80, 40 z M85, 14 L80, 40 L60, 20 z M50, 0 L60, 20 L40, 20 z M14, 14 L40, 20 "
         "L20, 40 z M0, 50 L20, 40 L20, 60 z M14, 85 L20, 60 L40, 80 z M50, 100 L40, 80 L60, 80 z M85, 85 L60, 80 "
         "L80, 60 z M20, 50L20 50 A 30 30 0 0 1 50 20 A 30 30 0 0 1 80 50 A 30 30 0 0 1 50 80 A 30 30 0 0 1 20 50 z' />"},
        {"moon", 100, 100, nullptr,
         "<path d='M 100, 100L100 100 A 100 50 0 0 1 0 50 A 100 50 0 0 1 100 0L100 0 A 50 50 0 0 0 50 50 "
         "A 50 50 0 0 0 100 100 z' />"},
        // Not limited: past a whole width the inner radius is negative and written so.
        {"moon", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 150000'/></a:avLst>",
         "<path d='M 100, 100L100 100 A 100 50 0 0 1 0 50 A 100 50 0 0 1 100 0L100 0 A -50 50 0 0 0 150 50 "
         "A -50 50 0 0 0 100 100 z' />"},
        // cos(π/4)·sw is 50.00000000000001, so the tip is the box's corner.
        {"teardrop", 100, 100, nullptr,
         "<path d='M0 50 A 50 50 0 0 1 50 0 Q 75 0  100 0 Q 100 25 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z' />"},
        {"teardrop", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 0'/></a:avLst>",
         "<path d='M0 50 A 50 50 0 0 1 50 0 Q 50 0  50 50 Q 100 50 100 50 L100 50 A 50 50 0 0 1 50 100 "
         "L50 100 A 50 50 0 0 1 0 50 z' />"},
        // Without width or height the no-smoking sign's angles are 0/0: it is not drawn.
        {"noSmoking", 0, 50, nullptr, ""},
        {"noSmoking", 50, 0, nullptr, ""},
        {"noSmoking", 0, 0, nullptr, ""},
    };
    expect_golden_shapes(rows);
}

TEST(FigureShapes, ValuesPastTheirLimitsDrawAsTheLimit) {
    const SAME_SHAPE rows[] = {
        // The sun's ray length counts in whole steps of 9525 from 1 to 4.
        {"sun", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 5000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 9525'/></a:avLst>"},
        {"sun", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 47625'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 38100'/></a:avLst>"},
        {"sun", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 2147483647'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 38100'/></a:avLst>"},
        {"teardrop", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 2147483647'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 190500'/></a:avLst>"},
        {"smileyFace", 100, 100, "<a:avLst><a:gd name='adj' fmla='val -10000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val -4653'/></a:avLst>"},
        {"noSmoking", 100, 100, "<a:avLst><a:gd name='adj' fmla='val -5'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 0'/></a:avLst>"},
        // The first guide whatever its name; a formula without a number keeps the default.
        {"sun", 100, 100, "<a:avLst><a:gd name='other' fmla='val 9525'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 9525'/></a:avLst>"},
        {"noSmoking", 100, 100, "<a:avLst><a:gd name='adj' fmla='val x'/></a:avLst>", nullptr},
        {"teardrop", 100, 100, "<a:avLst><a:gd name='adj' fmla='val'/></a:avLst>", nullptr},
    };
    expect_same_shapes(rows);
}

}  // namespace
}  // namespace qelt
