/*
 * Checks the search that steps from row to row and returns the first match as a row, an offset and
 * a length. The search owns no text: it asks a callback for each row's text, and a callback that
 * returns false makes it pass over that row. For regular expressions the caller compiles the
 * pattern first and passes the result in, while plain patterns go in with no expression.
 */
#include "search/row_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Rows of a source and a target; row 3 has no target.
const std::vector<std::pair<std::string, std::string>> rows = {
    {"The bank opens.", "银行开门。"},
    {"A river bank.", "河岸。"},
    {"Banking hours", "营业时间"},
    {"Open the bank", ""},
};

// The source wins when both field flags are set. With neither flag, or with an empty target, the
// row is reported as having no text. The row index is not checked, so callers must pass a row
// count no larger than the table.
bool row_text(std::string& text, std::uint32_t flags, int row) {
    const auto& [source, target] = rows[static_cast<std::size_t>(row)];
    if ((flags & FIND_IN_SOURCE) != 0)
        text = source;
    else if ((flags & FIND_IN_TARGET) != 0 && !target.empty())
        text = target;
    else
        return false;
    return true;
}

TEST(RowSearch, WalksAwayFromTheRowInTheChosenDirection) {
    constexpr std::uint32_t down = FIND_DOWN | FIND_IN_SOURCE;
    constexpr std::uint32_t up = FIND_IN_SOURCE;
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char16_t* pattern;
        int from;
        std::optional<ROW_MATCH> found;
    };
    // The starting row is not searched first, since it holds the match already shown: from row 0,
    // "bank" is found in row 1 at offset 8, although row 0 has it at 4. Only wrapping comes back
    // to the starting row, as the last one visited, which is how "river" from row 1 finds row 1
    // again. Whole words rule out "Banking" in row 2, so the search goes on to row 3. Offsets
    // count UTF-16 units, so the Chinese match in row 0 starts at 2.
    const Case cases[] = {
        {"down from the first row", down, u"bank", 0, ROW_MATCH{1, 8, 4}},
        {"case ignored by default", down, u"bank", 1, ROW_MATCH{2, 0, 4}},
        {"matching case", down | FIND_MATCH_CASE, u"bank", 1, ROW_MATCH{3, 9, 4}},
        {"whole words only", down | FIND_WHOLE_WORD, u"bank", 1, ROW_MATCH{3, 9, 4}},
        {"no wrap past the last row", down, u"bank", 3, std::nullopt},
        {"wrapped to the first row", down | FIND_WRAP_AROUND, u"bank", 3, ROW_MATCH{0, 4, 4}},
        {"wrapped back to the row itself", down | FIND_WRAP_AROUND, u"river", 1, ROW_MATCH{1, 2, 5}},
        {"up from the last row", up, u"bank", 3, ROW_MATCH{2, 0, 4}},
        {"no wrap past the first row", up, u"bank", 0, std::nullopt},
        {"up, wrapped to the last row", up | FIND_WRAP_AROUND, u"open", 0, ROW_MATCH{3, 0, 4}},
        {"in the targets, rows without one skipped", FIND_DOWN | FIND_IN_TARGET | FIND_WRAP_AROUND, u"开门", 2,
         ROW_MATCH{0, 2, 2}},
        {"no field chosen", FIND_DOWN | FIND_WRAP_AROUND, u"bank", 0, std::nullopt},
        {"nothing matches", down | FIND_WRAP_AROUND, u"bridge", 0, std::nullopt},
        {"empty pattern", down | FIND_WRAP_AROUND, u"", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search_rows(c.flags, c.pattern, std::nullopt, c.from, 4, row_text), c.found);
    }
    // With a row count of 0 there is nothing to wrap to, and the search must end without calling
    // for a row.
    EXPECT_EQ(search_rows(down | FIND_WRAP_AROUND, u"bank", std::nullopt, 0, 0, row_text), std::nullopt);
}

TEST(RowSearch, RegularExpressions) {
    std::optional<TEXT_REGEX> expression(std::in_place);
    // Success is an empty message. The assertion stops the test here, because the searches below
    // would mean nothing with an expression that failed to compile.
    ASSERT_EQ(compile_text_regex(u"b[a-z]+k\\b", *expression, true), "");
    EXPECT_EQ(search_rows(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"b[a-z]+k\\b", expression, 0, 4, row_text),
              (ROW_MATCH{1, 8, 4}));
    // Without a compiled expression nothing is searched.
    EXPECT_EQ(search_rows(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"bank", std::nullopt, 0, 4, row_text),
              std::nullopt);
}

TEST(RowSearch, StopsWhereTheEngineGivesUp) {
    // The "c" after the run of a's makes the engine search row 1, where it backtracks without end.
    const std::vector<std::string> texts = {"x", std::string(200, 'a') + "bc", "aac"};
    // The field flags are ignored here, so each row always has a text and the outcome depends on
    // the expression alone.
    const auto text_of = [&](std::string& text, std::uint32_t, int row) {
        text = texts[static_cast<std::size_t>(row)];
        return true;
    };
    std::optional<TEXT_REGEX> expression;
    ASSERT_TRUE(compile_find_pattern(FIND_REGEX, u"(a+)+c", expression));
    std::string error;
    // Row 2 matches, but row 1 before it could not be searched: that is said, not a match past it.
    EXPECT_EQ(search_rows(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"(a+)+c", expression, 0, 3, text_of, &error),
              std::nullopt);
    // The message is what tells a search that was given up from one that found nothing, since both
    // return no match.
    EXPECT_EQ(error, REGEX_SEARCH_ERROR);
}

TEST(RowSearch, FindPatternsKeepTheirCase) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char16_t* pattern;
        const char* text;
        bool compiles;
        bool matches;
    };
    const Case cases[] = {
        // Lower-casing the pattern would turn \D into \d and find the digit.
        {"class escapes keep their meaning", FIND_REGEX, u"^\\D+$", "123", true, false},
        {"letters of any case without match case", FIND_REGEX, u"BANK", "river bank", true, true},
        {"match case", FIND_REGEX | FIND_MATCH_CASE, u"BANK", "river bank", true, false},
        {"plain text is not compiled", 0, u"(", "(", true, true},
        {"bad expression", FIND_REGEX, u"(", "(", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TEXT_REGEX> expression;
        ASSERT_EQ(compile_find_pattern(c.flags, c.pattern, expression), c.compiles);
        // A pattern that fails to compile must leave the optional empty, so that a caller cannot
        // go on to search with a half-built expression.
        if (!c.compiles) {
            EXPECT_FALSE(expression.has_value());
            continue;
        }
        EXPECT_EQ(expression.has_value(), (c.flags & FIND_REGEX) != 0);
        const auto text_of = [&](std::string& text, std::uint32_t, int) {
            text = c.text;
            return true;
        };
        // There is a single row and the search starts on it, so wrapping is needed: without it the
        // search would step past row 0 and find nothing in any case.
        EXPECT_EQ(search_rows(c.flags | FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, c.pattern, expression, 0, 1,
                              text_of)
                      .has_value(),
                  c.matches);
    }
}

}  // namespace
}  // namespace qelt
