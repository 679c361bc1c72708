#pragma once
// The document processor of plain text: keeps the whole document as one UTF-8 text, divides it
// into paragraphs of non-blank content and each paragraph into sentence spans, and hands out every
// span holding visible text as a unit. Serves text files, clipboard text and lists of texts that
// other commands turn into new documents.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/file_format_processor.h"
#include "project/record_text.h"

namespace qelt {

// Version of the saved state.
inline constexpr std::uint16_t kTxtStateVersion = 0x0200;

// One sentence of a paragraph, as byte offsets relative to the paragraph's start (end exclusive).
struct TEXT_SPAN {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    bool operator==(const TEXT_SPAN&) const = default;
};

// A run of non-blank content: start at its first non-blank byte, end just behind its last.
struct TEXT_PARAGRAPH {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::vector<TEXT_SPAN> spans;  // ascending, inside 0 .. end - start

    bool operator==(const TEXT_PARAGRAPH&) const = default;
};

// The paragraph and span a unit stands for.
struct TEXT_UNIT {
    std::uint32_t paragraph = 0;
    std::uint32_t span = 0;

    bool operator==(const TEXT_UNIT&) const = default;
};

class CTxtFormatProcessor final : public CFileFormatProcessor {
public:
    explicit CTxtFormatProcessor(CLanguageSupport* language);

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
    std::string get_preview_html(std::uint32_t value) override;
    std::string get_unit_element_id(int unit) const override;
    int find_unit_at(std::string_view element_id, std::size_t offset) const override;
    std::string open_clipboard(std::u16string_view text, std::uint32_t& options) override;
    std::string copy_translation_to_clipboard(const std::vector<CTranslationRecord>& records,
                                              const EXPORT_OPTIONS& options, std::u16string& text) override;
    bool supports_clipboard() const override { return true; }
    FILE_FILTER get_file_filter() const override;
    std::string export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options, int mode) override;

    // Appends the document in the form of the export mode (translation, by paragraph, any other
    // mode by sentence) to `out`, built from one record per unit; an error text, with nothing
    // appended, when the records do not match the units.
    std::string build_export_text(std::string& out, const std::vector<CTranslationRecord>& records,
                                  const EXPORT_OPTIONS& options, int mode) const;

    // Divides `text` into paragraphs and spans by the option word; an error text when no unit
    // comes of it. The document text may be replaced by its rejoined paragraphs.
    std::string segment();
    // Derives the units from the paragraphs; returns their number.
    std::size_t build_units();

    // The byte offsets in the document of the span of a unit in range.
    std::size_t unit_start(int unit) const;
    std::size_t unit_end(int unit) const;

    std::uint32_t options = 0;
    // The document; the sources of its records are parts of it where its blanks are normal.
    CSharedText text;
    std::vector<TEXT_PARAGRAPH> paragraphs;
    std::vector<TEXT_UNIT> units;

private:
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < units.size(); }
    std::string_view span_text(const TEXT_UNIT& unit) const;
    // Replaces the text by the rejoined paragraphs of hard-wrapped lines, each followed by a line
    // feed, and the lines by views of those paragraphs; nothing changes when the lines do not
    // look hard-wrapped.
    void rejoin_wrapped_lines(std::vector<std::string_view>& lines);
};

std::unique_ptr<CFileFormatProcessor> new_txt_format_processor(CLanguageSupport* language);

// The preview element id of the span that starts at a byte offset of the document.
std::string text_element_id(std::size_t offset);

// Three texts of one new unit: the third text, the target and the source.
using TEXT_TRIPLE = std::array<std::string, 3>;

// A new data file holding one paragraph and unit per triple whose source is not blank, with its
// target and third text; null when no triple gives a unit.
std::unique_ptr<CDataFile> new_text_data_file(CLanguageSupport* language, const std::vector<TEXT_TRIPLE>& triples);

}  // namespace qelt
