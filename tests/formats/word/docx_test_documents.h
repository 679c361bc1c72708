#pragma once
// Small Word documents made in the tests, and a sentence splitter whose cuts the tests know.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "testing/temp_dir.h"
#include "text/language_support.h"

namespace qelt::testing {

// Starts a sentence after every full stop that is followed by more text (after the blanks that
// follow it when `skip_blanks` is set, as language rules do), and after every CR.
class CFullStopSplitter final : public CLanguageSupport {
public:
    explicit CFullStopSplitter(bool skip_blanks = false) : skip_blanks_(skip_blanks) {}
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks) const override;

private:
    bool skip_blanks_;
};

CFullStopSplitter& full_stop_splitter();

// A paragraph holding runs; each run's content is raw XML inside "w:r".
std::string paragraph_xml(const std::vector<std::string>& runs, std::string_view properties = {});
std::string run_xml(std::string_view text, std::string_view properties = {});

struct DOCX_PARTS {
    std::string body;                      // inside "w:body"
    std::string footnotes;                 // inside "w:footnotes", or empty for none
    std::vector<std::string> headers;      // inside each "w:hdr"
    std::vector<std::string> header_kinds; // the "w:type" of each header's reference; "default" past the end
    std::string section_properties;        // extra children of the body's "w:sectPr"
    std::string relationships;             // extra "Relationship" items of the main part
    std::string styles;                    // inside "w:styles", or empty for no styles part
    std::string numbering;                 // inside "w:numbering", or empty for no numbering part
    std::string theme;                     // inside "a:theme", or empty for no theme part
    std::vector<std::string> footers;      // inside each "w:ftr", default footers of the last section
    std::vector<std::pair<std::string, std::string>> media;  // further package entries (name, bytes)
};

// A hyperlink to an outside address: the "w:hyperlink" holding the runs, and the relationship
// item that DOCX_PARTS::relationships takes.
std::string hyperlink_xml(std::string_view id, const std::vector<std::string>& runs);
std::string hyperlink_relationship(std::string_view id, std::string_view address);

// The bytes of a .docx package with those parts.
std::string make_docx(const DOCX_PARTS& parts);
inline std::string make_docx(std::string_view body) {
    DOCX_PARTS parts;
    parts.body = body;
    return make_docx(parts);
}

// A processor that opened the bytes from a file in `folder`; the error text in `error`.
std::unique_ptr<CDocxFormatProcessor> open_docx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options = 0,
                                                CLanguageSupport* language = &full_stop_splitter());

// A run holding only an inline drawing.
inline constexpr char kPictureRun[] = "<w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"/></w:drawing></w:r>";

// The bytes `save_state` writes.
std::string saved_state(CFileFormatProcessor& processor);

// The texts of all units.
std::vector<std::string> unit_texts(const CDocxFormatProcessor& processor);

// A unit's text with its codes written in braces at their offsets ("a {b}bold{/b} word").
std::string coded_unit_text(const CFileFormatProcessor& processor, int unit);
// A text with its codes written in braces at their offsets.
std::string coded_text(std::string_view text, const std::vector<TAG_CODE>& codes);

// Fills a record's target from a text with codes in braces, the form coded_unit_text gives.
void set_coded_target(CTranslationRecord& record, std::string_view coded);

// Checks a written package as outside tools see it: the archive tests sound and every XML part
// in it is well-formed.
void expect_sound_package(const std::filesystem::path& package);

}  // namespace qelt::testing
