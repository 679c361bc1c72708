/*
 * Checks how parsed dictionary matches turn into the rows, numbers and template text of the term
 * list. The fixture encodes entries in a dictionary and files them under token positions;
 * build_term_items reduces them to items, each shown as a source row followed by a translation
 * row. The row functions and the template variable then read from those items.
 */
#include "editor/term_list_items.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "textcore/utf8.h"

namespace qelt {
namespace {

// Entries of one or two dictionaries placed at token positions, as a parse reports them.
class CParseFixture {
public:
    // The source is stored as word ids of the given dictionary, so the same dictionary must be
    // passed to place() with the entry.
    const DICTIONARY_ENTRY* entry(CDynamicDictionaryDatabase& dictionary, const std::string& source,
                                  std::string translation, std::uint16_t flags, std::string note = {}) {
        WORD_ID_STRING ids;
        dictionary.encode(ids, source);
        return &records_.emplace_back(flags, 0, ids, std::move(translation), std::move(note));
    }
    void place(std::uint64_t position, CDynamicDictionaryDatabase& dictionary, const DICTIONARY_ENTRY* entry) {
        matches[{position, position}].push_back({&dictionary, entry});
    }

    CDynamicDictionaryDatabase first;
    CDynamicDictionaryDatabase second;
    std::map<TERM_SPAN, std::vector<TERM_MATCH>> matches;

private:
    std::deque<DYNAMIC_DICTIONARY_RECORD> records_;  // entries point into it, so it must not move
};

constexpr std::uint16_t term = DICTIONARY_TERM_FLAG;

TEST(TermListItems, TwelveTermsAreNumberedOneToZeroThenHash) {
    CParseFixture parse;
    for (int i = 0; i < 12; ++i) {
        const std::string word = "word" + std::string(1, char('a' + i));
        parse.place(i, parse.first, parse.entry(parse.first, word, "t" + std::to_string(i), term));
    }
    const auto items = build_term_items(parse.matches);
    ASSERT_EQ(items.size(), 12u);
    ASSERT_EQ(term_row_count(items), 24u);
    // The tenth term gets "0" and the terms after it share "#", so only ten have a number of their
    // own.
    const std::u16string numbers[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0", u"#", u"#"};
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Item i occupies rows 2i and 2i + 1: item 3 has its number and source on row 6 and "t3"
        // on row 7.
        EXPECT_EQ(term_number_text(items, 2 * i), numbers[i]);
        EXPECT_EQ(term_number_text(items, 2 * i + 1), u"");
        EXPECT_EQ(term_row_text(items, 2 * i + 1), utf8_view_to_wide("t" + std::to_string(i)));
    }
    EXPECT_EQ(term_row_text(items, 0), u"worda");
    EXPECT_EQ(term_row_text(items, 24), u"");
    EXPECT_EQ(term_number_text(items, 24), u"");
}

TEST(TermListItems, WhatIsListedAndHowItIsMarked) {
    CParseFixture parse;
    // One term in two dictionaries, once with another translation; a plain word; marked entries.
    parse.place(0, parse.first, parse.entry(parse.first, "bank", "银行", term));
    parse.place(0, parse.second, parse.entry(parse.second, "bank", "银行", term, "from the second"));
    parse.place(0, parse.second, parse.entry(parse.second, "bank", "河岸", term));
    parse.place(1, parse.first, parse.entry(parse.first, "river", "河", 0));
    parse.place(2, parse.first, parse.entry(parse.first, "loan", "贷款", 0x9000, "unconfirmed"));
    parse.place(3, parse.first, parse.entry(parse.first, "rate", "利率", 0x9080, "a note"));
    parse.place(4, parse.first, parse.entry(parse.first, "fee", "费用", 0x9080));

    const auto items = build_term_items(parse.matches);
    struct Row {
        std::u16string number;
        std::u16string text;
    };
    // Seven matches give five items: "bank" with the same translation is listed once, and "river",
    // whose flags are 0, is left out. "loan" and "rate" both have notes, but flags 0x9000 show "?"
    // and 0x9080 show "*"; "fee" has 0x9080 and no note, so its mark stays empty.
    const Row rows[] = {
        {u"1", u"bank"}, {u"", u"银行"},  {u"2", u"bank"}, {u"", u"河岸"}, {u"3", u"loan"},
        {u"?", u"贷款"}, {u"4", u"rate"}, {u"*", u"利率"}, {u"5", u"fee"}, {u"", u"费用"},
    };
    ASSERT_EQ(term_row_count(items), std::size(rows));
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(term_number_text(items, row), rows[row].number);
        EXPECT_EQ(term_row_text(items, row), rows[row].text);
    }

    TEMPLATE_VARIABLES variables;
    add_term_list_variable(items, variables);
    EXPECT_EQ(variables["TermList"], "bank(银行)\nbank(河岸)\nloan(贷款)\nrate(利率)\nfee(费用)");
    TEMPLATE_VARIABLES untouched{{"TermList", "old"}};
    // An empty list must leave a value already stored under the key alone.
    add_term_list_variable({}, untouched);
    EXPECT_EQ(untouched["TermList"], "old");
}

}  // namespace
}  // namespace qelt
