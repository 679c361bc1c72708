#include "projectview/row_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt {
namespace {

TEST(RowIndex, DeletedRowsLeaveEveryOtherRowOnItsEntry) {
    struct Case {
        const char* name;
        std::vector<std::size_t> index;
        std::vector<std::size_t> rows;
        std::vector<std::size_t> left;
        std::vector<std::size_t> deleted;
    };
    const Case cases[] = {
        {"one row", {0, 1, 2, 3}, {1}, {0, 1, 2}, {1}},
        {"two rows of a sorted index", {3, 0, 4, 1, 2}, {1, 3}, {1, 2, 0}, {0, 1}},
        {"rows given twice and out of range", {2, 0, 1}, {2, 2, 9}, {1, 0}, {1}},
        {"every row", {1, 0}, {0, 1}, {}, {0, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<std::size_t> index = test.index;
        EXPECT_EQ(remove_index_rows(index, test.rows), test.deleted);
        EXPECT_EQ(index, test.left);
    }
}

}  // namespace
}  // namespace qelt
