#include "projectview/row_index.h"

#include <gtest/gtest.h>

#include <numeric>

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

}  // namespace
}  // namespace qelt
