#pragma once
// A small document processor for the tests of data files and projects: units are texts with a
// paragraph number, kept in its saved state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/file_format_processor.h"

namespace qelt::testing {

struct TEST_UNIT {
    std::string text;
    std::uint32_t paragraph = 0;
};

class CTestFormatProcessor final : public CFileFormatProcessor {
public:
    explicit CTestFormatProcessor(CLanguageSupport* language, FILE_FORMAT_ID id = FILE_FORMAT_TEXT)
        : CFileFormatProcessor(language, id) {}

    std::size_t get_segments(std::vector<CTranslationRecord>& records) override;
    bool load_state(const char* buffer, std::size_t end, std::size_t& position) override;
    bool skip_state(const char* buffer, std::size_t end, std::size_t& position) override;
    bool save_state(std::FILE* stream) override;
    std::unique_ptr<CFileFormatProcessor> clone() const override;
    const void* get_unit_location(int unit) const override;
    bool split_unit(int unit, std::size_t position, PREVIEW_CHANGE& change) override;
    bool merge_units(int unit, PREVIEW_CHANGE& change) override;
    bool can_merge_units(int unit) const override;
    bool can_split_unit(int unit, std::size_t position) const override;
    std::string get_unit_text(int unit) const override;
    // The test processor is filled by its tests; it opens, previews and exports nothing.
    std::string open_file(const std::filesystem::path& /*path*/, std::uint32_t& /*options*/) override { return {}; }
    std::string get_preview_html(std::uint32_t /*value*/) override { return {}; }
    FILE_FILTER get_file_filter() const override { return {}; }
    std::string export_file_ex(const std::filesystem::path& /*path*/, const EXPORT_OPTIONS& /*options*/,
                               int /*mode*/) override {
        return {};
    }

    std::uint32_t options = 0;
    std::vector<TEST_UNIT> units;

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
};

// Registers the test processor as the factory of every document kind.
void register_test_format_processors();

// A processor with one unit per text, each in its own paragraph unless paragraphs are given.
std::unique_ptr<CTestFormatProcessor> make_test_processor(const std::vector<std::string>& texts,
                                                          const std::vector<std::uint32_t>& paragraphs = {});

}  // namespace qelt::testing
