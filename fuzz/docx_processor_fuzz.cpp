// Arbitrary bytes opened as a Word document: units, codes, saved state, split and merge, and the
// export of translations whose codes stay, move backwards through the text, or are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "processor_fuzzing.h"
#include "formats/word/docx_format_processor.h"
#include "text/language_support.h"

// An accepted document goes through a whole working session: its segments are fetched, given
// altered translations and exported, then its state is saved and loaded into a second processor,
// where a unit is split and merged. The first byte is part of the document and also supplies the
// option bits. A document that fails to open ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CDocxFormatProcessor processor(get_language_support(0));
    // Bit 0 chooses paragraph import, bit 3 omit_identical and bit 4 the last export argument:
    // 0x19 sets all three.
    std::uint32_t options = size > 0 && (data[0] & 1) ? IMPORT_BY_PARAGRAPH : 0;
    if (!fuzzing::open_bytes(processor, data, size, options).empty())
        return 0;
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    fuzzing::translate_units(processor, records, data[0]);
    // The process id keeps fuzzers running in parallel from writing to the same file.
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
    const std::optional<std::string> state = fuzzing::saved_state(processor);
    CDocxFormatProcessor restored(get_language_support(0));
    std::size_t position = 0;
    if (state && restored.load_state(state->data(), state->size(), position)) {
        restored.prepare_preview_model();
        PREVIEW_CHANGE change;
        if (!restored.units.empty()) {
            // The split point is half the size rounded down, so a text of size 5 is cut at 2.
            restored.split_unit(0, restored.get_unit_text(0).size() / 2, change);
            restored.merge_units(0, change);
        }
    }
    return 0;
}
