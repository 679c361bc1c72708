/*
 * Copies of a CSharedRecords vector share their records until one of them changes something, and
 * these tests check that the other never notices. Values are compared to show that each vector
 * reads correctly, and addresses to show what is still shared. The long vectors are checked
 * against a std::vector that goes through the same change. unshared_records counts the records
 * that one vector holds alone, which is what dropping that vector would free.
 */
#include "project/shared_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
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
    // The first edit gives copy a record 1 of its own, because original still holds the old one.
    // Record 0 stays shared, as its equal addresses show.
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

// The cases include the edges of erase_indexes: no index at all and every index. The indexes are
// given in ascending order and refer to the vector as it was before the erase: {0, 2} on d, b, c,
// a removes d and c and leaves b, a.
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


// Vectors of a few thousand numbers span many chunks; each change is made to a copy and to a plain
// vector, and the copy must read as the plain vector while the original stays as it was.
using SHARED_NUMBERS = CSharedRecords<int>;

std::vector<int> shared_numbers_of(const SHARED_NUMBERS& records) { return {records.begin(), records.end()}; }

TEST(SharedRecordsTest, ChangesAcrossManyChunksReadAsAPlainVector) {
    struct CASE {
        const char* name;
        void (*change)(SHARED_NUMBERS&);
        void (*expect)(std::vector<int>&);
    };
    const CASE cases[] = {
        {"insert in the middle many times",
         [](SHARED_NUMBERS& r) { for (int i = 0; i < 700; ++i) r.insert(r.begin() + 1000, -i); },
         [](std::vector<int>& v) { for (int i = 0; i < 700; ++i) v.insert(v.begin() + 1000, -i); }},
        {"insert at each chunk boundary",
         [](SHARED_NUMBERS& r) { for (std::size_t at = 0; at <= 3000; at += 256) r.insert(r.begin() + at, -1); },
         [](std::vector<int>& v) { for (std::size_t at = 0; at <= 3000; at += 256) v.insert(v.begin() + at, -1); }},
        {"insert at the end", [](SHARED_NUMBERS& r) { r.insert(r.end(), -1); }, [](std::vector<int>& v) { v.push_back(-1); }},
        {"erase a range across chunks", [](SHARED_NUMBERS& r) { r.erase(r.begin() + 200, r.begin() + 1900); },
         [](std::vector<int>& v) { v.erase(v.begin() + 200, v.begin() + 1900); }},
        {"erase every third",
         [](SHARED_NUMBERS& r) {
             std::vector<std::size_t> indexes;
             for (std::size_t i = 0; i < r.size(); i += 3) indexes.push_back(i);
             // The numbers equal their indexes here, so erasing indexes 0, 3, 6 and so on matches
             // erasing the multiples of 3 from the plain vector.
             r.erase_indexes(indexes);
         },
         [](std::vector<int>& v) { std::erase_if(v, [](int n) { return n % 3 == 0; }); }},
        {"erase then push back",
         [](SHARED_NUMBERS& r) {
             // Leaves only the number 2999, then grows again to 601 records, so pushing starts
             // from a nearly empty vector after a large erase.
             r.erase(r.begin(), r.begin() + 2999);
             for (int i = 0; i < 600; ++i) r.push_back(i);
         },
         [](std::vector<int>& v) {
             v.erase(v.begin(), v.begin() + 2999);
             for (int i = 0; i < 600; ++i) v.push_back(i);
         }},
        {"sort descending", [](SHARED_NUMBERS& r) { r.stable_sort([](int a, int b) { return a > b; }); },
         [](std::vector<int>& v) { std::sort(v.begin(), v.end(), [](int a, int b) { return a > b; }); }},
        {"edit in every chunk",
         [](SHARED_NUMBERS& r) { for (std::size_t i = 0; i < r.size(); i += 97) r.edit(i) = -r[i]; },
         [](std::vector<int>& v) { for (std::size_t i = 0; i < v.size(); i += 97) v[i] = -v[i]; }},
    };
    std::vector<int> numbers(3000);
    std::iota(numbers.begin(), numbers.end(), 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const SHARED_NUMBERS original{std::vector<int>(numbers)};
        SHARED_NUMBERS copy = original;
        c.change(copy);
        std::vector<int> expected = numbers;
        c.expect(expected);
        // Stops the test on a wrong size, as the loop below indexes copy up to the expected size.
        ASSERT_EQ(copy.size(), expected.size());
        EXPECT_EQ(shared_numbers_of(copy), expected);
        for (std::size_t i = 0; i < expected.size(); i += 37) EXPECT_EQ(copy[i], expected[i]) << i;
        if (!expected.empty()) {
            EXPECT_EQ(copy.back(), expected.back());
        }
        EXPECT_EQ(shared_numbers_of(original), numbers);
        // Searching by halving reads the copy as its order says.
        if (std::is_sorted(expected.begin(), expected.end())) {
            // Two cases end in ascending order. After the range erase 1501 itself is gone, so the
            // answer is the place of 1900, index 200. After erasing every third number it is still
            // there, at index 1000.
            EXPECT_EQ(std::lower_bound(copy.begin(), copy.end(), 1501) - copy.begin(),
                      std::lower_bound(expected.begin(), expected.end(), 1501) - expected.begin());
        }
    }
}

TEST(SharedRecordsTest, AnEditOfALargeVectorSharesEveryOtherRecord) {
    std::vector<int> numbers(5000);
    std::iota(numbers.begin(), numbers.end(), 0);
    const SHARED_NUMBERS original(std::move(numbers));
    SHARED_NUMBERS copy = original;
    copy.edit(2600) = -1;
    // Comes after the edit, so the changed record moves from index 2600 to 2601. From index 10 on,
    // each original record sits one place later in the copy, which the address check below allows
    // for.
    copy.insert(copy.begin() + 10, -2);
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i == 2600) continue;
        ASSERT_EQ(&copy[i < 10 ? i : i + 1], &original[i]) << i;
    }
    EXPECT_EQ(original[2600], 2600);
    EXPECT_EQ(copy[2601], -1);
    EXPECT_EQ(copy[10], -2);
    // Dropping the original would free the one record the copy changed; sorting shares them all.
    EXPECT_EQ(original.unshared_records(), 1u);
    // The copy alone holds its edited record and its inserted one.
    EXPECT_EQ(copy.unshared_records(), 2u);
    // The new vector shares the records of copy and the sort only reorders them, so copy has none
    // to itself afterwards.
    SHARED_NUMBERS sorted = copy;
    sorted.stable_sort(std::less<int>());
    EXPECT_EQ(copy.unshared_records(), 0u);
    EXPECT_EQ(sorted.unshared_records(), 0u);
}

}  // namespace
}  // namespace qelt
