/*
 * Supplies documents to the editor tests, either made from units given in memory or imported from
 * the Word files of the test data. Both ways fill the records from the processor first and only
 * then hand the processor over to the data file, because the local pointer is empty after the
 * move.
 */
#include "editor/tagged_test_processor.h"

#include <algorithm>

#include "formats/word/docx_format_processor.h"
#include "text/language_support.h"
#include "testing/temp_dir.h"

namespace qelt::testing {

std::size_t CTaggedTestProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    records.clear();
    for (std::size_t i = 0; i < units.size(); ++i) {
        CTranslationRecord record;
        record.id = static_cast<std::uint32_t>(i + 1);
        record.source = units[i].text;
        records.push_back(std::move(record));
    }
    return records.size();
}

// The modulo keeps the index inside the vector: with three units in paragraphs 0, 0 and 1, the
// first two share an address. Paragraph numbers below the unit count stay distinct.
const void* CTaggedTestProcessor::get_unit_location(int unit) const {
    // Any address that is equal for the units of one paragraph will do.
    return is_unit(unit) ? &units[static_cast<std::size_t>(units[unit].paragraph) % units.size()] : nullptr;
}

std::string CTaggedTestProcessor::get_unit_text(int unit) const { return is_unit(unit) ? units[unit].text : std::string(); }

std::size_t CTaggedTestProcessor::get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const {
    tags.clear();
    if (is_unit(unit))
        tags = units[unit].tags;
    return tags.size();
}

std::unique_ptr<CDataFile> make_tagged_file(std::vector<TAGGED_UNIT> units) {
    auto file = std::make_unique<CDataFile>();
    auto processor = std::make_unique<CTaggedTestProcessor>(std::move(units));
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    return file;
}

// Brackets only switch the style and are not stored, so "[{b}]Hi" gives five cells, the first
// three tag-styled.
STYLED_TEXT marked_text(std::string_view text) {
    STYLED_TEXT cells;
    bool tag = false;
    for (const char ch : text) {
        if (ch == '[' || ch == ']')
            tag = ch == '[';
        else
            cells.push_back({ch, tag ? STYLE_FORMATTING_TAG : std::uint8_t{0}});
    }
    return cells;
}

std::vector<std::filesystem::path> word_fixtures() {
    std::vector<std::filesystem::path> paths;
    const std::filesystem::path folder = testing::test_data_dir() / "office/word";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".docx")
            paths.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes runs repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::unique_ptr<CDataFile> import_word_fixture(const std::filesystem::path& path) {
    auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(2));
    std::uint32_t options = 0;
    // open_file reports a failure by returning a non-empty string.
    if (!processor->open_file(path, options).empty())
        return nullptr;
    auto file = std::make_unique<CDataFile>();
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    return file;
}

}  // namespace qelt::testing
