/*
 * Checks, from tables of cases, how a text is cut around a matched span and where the three parts
 * are then placed within a given width. The two steps are tested apart: the cutting works on
 * strings, the placing on widths alone. Each row runs under a trace that identifies it, and a
 * failed check does not end the loop, so one run reports every failing row.
 */
#include "search/hit_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(SplitAtSpan, CutsAroundTheSpan) {
    struct Case {
        std::u16string_view text;
        // Offsets and lengths count UTF-16 units. At 64 bits their sum can wrap: 4 + UINT64_MAX
        // gives 3, yet that row must still yield "ef".
        std::uint64_t offset;
        std::uint64_t length;
        std::u16string_view before;
        std::u16string_view span;
        std::u16string_view after;
    };
    const Case cases[] = {
        {u"abcdef", 2, 2, u"ab", u"cd", u"ef"},
        {u"abcdef", 0, 2, u"", u"ab", u"cdef"},
        {u"abcdef", 4, 2, u"abcd", u"ef", u""},
        // A span running past the end stops there.
        {u"abcdef", 4, 9, u"abcd", u"ef", u""},
        {u"abcdef", 4, UINT64_MAX, u"abcd", u"ef", u""},
        // Length 0: nothing at all; an offset at or past the end: everything before.
        {u"abcdef", 2, 0, u"", u"", u""},
        {u"abcdef", 6, 1, u"abcdef", u"", u""},
        {u"abcdef", 60, 1, u"abcdef", u"", u""},
        {u"", 0, 1, u"", u"", u""},
        {u"中文文本", 1, 2, u"中", u"文文", u"本"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        const SPLIT_TEXT split = split_at_span(c.text, c.offset, c.length);
        EXPECT_EQ(split.before, c.before);
        EXPECT_EQ(split.span, c.span);
        EXPECT_EQ(split.after, c.after);
    }
}

TEST(CentreHitText, CentresTheMiddlePart) {
    struct Case {
        const char* name;
        int width, before, middle, after;
        HIT_TEXT_LAYOUT expected;
    };
    // In the first row h = 150 - 10 - 40 = 100, the middle starts at 100 + 40 = 140 and the rest
    // at 140 + 20 = 160. When middle and after are both 0, the text starts at 0 instead of the
    // formula's 100 - 0 - 30 = 70.
    const Case cases[] = {
        // h = W/2 - f/2 - e.
        {"short text", 300, 40, 20, 30, {100, 140, 160}},
        {"odd widths truncate", 301, 41, 21, 30, {99, 140, 161}},
        {"long text before runs off the left", 100, 400, 20, 10, {-360, 40, 60}},
        {"empty replacement closes up at the centre", 200, 30, 0, 30, {70, 100, 100}},
        {"match at the end with an empty replacement", 200, 30, 0, 0, {0, 30, 30}},
        {"match at the end", 200, 30, 20, 0, {60, 90, 110}},
        {"negative h keeps integer division toward zero", 10, 30, 7, 1, {-28, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HIT_TEXT_LAYOUT layout = centre_hit_text(c.width, c.before, c.middle, c.after);
        EXPECT_EQ(layout.before_left, c.expected.before_left);
        EXPECT_EQ(layout.middle_left, c.expected.middle_left);
        EXPECT_EQ(layout.after_left, c.expected.after_left);
    }
}

}  // namespace
}  // namespace qelt
