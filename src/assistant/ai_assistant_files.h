#pragma once
// The AI assistant's files: "assistant.cfg" (the user's order and visibility of the assistants),
// "assistant.cmd" (the user's commands) and the ".llmc" file through which one command travels
// between users. All little-endian; the two lists start with a u16 count and have no magic.

#include "assistant/llm_command_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The stored state of one assistant.
struct AI_ASSISTANT_CONFIG {
    std::string code;
    bool enabled = true;
    bool operator==(const AI_ASSISTANT_CONFIG&) const = default;
};

// One of the user's commands: a name and the prompt template it expands.
struct AI_ASSISTANT_COMMAND {
    std::string name;
    std::string content;
    bool operator==(const AI_ASSISTANT_COMMAND&) const = default;
};

inline constexpr std::string_view assistant_config_file_name = "assistant.cfg";
inline constexpr std::string_view assistant_commands_file_name = "assistant.cmd";
inline constexpr std::size_t assistant_config_limit = 255;
inline constexpr std::size_t assistant_commands_limit = 31;

// The entries of an "assistant.cfg" image: none unless the count is 1..255; entries read whole
// before a cut or damage are kept.
std::vector<AI_ASSISTANT_CONFIG> parse_assistant_config(std::string_view image);
std::string serialize_assistant_config(const std::vector<AI_ASSISTANT_CONFIG>& entries);

// The commands of an "assistant.cmd" image: none unless the count is 1..31 and every command is
// there whole.
std::vector<AI_ASSISTANT_COMMAND> parse_assistant_commands(std::string_view image);
std::string serialize_assistant_commands(const std::vector<AI_ASSISTANT_COMMAND>& commands);

inline constexpr std::string_view assistant_command_file_magic = "LLMC";
inline constexpr std::uint16_t assistant_command_file_version = 0x0100;

// The refusals of the language-model command files hold for these files too.
inline constexpr const char* LLMC_WRONG_FILE = LLMI_WRONG_FILE;
inline constexpr const char* LLMC_WRONG_VERSION = LLMI_WRONG_VERSION;
inline constexpr const char* LLMC_OPEN_ERROR = LLMI_OPEN_ERROR;
inline constexpr const char* LLMC_CREATE_ERROR = "建立命令文件出错。";
inline constexpr const char* LLMC_SAVE_ERROR = "保存命令文件出错。";

// A ".llmc" image: "LLMC", u16 version 0x0100, the name and the content (u32 byte count, UTF-8).
std::string serialize_assistant_command_file(const AI_ASSISTANT_COMMAND& command);
// Reads the command of a ".llmc" image; name and content are trimmed of spaces, tabs, CR and LF,
// and a file where either is then empty is refused. The refusal's text, empty on success (the
// command is then replaced). Bytes after the content are ignored.
std::string parse_assistant_command_file(std::string_view image, AI_ASSISTANT_COMMAND& command);
std::string read_assistant_command_file(const std::filesystem::path& file, AI_ASSISTANT_COMMAND& command);
// Replaces the file through a temporary file, so a failed export leaves what was there.
std::string write_assistant_command_file(const std::filesystem::path& file, const AI_ASSISTANT_COMMAND& command);

}  // namespace qelt
