/*
 * Checks how layout_text cuts text into lines, places tabs and adds up sizes, with a fake measurer
 * of fixed widths in place of a real font. The expected numbers rest on that measurer: 10 for a
 * Latin letter or space, 20 for a Chinese character, 12 for a letter in style 1 and 16 for the
 * height of a line.
 */
#include "grid/text_layout.h"

#include "grid/fake_text_measurer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::grid {
namespace {

// Lines are cut out of the original text by their start and end offsets, so line ends and spaces
// dropped at a break show up as missing from the result.
std::vector<std::u16string> lines_of(std::u16string_view text, int width, const std::vector<std::uint8_t>& styles = {}) {
    const testing::CFakeTextMeasurer measurer;
    const TEXT_LAYOUT layout = layout_text(text, styles, width, true, measurer);
    std::vector<std::u16string> lines;
    for (const TEXT_LINE& line : layout.lines)
        lines.emplace_back(text.substr(line.start, line.end - line.start));
    return lines;
}

TEST(TextLayout, LinesAndWrapping) {
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    };
    // "aaa bbb" is 70 wide and fits into 75; with " ccc" it would be 110, so the third word moves
    // down.
    const Case cases[] = {
        {"empty text is one line", u"", 100, {u""}},
        {"three paragraphs", u"ab\ncd\r\nef", 100, {u"ab", u"cd", u"ef"}},
        {"trailing line feed ends an empty line", u"ab\n", 100, {u"ab", u""}},
        {"wrap after spaces", u"aaa bbb ccc", 75, {u"aaa bbb", u"ccc"}},
        {"spaces at a break vanish", u"aaa    bbb", 40, {u"aaa", u"bbb"}},
        {"CJK breaks between characters", u"中文字符测试", 60, {u"中文字", u"符测试"}},
        {"CJK after a Latin word", u"ab中文", 50, {u"ab中", u"文"}},
        {"an over-long word is cut", u"abcdefghij", 35, {u"abc", u"def", u"ghi", u"j"}},
        {"a unit wider than the line still advances", u"中中", 5, {u"中", u"中"}},
        {"no wrap below one pixel", u"aaa bbb", 0, {u"aaa bbb"}},
        {"surrogate pairs stay whole", u"a\U00020000\U00020001", 25, {u"a", u"\U00020000", u"\U00020001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.text, c.width), c.lines);
    }
}

TEST(TextLayout, HeightCountsWrappedPieces) {
    const testing::CFakeTextMeasurer measurer;
    EXPECT_EQ(layout_text(u"", {}, 100, true, measurer).height(), 16);
    EXPECT_EQ(layout_text(u"a\nb\nc", {}, 100, false, measurer).height(), 48);
    // At width 50 "bbbb" no longer fits beside "aaaa", so the first paragraph takes two lines and
    // the second one: 3 * 16 = 48.
    EXPECT_EQ(layout_text(u"aaaa bbbb\nc", {}, 50, true, measurer).height(), 48);
    EXPECT_EQ(layout_text(u"aaaa bbbb\nc", {}, 50, false, measurer).height(), 32);
}

TEST(TextLayout, TabsStopAtFourCharacters) {
    const testing::CFakeTextMeasurer measurer;
    // Stops lie at multiples of 40. "cdefg" runs from 80 to 130, so the tab after it goes on to
    // 160.
    const TEXT_LAYOUT layout = layout_text(u"a\tb\tcdefg\th", {}, 1000, true, measurer);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.x[2], 40);   // b after the first stop
    EXPECT_EQ(layout.x[4], 80);   // c
    EXPECT_EQ(layout.x[10], 160);  // h: "cdefg" ran past 120
    EXPECT_EQ(layout.lines[0].width, 170);
}

TEST(TextLayout, BoldRunsAreMeasuredInTheirStyle) {
    const testing::CFakeTextMeasurer measurer;
    const TEXT_LAYOUT layout = layout_text(u"ab cd", {0, 0, 0, 1, 1}, 1000, true, measurer);
    EXPECT_EQ(layout.x[4], 42);
    EXPECT_EQ(layout.lines[0].width, 54);
    // In plain style the text would be exactly 50 wide and stay on one line; the two bold letters
    // make it 54.
    EXPECT_EQ(lines_of(u"ab cd", 50, {0, 0, 0, 1, 1}), (std::vector<std::u16string>{u"ab", u"cd"}));
}

}  // namespace
}  // namespace qelt::grid
