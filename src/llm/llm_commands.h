#pragma once
// The user's two lists of language-model commands and their file "llm.cmd": list 0 serves every
// project kind but proofreading, list 1 proofreading projects.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::llm {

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
