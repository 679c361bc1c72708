#include "project/shared_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

using SHARED_TEXTS = CSharedRecords<std::string>;

std::vector<std::string> shared_texts_of(const SHARED_TEXTS& records) { return {records.begin(), records.end()}; }

SHARED_TEXTS shared_texts(std::vector<std::string> texts) { return SHARED_TEXTS(std::move(texts)); }

TEST(SharedRecordsTest, AnEditOfASharedRecordChangesOnlyTheEditedVector) {
    SHARED_TEXTS original = shared_texts({"a", "b", "c"});
    SHARED_TEXTS copy = original;
    copy.edit(1) = "B";
    EXPECT_EQ(shared_texts_of(original), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(shared_texts_of(copy), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(&copy[0], &original[0]);

    // A record the vector holds alone is changed where it is.
    const std::string* own = &copy[1];
    copy.edit(1) += "!";
    EXPECT_EQ(&copy[1], own);
    EXPECT_EQ(copy[1], "B!");
}

TEST(SharedRecordsTest, InsertEraseAndSortLeaveTheOtherVectorAsItWas) {
    struct CASE {
        const char* name;
        void (*change)(SHARED_TEXTS&);
        std::vector<std::string> expected;
    };
    const CASE cases[] = {
        {"insert", [](SHARED_TEXTS& r) { r.insert(r.begin() + 1, "x"); }, {"d", "x", "b", "c", "a"}},
        {"erase", [](SHARED_TEXTS& r) { r.erase(r.begin()); }, {"b", "c", "a"}},
        {"erase indexes", [](SHARED_TEXTS& r) { r.erase_indexes({0, 2}); }, {"b", "a"}},
        {"erase no index", [](SHARED_TEXTS& r) { r.erase_indexes({}); }, {"d", "b", "c", "a"}},
        {"erase every index", [](SHARED_TEXTS& r) { r.erase_indexes({0, 1, 2, 3}); }, {}},
        {"sort", [](SHARED_TEXTS& r) { r.stable_sort([](const auto& a, const auto& b) { return a < b; }); },
         {"a", "b", "c", "d"}},
        {"clear", [](SHARED_TEXTS& r) { r.clear(); }, {}},
    };
    for (const CASE& c : cases) {
        const SHARED_TEXTS original = shared_texts({"d", "b", "c", "a"});
        SHARED_TEXTS copy = original;
        c.change(copy);
        EXPECT_EQ(shared_texts_of(copy), c.expected) << c.name;
        EXPECT_EQ(shared_texts_of(original), (std::vector<std::string>{"d", "b", "c", "a"})) << c.name;
    }
}

}  // namespace
}  // namespace qelt
