// Arbitrary bytes opened as a Word document: units, codes, saved state, split and merge, and the
// export of translations whose codes stay, move backwards through the text, or are dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/docx_format_processor.h"
#include "text/language_support.h"

namespace {

// A translation of each unit; the input's first byte picks how its codes are carried over.
void translate(qelt::CDocxFormatProcessor& processor, std::vector<qelt::CTranslationRecord>& records,
               std::uint8_t choice) {
    using namespace qelt;
    std::vector<TAG_CODE> codes;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        CTranslationRecord& record = records[i];
        record.target = record.source + " 译";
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
    }
}

std::string read_stream(std::FILE* stream) {
    std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        bytes.clear();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    std::FILE* input = std::tmpfile();
    if (input == nullptr)
        return 0;
    std::fwrite(data, 1, size, input);
    std::fflush(input);
    CDocxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = size > 0 && (data[0] & 1) ? IMPORT_BY_PARAGRAPH : 0;
    const std::string error =
        processor.open_file("/proc/self/fd/" + std::to_string(fileno(input)), options);
    std::fclose(input);
    if (!error.empty())
        return 0;
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    translate(processor, records, data[0]);
    const std::string exported = "/tmp/qelt-fuzz-docx-" + std::to_string(::getpid()) + ".docx";
    EXPORT_OPTIONS export_options;
    export_options.omit_identical = (data[0] >> 3) & 1;
    processor.export_records(exported, records, export_options, (data[0] >> 4) & 1);
    std::remove(exported.c_str());
    std::vector<TAG_CODE> codes;
    for (int i = 0; i < static_cast<int>(processor.units.size()); ++i) {
        processor.get_unit_tags(codes, i);
        processor.get_unit_element_id(i);
    }
    std::FILE* state = std::tmpfile();
    if (state == nullptr)
        return 0;
    const bool saved = processor.save_state(state);
    const std::string bytes = read_stream(state);
    std::fclose(state);
    CDocxFormatProcessor restored(get_language_support(0));
    std::size_t position = 0;
    if (saved && restored.load_state(bytes.data(), bytes.size(), position)) {
        restored.prepare_preview_model();
        PREVIEW_CHANGE change;
        if (!restored.units.empty()) {
            restored.split_unit(0, restored.get_unit_text(0).size() / 2, change);
            restored.merge_units(0, change);
        }
    }
    return 0;
}
