/*
 * Checks how places in a unit's text relate to places in the displayed text, where tag markers
 * take up room, and what the source's terms show there. The mapping is tested first, by itself,
 * because the term marks are found in the unit's text and then moved to display positions. The
 * fixture parses one sentence against a small dictionary, and the tests read marks and popup
 * contents from that parse.
 */
#include "editor/source_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/language_ids.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using testing::ENGLISH;

// "{b}" before "bank" and "{/b}" after it: the unit's text holds neither.
const std::vector<TAG_SPAN> bold_bank = {{4, 3, TAG_BOLD}, {11, 4, TAG_BOLD | TAG_CLOSING_BIT}};

// Offset 4 is where "{b}" stands, and it maps to 7, behind the three characters of the marker.
// Offset 8 lies behind both markers: 8 + 3 + 4 = 15.
TEST(SourceTerms, UnitOffsetsAndDisplayPositionsMapBothWays) {
    // Display text "The {b}bank{/b} opens."; unit text "The bank opens."
    struct Case {
        std::size_t offset;
        std::size_t display;
    };
    const Case offsets[] = {{0, 0}, {3, 3}, {4, 7}, {7, 10}, {8, 15}, {14, 21}};
    for (const Case& c : offsets) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(display_position(bold_bank, c.offset), c.display);
        EXPECT_EQ(unit_text_offset(bold_bank, c.display), c.offset);
    }
    // Inside a marker: the place where it stands in the unit's text.
    for (const std::size_t inside : {4u, 5u, 6u})
        EXPECT_EQ(unit_text_offset(bold_bank, inside), 4u) << inside;
    // The closing marker starts at 11; less the three characters of the opening one, that is
    // offset 8.
    for (const std::size_t inside : {11u, 12u, 14u})
        EXPECT_EQ(unit_text_offset(bold_bank, inside), 8u) << inside;
    EXPECT_EQ(display_position({}, 9), 9u);
    EXPECT_EQ(unit_text_offset({}, 9), 9u);
}

class SourceTermsParse : public ::testing::Test {
protected:
    void SetUp() override {
        dictionary.add_word("bank", "银行 (金融) [n.]", true, 0, false);
        dictionary.add_word("bank", "河岸", true, 0, false);
        dictionary.add_word("opens", "打开", false, 0, false);
        dictionary.add_word("river", "河", true, 0, false);
        terms.dictionaries.push_back(&dictionary);
        // Comes last, since the parse looks words up in the dictionaries added above.
        terms.match(text, true);
    }

    const std::string text = "The bank opens at 1930 by the river.";
    // Declared before the matcher, which is given a pointer to it, so it is destroyed after it.
    CDynamicDictionaryDatabase dictionary;
    CProjectTermMatcher terms{*get_language_support(ENGLISH)};
};

TEST_F(SourceTermsParse, OnlySpansWithATermAreMarkedAtTheirDisplayPlaces) {
    // "opens" is a plain word; "bank" and "river" are terms, "bank" behind its bold marker.
    EXPECT_EQ(term_mark_ranges(terms, bold_bank), (std::vector<DISPLAY_RANGE>{{7, 15}, {37, 42}}));
    EXPECT_EQ(term_mark_ranges(terms, {}), (std::vector<DISPLAY_RANGE>{{4, 8}, {30, 35}}));
}

TEST_F(SourceTermsParse, WhatThePopupShowsAtAPlace) {
    struct Case {
        const char* name;
        std::size_t offset;
        bool shown;
        std::u16string title;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {"a term with two translations, in the parse's order", 5, true, u"bank", {u"河岸", u"银行 (金融) [n.]"}},
        {"a plain word", 9, true, u"opens", {u"打开"}},
        {"a number no entry covers shows itself", 19, true, u"1930", {u"1930"}},
        {"a term", 31, true, u"river", {u"河"}},
        {"a word without entries", 1, false, u"", {}},
        {"a space", 3, false, u"", {}},
        {"past the end", 99, false, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HOVER_CONTENT> content = hover_content(terms, text, c.offset);
        ASSERT_EQ(content.has_value(), c.shown);
        // A place with nothing to show is settled by the check above and has no content to
        // compare.
        if (!content)
            continue;
        EXPECT_EQ(content->title, c.title);
        EXPECT_EQ(content->items, c.items);
    }
}

}  // namespace
}  // namespace qelt
