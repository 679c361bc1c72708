/*
 * Checks the functions that cut a text into lines and those that find paragraphs wrapped over
 * several lines. The splitters fill the caller's vector with views and return the line count.
 * Paragraph detection works on such views and gives either ranges of line indices or the joined
 * paragraphs. One table of wrap cases serves both forms, so the expected paragraphs are built from
 * the expected ranges.
 */
#include "textcore/line_splitting.h"

#include <gtest/gtest.h>

#include "textcore/spacing.h"

#include <string>
#include <vector>

namespace qelt {
namespace {

using Lines = std::vector<std::string>;

// The braces pick the iterator-range constructor, which builds each string explicitly; a
// string_view does not convert to std::string implicitly.
Lines strings_of(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// "\r\n" and "\n\r" each count as one break, while "\r\r" and "\n\n" are two with an empty line
// between. A break at the end opens no further line: "a\n" gives one line, and "\n" gives one
// empty line.
TEST(LineSplittingTest, SplitLines) {
    struct Case {
        std::string text;
        Lines lines;
    };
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

// The ideographic space (E3 80 80) and the no-break space (C2 A0) are trimmed like ASCII blanks,
// so a line of them alone is empty and drop_empty removes it.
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

// The result is the last character before the first malformed byte, not the last readable one:
// "a\xFF" "b" gives 'a'. With nothing before that byte the result is 0, as for an empty text.
TEST(LineSplittingTest, LastChar) {
    struct Case {
        std::string text;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"ab\xE3\x80\x82", 0x3002}, {"ab\xE3\x80", 'b'}, {"", 0}, {"\x80" "abc", 0}, {"a\xFF" "b", 'a'},
        {"x\xF0\x9F\x98\x80", 0x1F600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(last_char(c.text), c.code);
    }
}

// The views borrow from `lines`, which must outlive them.
std::vector<std::string_view> views_of(const Lines& lines) {
    return {lines.begin(), lines.end()};
}

Lines lines_of_lengths(std::initializer_list<std::size_t> lengths) {
    Lines lines;
    for (const std::size_t length : lengths) lines.push_back(std::string(length, 'x'));
    return lines;
}

// Regularity is the share of lines whose length lies within 0.7 sample deviations of the mean. For
// the wrapped block the mean is 172 / 5 = 34.4, reported as 34, and the deviation about 12.5; the
// limit of about 8.8 admits all but the line of 12, giving 4 / 5.
TEST(LineSplittingTest, LineLengthRegularity) {
    struct Case {
        const char* name;
        Lines lines;
        float regularity;
        std::size_t mean;
    };
    const Case cases[] = {
        // Average 15, sample deviation 10: three lengths lie 0.5 deviations away, one 1.5.
        {"three of four near", lines_of_lengths({10, 10, 10, 30}), 0.75f, 15},
        // Only the sample deviation (11.5) puts the two short lines within 0.7 of the average 16.7.
        {"sample deviation", lines_of_lengths({10, 10, 30}), 2.0f / 3.0f, 16},
        {"equal lengths", lines_of_lengths({20, 20}), 1.0f, 20},
        {"one line", lines_of_lengths({7}), 1.0f, 7},
        {"no lines", {}, 1.0f, 0},
        {"empty lines do not count", {"", "abcd", "", "abcd"}, 1.0f, 4},
        {"characters, not bytes", {"\xE4\xB8\xAD\xE4\xB8\xAD", "ab"}, 1.0f, 2},
        {"wrapped block", lines_of_lengths({40, 41, 39, 40, 12}), 0.8f, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects 99, so a mean left unwritten fails, even for no lines.
        std::size_t mean = 99;
        EXPECT_FLOAT_EQ(line_length_regularity(views_of(c.lines), &mean, 0.7f), c.regularity);
        EXPECT_EQ(mean, c.mean);
    }
}

// A line of `length` characters: words of letters, ending with the one character `end` when it is given.
std::string line_of(std::size_t length, const char* end = "") {
    // The end mark counts as one character whatever its bytes: with "。" a length of 28 is 27 ASCII
    // characters plus three bytes.
    const std::size_t letters = *end == '\0' ? length : length - 1;
    std::string line;
    while (line.size() < letters) line += line.size() % 6 == 5 ? ' ' : 'w';
    return line + end;
}

struct WrapCase {
    const char* name;
    Lines lines;
    bool wrapped;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

// Ranges are inclusive at both ends, and a blank line gets a range of its own, such as {4, 4}. The
// two cases with a line of 28 differ only in its end mark, which decides whether the paragraph
// closes there.
std::vector<WrapCase> wrap_cases() {
    return {
        {"one paragraph ended by a short line",
         {line_of(40), line_of(41), line_of(39), line_of(40), line_of(12, ".")}, true, {{0, 4}}},
        {"lines that end sentences are not wrapped",
         {line_of(40, "."), line_of(41, "."), line_of(39, "."), line_of(40, "."), line_of(12, ".")}, false, {}},
        {"a blank line between two blocks",
         {line_of(40), line_of(40), line_of(40), line_of(41), "  ", line_of(40), line_of(40), line_of(40), line_of(39)},
         true, {{0, 3}, {4, 4}, {5, 8}}},
        {"a somewhat short line ending a sentence closes",
         {line_of(40), line_of(40), line_of(40), line_of(28, "。"), line_of(40), line_of(40)}, true, {{0, 3}, {4, 5}}},
        {"a somewhat short line without a sentence end does not",
         {line_of(40), line_of(40), line_of(40), line_of(28), line_of(40), line_of(40)}, true, {{0, 5}}},
        {"a single line", {line_of(40)}, false, {}},
        {"irregular lengths", {line_of(5), line_of(80), line_of(20), line_of(140)}, false, {}},
    };
}

TEST(LineSplittingTest, DetectWrappedLineRanges) {
    for (const WrapCase& c : wrap_cases()) {
        SCOPED_TRACE(c.name);
        // The old entry must be gone afterwards, also when nothing is wrapped.
        std::vector<std::pair<std::size_t, std::size_t>> ranges = {{7, 7}};
        EXPECT_EQ(detect_wrapped_line_ranges(ranges, views_of(c.lines)), c.wrapped);
        EXPECT_EQ(ranges, c.ranges);
    }
}

// The paragraphs are the lines of each range, trimmed and joined; a blank line stays as an empty one.
TEST(LineSplittingTest, DetectWrappedLinesJoinsTheRanges) {
    for (const WrapCase& c : wrap_cases()) {
        SCOPED_TRACE(c.name);
        Lines expected;
        for (const auto& [first, last] : c.ranges) {
            std::string paragraph;
            for (std::size_t i = first; i <= last; ++i) {
                const std::string trimmed(trim_spaces(c.lines[i]));
                // Skipping the space for an empty side keeps a blank line's paragraph empty.
                if (!paragraph.empty() && !trimmed.empty()) paragraph += ' ';
                paragraph += trimmed;
            }
            expected.push_back(paragraph);
        }
        std::vector<std::string> paragraphs = {"stale"};
        EXPECT_EQ(detect_wrapped_lines(paragraphs, views_of(c.lines)), c.wrapped);
        EXPECT_EQ(paragraphs, expected);
    }
}

}  // namespace
}  // namespace qelt
