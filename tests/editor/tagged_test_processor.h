#pragma once
// Documents for the sentence editor's tests: a processor of units with a text, style codes and a
// paragraph number, filled by the tests themselves, and the real Word documents of the test data.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/tag_display.h"
#include "project/data_file.h"
#include "project/file_format_processor.h"

namespace qelt::testing {

struct TAGGED_UNIT {
    std::string text;
    std::vector<TAG_CODE> tags;
    std::uint32_t paragraph = 0;
};

class CTaggedTestProcessor final : public CFileFormatProcessor {
public:
    explicit CTaggedTestProcessor(std::vector<TAGGED_UNIT> units_)
        : CFileFormatProcessor(nullptr, FILE_FORMAT_TEXT), units(std::move(units_)) {}

    std::size_t get_segments(std::vector<CTranslationRecord>& records) override;
    const void* get_unit_location(int unit) const override;
    std::string get_unit_text(int unit) const override;
    std::size_t get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const override;
    std::string open_file(const std::filesystem::path& /*path*/, std::uint32_t& /*options*/) override { return {}; }
    bool load_state(const char* /*buffer*/, std::size_t /*end*/, std::size_t& /*position*/) override { return false; }
    bool skip_state(const char* /*buffer*/, std::size_t /*end*/, std::size_t& /*position*/) override { return false; }
    bool save_state(std::FILE* /*stream*/) override { return false; }
    std::string get_preview_html(std::uint32_t /*value*/) override { return {}; }
    FILE_FILTER get_file_filter() const override { return {}; }
    std::string export_file_ex(const std::filesystem::path& /*path*/, const EXPORT_OPTIONS& /*options*/,
                               int /*mode*/) override {
        return {};
    }

    std::vector<TAGGED_UNIT> units;

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
};

// A data file with one record per unit, its processor set.
std::unique_ptr<CDataFile> make_tagged_file(std::vector<TAGGED_UNIT> units);

// An editor's styled content written with tag-styled ranges in brackets: "[{b}]Bold".
STYLED_TEXT marked_text(std::string_view text);

// Every Word document of the test data, in name order.
std::vector<std::filesystem::path> word_fixtures();
// The data file of a Word document imported with English as its source language; null when the
// import refuses it.
std::unique_ptr<CDataFile> import_word_fixture(const std::filesystem::path& path);

}  // namespace qelt::testing
