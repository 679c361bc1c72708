/*
 * Keeps a document as an in-memory list of texts with paragraph numbers, so that tests can run
 * without real document files. Tests fill the list or load it from a saved image, then split and
 * merge units by zero-based index. Saving and loading share one field order: options, unit count,
 * then the text and paragraph of each unit.
 */
#include "project/test_format_processor.h"

#include <cstdint>

#include "project/image_io.h"
#include "project/project_io.h"

namespace qelt::testing {

namespace {

// Units are read into a local vector and handed over after the last one, so a cut image leaves the
// caller's list as it was; options is written at once. A null units parses the same fields and
// drops them.
bool read_units(const char* buffer, std::size_t end, std::size_t& position, std::uint32_t& options,
                std::vector<TEST_UNIT>* units) {
    CImageReader reader(buffer, end, position);
    std::uint32_t count = 0;
    // A unit takes at least two 32-bit values, so a count of 1000 needs 8000 bytes; this is
    // checked before the count sizes the vector.
    if (!reader.read(options) || !reader.read(count) || !reader.can_hold(count, 2 * sizeof(std::uint32_t)))
        return false;
    std::vector<TEST_UNIT> read(count);
    for (TEST_UNIT& unit : read) {
        if (!read_string(reader, unit.text) || !reader.read(unit.paragraph))
            return false;
    }
    if (units)
        *units = std::move(read);
    return true;
}

template <FILE_FORMAT_ID id>
std::unique_ptr<CFileFormatProcessor> new_test_processor(CLanguageSupport* language) {
    return std::make_unique<CTestFormatProcessor>(language, id);
}

}  // namespace

std::size_t CTestFormatProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    records.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(i + 1);
        record.source = units[i].text;
        records.push_back(std::move(record));
    }
    return records.size();
}

bool CTestFormatProcessor::load_state(const char* buffer, std::size_t end, std::size_t& position) {
    return read_units(buffer, end, position, options, &units);
}

bool CTestFormatProcessor::skip_state(const char* buffer, std::size_t end, std::size_t& position) {
    return read_units(buffer, end, position, options, nullptr);
}

bool CTestFormatProcessor::save_state(std::FILE* stream) {
    if (!write_field(stream, options) || !write_field(stream, static_cast<std::uint32_t>(units.size())))
        return false;
    for (const TEST_UNIT& unit : units) {
        if (!write_string(stream, unit.text) || !write_field(stream, unit.paragraph))
            return false;
    }
    return true;
}

std::unique_ptr<CFileFormatProcessor> CTestFormatProcessor::clone() const {
    auto copy = std::make_unique<CTestFormatProcessor>(language, format_id);
    copy->options = options;
    copy->units = units;
    return copy;
}

const void* CTestFormatProcessor::get_unit_location(int unit) const {
    // Null means no such unit; the 1 added below keeps paragraph 0 from giving the same answer.
    if (!is_unit(unit))
        return nullptr;
    // An opaque token per paragraph: only equality matters to the callers.
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(units[unit].paragraph) + 1);
}

bool CTestFormatProcessor::can_split_unit(int unit, std::size_t position) const {
    // The position is in bytes and must leave both halves non-empty: "abc" splits at 1 or 2, not
    // at 0 or 3.
    return is_unit(unit) && position > 0 && position < units[unit].text.size();
}

bool CTestFormatProcessor::can_merge_units(int unit) const { return is_unit(unit) && is_unit(unit + 1); }

bool CTestFormatProcessor::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& change) {
    if (!can_split_unit(unit, position))
        return false;
    // The tail is copied before resize cuts it off. "abcd" split at 1 gives "a" and "bcd" in one
    // paragraph, and later units move up one index.
    TEST_UNIT second{units[unit].text.substr(position), units[unit].paragraph};
    units[unit].text.resize(position);
    units.insert(units.begin() + unit + 1, std::move(second));
    change = {"split", {"u" + std::to_string(unit)}};
    return true;
}

bool CTestFormatProcessor::merge_units(int unit, PREVIEW_CHANGE& change) {
    if (!can_merge_units(unit))
        return false;
    // The joined unit keeps the first unit's paragraph; the second's is dropped with it.
    units[unit].text += units[unit + 1].text;
    units.erase(units.begin() + unit + 1);
    change = {"combine", {"u" + std::to_string(unit)}};
    return true;
}

std::string CTestFormatProcessor::get_unit_text(int unit) const { return is_unit(unit) ? units[unit].text : std::string(); }

void register_test_format_processors() {
    register_format_processor_factory(FILE_FORMAT_TEXT, new_test_processor<FILE_FORMAT_TEXT>);
    register_format_processor_factory(FILE_FORMAT_DOCX, new_test_processor<FILE_FORMAT_DOCX>);
    register_format_processor_factory(FILE_FORMAT_XLSX, new_test_processor<FILE_FORMAT_XLSX>);
    register_format_processor_factory(FILE_FORMAT_PPTX, new_test_processor<FILE_FORMAT_PPTX>);
}

std::unique_ptr<CTestFormatProcessor> make_test_processor(const std::vector<std::string>& texts,
                                                          const std::vector<std::uint32_t>& paragraphs) {
    auto processor = std::make_unique<CTestFormatProcessor>(nullptr);
    // Texts beyond the end of paragraphs use their own index: three texts with {5} get 5, 1 and 2.
    for (std::size_t i = 0; i < texts.size(); ++i)
        processor->units.push_back({texts[i], i < paragraphs.size() ? paragraphs[i] : static_cast<std::uint32_t>(i)});
    return processor;
}

}  // namespace qelt::testing
