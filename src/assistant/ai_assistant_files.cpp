/*
 * Converts the assistant's lists and single commands to and from their byte images, and moves the
 * single-command file to and from disk. The parsers share the same small readers, which report a
 * cut image by returning false; each parser decides what that costs. Failures of the
 * single-command file come back as message texts, with an empty text for success.
 */
#include "assistant/ai_assistant_files.h"

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "textcore/spacing.h"

#include <optional>

namespace qelt {

namespace {

bool read_text(BINARY_READER& reader, std::string& text) {
    std::string_view bytes;
    if (!reader.read_sized_bytes(bytes)) return false;
    // Copies the bytes, so the text does not depend on the image staying alive.
    text.assign(bytes);
    return true;
}

bool read_config_entry(BINARY_READER& reader, AI_ASSISTANT_CONFIG& entry) {
    std::uint16_t enabled = 0;
    if (!read_text(reader, entry.code) || !reader.read_u16(enabled)) return false;
    // Any nonzero value counts as enabled; serialize_assistant_config writes it back as 1.
    entry.enabled = enabled != 0;
    return true;
}

bool read_command(BINARY_READER& reader, AI_ASSISTANT_COMMAND& command) {
    // The name comes first, as in append_command; the two must keep the same order, since nothing
    // in the image tells the fields apart.
    return read_text(reader, command.name) && read_text(reader, command.content);
}

void append_command(std::string& image, const AI_ASSISTANT_COMMAND& command) {
    append_sized_bytes(image, command.name);
    append_sized_bytes(image, command.content);
}

}  // namespace

std::vector<AI_ASSISTANT_CONFIG> parse_assistant_config(std::string_view image) {
    BINARY_READER reader(image);
    std::uint16_t count = 0;
    if (!reader.read_u16(count) || count == 0 || count > assistant_config_limit) return {};
    std::vector<AI_ASSISTANT_CONFIG> entries;
    for (std::uint16_t i = 0; i < count; ++i) {
        AI_ASSISTANT_CONFIG entry;
        // With a count of 3 and the image cut inside the third entry, the first two are returned.
        if (!read_config_entry(reader, entry)) break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string serialize_assistant_config(const std::vector<AI_ASSISTANT_CONFIG>& entries) {
    std::string image;
    append_u16(image, static_cast<std::uint16_t>(entries.size()));
    for (const AI_ASSISTANT_CONFIG& entry : entries) {
        append_sized_bytes(image, entry.code);
        append_u16(image, entry.enabled ? 1 : 0);
    }
    return image;
}

std::vector<AI_ASSISTANT_COMMAND> parse_assistant_commands(std::string_view image) {
    BINARY_READER reader(image);
    std::uint16_t count = 0;
    if (!reader.read_u16(count) || count == 0 || count > assistant_commands_limit) return {};
    // The count is already known to be at most 31 here, so a damaged one cannot cause a large
    // allocation.
    std::vector<AI_ASSISTANT_COMMAND> commands(count);
    for (AI_ASSISTANT_COMMAND& command : commands)
        if (!read_command(reader, command)) return {};
    return commands;
}

std::string serialize_assistant_commands(const std::vector<AI_ASSISTANT_COMMAND>& commands) {
    std::string image;
    append_u16(image, static_cast<std::uint16_t>(commands.size()));
    for (const AI_ASSISTANT_COMMAND& command : commands) append_command(image, command);
    return image;
}

std::string serialize_assistant_command_file(const AI_ASSISTANT_COMMAND& command) {
    std::string image(assistant_command_file_magic);
    append_u16(image, assistant_command_file_version);
    append_command(image, command);
    return image;
}

std::string parse_assistant_command_file(std::string_view image, AI_ASSISTANT_COMMAND& command) {
    BINARY_READER reader(image);
    std::string_view magic;
    // An image shorter than the magic is refused as a wrong file; one that ends right after it is
    // refused below as a wrong version.
    if (!reader.read_bytes(assistant_command_file_magic.size(), magic) || magic != assistant_command_file_magic)
        return LLMC_WRONG_FILE;
    std::uint16_t version = 0;
    if (!reader.read_u16(version) || version != assistant_command_file_version) return LLMC_WRONG_VERSION;
    // Read into a local first, so a refusal at any later step leaves the caller's command
    // untouched.
    AI_ASSISTANT_COMMAND read;
    if (!read_command(reader, read)) return LLMC_WRONG_FILE;
    // Trimming comes before the emptiness test, so a name of spaces alone is refused.
    read.name = std::string(trim_spaces(read.name));
    read.content = std::string(trim_spaces(read.content));
    if (read.name.empty() || read.content.empty()) return LLMC_WRONG_FILE;
    command = std::move(read);
    return {};
}

std::string read_assistant_command_file(const std::filesystem::path& file, AI_ASSISTANT_COMMAND& command) {
    const std::optional<std::string> image = read_whole_file(file);
    if (!image) return LLMC_OPEN_ERROR;
    return parse_assistant_command_file(*image, command);
}

std::string write_assistant_command_file(const std::filesystem::path& file, const AI_ASSISTANT_COMMAND& command) {
    bool created = false;
    // An empty result means the write succeeded. Otherwise the flag selects the text: a save error
    // if it was set, a create error if not.
    if (platform::write_file_atomically(file, serialize_assistant_command_file(command), 0666, &created).empty())
        return {};
    return created ? LLMC_SAVE_ERROR : LLMC_CREATE_ERROR;
}

}  // namespace qelt
