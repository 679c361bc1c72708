// Arbitrary bytes opened as a plain-text file with an option word and a splitter taken from the
// input, split and merged at places the input chooses, saved and restored (the restored document
// must equal the saved one), exported in all three forms and shown as a preview; the same bytes
// are also read as a saved state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "processor_fuzzing.h"
#include "formats/text/txt_format_processor.h"
#include "project/data_file.h"
#include "text/language_support.h"

namespace {

// The first bytes steer the run; the rest is the file.
struct FUZZ_INPUT {
    std::uint32_t options = 0;
    std::uint8_t language = 0;
    std::uint8_t edits[8] = {};
    const std::uint8_t* text = nullptr;
    std::size_t text_size = 0;
};

constexpr std::size_t kHeadSize = 4 + 1 + 8;

FUZZ_INPUT read_input(const std::uint8_t* data, std::size_t size) {
    FUZZ_INPUT input;
    if (size < kHeadSize)
        return input;
    std::memcpy(&input.options, data, 4);
    input.language = data[4];
    std::memcpy(input.edits, data + 5, sizeof input.edits);
    input.text = data + kHeadSize;
    input.text_size = size - kHeadSize;
    return input;
}

// Splits and merges at the places the edit bytes choose, through the data file so that its
// records follow.
void edit_units(qelt::CDataFile& file, const std::uint8_t (&edits)[8]) {
    for (std::size_t k = 0; k + 1 < sizeof edits; k += 2) {
        if (file.records.empty())
            return;
        const int unit = edits[k] % static_cast<int>(file.records.size());
        qelt::PREVIEW_CHANGE change;
        if (edits[k + 1] == 0xFF) {
            file.merge_units(unit, change);
            continue;
        }
        const std::size_t length = file.processor->get_unit_text(unit).size();
        file.split_unit(unit, length == 0 ? 0 : edits[k + 1] % (length + 1), change);
        if (file.records.size() != static_cast<qelt::CTxtFormatProcessor&>(*file.processor).units.size())
            __builtin_trap();
    }
}

void translate(std::vector<qelt::CTranslationRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i % 3 == 0)
            records[i].target = records[i].source + " 译";
        else if (i % 3 == 1)
            records[i].flags = qelt::RECORD_TARGET_IS_SOURCE;
    }
}

void export_all(qelt::CTxtFormatProcessor& processor, const std::vector<qelt::CTranslationRecord>& records,
                std::uint32_t steering) {
    using namespace qelt;
    EXPORT_OPTIONS options;
    options.keep_source_when_empty = steering & 1;
    options.omit_identical = (steering >> 1) & 1;
    options.translation_prefix = (steering & 4) ? "[" : "";
    options.translation_suffix = (steering & 8) ? "]" : "";
    for (const int mode : {EXPORT_TRANSLATION, EXPORT_PARAGRAPH_BILINGUAL, EXPORT_SENTENCE_BILINGUAL}) {
        std::string out;
        processor.build_export_text(out, records, options, mode);
    }
    // Writing a file flushes it to disk, which would slow the run down a hundredfold; one input
    // in sixteen goes all the way.
    if ((steering & 0xF0) == 0) {
        const std::string target = "/tmp/qelt-fuzz-txt-" + std::to_string(::getpid()) + ".txt";
        processor.export_file_ex(target, options, steering & 3);
        std::remove(target.c_str());
    }
    std::u16string clipboard;
    processor.copy_translation_to_clipboard(records, options, clipboard);
}

void show_preview(qelt::CTxtFormatProcessor& processor, std::uint8_t offset) {
    processor.get_preview_html(0);
    for (int i = 0; i < static_cast<int>(processor.units.size()); ++i) {
        if (processor.find_unit_at(processor.get_unit_element_id(i), 0) != i)
            __builtin_trap();
        processor.find_unit_at(processor.get_unit_element_id(i), offset);
        processor.can_merge_units(i);
        processor.can_split_unit(i, offset);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CTxtFormatProcessor from_state(get_language_support(0));
    std::size_t position = 0;
    from_state.skip_state(reinterpret_cast<const char*>(data), size, position);
    position = 0;
    if (from_state.load_state(reinterpret_cast<const char*>(data), size, position))
        show_preview(from_state, size > 0 ? data[0] : 0);

    const FUZZ_INPUT input = read_input(data, size);
    if (input.text == nullptr)
        return 0;
    auto processor = std::make_unique<CTxtFormatProcessor>(get_language_support(input.language % 3));
    std::uint32_t options = input.options;
    if (!fuzzing::open_bytes(*processor, input.text, input.text_size, options).empty())
        return 0;
    // A data file sets up large memory tables; one serves every run.
    static CDataFile& data_file = *new CDataFile;
    processor->get_segments(data_file.records);
    auto* opened = processor.get();
    data_file.set_processor(std::move(processor));
    data_file.rebuild_id_map();
    edit_units(data_file, input.edits);
    translate(data_file.records);

    const std::optional<std::string> saved = fuzzing::saved_state(*opened);
    if (!saved)
        __builtin_trap();
    const std::string& state = *saved;
    CTxtFormatProcessor restored(get_language_support(0));
    position = 0;
    if (!restored.load_state(state.data(), state.size(), position) || position != state.size() ||
        restored.text != opened->text || restored.paragraphs != opened->paragraphs || restored.units != opened->units)
        __builtin_trap();
    export_all(*opened, data_file.records, input.edits[0]);
    show_preview(*opened, input.edits[1]);
    return 0;
}
