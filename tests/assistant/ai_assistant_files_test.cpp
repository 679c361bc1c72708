/*
 * Pins the byte layout of three assistant files: the config of shown and hidden assistants, the
 * command list, and the export file of a single command. Small helpers build images by hand, and
 * the tests compare them with the serializers and feed whole, cut and padded versions to the
 * parsers. The formats share little-endian numbers and strings with a four-byte length in front,
 * but differ in how they treat damage: the config keeps the entries before a cut, while the
 * command list is dropped whole.
 */
#include "assistant/ai_assistant_files.h"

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

// Writes the low byte first, so 0x100 becomes 00 01.
std::string u16(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// A config entry as the file holds it.
std::string config_entry(std::string_view code, unsigned enabled) {
    // Only the lowest of the four length bytes is filled in, which limits the code to 255 bytes.
    // The length counts bytes, not characters: "B" gives 01 00 00 00 42, followed by the two flag
    // bytes.
    std::string bytes = from_hex("00000000");
    bytes[0] = static_cast<char>(code.size());
    return bytes + std::string(code) + u16(enabled);
}

std::string sized(std::string_view text) {
    std::string bytes = from_hex("00000000");
    bytes[0] = static_cast<char>(text.size());
    return bytes + std::string(text);
}

// For an index below ten, a command takes 11 bytes: 4 + 2 for a name such as n0 and 4 + 1 for the
// content. The cut positions in the tests below rely on this.
std::string commands_image(unsigned count) {
    std::string image = u16(count);
    for (unsigned i = 0; i < count; ++i) image += sized("n" + std::to_string(i)) + sized("c");
    return image;
}

TEST(AssistantConfigFile, BytesArePinnedBothWays) {
    const std::vector<AI_ASSISTANT_CONFIG> entries{{"B", true}, {"", false}, {"代码", true}};
    const std::string image = u16(3) + config_entry("B", 1) + config_entry("", 0) + config_entry("代码", 1);
    EXPECT_EQ(serialize_assistant_config(entries), image);
    EXPECT_EQ(parse_assistant_config(image), entries);
}

TEST(AssistantConfigFile, CountsAndCutsDecideWhatIsKept) {
    struct Case {
        const char* name;
        std::string image;
        std::size_t kept;
    };
    std::string many_255 = u16(255);
    std::string many_256 = u16(256);
    // The first image holds exactly 255 entries and the second 256, so both counts match their
    // data and the second can fail on its count alone.
    for (int i = 0; i < 256; ++i) {
        if (i < 255) many_255 += config_entry("x", 1);
        many_256 += config_entry("x", 1);
    }
    // These entries are 7 bytes long, so taking off 4 leaves three bytes of the third and taking
    // off 1 leaves half of its flag. Either way the two whole entries before it are kept.
    const std::string three = config_entry("A", 1) + config_entry("B", 0) + config_entry("C", 1);
    const Case cases[] = {
        {"empty", "", 0},
        {"half a count", "\x01", 0},
        {"count 0", u16(0) + three, 0},
        {"count 255", many_255, 255},
        {"count 256", many_256, 0},
        {"third entry cut in its code", u16(3) + three.substr(0, three.size() - 4), 2},
        {"third entry cut in its flag", u16(3) + three.substr(0, three.size() - 1), 2},
        {"length beyond the file", u16(1) + from_hex("FFFFFFFF") + "A" + u16(1), 0},
        {"fewer entries than counted", u16(5) + three, 3},
        {"any non-zero flag shows", u16(1) + config_entry("A", 0x100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_assistant_config(c.image).size(), c.kept);
    }
    // 0x100 has a zero low byte, so this fails if just the first byte of the flag is looked at.
    EXPECT_TRUE(parse_assistant_config(u16(1) + config_entry("A", 0x100)).front().enabled);
}

TEST(AssistantCommandsFile, BytesArePinnedBothWays) {
    const std::vector<AI_ASSISTANT_COMMAND> commands{{"翻译", "把{{SourceSentence}}译成中文"}, {"", ""}};
    const std::string image = u16(2) + sized("翻译") + sized("把{{SourceSentence}}译成中文") + sized("") + sized("");
    EXPECT_EQ(serialize_assistant_commands(commands), image);
    EXPECT_EQ(parse_assistant_commands(image), commands);
}

TEST(AssistantCommandsFile, ACutOrACountOutOfRangeGivesNoCommands) {
    struct Case {
        const char* name;
        std::string image;
        std::size_t kept;
    };
    const std::string three = commands_image(3);
    // Counts from 1 to 31 are accepted. Taking 1 byte off removes the last content, and taking 7
    // of the last command's 11 leaves the length of its name without the name. Bytes after the
    // last counted command are ignored.
    const Case cases[] = {
        {"empty", "", 0},
        {"count 0", u16(0), 0},
        {"count 1", commands_image(1), 1},
        {"count 31", commands_image(31), 31},
        {"count 32", commands_image(32), 0},
        {"cut in the last content", three.substr(0, three.size() - 1), 0},
        {"cut in the last name", three.substr(0, three.size() - 7), 0},
        {"fewer commands than counted", u16(4) + three.substr(2), 0},
        {"trailing bytes", three + "xyz", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_assistant_commands(c.image).size(), c.kept);
    }
}

// The layout is the four letters LLMC, the version 0x0100 stored as 00 01, then name and content,
// each with its four-byte length: 16 bytes in all.
const std::string small_llmc = from_hex("4C4C4D43 0001 01000000 41 01000000 78");

TEST(AssistantCommandExportFile, BytesArePinned) {
    EXPECT_EQ(serialize_assistant_command_file({"A", "x"}), small_llmc);
    AI_ASSISTANT_COMMAND read;
    EXPECT_EQ(parse_assistant_command_file(small_llmc, read), "");
    EXPECT_EQ(read, (AI_ASSISTANT_COMMAND{"A", "x"}));
}

TEST(AssistantCommandExportFile, RefusalsTrimsAndTrailingBytes) {
    struct Case {
        const char* name;
        std::string image;
        std::string error;
    };
    const std::string header = small_llmc.substr(0, 6);
    // The magic is checked before the version, so "LLMC" with half a version reports the wrong
    // version, not the wrong file. Name and content are trimmed, and either one being blank after
    // that refuses the file.
    const Case cases[] = {
        {"3 bytes", "LLM", LLMC_WRONG_FILE},
        {"wrong magic", "LLMI" + small_llmc.substr(4), LLMC_WRONG_FILE},
        {"LLMC and one byte", "LLMC\x01", LLMC_WRONG_VERSION},
        {"version 0x0101", std::string("LLMC\x01\x01", 6) + small_llmc.substr(6), LLMC_WRONG_VERSION},
        {"header only", header, LLMC_WRONG_FILE},
        {"name longer than the file", header + from_hex("FFFFFFFF") + "A", LLMC_WRONG_FILE},
        {"content cut", small_llmc.substr(0, small_llmc.size() - 1), LLMC_WRONG_FILE},
        {"blank content", header + sized("A") + sized(" \t\r\n"), LLMC_WRONG_FILE},
        {"blank name", header + sized("  ") + sized("x"), LLMC_WRONG_FILE},
        {"empty name", header + sized("") + sized("x"), LLMC_WRONG_FILE},
        {"spaces around both", header + sized(" A\r\n") + sized("\tx "), ""},
        {"trailing bytes", small_llmc + "more", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset values show that a refused file leaves the caller's command as it was.
        AI_ASSISTANT_COMMAND read{"untouched", "untouched"};
        EXPECT_EQ(parse_assistant_command_file(c.image, read), c.error);
        const AI_ASSISTANT_COMMAND expected = c.error.empty() ? AI_ASSISTANT_COMMAND{"A", "x"} : AI_ASSISTANT_COMMAND{"untouched", "untouched"};
        EXPECT_EQ(read, expected);
    }
}

TEST(AssistantCommandExportFile, WritingReplacesTheFileOrLeavesItWhole) {
    TempDir folder;
    const std::filesystem::path file = folder / "A.llmc";
    // The old content is longer than the 16 bytes written over it. The parser ignores trailing
    // bytes, so only the byte comparison below would reveal a leftover tail.
    write_file_bytes(file, "an older and longer file than the command");
    EXPECT_EQ(write_assistant_command_file(file, {"A", "x"}), "");
    EXPECT_EQ(read_file_bytes(file), small_llmc);
    AI_ASSISTANT_COMMAND read;
    EXPECT_EQ(read_assistant_command_file(file, read), "");
    EXPECT_EQ(read, (AI_ASSISTANT_COMMAND{"A", "x"}));

    EXPECT_EQ(read_assistant_command_file(folder / "missing.llmc", read), LLMC_OPEN_ERROR);
    // The parent folder does not exist, and the writer reports that instead of creating it.
    EXPECT_EQ(write_assistant_command_file(folder / "no folder" / "A.llmc", {"A", "x"}), LLMC_CREATE_ERROR);
}

}  // namespace
}  // namespace qelt
