#pragma once
// The file through which one language-model command travels between users (".llmi"): "LLMI",
// u16 version 0x0100, then the command as the command lists store it. Bytes after it are ignored.

#include "llm/llm_commands.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qelt {

inline constexpr std::string_view llm_command_file_magic = "LLMI";
inline constexpr std::uint16_t llm_command_file_version = 0x0100;

inline constexpr const char* LLMI_WRONG_FILE = "不正确的文件。";
inline constexpr const char* LLMI_WRONG_VERSION = "不正确的文件版本。";
inline constexpr const char* LLMI_OPEN_ERROR = "打开文件出错。";
inline constexpr const char* LLMI_CREATE_ERROR = "建立指令文件出错。";
inline constexpr const char* LLMI_SAVE_ERROR = "保存指令文件出错。";

std::string serialize_llm_command_file(const llm::LLM_COMMAND& command);

// Reads the command of a file image into a fresh record; its name and chat prompt are trimmed of
// spaces, tabs, CR and LF, and a file where either is then empty is refused. The refusal's text,
// empty on success (the command is then replaced).
std::string parse_llm_command_file(std::string_view image, llm::LLM_COMMAND& command);

std::string read_llm_command_file(const std::filesystem::path& file, llm::LLM_COMMAND& command);
// Replaces the file through a temporary file, so a failed export leaves what was there.
std::string write_llm_command_file(const std::filesystem::path& file, const llm::LLM_COMMAND& command);

}  // namespace qelt
