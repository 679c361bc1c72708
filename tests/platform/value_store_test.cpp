/*
 * Checks CValueStore, which keeps typed values under key paths in a single file, by default
 * values.dat in the config folder. Calls return an empty string on success and an error text
 * otherwise. Some tests go through the public calls alone, while others build file bytes by hand
 * with le32 and with_crc to pin down the format and the refusals. A damaged file may be set aside
 * by the next write, but a file of a newer version has to stay as it is. The last test lets two
 * processes write to one store at the same time.
 */
#include "platform/value_store.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include "platform/child_process.h"
#include "platform/folders.h"
#include "testing/test_home.h"

namespace qelt::platform {
namespace {

using testing::read_file_bytes;
using testing::TestHome;
using testing::write_file_bytes;

// Emits the low byte first whatever the machine's own byte order: 13 becomes 0D 00 00 00.
std::string le32(std::uint32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// The checksum covers every byte before it, and its own four bytes come last. Sealing a malformed
// body this way gets it past the checksum, so that a later check has to refuse it.
std::string with_crc(std::string body) {
    auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return body + le32(static_cast<std::uint32_t>(crc));
}

// The store holding only "Software/QELT" → "LastCheck" = 0x01020304, byte by byte.
std::string last_check_store() {
    // After the magic come the version, the number of keys, the key with its length, the number of
    // values, the name with its length, the kind (2 for a 32-bit value), the data length and the
    // data. That makes 58 bytes, and 62 with the checksum.
    return with_crc("QVAL" + le32(1) + le32(1) + le32(13) + "Software/QELT" + le32(1) + le32(9) + "LastCheck" +
                    le32(2) + le32(4) + "\x04\x03\x02\x01");
}

// The order of the members matters: home is built first, so the store's default path is worked out
// inside the test's own home, and home is destroyed last.
class ValueStoreTest : public ::testing::Test {
protected:
    TestHome home;
    CValueStore store;
};

TEST_F(ValueStoreTest, LivesInTheConfigFolderAndIsCreatedOnFirstWrite) {
    EXPECT_EQ(store.file(), config_folder() / "values.dat");
    // Climbs from the file to the config folder, to its parent, and then to the home, so the
    // config folder must lie exactly two levels below the home.
    EXPECT_EQ(store.file().parent_path().parent_path().parent_path(), home.path());
    EXPECT_FALSE(std::filesystem::exists(store.file()));

    ASSERT_EQ(store.write_dword("Software/QELT", "LastCheck", 7), "");

    struct stat info {};
    ASSERT_EQ(::stat(store.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(config_folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ValueStoreTest, EveryKindRoundTrips) {
    // Zero bytes at both ends would be lost if the length were ever taken from a terminator.
    const std::vector<std::uint8_t> blob = {0, 1, 2, 0xfe, 0xff, 0};
    ASSERT_EQ(store.write_binary("Software/QELT", "Settings", blob), "");
    ASSERT_EQ(store.write_dword("Software/QELT", "LastCheck", 0xdeadbeef), "");
    ASSERT_EQ(store.write_string("Software/QELT/Recent Document List", "Document1", "/home/用户/项目.qpr"), "");
    ASSERT_EQ(store.write_binary("Software/QELT", "Empty", {}), "");

    std::vector<std::uint8_t> read_blob;
    std::uint32_t day = 0;
    std::string path;
    // Preset so that reading a stored empty value has to clear the vector, which differs from
    // leaving it untouched on failure.
    std::vector<std::uint8_t> empty = {9};
    EXPECT_EQ(store.read_binary("Software/QELT", "Settings", read_blob), "");
    EXPECT_EQ(read_blob, blob);
    EXPECT_EQ(store.read_dword("Software/QELT", "LastCheck", day), "");
    EXPECT_EQ(day, 0xdeadbeefu);
    EXPECT_EQ(store.read_string("Software/QELT/Recent Document List", "Document1", path), "");
    EXPECT_EQ(path, "/home/用户/项目.qpr");
    EXPECT_EQ(store.read_binary("Software/QELT", "Empty", empty), "");
    EXPECT_TRUE(empty.empty());
}

TEST_F(ValueStoreTest, WritesTheDocumentedBytes) {
    // The key is given with backslashes and a trailing one, yet the expected bytes hold
    // "Software/QELT": paths are brought to one form before they are stored.
    ASSERT_EQ(store.write_dword("Software\\QELT\\", "LastCheck", 0x01020304), "");
    EXPECT_EQ(read_file_bytes(store.file()), last_check_store());
}

TEST_F(ValueStoreTest, ReadsAFileBuiltByHand) {
    // No write has run yet, so the folder has to be made by hand.
    std::filesystem::create_directories(config_folder());
    write_file_bytes(store.file(), last_check_store());
    std::uint32_t day = 0;
    EXPECT_EQ(store.read_dword("Software/QELT", "LastCheck", day), "");
    EXPECT_EQ(day, 0x01020304u);
}

TEST_F(ValueStoreTest, KeyPathsIgnoreTheSeparatorKindAndOuterSlashes) {
    ASSERT_EQ(store.write_string("Software\\QELT\\", "name", "v"), "");
    for (const char* key : {"Software/QELT", "/Software/QELT/", "Software\\QELT"}) {
        SCOPED_TRACE(key);
        std::string value;
        EXPECT_EQ(store.read_string(key, "name", value), "");
        EXPECT_EQ(value, "v");
    }
    std::string value;
    EXPECT_NE(store.read_string("software/qelt", "name", value), "") << "names are compared exactly";
    // Stripping the outer slashes leaves no key at all, which is refused for reading just as an
    // empty key is for writing below.
    EXPECT_NE(store.read_string("/", "name", value), "");
    EXPECT_NE(store.write_string("", "name", "v"), "");
}

TEST_F(ValueStoreTest, MissingOrMistypedValuesFailAndLeaveTheOutValue) {
    std::uint32_t untouched = 42;
    EXPECT_NE(store.read_dword("Software/QELT", "LastCheck", untouched), "") << "no store file yet";

    ASSERT_EQ(store.write_string("Software/QELT", "Text", "abc"), "");
    struct Case {
        const char* key;
        const char* name;
    };
    // In turn: a known key without the name, an unknown key, and a value of another kind.
    const Case cases[] = {
        {"Software/QELT", "Missing"},
        {"Software/Other", "Text"},
        {"Software/QELT", "Text"},  // a text, not a 32-bit value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(store.read_dword(c.key, c.name, untouched), "");
        EXPECT_EQ(untouched, 42u);
    }
}

TEST_F(ValueStoreTest, WritingReplacesAndRemovingDeletes) {
    ASSERT_EQ(store.write_string("Software/QELT", "Document1", "a"), "");
    // The same name with another kind takes the place of the text, so a name holds one value
    // whatever its kind.
    ASSERT_EQ(store.write_dword("Software/QELT", "Document1", 5), "");
    std::uint32_t value = 0;
    EXPECT_EQ(store.read_dword("Software/QELT", "Document1", value), "");
    EXPECT_EQ(value, 5u);

    ASSERT_EQ(store.write_dword("Software/QELT", "Keep", 1), "");
    EXPECT_EQ(store.remove_value("Software/QELT", "Document1"), "");
    EXPECT_NE(store.read_dword("Software/QELT", "Document1", value), "");
    EXPECT_EQ(store.read_dword("Software/QELT", "Keep", value), "");
    EXPECT_EQ(store.remove_value("Software/QELT", "Document1"), "") << "removing what is gone succeeds";
    EXPECT_EQ(store.remove_value("Software/Nowhere", "x"), "");
}

TEST_F(ValueStoreTest, ADamagedFileIsRefusedThenSetAsideByTheNextWrite) {
    const std::string good = last_check_store();
    std::string flipped = good;
    // Byte 30 is the second byte of the value count, so the count turns from 1 into 257. The
    // checksum is not renewed and no longer fits.
    flipped[30] ^= 0x01;
    // Kind 9 under a correct checksum, so the refusal must come from the kind itself.
    std::string bad_kind = with_crc("QVAL" + le32(1) + le32(1) + le32(1) + "K" + le32(1) + le32(1) + "N" + le32(9) +
                                    le32(0));
    std::string short_dword = with_crc("QVAL" + le32(1) + le32(1) + le32(1) + "K" + le32(1) + le32(1) + "N" + le32(2) +
                                       le32(3) + "abc");
    // The length field ends at offset 16, and 16 + 0xfffffff0 is 2^32, which wraps to 0 in 32
    // bits. A bounds check done by such an addition would let this length through.
    std::string huge_length = with_crc("QVAL" + le32(1) + le32(1) + le32(0xfffffff0) + "K");
    // Drops the four checksum bytes, adds one stray byte and seals the result again, so only the
    // surplus byte is wrong.
    std::string trailing = good.substr(0, good.size() - 4) + "x";
    trailing = with_crc(trailing);
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"other magic", "QVAX" + good.substr(4)},
        {"flipped byte", flipped},
        {"unknown kind", bad_kind},
        {"32-bit value of 3 bytes", short_dword},
        {"length past the end", huge_length},
        {"bytes after the last key", trailing},
    };
    // Adds each cut from 1 to 61 bytes of the 62; length 0 is already in the list as "empty".
    for (std::size_t length = 1; length < good.size(); ++length)
        cases.push_back({"cut to " + std::to_string(length), good.substr(0, length)});

    std::filesystem::create_directories(config_folder());
    const std::filesystem::path aside = store.file().string() + ".damaged";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left from the round before would make the store pick another name for this one,
        // and the comparison below would read old bytes.
        std::filesystem::remove(aside);
        write_file_bytes(store.file(), c.bytes);
        std::uint32_t value = 42;
        std::string error = store.read_dword("Software/QELT", "LastCheck", value);
        EXPECT_NE(error.find("损坏"), std::string::npos) << error;
        EXPECT_EQ(value, 42u);

        // Writing succeeds where reading failed: the damaged file moves aside unchanged and a new
        // store begins with this value alone.
        ASSERT_EQ(store.write_dword("Software/QELT", "Other", 1), "");
        EXPECT_EQ(read_file_bytes(aside), c.bytes);
        EXPECT_EQ(store.read_dword("Software/QELT", "Other", value), "");
        // Nothing is salvaged from the damaged file, not even where its value could still be made
        // out.
        EXPECT_NE(store.read_dword("Software/QELT", "LastCheck", value), "");
    }
}

TEST_F(ValueStoreTest, SettingAsideNeverReplacesAnEarlierDamagedFile) {
    std::filesystem::create_directories(config_folder());
    const std::string file = store.file().string();
    write_file_bytes(file, "first damage");
    ASSERT_EQ(store.write_dword("K", "a", 1), "");
    write_file_bytes(file, "second damage");
    ASSERT_EQ(store.write_dword("K", "a", 1), "");
    EXPECT_EQ(read_file_bytes(file + ".damaged"), "first damage");
    // The plain name is taken by the first damage, so the second gets a numbered one and both
    // survive.
    EXPECT_EQ(read_file_bytes(file + ".damaged-1"), "second damage");
}

TEST_F(ValueStoreTest, AFileOfANewerVersionIsNeitherReadNorReplaced) {
    std::filesystem::create_directories(config_folder());
    // Version 2 is followed by text without a valid checksum. The version must therefore be judged
    // before the checksum, or the file would count as damaged and be set aside.
    std::string newer = "QVAL" + le32(2) + "whatever a newer program writes";
    write_file_bytes(store.file(), newer);
    std::uint32_t value = 0;
    EXPECT_NE(store.read_dword("Software/QELT", "LastCheck", value), "");
    EXPECT_NE(store.write_dword("Software/QELT", "LastCheck", 1), "");
    EXPECT_NE(store.remove_value("Software/QELT", "LastCheck"), "");
    EXPECT_EQ(read_file_bytes(store.file()), newer);
}

TEST_F(ValueStoreTest, AStoreInAnyFileWorksWithoutTheConfigFolder) {
    // The folder "sub" does not exist yet, so the first write has to create it.
    CValueStore own(home.path() / "sub" / "own.dat");
    ASSERT_EQ(own.write_string("K", "n", "v"), "");
    std::string value;
    EXPECT_EQ(own.read_string("K", "n", value), "");
    EXPECT_EQ(value, "v");
    EXPECT_FALSE(std::filesystem::exists(store.file()));
}

// Each process writes its own values many times over; every read-modify-write must see the
// other's latest file, or values go missing.
TEST_F(ValueStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int writes = 150;
    // Returns the job for one child. It takes the prefix by value because the outer call is over
    // when the job runs, and it ends with 1 at the first write that fails.
    auto writer = [this](const char* prefix) {
        return [this, prefix] {
            for (int i = 0; i < writes; ++i) {
                if (!store.write_dword("Software/QELT", prefix + std::to_string(i), static_cast<std::uint32_t>(i)).empty())
                    return 1;
            }
            return 0;
        };
    };
    pid_t first = start_child(writer("a"));
    // Both children are started before either is waited for; otherwise they would run one after
    // the other and never compete.
    pid_t second = start_child(writer("b"));
    EXPECT_EQ(wait_child(first), 0);
    EXPECT_EQ(wait_child(second), 0);

    // Looks for all 300 names, a0 to a149 and b0 to b149. A write based on an outdated copy of the
    // file would have dropped some of the other child's.
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < writes; ++i) {
            std::uint32_t value = 0;
            ASSERT_EQ(store.read_dword("Software/QELT", prefix + std::to_string(i), value), "") << prefix << i;
            EXPECT_EQ(value, static_cast<std::uint32_t>(i));
        }
    }
}

}  // namespace
}  // namespace qelt::platform
