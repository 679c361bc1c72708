// Arbitrary bytes opened as a Word document: units, codes, saved state, split and merge.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/docx_format_processor.h"
#include "text/language_support.h"

namespace {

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
        PREVIEW_ELEMENT_IDS changed;
        if (!restored.units.empty()) {
            restored.split_unit(0, restored.get_unit_text(0).size() / 2, changed);
            restored.merge_units(0, changed);
        }
    }
    return 0;
}
