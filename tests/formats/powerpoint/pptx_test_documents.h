#pragma once
// Small PowerPoint presentations made in the tests: slides with shapes, groups and tables, and
// notes, in a package that holds what a presentation needs to be opened.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/powerpoint/pptx_format_processor.h"
#include "testing/temp_dir.h"
#include "text/language_support.h"

namespace qelt::testing {

struct PPTX_TEST_SLIDE {
    std::string shapes;  // inside the slide's "p:spTree"
    std::string notes;   // inside the notes slide's "p:spTree"; no notes slide when empty
};

// The bytes of a .pptx package with those slides, sharing one layout and one master.
std::string make_pptx(const std::vector<PPTX_TEST_SLIDE>& slides);

// A text shape ("p:sp") holding the paragraphs, each the raw content of an "a:p".
std::string text_shape(const std::vector<std::string>& paragraphs);
// A run: "a:r" with the text (written as it stands) and, when given, an "a:rPr" with those
// attributes.
std::string pptx_run(std::string_view text, std::string_view properties = {});
// A graphic frame holding a table of rows of cells, each cell the content of one "a:p".
std::string table_frame(const std::vector<std::vector<std::string>>& rows);
// A group ("p:grpSp") of the raw members.
std::string group_shape(std::string_view members);

// A processor that opened the bytes from a file in `folder`; the error text in `error`.
std::unique_ptr<CPptxFormatProcessor> open_pptx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options = 0, CLanguageSupport* language = nullptr);

// The texts of all units.
std::vector<std::string> unit_texts(const CPptxFormatProcessor& processor);

}  // namespace qelt::testing
