// Arbitrary bytes opened as an Excel workbook (the import options taken from the input): units,
// codes, split and merge, a round trip of the saved state, the export of translations whose codes
// stay, move backwards through the text or are dropped, and the bytes read as a saved state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "processor_fuzzing.h"
#include "formats/excel/xlsx_format_processor.h"
#include "text/language_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    fuzzing::read_bytes_as_state<CXlsxFormatProcessor>(data, size);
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
        fuzzing::split_and_merge(restored, restored.units.size());
        std::vector<TAG_CODE> codes;
        for (int i = 0; i < static_cast<int>(restored.units.size()); ++i)
            restored.get_unit_tags(codes, i);
        if (const auto copy = restored.clone())
            copy->get_unit_text(0);
    }
    return 0;
}
