/*
 * Pins the byte layout of one exported LLM command and the answers its reader and writer give on
 * failure. A small command and its hex image form a matched pair: the in-memory functions are
 * checked against it, then the file functions, and the damaged images are spliced from the same
 * bytes. Success is an empty string and failure one of the LLMI_ messages.
 */
#include "assistant/llm_command_file.h"

#include "testing/hex_bytes.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qelt {
namespace {

using testing::from_hex;
using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

llm::LLM_COMMAND small_command() {
    llm::LLM_COMMAND command;
    command.name = "A";
    command.chat_prompt = "x";
    command.flags = 0x132;
    command.min_source_length = 5;
    return command;
}

// Numbers are little-endian: flags 0x132 stand as 32 01 00 00. A text is a four-byte count and
// then its bytes, so the name count sits at offset 6, its A at 10, the chat prompt count at 15,
// its x at 19 and the flags at 28, 34 bytes in total. The cases below cut at these offsets.
const std::string small_file = from_hex("4C4C4D49 0001 01000000 41 00000000 01000000 78 00000000 00000000 32010000 0500");

TEST(LLMCommandFile, BytesArePinned) {
    EXPECT_EQ(serialize_llm_command_file(small_command()), small_file);
    llm::LLM_COMMAND read;
    EXPECT_EQ(parse_llm_command_file(small_file, read), "");
    EXPECT_EQ(read, small_command());
}

TEST(LLMCommandFile, RefusalsAndTrailingBytes) {
    struct Case {
        const char* name;
        std::string image;
        std::string error;
    };
    const std::string header = small_file.substr(0, 6);
    // The magic is judged before the version: three bytes give the wrong-file message, the bare
    // magic the wrong-version one. Images with a zero byte in the version need the explicit length
    // of 6, or the literal would end there.
    const Case cases[] = {
        {"empty", "", LLMI_WRONG_FILE},
        {"short magic", "LLM", LLMI_WRONG_FILE},
        {"wrong magic", "LLMC" + small_file.substr(4), LLMI_WRONG_FILE},
        {"no version", "LLMI", LLMI_WRONG_VERSION},
        {"half a version", "LLMI\x01", LLMI_WRONG_VERSION},
        {"version 0x0101", std::string("LLMI\x01\x01", 6) + small_file.substr(6), LLMI_WRONG_VERSION},
        {"version 0x00FF", std::string("LLMI\xFF\x00", 6) + small_file.substr(6), LLMI_WRONG_VERSION},
        {"header only", header, LLMI_WRONG_FILE},
        {"cut before the minimum length", small_file.substr(0, small_file.size() - 1), LLMI_WRONG_FILE},
        {"count beyond the file", header + from_hex("FFFFFFFF") + "A", LLMI_WRONG_FILE},
        {"name of blanks", header + from_hex("03000000") + " \r\n" + small_file.substr(11), LLMI_WRONG_FILE},
        {"chat prompt of blanks",
         small_file.substr(0, 15) + from_hex("02000000") + "\r\n" + small_file.substr(20), LLMI_WRONG_FILE},
        {"trailing bytes", small_file + "garbage", ""},
        {"whole file", small_file, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        llm::LLM_COMMAND read;
        // A refused image must leave the caller's command as it was, so a marker name is set first
        // and looked for afterwards.
        read.name = "untouched";
        EXPECT_EQ(parse_llm_command_file(c.image, read), c.error);
        if (c.error.empty())
            EXPECT_EQ(read, small_command());
        else
            EXPECT_EQ(read.name, "untouched");
    }
}

TEST(LLMCommandFile, RoundTripTrimsNameAndChatPromptOnly) {
    llm::LLM_COMMAND command;
    command.name = "  润色 \n";
    command.system_prompt = " 你是译者。\r\n";
    command.chat_prompt = "\r\n请润色：{{SourceSentence}}\r\n";
    command.match_pattern = " (.*) ";
    command.replacement = "$1 ";
    // Extreme values, 32 set bits here and the largest two-byte length below, show that the file
    // neither masks nor narrows them.
    command.flags = 0xFFFFFFFF;
    command.min_source_length = 65535;
    TempDir folder;
    const auto file = folder / "润色.llmi";
    ASSERT_EQ(write_llm_command_file(file, command), "");
    llm::LLM_COMMAND read;
    ASSERT_EQ(read_llm_command_file(file, read), "");
    llm::LLM_COMMAND expected = command;
    expected.name = "润色";
    expected.chat_prompt = "请润色：{{SourceSentence}}";
    EXPECT_EQ(read, expected);
}

TEST(LLMCommandFile, EmptyTextsTravelAsZeroCounts) {
    TempDir folder;
    const auto file = folder / "a.llmi";
    ASSERT_EQ(write_llm_command_file(file, small_command()), "");
    EXPECT_EQ(read_file_bytes(file), small_file);
}

TEST(LLMCommandFile, FailedWritesLeaveWhatWasThere) {
    TempDir folder;
    llm::LLM_COMMAND read;
    EXPECT_EQ(read_llm_command_file(folder / "missing.llmi", read), LLMI_OPEN_ERROR);
    EXPECT_EQ(write_llm_command_file(folder / "no-such-folder" / "a.llmi", small_command()), LLMI_CREATE_ERROR);

    // Written in full beside it, but a folder of that name cannot be replaced: it stays whole.
    const auto taken = folder / "taken.llmi";
    std::filesystem::create_directory(taken);
    write_file_bytes(taken / "inside", "kept");
    EXPECT_EQ(write_llm_command_file(taken, small_command()), LLMI_SAVE_ERROR);
    EXPECT_EQ(read_file_bytes(taken / "inside"), "kept");
    // One entry means that neither failed write left a partial file: the folder holds taken.llmi
    // and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace qelt
