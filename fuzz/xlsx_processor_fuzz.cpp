// Arbitrary bytes opened as an Excel workbook (the import options taken from the input): units,
// codes, split and merge, a round trip of the saved state, the export of translations whose codes
// stay, move backwards through the text or are dropped, and the bytes read as a saved state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/xlsx_format_processor.h"
#include "text/language_support.h"

namespace {

// A translation of each unit; `choice` picks how its codes are carried over.
void translate(const qelt::CXlsxFormatProcessor& processor, std::vector<qelt::CTranslationRecord>& records,
               std::uint8_t choice) {
    using namespace qelt;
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
                const std::uint32_t mirrored = length - std::min(length, tag_offset(codes[k]));
                record.target_tags.push_back(tag_with_offset(codes[codes.size() - 1 - k], mirrored));
            }
        }
        if (choice & 0x80)
            record.target_tags.push_back(TAG_BOLD | TAG_CLOSING_BIT | (length / 2));
    }
}

std::string read_stream(std::FILE* stream) {
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        bytes.clear();
    return bytes;
}

void split_and_merge(qelt::CXlsxFormatProcessor& processor) {
    qelt::PREVIEW_CHANGE changed;
    const int count = static_cast<int>(std::min<std::size_t>(processor.units.size(), 8));
    for (int i = 0; i < count; ++i) {
        const std::size_t middle = processor.get_unit_text(i).size() / 2;
        if (processor.can_split_unit(i, middle))
            processor.split_unit(i, middle, changed);
    }
    for (int i = 0; i < count; ++i)
        processor.merge_units(i, changed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    {
        // The bytes as a stored state.
        CXlsxFormatProcessor stored(get_language_support(0));
        std::size_t position = 0;
        if (stored.load_state(reinterpret_cast<const char*>(data), size, position)) {
            std::vector<CTranslationRecord> records;
            stored.get_segments(records);
            split_and_merge(stored);
        }
    }
    std::FILE* input = std::tmpfile();
    if (input == nullptr)
        return 0;
    std::fwrite(data, 1, size, input);
    std::fflush(input);
    CXlsxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = (choice & 1 ? IMPORT_BY_PARAGRAPH : 0) | (choice & 8 ? IMPORT_BY_LINE : 0);
    const std::string error = processor.open_file("/proc/self/fd/" + std::to_string(fileno(input)), options);
    std::fclose(input);
    if (!error.empty())
        return 0;
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    translate(processor, records, choice);
    const std::string exported = "/tmp/qelt-fuzz-xlsx-" + std::to_string(::getpid()) + ".xlsx";
    processor.export_records(exported, records, (choice >> 4) & 3);
    std::remove(exported.c_str());

    std::FILE* state = std::tmpfile();
    if (state == nullptr)
        return 0;
    const bool saved = processor.save_state(state);
    const std::string bytes = read_stream(state);
    std::fclose(state);
    CXlsxFormatProcessor restored(get_language_support(0));
    std::size_t position = 0;
    if (saved && restored.load_state(bytes.data(), bytes.size(), position)) {
        split_and_merge(restored);
        std::vector<TAG_CODE> codes;
        for (int i = 0; i < static_cast<int>(restored.units.size()); ++i)
            restored.get_unit_tags(codes, i);
        if (const auto copy = restored.clone())
            copy->get_unit_text(0);
    }
    return 0;
}
