#pragma once
// The document processor of Excel workbooks: keeps the imported file byte for byte and cuts the
// text of its shared-string cells into units. Each shared string is translated once, in the first
// cell that shows it, and the export rewrites the string itself, so every cell showing it is
// translated. A unit's codes mark where the cell's rich-text runs start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/excel/xlsx_renderer.h"
#include "formats/excel/xlsx_runs.h"
#include "office/excel/xlsx_workbook.h"
#include "project/file_format_processor.h"

namespace qelt {

inline constexpr std::uint16_t kXlsxStateVersion = 0x0200;

// A unit: a byte range of its cell's source text.
struct XLSX_UNIT {
    std::uint32_t cell_id = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;

    bool operator==(const XLSX_UNIT&) const = default;
};

// A cell's text with a style code (number 0) and the run's "rPr" (none for a run without one)
// wherever the formatting may change: at the start of every run that has properties and of every
// run that follows one.
struct XLSX_SOURCE_TEXT {
    std::string text;
    std::vector<TAG_CODE> tags;
    std::vector<const XML_NODE*> properties;  // in step with the tags
};

// The codes of the source text's runs that start inside the unit, numbered from 1 and counted
// from the unit's start, with their "rPr" elements; with `leave_out_start` a run starting at the
// unit's first byte gives no code.
void get_unit_tags_of(const XLSX_SOURCE_TEXT& source, const XLSX_UNIT& range, std::vector<TAG_CODE>& tags,
                      std::vector<const XML_NODE*>& properties, bool leave_out_start);

class CXlsxFormatProcessor final : public CFileFormatProcessor {
public:
    // The files of the preview page: the page itself and its two template files.
    class CPreviewStorage final : public CPreviewFileSystem {
    public:
        explicit CPreviewStorage(CXlsxFormatProcessor& processor) : processor_(processor) {}
        const char* read_file(std::vector<std::uint8_t>& data, std::string_view name, std::uint32_t value) override;

    private:
        CXlsxFormatProcessor& processor_;
    };

    explicit CXlsxFormatProcessor(CLanguageSupport* language);
    ~CXlsxFormatProcessor() override;

    std::string open_file(const std::filesystem::path& path, std::uint32_t& options) override;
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
    std::size_t get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const override;
    void prepare_preview_model() override;
    std::string get_preview_html(std::uint32_t value) override;
    std::string get_unit_element_id(int unit) const override;
    int find_unit_at(std::string_view element_id, std::size_t offset) const override;
    FILE_FILTER get_file_filter() const override;
    std::string export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options, int mode) override;

    // Writes the translated workbook from the records of the units (one per unit).
    std::string export_records(const std::filesystem::path& path, const std::vector<CTranslationRecord>& records,
                               int mode) const;

    // The source text of a cell with its run starts.
    void get_cell_source_text_with_tags(const XLSX_CELL& cell, XLSX_SOURCE_TEXT& out) const;
    // The unit's text; its codes and their "rPr" elements (get_unit_tags_of).
    std::string get_unit_text_with_tags(int unit, std::vector<TAG_CODE>& tags, std::vector<const XML_NODE*>& properties,
                                        bool leave_out_start) const;

    std::uint32_t options = 0;
    std::vector<std::uint8_t> workbook_bytes;
    std::vector<XLSX_UNIT> units;

    const CXlsxWorkbook* workbook() const { return package_ ? &package_->workbook : nullptr; }
    const COoxmlPackage* package() const { return package_ ? &package_->package : nullptr; }
    // The renderer with the cell index, built on first use; null without a workbook.
    const CXlsxRenderer* renderer() const;

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
    // Builds the package over `workbook_bytes`; false when it has no worksheet.
    bool reopen_package();
    const XLSX_CELL* find_cell(std::uint32_t cell_id) const;
    std::string cell_source_text(const XLSX_CELL& cell) const;
    // The characters of the unit's cell text before the unit's start and before its end, as the
    // page counts them; none when the cell is missing.
    std::optional<std::pair<std::size_t, std::size_t>> unit_page_range(const XLSX_UNIT& unit) const;
    std::vector<XLSX_UNIT> cut_units(const CLanguageSupport& splitter) const;

    std::unique_ptr<CXlsxPackage> package_;
    mutable std::unique_ptr<CXlsxRenderer> renderer_;
};

std::unique_ptr<CFileFormatProcessor> new_xlsx_format_processor(CLanguageSupport* language);

}  // namespace qelt
