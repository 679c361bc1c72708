/*
 * Checks which row a search of the alignment grid reaches first, given a start row, a direction,
 * wrapping and the fields to look in. Four sentence pairs are shown through a row table, and each
 * case runs one search over the same const rows, so the cases don't depend on one another.
 */
#include "align/align_row_search.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace qelt {
namespace {

void fill_rows(CAlignFile& file, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [source, target] : pairs) {
        CSentenceRecord record;
        record.source = source;
        record.target = target;
        file.pairs.push_back(record);
    }
}

TEST(AlignRowSearch, WalksFromTheCurrentRowInTheFieldTheFlagsName) {
    CAlignFile file(u"pairs");
    fill_rows(file, {{"apple", "苹果"}, {"pear", "梨"}, {"Apple pie", "苹果派"}, {"plum", "李子"}});
    // Row 1 has "pear" as its source, so a hit there for "apple note" has to come from the note.
    file.pairs[1].note = "apple note";
    std::vector<std::size_t> table(file.pairs.size());
    std::iota(table.begin(), table.end(), 0);
    const CAlignGridRows rows(file, table);
    const std::uint32_t DOWN = FIND_DOWN;
    const std::uint32_t WRAP = FIND_WRAP_AROUND;
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::u16string pattern;
        int current;
        std::optional<int> row;
    };
    // With -1 the downward search starts at row 1, so "apple" passes over row 0 and "pear" and
    // hits "Apple pie" in row 2. Matching case rules row 2 out, and wrapping then brings the
    // search to row 0.
    const Case cases[] = {
        {"no current row starts below row 0", DOWN | FIND_IN_SOURCE, u"apple", -1, 2},
        {"row 0 only by wrapping around", DOWN | WRAP | FIND_IN_SOURCE | FIND_MATCH_CASE, u"apple", -1, 0},
        {"without wrap the last row finds nothing below it", DOWN | FIND_IN_SOURCE, u"plum", 3, std::nullopt},
        {"wrapping reaches the start row last", DOWN | WRAP | FIND_IN_SOURCE, u"plum", 3, 3},
        {"upward", FIND_IN_SOURCE, u"apple", 3, 2},
        {"the target when the source is not asked", DOWN | FIND_IN_TARGET, u"梨", 0, 1},
        {"the source wins over the note", DOWN | FIND_IN_SOURCE | FIND_IN_NOTE, u"apple note", 0, std::nullopt},
        {"the note", DOWN | FIND_IN_NOTE, u"apple note", 0, 1},
        {"no field asked: every row is skipped", DOWN | WRAP, u"apple", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ROW_MATCH> match = search_align_rows(rows, c.flags, c.pattern, std::nullopt, c.current);
        ASSERT_EQ(match.has_value(), c.row.has_value());
        if (match) {
            EXPECT_EQ(match->row, *c.row);
        }
    }
}

}  // namespace
}  // namespace qelt
