/*
 * Checks how text is packed into a binary value of the store and read back, and the day number
 * kept beside such values. The tests write through the functions under test and look at the raw
 * bytes through a CValueStore, or plant damaged bytes there and read them back. A failed read must
 * leave the caller's text alone.
 */
#include "base/registry_blob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/value_store.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

class RegistryBlobTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> stored(std::string_view name) {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(store.read_binary(program_value_key, name, bytes), "");
        return bytes;
    }

    // Declared before the store, so it is set up first and torn down last.
    testing::TestHome home;
    platform::CValueStore store;
};

// The stored form is pinned: a reader of older stores must still open them.
TEST_F(RegistryBlobTest, StoredBytesOfTheSmallestText) {
    ASSERT_EQ(write_registry_blob("{}", "Settings"), "");
    // The raw stream of "{}" is AB AE 05 00; its first word is combined with the constant.
    EXPECT_EQ(stored("Settings"), (std::vector<std::uint8_t>{0xab ^ 0xe1, 0xae ^ 0x93, 0x05 ^ 0x5a, 0x00 ^ 0x6c}));
    // Starts non-empty, so the read has to replace the text and not append to it.
    std::string text = "old";
    ASSERT_TRUE(read_registry_blob("Settings", text));
    EXPECT_EQ(text, "{}");
}

TEST_F(RegistryBlobTest, TextsTooShortToEncodeAreRefusedWithoutTouchingTheStore) {
    for (const std::string_view text : {std::string_view(""), std::string_view("x")}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(write_registry_blob(text, "LLM"), "无法压缩要保存的值“LLM”。");
    }
    EXPECT_FALSE(std::filesystem::exists(store.file()));
}

TEST_F(RegistryBlobTest, FailedReadsLeaveTheTextAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cut stream is the stored form of "{}" without its last byte.
    const Case cases[] = {
        {"three bytes", {1, 2, 3}},
        {"not a deflate stream", {0xff, 0xff, 0xff, 0xff, 0xff}},
        {"cut stream", {0xab ^ 0xe1, 0xae ^ 0x93, 0x05 ^ 0x5a}},
    };
    // One text serves all the reads: as none of them may write to it, a single comparison at the
    // end covers them all.
    std::string text = "kept";
    EXPECT_FALSE(read_registry_blob("Never", text));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(store.write_binary(program_value_key, "Broken", c.bytes), "");
        EXPECT_FALSE(read_registry_blob("Broken", text));
    }
    ASSERT_EQ(store.write_string(program_value_key, "Text", "{}"), "");
    EXPECT_FALSE(read_registry_blob("Text", text));
    EXPECT_EQ(text, "kept");
}

// A blob larger than any fixed read buffer comes back whole.
TEST_F(RegistryBlobTest, LargeBlobsReadBackWhole) {
    // Random bytes hardly compress, so the blob stays above 8192 bytes, where regular text might
    // shrink below. The fixed seed repeats the same bytes on each run, zero bytes included.
    std::mt19937 random(11);
    std::string text;
    for (int i = 0; i < 60000; ++i) text += static_cast<char>(random());
    ASSERT_EQ(write_registry_blob(text, "LLM"), "");
    EXPECT_GT(stored("LLM").size(), 8192u);
    std::string read;
    ASSERT_TRUE(read_registry_blob("LLM", read));
    EXPECT_EQ(read, text);
}

TEST_F(RegistryBlobTest, LastCheckDay) {
    EXPECT_EQ(read_last_check_day(), 0u);
    ASSERT_TRUE(write_last_check_day(2461391));
    EXPECT_EQ(read_last_check_day(), 2461391u);
    // The same number stored as a string replaces the binary value and counts as no day at all, so
    // the kind of the value matters.
    ASSERT_EQ(store.write_string(program_value_key, "LastCheck", "2461391"), "");
    EXPECT_EQ(read_last_check_day(), 0u);
}

}  // namespace
}  // namespace qelt
