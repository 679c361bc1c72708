#include "projectview/row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace qelt {
namespace {

TEST(RowIndex, DeletedRowsLeaveEveryOtherRowOnItsEntry) {
    struct Case {
        const char* name;
        ROW_INDEX index;
        std::vector<std::size_t> rows;
        ROW_INDEX left;
        std::vector<std::size_t> deleted;
    };
    const Case cases[] = {
        {"one row", {0, 1, 2, 3}, {1}, {0, 1, 2}, {1}},
        {"two rows of a sorted index", {3, 0, 4, 1, 2}, {1, 3}, {1, 2, 0}, {0, 1}},
        {"rows given twice and out of range", {2, 0, 1}, {2, 2, 9}, {1, 0}, {1}},
        {"every row", {1, 0}, {0, 1}, {}, {0, 1}},
        {"entries on both sides of 64-entry words", {64, 0, 130, 63, 65, 200}, {3, 2}, {63, 0, 64, 198}, {63, 130}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ROW_INDEX index = test.index;
        EXPECT_EQ(remove_index_rows(index, test.rows), test.deleted);
        EXPECT_EQ(index, test.left);
    }
}

TEST(RowIndex, ShowsNoMoreEntriesThanThirtyTwoBitsCount) {
    struct Case {
        std::size_t count;
        std::size_t indexed;
    };
    const Case cases[] = {
        {0, 0},
        {5, 5},
        {MAX_INDEXED_ENTRIES, MAX_INDEXED_ENTRIES},
        {MAX_INDEXED_ENTRIES + 1, MAX_INDEXED_ENTRIES},
        {static_cast<std::size_t>(-1), MAX_INDEXED_ENTRIES},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.count);
        EXPECT_EQ(indexed_entry_count(test.count), test.indexed);
    }
    EXPECT_EQ(rows_in_entry_order(3), (ROW_INDEX{0, 1, 2}));
    ROW_INDEX sorted = {5, 4, 3, 2};
    const ROW_ENTRY* storage = sorted.data();
    fill_entry_order(sorted, 3);
    EXPECT_EQ(sorted, (ROW_INDEX{0, 1, 2}));
    EXPECT_EQ(sorted.data(), storage);
    EXPECT_EQ(sizeof(ROW_INDEX::value_type), 4u);
    // Counts around the fill's steps of eight entries, from a longer index and from none.
    for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 1001u}) {
        SCOPED_TRACE(count);
        ROW_INDEX expected(count);
        std::iota(expected.begin(), expected.end(), ROW_ENTRY{0});
        ROW_INDEX longer(count + 20, 99);
        fill_entry_order(longer, count);
        EXPECT_EQ(longer, expected);
        EXPECT_EQ(rows_in_entry_order(count), expected);
    }
}

// An index of more rows than a find walks between two looks at its step, in reverse, with the
// word on the entries given.
struct STEPPED_ROWS {
    explicit STEPPED_ROWS(std::set<std::size_t> hits) : index(3 * FIND_STEP_ROWS + 7), hits(std::move(hits)) {
        std::iota(index.rbegin(), index.rend(), 0);
    }
    std::string text(std::size_t entry) const { return hits.count(entry) != 0 ? "a bridge" : "a river"; }
    ROW_INDEX index;
    std::set<std::size_t> hits;
};

constexpr FIND_COLUMNS memory_like_columns{1, 2, 3};

// The find looks at its step between blocks of rows and still walks them in search_rows' order:
// every direction, with and without wrapping, from rows on both sides of a block's end.
TEST(RowIndex, FindInBlocksWalksTheRowsInTheOrderOfTheWholeSearch) {
    const int count = static_cast<int>(3 * FIND_STEP_ROWS + 7);
    const int step = static_cast<int>(FIND_STEP_ROWS);
    const std::set<std::size_t> hit_sets[] = {{}, {5}, {static_cast<std::size_t>(count - 1)}, {100, 9000}, {4095, 4096}};
    const std::uint32_t directions[] = {FIND_DOWN, FIND_DOWN | FIND_WRAP_AROUND, FIND_UP, FIND_UP | FIND_WRAP_AROUND};
    const int froms[] = {0, 1, step - 1, step, step + 1, 2 * step + 3, count - 2, count - 1};
    for (const std::set<std::size_t>& hits : hit_sets) {
        const STEPPED_ROWS rows(hits);
        const ENTRY_TEXT entry_text = [&](std::size_t entry, std::uint32_t) { return rows.text(entry); };
        const ROW_TEXT whole_text = [&](std::string& text, std::uint32_t, int row) {
            text = rows.text(rows.index[static_cast<std::size_t>(row)]);
            return true;
        };
        for (const std::uint32_t direction : directions) {
            for (const int from : froms) {
                SCOPED_TRACE(::testing::Message() << "hits " << hits.size() << " flags " << direction << " from " << from);
                const std::uint32_t flags = direction | FIND_IN_SOURCE;
                std::string error;
                const auto found =
                    find_index_row(rows.index, memory_like_columns, flags, u"bridge", std::nullopt, from, entry_text, error);
                EXPECT_EQ(found, search_rows(flags, u"bridge", std::nullopt, from, count, whole_text));
                EXPECT_TRUE(error.empty());
            }
        }
    }
}

// A find whose step answers false ends unfound and reads no row after that look; the step is told
// the rows walked out of all that the find would walk.
TEST(RowIndex, FindEndsAtTheFirstLookAfterItsStepSaidStop) {
    const STEPPED_ROWS rows({0});  // the last row, so the whole walk would reach it
    const std::uint64_t all = rows.index.size() - 1;
    for (const std::uint64_t looks_before_stop : {0u, 1u, 2u}) {
        SCOPED_TRACE(looks_before_stop);
        std::uint64_t texts_read = 0;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> looks;
        const ENTRY_TEXT entry_text = [&](std::size_t entry, std::uint32_t) {
            ++texts_read;
            return rows.text(entry);
        };
        const READ_STEP step = [&](std::uint64_t done, std::uint64_t total) {
            looks.emplace_back(done, total);
            return looks.size() <= looks_before_stop;
        };
        std::string error;
        EXPECT_FALSE(find_index_row(rows.index, memory_like_columns, FIND_DOWN | FIND_IN_SOURCE, u"bridge", std::nullopt, 0,
                                    entry_text, error, step));
        EXPECT_EQ(texts_read, looks_before_stop * FIND_STEP_ROWS);
        ASSERT_EQ(looks.size(), looks_before_stop + 1);
        for (std::size_t look = 0; look < looks.size(); ++look)
            EXPECT_EQ(looks[look], std::make_pair(look * FIND_STEP_ROWS, all));
    }
    // Let go on, the same find reaches the last row.
    std::string error;
    const auto found = find_index_row(rows.index, memory_like_columns, FIND_DOWN | FIND_IN_SOURCE, u"bridge", std::nullopt,
                                      0, [&](std::size_t entry, std::uint32_t) { return rows.text(entry); }, error,
                                      [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->row, static_cast<int>(all));
}

}  // namespace
}  // namespace qelt
