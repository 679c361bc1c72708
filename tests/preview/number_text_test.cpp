/*
 * Pins the exact text that the number writers give for integers, hex values, fixed-point doubles
 * and shortest doubles. Some of them return a new string, while the hex and shortest writers
 * append to a string that the caller owns.
 */
#include "preview/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qelt {
namespace {

TEST(NumberText, IntegersAndFixedPoint) {
    EXPECT_EQ(decimal_text(0), "0");
    EXPECT_EQ(decimal_text(-42), "-42");
    // The lowest 64-bit value has no positive counterpart, so a writer that simply negated its
    // input would overflow here.
    EXPECT_EQ(decimal_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    std::string hex;
    append_hex(hex, 0xF0B7);
    append_hex(hex, 0);
    EXPECT_EQ(hex, "f0b70");

    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Ties that a double holds exactly go to the even digit: 0.125 gives 0.12, but 0.375 gives
    // 0.38.
    const Case cases[] = {
        {595.3, 2, "595.30"},  {36.0, 2, "36.00"},   {0.125, 2, "0.12"},   {0.375, 2, "0.38"},
        {66.5, 0, "66"},       {67.5, 0, "68"},      {-0.2, 0, "-0"},      {1.0 / 3.0, 2, "0.33"},
        {1e20, 0, "100000000000000000000"}, {-1e300, 2, "-1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160.00"},
        {INFINITY, 2, "inf"},  {-INFINITY, 0, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(fixed_text(c.value, c.decimals), c.expected);
    }
    EXPECT_EQ(fixed_text(std::nan(""), 2).find("nan") != std::string::npos, true);
}

TEST(NumberText, ShortestDouble) {
    struct Case {
        double value;
        const char* expected;
    };
    // Shortest means the fewest digits that read back as the same double, so 50.0 loses its point.
    const Case cases[] = {{12.5, "12.5"}, {50.0, "50"}, {-0.0, "-0"}, {0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text;
        append_shortest(text, c.value);
        EXPECT_EQ(text, c.expected);
    }
}

}  // namespace
}  // namespace qelt
