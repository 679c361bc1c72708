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
    EXPECT_EQ(search_rows(down | FIND_WRAP_AROUND, u"bank", std::nullopt, 0, 0, row_text), std::nullopt);
}

TEST(RowSearch, RegularExpressions) {
    std::optional<TEXT_REGEX> expression(std::in_place);
    ASSERT_EQ(compile_text_regex(u"b[a-z]+k\\b", *expression, true), "");
    EXPECT_EQ(search_rows(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"b[a-z]+k\\b", expression, 0, 4, row_text),
              (ROW_MATCH{1, 8, 4}));
    // Without a compiled expression nothing is searched.
    EXPECT_EQ(search_rows(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"bank", std::nullopt, 0, 4, row_text),
              std::nullopt);
}

}  // namespace
}  // namespace qelt
