#pragma once
// The document processor of PowerPoint presentations: keeps the imported file byte for byte and
// cuts the text of every slide and its notes (shapes, groups, table cells) into units, one per
// sentence or per stretch of a paragraph between line breaks. A unit's text and codes are rebuilt
// from the presentation whenever they are asked for.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/office_preview_storage.h"
#include "formats/powerpoint/pptx_text_index.h"
#include "office/powerpoint/pptx_presentation.h"
#include "project/file_format_processor.h"
#include "project/tag_code.h"

namespace qelt {

inline constexpr std::uint16_t kPptxStateVersion = 0x0200;
// The span count of a unit is stored in 16 bits.
inline constexpr std::size_t kPptxMaxUnitSpans = 0xFFFF;

// The piece of one run's text (or a line break) that belongs to a unit. Only the first span of a
// unit may start inside its run, only the last may end before its run's end; a length of 0 or
// less runs to the end of the run's text.
struct PPTX_RUN_SPAN {
    std::uint32_t run_id = 0;
    std::uint32_t offset = 0;
    std::int32_t length = -1;

    bool operator==(const PPTX_RUN_SPAN&) const = default;
};

// A unit as it is built; `CPptxUnits` holds the units of a presentation.
using PPTX_UNIT = std::vector<PPTX_RUN_SPAN>;
// The spans of one unit where `CPptxUnits` holds them.
using PPTX_UNIT_SPANS = std::span<const PPTX_RUN_SPAN>;

// The units of a presentation in document order: the spans of every unit in one buffer and where
// each unit's spans end, instead of an allocation per unit (a large deck has tens of thousands).
// A unit reads as the span of its spans, valid until the units change.
class CPptxUnits {
public:
    // Steps from one unit's end to the next: a walk over every unit (a saved state) looks up
    // nothing per unit.
    class const_iterator {
    public:
        const_iterator(const PPTX_RUN_SPAN* spans, const std::uint32_t* end) : spans_(spans), end_(end) {}
        PPTX_UNIT_SPANS operator*() const { return {spans_ + start_, *end_ - start_}; }
        const_iterator& operator++() {
            start_ = *end_++;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return end_ == other.end_; }

    private:
        const PPTX_RUN_SPAN* spans_;
        const std::uint32_t* end_;
        std::uint32_t start_ = 0;
    };

    CPptxUnits() = default;
    CPptxUnits(std::initializer_list<PPTX_UNIT> units);

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Const, so that assigning to a unit does not compile as assigning to a temporary view.
    const PPTX_UNIT_SPANS operator[](std::size_t unit) const {
        const std::size_t start = unit == 0 ? 0 : ends_[unit - 1];
        return PPTX_UNIT_SPANS(spans_).subspan(start, ends_[unit] - start);
    }
    const PPTX_UNIT_SPANS back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {spans_.data(), ends_.data()}; }
    const_iterator end() const { return {spans_.data(), ends_.data() + ends_.size()}; }

    void reserve(std::size_t units) { ends_.reserve(units); }
    void push_back(PPTX_UNIT_SPANS unit);
    // Puts `units` in the place of the `count` (at least one) units from `first` on.
    void replace(std::size_t first, std::size_t count, std::initializer_list<PPTX_UNIT_SPANS> units);
    void clear();
    // Gives back the room that growing left unused, once the units are complete.
    void fit();

    bool operator==(const CPptxUnits&) const = default;

private:
    std::vector<PPTX_RUN_SPAN> spans_;
    std::vector<std::uint32_t> ends_;  // the number of spans up to the end of each unit
};

// One run or line break of a paragraph with the offset of its text in the paragraph's run list.
struct PPTX_RUN_TEXT {
    const DML_PARAGRAPH_ITEM* item = nullptr;
    std::uint32_t id = 0;
    std::string text;  // the run's decoded text, "\n" for a line break
    std::size_t start = 0;
};

class CPptxFormatProcessor final : public CFileFormatProcessor {
public:
    // Serves the preview page, its style sheet and script, and the presentation's pictures.
    class CPreviewStorage final : public COfficePreviewStorage {
    public:
        explicit CPreviewStorage(CPptxFormatProcessor& processor)
            : COfficePreviewStorage(processor, "pptx"), processor_(processor) {}

    private:
        const char* read_package_image(std::vector<std::uint8_t>& data, std::string_view name) override {
            return processor_.read_package_image(data, name);
        }

        CPptxFormatProcessor& processor_;
    };

    explicit CPptxFormatProcessor(CLanguageSupport* language);
    ~CPptxFormatProcessor() override;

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
    std::string export_file(const std::filesystem::path& path, const EXPORT_OPTIONS& options) override;
    std::string export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options, int mode) override;

    // Writes the translated presentation from the records of the units (one per unit).
    std::string export_records(const std::filesystem::path& path, const std::vector<CTranslationRecord>& records);

    // Builds a new package over `document_bytes`; true when its presentation has a slide and
    // every number the model indexes by could be read.
    bool reopen_package();

    // The unit's text; fills its codes and the "a:rPr" elements they stand for (code n for
    // element n - 1).
    std::string build_unit_text(PPTX_UNIT_SPANS unit, std::vector<TAG_CODE>& codes,
                                std::vector<const XML_NODE*>& properties) const;
    // The runs and line breaks of a paragraph that have ids; returns the length of all their texts.
    std::size_t list_paragraph_runs(const PPTX_PARAGRAPH_ENTRY& paragraph, std::vector<PPTX_RUN_TEXT>& runs) const;
    // The decoded text of the run with that id; empty when there is none.
    std::string get_run_text_by_id(std::uint32_t id) const;
    // The paragraph entry holding the item of an id, or null.
    const PPTX_PARAGRAPH_ENTRY* paragraph_of_id(std::uint32_t id) const;

    std::uint32_t options = 0;
    std::vector<std::uint8_t> document_bytes;
    CPptxUnits units;

    const CPptxPresentation* presentation() const { return package_ ? &package_->presentation : nullptr; }
    const COoxmlPackage* package() const { return package_ ? &package_->package : nullptr; }
    // A part of the presentation's package for the preview page, with its MIME type; null when
    // there is no such part or it cannot be shown.
    const char* read_package_image(std::vector<std::uint8_t>& data, std::string_view name) {
        return preview_images_.read(package(), data, name);
    }

    // The text index; null until it is built (`prepare_preview_model`).
    const CPptxTextIndex* text_index() const { return index_.get(); }

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
    const CPptxTextIndex* ensure_index() const;
    CPptxUnits cut_units() const;
    std::optional<PPTX_UNIT> merged_unit(int unit) const;

    std::unique_ptr<CPptxPackage> package_;
    mutable std::unique_ptr<CPptxTextIndex> index_;
    CPreviewPackageImages preview_images_;
};

std::unique_ptr<CFileFormatProcessor> new_pptx_format_processor(CLanguageSupport* language);

}  // namespace qelt
