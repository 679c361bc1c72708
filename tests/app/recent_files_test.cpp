/*
 * Drives the recent-file list in memory and through the store that keeps it between runs. Paths
 * enter through add, go under RECENT_FILES_KEY with write, and come back either through
 * CRecentFileList::read or through the free function read_recent_files. Both readers work from the
 * same DocumentCount dword and numbered string values, but they treat a small or absent count
 * differently, and the later tests pin that difference.
 */
#include "app/recent_files.h"

#include <gtest/gtest.h>

#include "testing/test_home.h"

namespace qelt::app {
namespace {

using Paths = std::vector<std::string>;

// The members are constructed in declaration order, so home exists before store is opened and
// outlives it at destruction.
class RecentFilesTest : public ::testing::Test {
protected:
    testing::TestHome home;
    platform::CValueStore store;
};

// A new list holds four paths. The fifth add pushes out the oldest, a.qpr, while the rest keep
// their order.
TEST_F(RecentFilesTest, AddKeepsFourMostRecentFirst) {
    CRecentFileList list;
    for (const char* path : {"/w/a.qpr", "/w/b.qpr", "/w/c.qpr", "/w/d.qpr"}) list.add(path);
    EXPECT_EQ(list.paths(), (Paths{"/w/d.qpr", "/w/c.qpr", "/w/b.qpr", "/w/a.qpr"}));
    list.add("/w/e.qpr");
    EXPECT_EQ(list.paths(), (Paths{"/w/e.qpr", "/w/d.qpr", "/w/c.qpr", "/w/b.qpr"}));
}

TEST_F(RecentFilesTest, SameFileMovesToTheTop) {
    struct Case {
        const char* added;
        Paths expected;
    };
    // The list starts as c, b, a. Paths are matched after "." and ".." are resolved, so
    // /w/x/../b.qpr replaces /w/b.qpr, yet the entry keeps the spelling added last. A different
    // file grows the list to four.
    const Case cases[] = {
        {"/w/b.qpr", {"/w/b.qpr", "/w/c.qpr", "/w/a.qpr"}},
        {"/w/x/../b.qpr", {"/w/x/../b.qpr", "/w/c.qpr", "/w/a.qpr"}},
        {"/w/./a.qpr", {"/w/./a.qpr", "/w/c.qpr", "/w/b.qpr"}},
        // File names differ by case here: another file.
        {"/w/B.qpr", {"/w/B.qpr", "/w/c.qpr", "/w/b.qpr", "/w/a.qpr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        CRecentFileList list;
        for (const char* path : {"/w/a.qpr", "/w/b.qpr", "/w/c.qpr"}) list.add(path);
        list.add(c.added);
        EXPECT_EQ(list.paths(), c.expected);
    }
}

TEST_F(RecentFilesTest, WriteStoresTheListAndRemovesOlderNumbers) {
    // Sixteen old values are planted so the checks below can tell removed numbers from ones that
    // were never there.
    for (int n = 1; n <= 16; ++n) ASSERT_EQ(store.write_string(RECENT_FILES_KEY, recent_value_name(n), "/old"), "");
    CRecentFileList list;
    list.add("/w/a.qpr");
    list.add("/w/b.qpr");
    ASSERT_EQ(list.write(store), "");

    std::uint32_t count = 0;
    ASSERT_EQ(store.read_dword(RECENT_FILES_KEY, "DocumentCount", count), "");
    // The count stored is the list's capacity, 4, not the two paths it holds.
    EXPECT_EQ(count, 4u);
    std::string value;
    ASSERT_EQ(store.read_string(RECENT_FILES_KEY, "Document1", value), "");
    EXPECT_EQ(value, "/w/b.qpr");
    ASSERT_EQ(store.read_string(RECENT_FILES_KEY, "Document2", value), "");
    EXPECT_EQ(value, "/w/a.qpr");
    // A non-empty result is an error text, so this expects Document3 to Document16 to be gone,
    // beyond the list's own capacity of four.
    for (int n = 3; n <= 16; ++n) EXPECT_NE(store.read_string(RECENT_FILES_KEY, recent_value_name(n), value), "") << n;

    EXPECT_EQ(read_recent_files(store), (Paths{"/w/b.qpr", "/w/a.qpr"}));
    CRecentFileList other;
    other.read(store);
    EXPECT_EQ(other.paths(), list.paths());
}

TEST_F(RecentFilesTest, NothingStoredGivesEmptyLists) {
    EXPECT_TRUE(read_recent_files(store).empty());
    CRecentFileList list;
    list.add("/w/a.qpr");
    list.read(store);  // no stored size: the window keeps what it has
    EXPECT_EQ(list.paths(), (Paths{"/w/a.qpr"}));
}

TEST_F(RecentFilesTest, StoredSizeIsClamped) {
    struct Case {
        std::uint32_t count;
        std::size_t window_size;
        std::size_t start_page_entries;
    };
    // The window's size is held between 2 and 16, while the start page has no lower bound: a count
    // of 1 gives a window of 2 but one start page entry, and 17 gives 16 for both.
    const Case cases[] = {{0, 2, 0}, {1, 2, 1}, {3, 3, 3}, {16, 16, 16}, {17, 16, 16}, {0xFFFFFFFF, 16, 16}};
    // Twenty values are more than the upper bound, so the clamp and not a lack of values decides
    // the sizes below.
    for (int n = 1; n <= 20; ++n)
        ASSERT_EQ(store.write_string(RECENT_FILES_KEY, recent_value_name(n), "/w/" + std::to_string(n)), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_EQ(store.write_dword(RECENT_FILES_KEY, "DocumentCount", c.count), "");
        CRecentFileList list;
        list.read(store);
        EXPECT_EQ(list.max_size(), c.window_size);
        EXPECT_EQ(list.paths().size(), c.window_size);
        EXPECT_EQ(list.paths().front(), "/w/1");
        EXPECT_EQ(read_recent_files(store).size(), c.start_page_entries);
    }
}

TEST_F(RecentFilesTest, ValuesOfOtherKindsAreSkipped) {
    // The dword and the binary value use up numbers 2 and 3 without leaving gaps: Document4
    // becomes the second path in both readers.
    ASSERT_EQ(store.write_dword(RECENT_FILES_KEY, "DocumentCount", 4), "");
    ASSERT_EQ(store.write_string(RECENT_FILES_KEY, "Document1", "/w/a.qpr"), "");
    ASSERT_EQ(store.write_dword(RECENT_FILES_KEY, "Document2", 7), "");
    ASSERT_EQ(store.write_binary(RECENT_FILES_KEY, "Document3", std::vector<std::uint8_t>{'/', 'x'}), "");
    ASSERT_EQ(store.write_string(RECENT_FILES_KEY, "Document4", "/w/d.qpr"), "");
    EXPECT_EQ(read_recent_files(store), (Paths{"/w/a.qpr", "/w/d.qpr"}));
    CRecentFileList list;
    list.read(store);
    EXPECT_EQ(list.paths(), (Paths{"/w/a.qpr", "/w/d.qpr"}));

    // A size stored as text is no size.
    ASSERT_EQ(store.remove_value(RECENT_FILES_KEY, "DocumentCount"), "");
    ASSERT_EQ(store.write_string(RECENT_FILES_KEY, "DocumentCount", "4"), "");
    EXPECT_TRUE(read_recent_files(store).empty());
}

}  // namespace
}  // namespace qelt::app
