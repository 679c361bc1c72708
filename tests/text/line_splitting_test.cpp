/*
 * Checks how text is cut into lines, how the last character is decoded and how evenly long a
 * block's lines are. The splitters fill a vector of views and return its size, so the tests copy
 * the views into strings to compare them. Each case is a row of a table, with its text or name
 * traced on failure.
 */
#include "text/line_splitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

using Lines = std::vector<std::string>;

Lines strings_of(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(LineSplittingTest, SplitLines) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // A line feed and a carriage return side by side count as one break in either order, while two
    // equal characters are two breaks. In a\r\n\nb the pair ends a and the remaining \n ends an
    // empty line. A break at the end of the text opens no further line.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"", {}},
        {"a\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"no break", {"no break"}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string_view> lines = {"stale"};
        EXPECT_EQ(split_lines(lines, c.text), c.lines.size());
        EXPECT_EQ(strings_of(lines), c.lines);
    }
}

TEST(LineSplittingTest, SplitTrimmedLines) {
    struct Case {
        std::string text;
        bool drop_empty;
        Lines lines;
    };
    const Case cases[] = {
        {"  \n\xE3\x80\x80\nx", true, {"x"}},
        {"  \n\xE3\x80\x80\nx", false, {"", "", "x"}},
        {"\t a b \xC2\xA0\r\n c ", true, {"a b", "c"}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string_view> lines;
        EXPECT_EQ(split_trimmed_lines(lines, c.text, c.drop_empty), c.lines.size());
        EXPECT_EQ(strings_of(lines), c.lines);
    }
}

TEST(LineSplittingTest, LastChar) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    // Decoding stops at the first malformed or cut-off sequence and gives the character before it,
    // or 0 if there is none: a\xFFb gives a, not b. The literals are split because a hex escape
    // would swallow the letters a to f that follow.
    const Case cases[] = {
        {"ab\xE3\x80\x82", 0x3002}, {"ab\xE3\x80", 'b'}, {"", 0}, {"\x80" "abc", 0}, {"a\xFF" "b", 'a'},
        {"x\xF0\x9F\x98\x80", 0x1F600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(last_char(c.text), c.code);
    }
}

// The views borrow from lines, which must outlive them.
std::vector<std::string_view> views_of(const Lines& lines) {
    return {lines.begin(), lines.end()};
}

Lines lines_of_lengths(std::initializer_list<std::size_t> lengths) {
    Lines lines;
    for (const std::size_t length : lengths) lines.push_back(std::string(length, 'x'));
    return lines;
}

TEST(LineSplittingTest, LineLengthRegularity) {
    struct Case {
        const char* name;
        Lines lines;
        float regularity;
        std::size_t mean;
    };
    // The last block averages 172 / 5 = 34.4 with a sample deviation near 12.5. At a limit of 0.7
    // deviations, about 8.8, the line of 12 falls outside and 4 of 5 remain.
    const Case cases[] = {
        // Average 15, sample deviation 10: three lengths lie 0.5 deviations away, one 1.5.
        {"three of four near", lines_of_lengths({10, 10, 10, 30}), 0.75f, 15},
        {"equal lengths", lines_of_lengths({20, 20}), 1.0f, 20},
        {"one line", lines_of_lengths({7}), 1.0f, 7},
        {"no lines", {}, 1.0f, 0},
        {"empty lines do not count", {"", "abcd", "", "abcd"}, 1.0f, 4},
        {"characters, not bytes", {"\xE4\xB8\xAD\xE4\xB8\xAD", "ab"}, 1.0f, 2},
        {"wrapped block", lines_of_lengths({40, 41, 39, 40, 12}), 0.8f, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset 99 shows that the mean is written even when there are no lines.
        std::size_t mean = 99;
        EXPECT_FLOAT_EQ(line_length_regularity(views_of(c.lines), &mean, 0.7f), c.regularity);
        EXPECT_EQ(mean, c.mean);
    }
}

}  // namespace
}  // namespace qelt
