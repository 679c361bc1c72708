/*
 * Checks how the search lists are stored in a file and read back. A save writes the magic and then
 * the two frequent lists, source before target, and only when one of these two is marked as
 * changed; the history lists stay in memory. A load accepts a missing or damaged file and keeps
 * the entries read before the damage. The expected bytes are written out by hand, so a change that
 * altered writer and reader alike would still be noticed.
 */
#include "search/search_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/binary_io.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// Numbers are little-endian. List counts and flags take two bytes and string lengths take four. A
// string length counts UTF-16 units and not bytes, so "ab" has length 2 and is followed by four
// bytes.
constexpr char kGoldenBytes[] =
    "\x51\x52\x44\x42"                  // "QRDB"
    "\x01\x00"                          // list A: one entry
    "\x04\x00"                          // whole word
    "\x02\x00\x00\x00" "\x61\x00\x62\x00"  // source "ab"
    "\x00\x00\x00\x00"                  // target
    "\x01\x00\x00\x00" "\x2D\x4E"          // note "中"
    "\x01\x00\x00\x00" "\x63\x00"          // replacement "c"
    "\x00\x00";                         // list B: empty
// The length is given because the data contains zero bytes, at which a plain conversion would
// stop. One is subtracted for the terminator that the compiler adds to the literal.
const std::string kGolden(kGoldenBytes, sizeof kGoldenBytes - 1);

SEARCH_PARAMETER golden_entry() { return {SEARCH_WHOLE_WORD, u"ab", u"", u"\u4E2D", u"c"}; }

std::size_t list_size(const SEARCH_HISTORY& history, std::size_t list) { return history.lists[list].size(); }

TEST(SearchHistory, SavesTheFrequentListsInTheFileFormat) {
    TempDir folder;
    SEARCH_HISTORY history;
    history.lists[SEARCH_SOURCE_FREQUENT].push_back(golden_entry());
    history.lists[SEARCH_SOURCE_HISTORY].push_back({0, u"not saved", u"", u"", u""});
    // The lists were filled directly, so the flag has to be set by hand; without it the save would
    // write nothing.
    history.changed[SEARCH_SOURCE_FREQUENT] = true;
    EXPECT_EQ(search_history_save(history, folder.path()), "");
    EXPECT_EQ(read_file_bytes(folder / SEARCH_HISTORY_FILE_NAME), kGolden);

    SEARCH_HISTORY loaded;
    search_history_load(loaded, folder.path());
    ASSERT_EQ(list_size(loaded, SEARCH_SOURCE_FREQUENT), 1u);
    EXPECT_EQ(loaded.lists[SEARCH_SOURCE_FREQUENT][0], golden_entry());
    EXPECT_EQ(list_size(loaded, SEARCH_TARGET_FREQUENT), 0u);
    EXPECT_EQ(list_size(loaded, SEARCH_SOURCE_HISTORY), 0u);
    // Loading fills the list without marking it, or the next save would write the same data again.
    EXPECT_FALSE(loaded.changed[SEARCH_SOURCE_FREQUENT]);
}

TEST(SearchHistory, WritesNothingUnlessAFrequentListChanged) {
    TempDir folder;
    SEARCH_HISTORY history;
    // The folder is empty, so this also shows that a missing file loads as empty lists.
    search_history_load(history, folder.path());
    for (const auto& list : history.lists) EXPECT_TRUE(list.empty());
    history.lists[SEARCH_TARGET_HISTORY].push_back(golden_entry());
    history.changed[SEARCH_TARGET_HISTORY] = true;
    // A skipped save counts as a success and returns the same empty message as one that wrote the
    // file.
    EXPECT_EQ(search_history_save(history, folder.path()), "");
    EXPECT_FALSE(std::filesystem::exists(folder / SEARCH_HISTORY_FILE_NAME));
}

TEST(SearchHistory, EmptyEntryTakesEighteenBytesAndFlagsSurvive) {
    SEARCH_PARAMETER_LIST list{{}, {0xFF07, u"x", u"y", u"note", u"r"}};
    std::string image;
    write_parameter_list(image, list);
    // After the two-byte count of 2 comes the empty entry: 2 bytes of flags and four string
    // lengths of 4 bytes each, 18 in all.
    EXPECT_EQ(image.substr(0, 2 + 18), std::string("\x02\x00" "\x00\x00" "\x00\x00\x00\x00" "\x00\x00\x00\x00"
                                                   "\x00\x00\x00\x00" "\x00\x00\x00\x00", 20));
    BINARY_READER reader(image);
    SEARCH_PARAMETER_LIST read;
    ASSERT_TRUE(read_parameter_list(reader, read));
    EXPECT_EQ(read, list);
    // With nothing left over, the reader has used exactly the bytes that the writer made.
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(SearchHistory, LongListsAreSavedUpToTheLimit) {
    TempDir folder;
    SEARCH_HISTORY history;
    for (int i = 0; i < 1500; ++i) {
        // The patterns run from "p0" to "p9" and then repeat, so entry 999 has the pattern "p9".
        history.lists[SEARCH_TARGET_FREQUENT].push_back({0, u"p" + std::u16string(1, char16_t(u'0' + i % 10)), u"", u"", u""});
    }
    history.changed[SEARCH_TARGET_FREQUENT] = true;
    ASSERT_EQ(search_history_save(history, folder.path()), "");
    SEARCH_HISTORY loaded;
    search_history_load(loaded, folder.path());
    // Of the 1500 entries 1000 come back, and neither the save nor the load treats the rest as an
    // error.
    ASSERT_EQ(list_size(loaded, SEARCH_TARGET_FREQUENT), 1000u);
    EXPECT_EQ(loaded.lists[SEARCH_TARGET_FREQUENT][999], history.lists[SEARCH_TARGET_FREQUENT][999]);
}

TEST(SearchHistory, DamagedFilesKeepWhatCouldBeRead) {
    const std::string empty_a = std::string("QRDB") + std::string("\x00\x00", 2);
    // In the golden bytes the magic and the first count take 6 bytes and the single entry takes
    // 26: 2 for the flags, 16 for the lengths and 8 for the text.
    const std::string entry = kGolden.substr(6, 26);
    const std::string list_b = std::string("\x01\x00", 2) + entry;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t source_entries;
        std::size_t target_entries;
    };
    // Reading stops at the first entry that is incomplete, and the entries before it are kept. The
    // first 32 golden bytes hold the whole first list, so a cut in the second list still leaves
    // one source entry. A cut after 20 bytes falls inside the only entry and leaves none. A count
    // of 2 followed by one entry also gives that one entry.
    const Case cases[] = {
        {"wrong magic", "QRDX" + kGolden.substr(4), 0, 0},
        {"shorter than the magic", "QRD", 0, 0},
        {"only the magic", "QRDB", 0, 0},
        {"an empty first list is followed by the second", empty_a + list_b, 0, 1},
        {"cut inside the first list", kGolden.substr(0, 20), 0, 0},
        {"cut inside the second list", kGolden.substr(0, 32) + list_b.substr(0, 20), 1, 0},
        // The length is checked against the bytes left before anything is allocated.
        {"a string longer than the file", std::string("QRDB\x01\x00\x00\x00\xFF\xFF\xFF\x7F", 12), 0, 0},
        {"a count larger than the entries", std::string("QRDB\x02\x00", 6) + entry, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        write_file_bytes(folder / SEARCH_HISTORY_FILE_NAME, c.bytes);
        SEARCH_HISTORY history;
        search_history_load(history, folder.path());
        EXPECT_EQ(list_size(history, SEARCH_SOURCE_FREQUENT), c.source_entries);
        EXPECT_EQ(list_size(history, SEARCH_TARGET_FREQUENT), c.target_entries);
    }
}

TEST(SearchHistory, AFailedSaveSaysSo) {
    TempDir folder;
    SEARCH_HISTORY history;
    // The flag is needed to reach the write at all; an unchanged store would return success
    // without looking at the folder.
    history.changed[SEARCH_SOURCE_FREQUENT] = true;
    // The folder does not exist and the save does not create it, so a message must come back.
    EXPECT_NE(search_history_save(history, folder / "missing"), "");
}

// Comparing addresses shows that both calls return the same object and not equal copies.
TEST(SearchHistory, TheStoreOfTheProcessIsOne) { EXPECT_EQ(&search_history(), &search_history()); }

}  // namespace
}  // namespace qelt
