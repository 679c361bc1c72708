// Arbitrary bytes opened as an Excel workbook (the import options taken from the input): units,
// codes, split and merge, a round trip of the saved state, the export of translations whose codes
// stay, move backwards through the text or are dropped, and the bytes read as a saved state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "processor_fuzzing.h"
#include "formats/xlsx_format_processor.h"
#include "text/language_support.h"

namespace {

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
    CXlsxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = (choice & 1 ? IMPORT_BY_PARAGRAPH : 0) | (choice & 8 ? IMPORT_BY_LINE : 0);
    if (!fuzzing::open_bytes(processor, data, size, options).empty())
        return 0;
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    fuzzing::translate_units(processor, records, choice);
    const std::string exported = "/tmp/qelt-fuzz-xlsx-" + std::to_string(::getpid()) + ".xlsx";
    processor.export_records(exported, records, (choice >> 4) & 3);
    std::remove(exported.c_str());

    const std::optional<std::string> state = fuzzing::saved_state(processor);
    CXlsxFormatProcessor restored(get_language_support(0));
    std::size_t position = 0;
    if (state && restored.load_state(state->data(), state->size(), position)) {
        split_and_merge(restored);
        std::vector<TAG_CODE> codes;
        for (int i = 0; i < static_cast<int>(restored.units.size()); ++i)
            restored.get_unit_tags(codes, i);
        if (const auto copy = restored.clone())
            copy->get_unit_text(0);
    }
    return 0;
}
