/*
 * Loads and saves the two command lists as one binary image. Reading takes the first file that
 * opens, the user's before the program's, and decodes list after list, each a 16-bit count
 * followed by its commands. Writing builds the whole image in memory and then replaces the user's
 * file in one step. The read and append functions for a command must keep the same field order,
 * since nothing in the image names a field.
 */
#include "llm/llm_commands.h"

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"

#include <algorithm>
#include <span>

namespace qelt::llm {

namespace {

bool read_text(BINARY_READER& reader, std::string& text) {
    std::string_view bytes;
    if (!reader.read_sized_bytes(bytes)) return false;
    text = std::string(bytes);
    return true;
}

// False when the list is damaged; it is then left empty.
bool read_list(BINARY_READER& reader, std::vector<LLM_COMMAND>& list) {
    std::uint16_t count = 0;
    if (!reader.read_u16(count)) return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        LLM_COMMAND command;
        if (!read_llm_command(reader, command)) {
            list.clear();
            return false;
        }
        list.push_back(std::move(command));
    }
    return true;
}

}  // namespace

// Stops at the first field that falls short, so on failure the command may be partly filled and
// the caller has to discard it.
bool read_llm_command(BINARY_READER& reader, LLM_COMMAND& command) {
    return read_text(reader, command.name) && read_text(reader, command.system_prompt) &&
           read_text(reader, command.chat_prompt) && read_text(reader, command.match_pattern) &&
           read_text(reader, command.replacement) && reader.read_u32(command.flags) &&
           reader.read_u16(command.min_source_length);
}

// A command with five empty texts takes 26 bytes: five 4-byte counts, 4 bytes of flags and 2 of
// minimum length.
void append_llm_command(std::string& image, const LLM_COMMAND& command) {
    for (const std::string* text :
         {&command.name, &command.system_prompt, &command.chat_prompt, &command.match_pattern, &command.replacement})
        append_sized_bytes(image, *text);
    append_u32(image, command.flags);
    append_u16(image, command.min_source_length);
}

LLM_COMMAND_LISTS parse_llm_commands(std::string_view image) {
    LLM_COMMAND_LISTS lists;
    BINARY_READER reader(image);
    // Nothing marks where a list begins, so after a damaged one the next cannot be found and stays
    // empty too.
    for (auto& list : lists)
        if (!read_list(reader, list)) break;
    return lists;
}

std::string serialize_llm_commands(const LLM_COMMAND_LISTS& lists) {
    std::string image;
    for (const auto& list : lists) {
        // The count is 16 bits wide: a longer list keeps its first commands, and the file stays whole.
        const std::size_t count = std::min<std::size_t>(list.size(), UINT16_MAX);
        append_u16(image, static_cast<std::uint16_t>(count));
        for (const LLM_COMMAND& command : std::span(list).first(count))
            append_llm_command(image, command);
    }
    return image;
}

LLM_COMMAND_LISTS read_llm_commands(const std::filesystem::path& user_folder,
                                    const std::filesystem::path& program_folder) {
    std::optional<std::string> image = read_whole_file(user_folder / llm_command_file_name);
    // Only a user file that could not be read leads here; a damaged one is still parsed and not
    // replaced by the shipped commands.
    if (!image) image = read_whole_file(program_folder / "data" / llm_command_file_name);
    return image ? parse_llm_commands(*image) : LLM_COMMAND_LISTS{};
}

std::string write_llm_commands(const std::filesystem::path& user_folder, const LLM_COMMAND_LISTS& lists) {
    return platform::write_file_atomically(user_folder / llm_command_file_name, serialize_llm_commands(lists));
}

}  // namespace qelt::llm
