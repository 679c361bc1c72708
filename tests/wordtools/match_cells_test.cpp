/*
 * Checks how a matched text becomes an RTF cell with the match in bold, for word matches, for
 * phrase matches and for cells without a match. The tests compare the builder's body first and
 * then check that the finished cell is what build_rtf_cell_text makes of that body. The two match
 * tests use one builder for all their cases, so every build must start from a fresh body.
 */
#include "wordtools/match_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(MatchCells, WordMatchIsBoldInsideItsRegularSentence) {
    struct Case {
        const char16_t* text;
        std::uint64_t offset;
        std::uint64_t length;
        const char* body;
    };
    // A span that runs past the end is cut, so 1 and 99 make "bc" bold, and a span that reaches
    // the end gets no closing \b0. RTF writes a unit as a signed 16-bit number: U+AC00 is 44032,
    // and 44032 - 65536 gives -21504.
    const Case cases[] = {
        {u"the cat sat", 4, 3, "\\b0 \\cf0 the \\b cat\\b0  sat"},
        {u"the cat", 4, 3, "\\b0 \\cf0 the \\b cat"},
        {u"the cat", 0, 3, "\\b0 \\cf0 \\b the\\b0  cat"},
        {u"abc", 1, 99, "\\b0 \\cf0 a\\b bc"},
        {u"abc", 5, 1, "\\b0 \\cf0 abc\\b "},
        {u"小猫和猫", 1, 1, "\\b0 \\cf0 \\u23567G\\b \\u29483G\\b0 \\u21644G\\u29483G"},
        {u"가a", 0, 1, "\\b0 \\cf0 \\b \\u-21504G\\b0 a"},
        {u"{a}\\\nb", 0, 3, "\\b0 \\cf0 \\b \\{a\\}\\b0 \\\\\\par b"},
    };
    CRtfBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string cell;
        const std::string& returned = build_word_match_cell(builder, c.text, c.offset, c.length, cell);
        EXPECT_EQ(builder.body, c.body);
        EXPECT_EQ(&returned, &cell);
        std::string whole;
        EXPECT_EQ(cell, build_rtf_cell_text(builder, whole));
    }
}

TEST(MatchCells, PhraseMatchIsBoldAndASpanAtTheEndIsNotClosed) {
    struct Case {
        const char* text;
        std::uint64_t start;
        std::uint64_t length;
        const char* body;
    };
    // Offsets count UTF-8 bytes here: each character of "报告书" takes three, so 0 and 6 cover the
    // first two. A CR LF pair gives a single \par.
    const Case cases[] = {
        {"the cat sat", 4, 3, "\\cf0 the \\b cat\\b0  sat"},
        {"the cat", 4, 3, "\\cf0 the \\b cat"},
        {"the cat", 4, 30, "\\cf0 the \\b cat"},
        {"the cat", 0, 0, "\\cf0 the cat\\b "},
        {"the cat", 7, 2, "\\cf0 the cat\\b "},
        {"报告书", 0, 6, "\\cf0 \\b 报告\\b0 书"},
        {"a{b}\r\nc\\", 1, 3, "\\cf0 a\\b \\{b\\}\\b0 \\par c\\\\"},
    };
    CRtfBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string cell;
        build_phrase_match_cell(builder, c.text, c.start, c.length, cell);
        EXPECT_EQ(builder.body, c.body);
        std::string whole;
        EXPECT_EQ(cell, build_rtf_cell_text(builder, whole));
    }
}

TEST(MatchCells, PlainCellShowsTheWholeTextEscaped) {
    CRtfBuilder builder;
    std::string cell;
    build_plain_cell(builder, u"猫 {x}\n", cell);
    EXPECT_EQ(builder.body, "\\cf0 \\u29483G \\{x\\}\\par ");
    std::string whole;
    EXPECT_EQ(cell, build_rtf_cell_text(builder, whole));
}

}  // namespace
}  // namespace qelt
