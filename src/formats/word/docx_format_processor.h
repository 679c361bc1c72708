#pragma once
// The document processor of Word documents: keeps the imported file byte for byte, indexes its
// body, text boxes, referenced footnotes and the sections' headers and footers, and cuts their text into
// units whose texts and codes are rebuilt from the document whenever they are asked for.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/word/docx_element_index.h"
#include "formats/word/docx_unit_text.h"
#include "formats/office_preview_storage.h"
#include "office/word/docx_document.h"
#include "office/word/docx_main_part.h"
#include "project/file_format_processor.h"

namespace qelt {

// Versions of the saved state: the first composes header and footer ids from shared bits.
inline constexpr std::uint16_t kDocxStateSharedIds = 0x0200;
inline constexpr std::uint16_t kDocxStateSeparateIds = 0x0201;

class CDocxFormatProcessor final : public CFileFormatProcessor {
public:
    // Serves the preview page, its style sheet and script, and the document's pictures.
    class CPreviewStorage final : public COfficePreviewStorage {
    public:
        explicit CPreviewStorage(CDocxFormatProcessor& processor)
            : COfficePreviewStorage(processor, "docx"), processor_(processor) {}

    private:
        const char* read_package_image(std::vector<std::uint8_t>& data, std::string_view name) override {
            return processor_.read_package_image(data, name);
        }

        CDocxFormatProcessor& processor_;
    };

    explicit CDocxFormatProcessor(CLanguageSupport* language);
    ~CDocxFormatProcessor() override;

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

    // Writes the translated document from the records of the units (one per unit).
    std::string export_records(const std::filesystem::path& path, const std::vector<CTranslationRecord>& records,
                               const EXPORT_OPTIONS& options, int mode) const;

    // Opens the package over `document_bytes` again; false unless it has exactly one main part.
    bool reload_package();

    // A part of the document's package for the preview page, with its MIME type; null when there
    // is no such part or it cannot be shown.
    const char* read_package_image(std::vector<std::uint8_t>& data, std::string_view name) {
        return preview_images_.read(package(), data, name);
    }

    // The unit's text with its codes and the source elements they stand for.
    std::string build_unit_text(int unit, std::vector<TAG_CODE>& codes, UNIT_TAG_TABLE& table) const;

    std::uint32_t options = 0;
    std::vector<std::uint8_t> document_bytes;
    std::vector<DOCX_UNIT> units;
    ELEMENT_ID_SCHEME id_scheme = ELEMENT_ID_SCHEME::separate_bits;

    CDocxMainPart* main_part() const { return main_part_; }
    const CDocxDocument* document() const { return document_.get(); }
    // The element index; null until the document is built.
    const DOCX_ELEMENT_INDEX* element_index() const { return index_.get(); }
    const COoxmlPackage* package() const { return package_ ? &package_->package : nullptr; }

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
    std::string element_position(std::uint32_t id, std::size_t offset) const;
    void build_document();

    std::unique_ptr<CDocxPackage> package_;
    CDocxMainPart* main_part_ = nullptr;
    std::unique_ptr<CDocxDocument> document_;
    std::unique_ptr<DOCX_ELEMENT_INDEX> index_;
    CPreviewPackageImages preview_images_;
};

std::unique_ptr<CFileFormatProcessor> new_docx_format_processor(CLanguageSupport* language);

}  // namespace qelt
