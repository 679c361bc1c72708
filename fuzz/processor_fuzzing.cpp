/*
 * Puts a document processor through opening, translating, previewing, restructuring and saving,
 * and leaves judging to the caller: error texts and saved bytes are returned, other results are
 * dropped. The later steps index units from 0, so the processor must already hold an opened file
 * or a loaded state. Translations go into the caller's records, matched to units by index, while
 * splitting and merging change the processor itself, so a unit count taken earlier may no longer
 * hold.
 */
#include "processor_fuzzing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "project/tag_code.h"

namespace qelt::fuzzing {

std::string open_bytes(CFileFormatProcessor& processor, const std::uint8_t* data, std::size_t size,
                       std::uint32_t& options) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return "no temporary file";
    std::fwrite(data, 1, size, file);
    std::fflush(file);
    // The flush must come first, since this path opens the file anew, from offset 0, and shows no
    // bytes still held in the stdio buffer. The path is good only until fclose.
    std::string error = processor.open_file("/proc/self/fd/" + std::to_string(fileno(file)), options);
    std::fclose(file);
    return error;
}

void translate_units(const CFileFormatProcessor& processor, std::vector<CTranslationRecord>& records,
                     std::uint8_t choice) {
    std::vector<TAG_CODE> codes;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        CTranslationRecord& record = records[i];
        record.target = (choice & 0x40) ? std::string() : record.source + " 译";
        processor.get_unit_tags(codes, i);
        const auto length = static_cast<std::uint32_t>(record.target.size());
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (choice & 2) {
                record.target_tags.push_back(codes[k]);
            } else if (choice & 4) {
                // With length 10 and codes A at 2 and B at 7 this gives B at 8, then A at 3; an
                // offset past the end becomes 0.
                const std::uint32_t mirrored = length - std::min(length, tag_offset(codes[k]));
                record.target_tags.push_back(tag_with_offset(codes[codes.size() - 1 - k], mirrored));
            }
        }
        if (choice & 0x80)
            record.target_tags.push_back(TAG_BOLD | TAG_CLOSING_BIT | (length / 2));
    }
}

void render_preview(CFileFormatProcessor& processor, std::size_t unit_count) {
    const std::string page = processor.get_preview_html(0);
    const std::string_view source = "<img src='";
    for (std::size_t image = page.find(source); image != std::string::npos; image = page.find(source, image + 1)) {
        const std::size_t start = image + source.size();
        std::vector<std::uint8_t> picture;
        // Without a closing quote find gives npos, and substr then cuts at the end of the page.
        processor.preview_storage->read_file(picture, page.substr(start, page.find('\'', start) - start), 0);
    }
    for (std::size_t unit = 0; unit < unit_count; ++unit)
        processor.get_unit_element_id(static_cast<int>(unit));
}

void split_and_merge(CFileFormatProcessor& processor, std::size_t unit_count) {
    PREVIEW_CHANGE changed;
    const int count = static_cast<int>(std::min<std::size_t>(unit_count, 8));
    for (int i = 0; i < count; ++i) {
        const std::size_t middle = processor.get_unit_text(i).size() / 2;
        if (processor.can_split_unit(i, middle))
            processor.split_unit(i, middle, changed);
    }
    for (int i = 0; i < count; ++i)
        processor.merge_units(i, changed);
}

std::optional<std::string> saved_state(CFileFormatProcessor& processor) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = ::open_memstream(&buffer, &size);
    if (stream == nullptr)
        return std::nullopt;
    const bool saved = processor.save_state(stream);
    // Closing makes buffer and size final, so they are read only afterwards; the buffer is then
    // ours to free, even when saving failed.
    std::fclose(stream);
    std::string bytes(buffer, size);
    std::free(buffer);
    if (!saved)
        return std::nullopt;
    return bytes;
}

}  // namespace qelt::fuzzing
