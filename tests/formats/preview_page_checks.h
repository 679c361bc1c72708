#pragma once
// Checks that the Word and PowerPoint preview pages of real documents share: the page parses as
// HTML, each unit's element range stands once in the page and maps back to its unit, every
// picture the page shows is served, and each inline drawing is a picture of its own.

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "project/file_format_processor.h"

namespace qelt::testing {

// What the command writes to its standard output.
std::string command_output(const std::string& command);

std::string without_white_space(std::string_view text);

// Runs xmllint's HTML parser over the page; every error but "Tag … invalid" for one of the
// unknown tags (HTML5 and SVG elements that its HTML 4 parser does not know) fails the test. The
// page must use a section element, so that a run that reports nothing is told from a parser that
// did not run.
void expect_html_parses(const std::filesystem::path& folder, const std::string& page,
                        const std::set<std::string, std::less<>>& unknown_tags);

// Each element id that `get_unit_element_id` names stands once in the page, and the first
// position of each unit maps back to it through `find_unit_at`.
void expect_unit_elements(const CFileFormatProcessor& processor, std::size_t unit_count, const std::string& page);

// Every "<img src='…'>" of the page is served by the storage with an image type.
void expect_pictures_served(CPreviewFileSystem& storage, const std::string& page);

// One request of a preview storage and what it must answer.
struct SERVED_FILE {
    const char* name;
    const char* type;  // null: not served
    const char* starts_with;
};

// Asks the storage for each file twice: converted pictures come from what the first request
// kept, failures are tried again.
void expect_storage_serves(CPreviewFileSystem& storage, std::span<const SERVED_FILE> files);

// Every inline "<svg" element of the page is well-formed XML and, drawn alone by rsvg-convert,
// paints pixels.
void expect_drawings_paint(const std::filesystem::path& folder, const std::string& page);

}  // namespace qelt::testing
