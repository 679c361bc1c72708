#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr const char* kBracketPairDefault =
    "<path d='M10 0 A 10 10 0 0 0 0 10L0 190 A 10 10 0 0 0 10 200M90 0 A 10 10 0 0 1 100 10L100 190 "
    "A 10 10 0 0 1 90 200' />";

TEST(BracketShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"bracketPair", 100, 200, nullptr, kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='val 50000'/></a:avLst>",
         "<path d='M50 0 A 50 50 0 0 0 0 50L0 150 A 50 50 0 0 0 50 200M50 0 A 50 50 0 0 1 100 50L100 150 "
         "A 50 50 0 0 1 50 200' />"},
        // The first guide sets the radius whatever its name.
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj2' fmla='val 50000'/></a:avLst>",
         "<path d='M50 0 A 50 50 0 0 0 0 50L0 150 A 50 50 0 0 0 50 200M50 0 A 50 50 0 0 1 100 50L100 150 "
         "A 50 50 0 0 1 50 200' />"},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='val -1'/></a:avLst>",
         "<path d='M0 0 A 0 0 0 0 0 0 0L0 200 A 0 0 0 0 0 0 200M100 0 A 0 0 0 0 1 100 0L100 200 "
         "A 0 0 0 0 1 100 200' />"},
        // Formulas too short, without digits, out of range or of another kind keep the default.
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='val'/></a:avLst>", kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='va'/></a:avLst>", kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla=''/></a:avLst>", kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='val x'/></a:avLst>", kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='val 99999999999'/></a:avLst>", kBracketPairDefault},
        {"bracketPair", 100, 200, "<a:avLst><a:gd name='adj' fmla='*/ 5 w 7'/></a:avLst>", kBracketPairDefault},
        {"bracePair", 100, 200, nullptr,
         "<path d='M16, 200 L16 200 A 8 8 0 0 1 8 192 L8, 108 L8 108 A 8 8 0 0 0 0 100L0 100 A 8 8 0 0 0 8 92 "
         "L8, 8 L8 8 A 8 8 0 0 1 16 0 M84, 0 L84 0 A 8 8 0 0 1 92 8 L92, 92 L92 92 A 8 8 0 0 0 100 100L100 100 "
         "A 8 8 0 0 0 92 108 L92, 192L92 192 A 8 8 0 0 1 84 200' />"},
        {"leftBracket", 40, 200, nullptr,
         "<path d='M40, 200 L3 200 A 3 3 0 0 1 0 197 L0, 3 L0 3 A 3 3 0 0 1 3 0 L40, 0' />"},
        {"rightBracket", 40, 200, nullptr,
         "<path d='M0, 200 L37 200 A 3 3 0 0 0 40 197 L40, 100 L40 3 A 3 3 0 0 0 37 0 L0, 0' />"},
        // A radius wider than the box: the left bracket holds it to the width, the right one does not.
        {"leftBracket", 20, 100, "<a:avLst><a:gd name='adj' fmla='val 200000'/></a:avLst>",
         "<path d='M20, 100 L20 100 A 20 20 0 0 1 0 80 L0, 20 L0 20 A 20 20 0 0 1 20 0 L20, 0' />"},
        {"rightBracket", 20, 100, "<a:avLst><a:gd name='adj' fmla='val 200000'/></a:avLst>",
         "<path d='M0, 100 L-20 100 A 40 40 0 0 0 20 60 L20, 50 L20 40 A 40 40 0 0 0 -20 0 L0, 0' />"},
        {"leftBrace", 40, 200, nullptr,
         "<path d='M40, 200 L40 200 A 20 3 0 0 1 20 197 L20, 103 L20 103 A 20 3 0 0 0 0 100L0 100 A 20 3 0 0 0 20 97 "
         "L20, 3 L20 3 A 20 3 0 0 1 40 0' />"},
        {"rightBrace", 40, 200, nullptr,
         "<path d='M0, 0 L0 0 A 20 3 0 0 1 20 3 L20, 97 L20 97 A 20 3 0 0 0 40 100L40 100 A 20 3 0 0 0 20 103 "
         "L20, 197 L20 197 A 20 3 0 0 1 0 200' />"},
        // The right brace cuts its limit to whole 9525ths (2), so its radius is 19, not 25.
        {"leftBrace", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 25000'/></a:avLst>",
         "<path d='M100, 100 L100 100 A 50 25 0 0 1 50 75 L50, 75 L50 75 A 50 25 0 0 0 0 50L0 50 A 50 25 0 0 0 50 25 "
         "L50, 25 L50 25 A 50 25 0 0 1 100 0' />"},
        {"rightBrace", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 25000'/></a:avLst>",
         "<path d='M0, 0 L0 0 A 50 19 0 0 1 50 19 L50, 31 L50 31 A 50 19 0 0 0 100 50L100 50 A 50 19 0 0 0 50 69 "
         "L50, 81 L50 81 A 50 19 0 0 1 0 100' />"},
        // Braces read by name: a lone "adj" is not theirs, and "val" keeps the default.
        {"leftBrace", 40, 200, "<a:avLst><a:gd name='adj' fmla='val 25000'/><a:gd name='adj1' fmla='val'/></a:avLst>",
         "<path d='M40, 200 L40 200 A 20 3 0 0 1 20 197 L20, 103 L20 103 A 20 3 0 0 0 0 100L0 100 A 20 3 0 0 0 20 97 "
         "L20, 3 L20 3 A 20 3 0 0 1 40 0' />"},
        // A side of 0 leaves the limits infinite or not a number; the radii stay 0.
        {"rightBrace", 0, 100, nullptr,
         "<path d='M0, 0 L0 0 A 0 0 0 0 1 0 0 L0, 50 L0 50 A 0 0 0 0 0 0 50L0 50 A 0 0 0 0 0 0 50 "
         "L0, 100 L0 100 A 0 0 0 0 1 0 100' />"},
        {"leftBracket", 0, 100, nullptr, "<path d='M0, 100 L0 100 A 0 0 0 0 1 0 100 L0, 0 L0 0 A 0 0 0 0 1 0 0 L0, 0' />"},
    };
    expect_golden_shapes(rows);
}

}  // namespace
}  // namespace qelt
