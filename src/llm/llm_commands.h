#pragma once
// The user's two lists of language-model commands and their file "llm.cmd": list 0 serves every
// project kind but proofreading, list 1 proofreading projects.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {
class BINARY_READER;
}

namespace qelt::llm {

// What a command asks of a sentence before it runs on it, and what its answer is. No other bit
// means anything; files carry the others through unchanged.
inline constexpr std::uint32_t LLM_CMD_MIN_SOURCE_LENGTH = 0x1;      // source of at least min_source_length UTF-16 units
inline constexpr std::uint32_t LLM_CMD_SKIP_NON_TRANSLATABLE = 0x2;  // not on an empty or non-translatable source
inline constexpr std::uint32_t LLM_CMD_ONLY_UNTRANSLATED = 0x10;     // only without a target text
inline constexpr std::uint32_t LLM_CMD_ONLY_TRANSLATED = 0x20;       // only with one; unless 0x10 is set too
inline constexpr std::uint32_t LLM_CMD_GENERATE_TRANSLATION = 0x100; // the answer may become the translation

// A named pair of prompt templates, the conditions under which it runs on a sentence and the
// rewrite of its result.
struct LLM_COMMAND {
    std::string name;
    std::string system_prompt;
    std::string chat_prompt;
    std::string match_pattern;
    std::string replacement;
    std::uint32_t flags = 0x32;
    std::uint16_t min_source_length = 0;
    bool operator==(const LLM_COMMAND&) const = default;
};

using LLM_COMMAND_LISTS = std::array<std::vector<LLM_COMMAND>, 2>;

inline constexpr std::string_view llm_command_file_name = "llm.cmd";

// One command as the command files hold it: the five texts (u32 byte count and UTF-8 bytes),
// u32 flags and u16 minimum length. A read that falls short fails.
bool read_llm_command(BINARY_READER& reader, LLM_COMMAND& command);
void append_llm_command(std::string& image, const LLM_COMMAND& command);

// Both lists from a file image. A list in which the image is damaged or cut short stays empty; a
// list read completely before the damage stays. Any count is taken whose commands are all there.
LLM_COMMAND_LISTS parse_llm_commands(std::string_view image);
std::string serialize_llm_commands(const LLM_COMMAND_LISTS& lists);

// The user's file in `user_folder`, else the shipped "data/llm.cmd" of the program folder; empty
// lists when neither opens.
LLM_COMMAND_LISTS read_llm_commands(const std::filesystem::path& user_folder,
                                    const std::filesystem::path& program_folder);
// Replaces the user's file through a temporary file; an error text, empty on success.
std::string write_llm_commands(const std::filesystem::path& user_folder, const LLM_COMMAND_LISTS& lists);

}  // namespace qelt::llm
