/*
 * Pins the exact text that make_svg_path, format_path_number and format_path_int give for mixed
 * pieces. String pieces are copied as they stand, while a number gets one blank in front and is
 * rounded to a whole number. The first test compares a table of small calls, the second one long
 * call with a text built in a loop.
 */
#include "preview/shapes/svg_path_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qelt {
namespace {

TEST(SvgPathBuilder, PiecesJoinWithOneBlankBeforeEachNumber) {
    const std::string m0 = "M0";
    const std::string m = "M";
    // Halves go to the even neighbour: 12.5 gives 12 and 2.5 gives 2, but 3.5 gives 4. A small
    // negative keeps its sign, so -0.4 becomes -0.
    const double twelve_and_a_half = 12.5, three_and_a_half = 3.5, small_negative = -0.4, half = 0.5, two_and_a_half = 2.5;
    // The smallest int has no positive counterpart in int, so negating it before printing its
    // digits would overflow.
    const int minus_seven = -7, five = 5, smallest = std::numeric_limits<int>::min();
    // 1e20 is beyond even an unsigned 64-bit integer, whose limit is near 1.8e19, so a detour
    // through one would lose the value.
    const double huge = 1e20, infinite = std::numeric_limits<double>::infinity(), not_a_number = std::nan("");
    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {make_svg_path(m0, twelve_and_a_half, " L", three_and_a_half), "M0 12 L 4"},
        {make_svg_path(m, minus_seven, " z"), "M -7 z"},
        {make_svg_path(m, small_negative), "M -0"},
        {make_svg_path(m, half), "M 0"},
        {make_svg_path(m, two_and_a_half), "M 2"},
        {make_svg_path(m, -two_and_a_half), "M -2"},
        {make_svg_path(m, -0.0), "M -0"},
        {make_svg_path(m, " 0 ", five), "M 0  5"},
        {make_svg_path(m, smallest), "M -2147483648"},
        {make_svg_path(m, huge), "M 100000000000000000000"},
        {make_svg_path(m, infinite, -infinite), "M inf -inf"},
        {make_svg_path(m, not_a_number), "M nan"},
        {make_svg_path(m, -not_a_number), "M -nan"},
        {make_svg_path(m0), "M0"},
        {format_path_int(-3), " -3"},
        {format_path_number(2.5), " 2"},
        {format_path_number(-0.4), " -0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.path, c.expected);
    }
}

TEST(SvgPathBuilder, NinetySevenPiecesInOrder) {
    // The longest outline: a start, 32 points of two integers each with their joins, and a close.
    const std::string start = "M";
    int v[64];
    // Distinct values make a lost or swapped piece show up in the result.
    for (int i = 0; i < 64; ++i) v[i] = i;
    const std::string path = make_svg_path(start, v[0], v[1],
        " L", v[2], v[3], " L", v[4], v[5], " L", v[6], v[7], " L", v[8], v[9], " L", v[10], v[11], " L", v[12], v[13],
        " L", v[14], v[15], " L", v[16], v[17], " L", v[18], v[19], " L", v[20], v[21], " L", v[22], v[23], " L", v[24],
        v[25], " L", v[26], v[27], " L", v[28], v[29], " L", v[30], v[31], " L", v[32], v[33], " L", v[34], v[35], " L",
        v[36], v[37], " L", v[38], v[39], " L", v[40], v[41], " L", v[42], v[43], " L", v[44], v[45], " L", v[46], v[47],
        " L", v[48], v[49], " L", v[50], v[51], " L", v[52], v[53], " L", v[54], v[55], " L", v[56], v[57], " L", v[58],
        v[59], " L", v[60], v[61], " L", v[62], v[63], " z");
    std::string expected = "M 0 1";
    // Starts at 2 because 0 and 1 belong to the opening M; i = 2 adds " L 2 3".
    for (int i = 2; i < 64; i += 2) expected += " L " + std::to_string(i) + " " + std::to_string(i + 1);
    expected += " z";
    EXPECT_EQ(path, expected);
}

}  // namespace
}  // namespace qelt
