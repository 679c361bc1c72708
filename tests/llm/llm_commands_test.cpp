/*
 * Checks the byte format of the two command lists and the choice of the file they are read from.
 * The format tests compare serialize_llm_commands with images written out by hand, then feed whole
 * and damaged images to parse_llm_commands. The file test puts the same images into a user and a
 * program folder and reads them back through read_llm_commands.
 */
#include "llm/llm_commands.h"

#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qelt::llm {
namespace {

using qelt::testing::read_file_bytes;
using qelt::testing::TempDir;
using qelt::testing::write_file_bytes;

// The five texts all have content and both numbers are nonzero, so a field lost or swapped on the
// way through the file shows in a comparison.
LLM_COMMAND full_command(std::string name) {
    return {std::move(name), "系统", "请翻译：{source}", "^(.*)$", "$1", 0x1234567, 12};
}

TEST(LLMCommandFile, AnEmptyCommandIsTwentySixBytesAndReadsBackEqual) {
    const LLM_COMMAND_LISTS lists = {std::vector<LLM_COMMAND>{LLM_COMMAND{}}, {}};
    const std::string image = serialize_llm_commands(lists);
    // A two-byte count comes first, then five empty strings as bare four-byte lengths (20 bytes),
    // four bytes of flags and two for the last number: 26 for the command. The closing two bytes
    // are the count of the empty second list.
    EXPECT_EQ(image, std::string("\x01\x00", 2) + std::string(20, '\0') + std::string("\x32\x00\x00\x00\x00\x00", 6) +
                         std::string("\x00\x00", 2));
    EXPECT_EQ(image.size(), 2u + 26u + 2u);
    EXPECT_EQ(parse_llm_commands(image), lists);
    EXPECT_EQ(LLM_COMMAND{}.flags, 0x32u);
}

TEST(LLMCommandFile, FieldsAreWrittenInOrderLittleEndian) {
    const LLM_COMMAND_LISTS lists = {std::vector<LLM_COMMAND>{}, {LLM_COMMAND{"n", "s", "c", "m", "r", 0x01020304, 0x0506}}};
    const auto sized = [](const char* text) { return std::string("\x01\x00\x00\x00", 4) + text; };
    // The first list is empty, so its zero count comes directly before the second list's count of
    // 1. Numbers are stored low byte first: 0x01020304 becomes 04 03 02 01.
    const std::string expected = std::string("\x00\x00\x01\x00", 4) + sized("n") + sized("s") + sized("c") +
                                 sized("m") + sized("r") + std::string("\x04\x03\x02\x01\x06\x05", 6);
    EXPECT_EQ(serialize_llm_commands(lists), expected);
}

TEST(LLMCommandFile, DamagedFilesKeepTheListsReadBeforeTheDamage) {
    const LLM_COMMAND_LISTS both = {std::vector<LLM_COMMAND>{full_command("a"), full_command("b")}, {full_command("c")}};
    const std::string image = serialize_llm_commands(both);
    // List 0 alone, without the empty list 1's count.
    const std::size_t list0_size = serialize_llm_commands({both[0], {}}).size() - 2;
    struct Case {
        const char* name;
        std::string image;
        std::size_t list0;
        std::size_t list1;
    };
    std::string huge_length = image;
    // The low byte of the length changes from 1 to 255, while the whole image has 187 bytes.
    huge_length[2] = '\xff';  // the first name's length runs past the end
    LLM_COMMAND_LISTS long_list;
    // The count may be large as long as the bytes for it are present.
    long_list[0].assign(120, full_command("x"));
    long_list[1] = {full_command("y")};
    // One full_command with a one-letter name takes 61 bytes in UTF-8, so the cut at 40 falls
    // inside the first command. Cutting the last byte costs the second list its single command but
    // leaves the first list's two.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"only count 0", std::string(2, '\0'), 0, 0},
        {"one byte", "\x01", 0, 0},
        {"cut in list 0", image.substr(0, 40), 0, 0},
        {"cut after list 0", image.substr(0, list0_size), 2, 0},
        {"cut in list 1", image.substr(0, image.size() - 1), 2, 0},
        {"length past the end", huge_length, 0, 0},
        {"whole", image, 2, 1},
        {"a count beyond 99 whose commands are all there", serialize_llm_commands(long_list), 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LLM_COMMAND_LISTS read = parse_llm_commands(c.image);
        EXPECT_EQ(read[0].size(), c.list0);
        EXPECT_EQ(read[1].size(), c.list1);
    }
    EXPECT_EQ(parse_llm_commands(image), both);
}

TEST(LLMCommandFile, TheUserFileComesBeforeTheShippedOne) {
    // The user file lies directly in its folder, the shipped one in "data" below the program
    // folder.
    TempDir user, program;
    std::filesystem::create_directories(program.path() / "data");
    const LLM_COMMAND_LISTS shipped = {std::vector<LLM_COMMAND>{full_command("shipped")}, {}};
    write_file_bytes(program.path() / "data" / "llm.cmd", serialize_llm_commands(shipped));
    EXPECT_EQ(read_llm_commands(user.path(), program.path()), shipped);

    // An empty user file is the user's: both lists empty, the shipped file not read.
    write_file_bytes(user.path() / "llm.cmd", "");
    EXPECT_EQ(read_llm_commands(user.path(), program.path()), LLM_COMMAND_LISTS{});

    const LLM_COMMAND_LISTS own = {std::vector<LLM_COMMAND>{}, {full_command("own")}};
    // An empty string returned means the write succeeded; the lists then come from the user file
    // although the shipped one still exists.
    ASSERT_EQ(write_llm_commands(user.path(), own), "");
    EXPECT_EQ(read_llm_commands(user.path(), program.path()), own);
    EXPECT_EQ(read_file_bytes(user.path() / "llm.cmd"), serialize_llm_commands(own));
    // Written through a temporary file that does not stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user.path()), {}), 1);

    // With neither folder present the result is two empty lists, not a failure.
    EXPECT_EQ(read_llm_commands(user.path() / "missing", program.path() / "missing"), LLM_COMMAND_LISTS{});
}

}  // namespace
}  // namespace qelt::llm
