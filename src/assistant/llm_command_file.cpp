/*
 * Packs one command into a byte image and back, and moves that image to and from disk. Reading
 * goes from file to image to parsed record, writing the other way. The functions that can fail
 * return a message to show, with an empty string for success.
 */
#include "assistant/llm_command_file.h"

#include "base/binary_io.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "textcore/spacing.h"

#include <optional>

namespace qelt {

std::string serialize_llm_command_file(const llm::LLM_COMMAND& command) {
    std::string image(llm_command_file_magic);
    append_u16(image, llm_command_file_version);
    llm::append_llm_command(image, command);
    return image;
}

std::string parse_llm_command_file(std::string_view image, llm::LLM_COMMAND& command) {
    BINARY_READER reader(image);
    std::string_view magic;
    if (!reader.read_bytes(llm_command_file_magic.size(), magic) || magic != llm_command_file_magic)
        return LLMI_WRONG_FILE;
    // The version is looked at only once the magic has matched, so a foreign file is reported as a
    // wrong file rather than a wrong version.
    std::uint16_t version = 0;
    if (!reader.read_u16(version) || version != llm_command_file_version)
        return LLMI_WRONG_VERSION;
    // Parsing fills a local record, so the caller's command stays untouched on every refusal.
    llm::LLM_COMMAND read;
    if (!llm::read_llm_command(reader, read))
        return LLMI_WRONG_FILE;
    read.name = std::string(trim_spaces(read.name));
    read.chat_prompt = std::string(trim_spaces(read.chat_prompt));
    if (read.name.empty() || read.chat_prompt.empty())
        return LLMI_WRONG_FILE;
    command = std::move(read);
    return {};
}

std::string read_llm_command_file(const std::filesystem::path& file, llm::LLM_COMMAND& command) {
    const std::optional<std::string> image = read_whole_file(file);
    if (!image)
        return LLMI_OPEN_ERROR;
    return parse_llm_command_file(*image, command);
}

std::string write_llm_command_file(const std::filesystem::path& file, const llm::LLM_COMMAND& command) {
    bool created = false;
    if (platform::write_file_atomically(file, serialize_llm_command_file(command), 0666, &created).empty())
        return {};
    // The flag tells the two failures apart: still false means the creating message, true means
    // the saving one.
    return created ? LLMI_SAVE_ERROR : LLMI_CREATE_ERROR;
}

}  // namespace qelt
