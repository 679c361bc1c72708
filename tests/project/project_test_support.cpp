/*
 * Builds project images piece by piece in the order they are stored, so that tests can make valid,
 * older or damaged files without a CProjectFile. A whole image is project_prologue, then a root
 * folder made of folder_head and its children, then project_epilogue; the pieces are strings
 * joined with +. The empty dictionary and memory parts come from the databases' own write methods,
 * caught in memory by write_to_bytes.
 */
#include "project/project_test_support.h"

#include <cstdlib>
#include <cstring>

#include "base/binary_io.h"
#include "project/dictionary_database.h"
#include "project/tm_database.h"

namespace qelt::testing {

std::string write_to_bytes(const std::function<bool(std::FILE*)>& writer) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&buffer, &size);
    const bool written = writer(stream);
    // The stream sets buffer and size only when it is flushed or closed, so the close must come
    // before the string is built. The buffer is malloc memory that the caller has to free.
    std::fclose(stream);
    std::string bytes = written ? std::string(buffer, size) : std::string();
    std::free(buffer);
    return bytes;
}

std::string project_bytes(CProjectFile& project) {
    return write_to_bytes([&](std::FILE* stream) { return project.save(stream); });
}

std::string empty_dictionary_image(std::uint16_t source_language, std::uint16_t target_language) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.source_language = source_language;
    dictionary.target_language = target_language;
    return write_to_bytes([&](std::FILE* stream) { return dictionary.write(stream); });
}

std::string empty_memory_image(std::uint16_t source_language, std::uint16_t target_language) {
    CDynamicTMDatabase memory;
    memory.source_language = source_language;
    memory.target_language = target_language;
    return write_to_bytes([&](std::FILE* stream) { return memory.write(stream); });
}

// The fields up to the target language take 4 + 4 + 2 + 4 + 2 + 2 = 18 bytes, the part the
// peek_project_header test cuts out.
std::string project_prologue(const PROJECT_HEADER& header, std::string_view binding, std::string_view extension) {
    std::string image(header.magic);
    append_u32(image, header.reader_version);
    append_u16(image, header.layout);
    append_u32(image, header.options);
    append_u16(image, header.source_language);
    append_u16(image, header.target_language);
    char rate[sizeof(double)];
    std::memcpy(rate, &header.min_match_rate, sizeof rate);
    image.append(rate, sizeof rate);
    append_u32(image, header.reserved);
    for (int list = 0; list < 3; ++list)
        append_u32(image, 0);
    // Layout 0x0200 writes neither text, 0x0201 the binding alone, 0x0202 and above both; a text
    // given for a lower layout is dropped without notice.
    if (header.layout >= 0x0201)
        append_sized_bytes(image, binding);
    if (header.layout >= 0x0202)
        append_sized_bytes(image, extension);
    return image;
}

// child_count is written as given: the caller must append that many entries right after.
std::string folder_head(std::u16string_view name, std::uint16_t child_count) {
    std::string image;
    append_u16(image, 0);
    append_wide_string(image, name);
    append_u16(image, child_count);
    return image;
}

std::string project_epilogue(std::uint16_t source_language, std::uint16_t target_language) {
    return empty_dictionary_image(source_language, target_language) + empty_memory_image(source_language, target_language) +
           "QNTR";
}

// bytes is a copy, so the caller's image stays whole. offset + width must lie inside it, and width
// may not pass the 4 bytes of value.
std::string patched(std::string bytes, const FIELD_PATCH& patch) {
    std::memcpy(bytes.data() + patch.offset, &patch.value, patch.width);
    return bytes;
}

std::string data_file_entry(std::u16string_view name, const std::vector<std::string>& units, std::uint16_t version,
                            std::string_view revision_block) {
    std::string image;
    append_u16(image, 1);
    append_wide_string(image, name);
    append_u16(image, version);
    append_u32(image, 0);          // file value
    append_sized_bytes(image, "");  // file text
    image += revision_block;
    append_u16(image, 1);  // plain text processor
    append_u32(image, 0);  // its options
    append_u32(image, static_cast<std::uint32_t>(units.size()));
    // The units are written twice, here as processor state with indexes from 0, then as records
    // with ids from 1: two units give indexes 0, 1 and ids 1, 2.
    for (std::size_t i = 0; i < units.size(); ++i) {
        append_sized_bytes(image, units[i]);
        append_u32(image, static_cast<std::uint32_t>(i));
    }
    append_u32(image, static_cast<std::uint32_t>(units.size()));
    for (std::size_t i = 0; i < units.size(); ++i) {
        append_u32(image, 0);                                   // flags
        append_u32(image, static_cast<std::uint32_t>(i + 1));  // id
        append_u32(image, 0);                                   // value
        append_sized_bytes(image, units[i]);
        append_sized_bytes(image, "");
        append_sized_bytes(image, "");
        append_u32(image, 0);
        append_u32(image, 0);
    }
    return image + empty_memory_image();
}

}  // namespace qelt::testing
