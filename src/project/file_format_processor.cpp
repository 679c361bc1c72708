/*
 * Keeps one factory per document format in a table indexed by format id, and builds numbered
 * translation records from a processor's unit texts.
 */
#include "project/file_format_processor.h"

#include <array>
#include <atomic>
#include <utility>

#include "project/record_sources.h"

namespace qelt {

namespace {

// Written at start-up (and by tests), read while projects load; atomics keep a late
// registration from racing a reader.
std::array<std::atomic<FORMAT_PROCESSOR_FACTORY>, FILE_FORMAT_PPTX + 1> factories{};

}  // namespace

void register_format_processor_factory(FILE_FORMAT_ID format_id, FORMAT_PROCESSOR_FACTORY factory) {
    // Keeps the index inside the table: ids 1 to 4 pass, while 0 or 5 is silently ignored.
    if (is_file_format_id(format_id))
        factories[format_id].store(factory);
}

std::unique_ptr<CFileFormatProcessor> new_format_processor(FILE_FORMAT_ID format_id, CLanguageSupport* language) {
    if (!is_file_format_id(format_id))
        return nullptr;
    // Loaded once, so the null test and the call use the same pointer even if the slot is replaced
    // in between.
    const FORMAT_PROCESSOR_FACTORY factory = factories[format_id].load();
    return factory ? factory(language) : nullptr;
}

std::size_t CFileFormatProcessor::records_of_units(std::vector<CTranslationRecord>& records,
                                                   std::size_t unit_count) const {
    records.clear();
    records.resize(unit_count);
    CRecordSources sources;
    sources.reserve(unit_count);
    for (std::size_t i = 0; i < unit_count; ++i) {
        // Ids start at 1 but unit indices at 0, so unit 0 gets id 1.
        records[i].id = static_cast<std::uint32_t>(i + 1);
        sources.add(get_unit_text(static_cast<int>(i)));
    }
    sources.hand_out(records);
    return records.size();
}

}  // namespace qelt
