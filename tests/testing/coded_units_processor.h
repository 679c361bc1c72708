#pragma once
// A document processor that only gives each unit's style codes, as the tests, benchmarks and fuzz
// targets of the quality checks set them; it opens, previews and exports nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "project/file_format_processor.h"

namespace qelt::testing {

class CCodedUnitsProcessor final : public CFileFormatProcessor {
public:
    explicit CCodedUnitsProcessor(std::vector<std::vector<TAG_CODE>> unit_codes = {})
        : CFileFormatProcessor(nullptr, FILE_FORMAT_TEXT), codes(std::move(unit_codes)) {}

    std::size_t get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const override {
        tags = codes.at(static_cast<std::size_t>(unit));
        return tags.size();
    }
    std::string open_file(const std::filesystem::path&, std::uint32_t&) override { return {}; }
    std::size_t get_segments(std::vector<CTranslationRecord>&) override { return 0; }
    bool load_state(const char*, std::size_t, std::size_t&) override { return false; }
    bool skip_state(const char*, std::size_t, std::size_t&) override { return false; }
    bool save_state(std::FILE*) override { return false; }
    const void* get_unit_location(int) const override { return nullptr; }
    std::string get_unit_text(int) const override { return {}; }
    std::string get_preview_html(std::uint32_t) override { return {}; }
    FILE_FILTER get_file_filter() const override { return {}; }
    std::string export_file_ex(const std::filesystem::path&, const EXPORT_OPTIONS&, int) override { return {}; }

    std::vector<std::vector<TAG_CODE>> codes;
};

}  // namespace qelt::testing
