#pragma once
// Section properties, the header, footer and footnotes parts of a Word document, and the cutting
// of a body into the spans of blocks that its sections cover.

#include "office/word/docx_model.h"
#include "office/ooxml_package.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// A header or footer part ("w:hdr", "w:ftr") and its blocks.
class CDocxHeaderFooterPart {
public:
    OOXML_PART_HEAD head;
    DOCX_BODY body;
};

// The footnotes part ("w:footnotes"): each "w:footnote" filed under its "w:id" as written; the
// first entry of an id stays. Separator footnotes are filed like the others.
class CDocxFootnotesPart {
public:
    OOXML_PART_HEAD head;
    std::map<std::string, DOCX_BODY, std::less<>> footnotes;

    bool load(const COoxmlPackage& package, std::string_view part_name);
    std::string read();
};

// The header or footer reference that a page uses: 0 the first page (falling back to the even-page
// and then the default reference), odd numbers the default one, other even numbers the even-page
// one (falling back to the default). None when the section has no such reference.
const XML_NODE* find_header_reference(const DOCX_SECTION_PROPERTIES& section, int page);
const XML_NODE* find_footer_reference(const DOCX_SECTION_PROPERTIES& section, int page);

// The attribute values of "w:pgMar" as written: left, right, top, bottom, header, footer, gutter.
std::array<std::optional<std::string_view>, 7> get_page_margins(const DOCX_SECTION_PROPERTIES& section);
// The attribute values of "w:pgSz" as written: width, height, orientation.
std::array<std::optional<std::string_view>, 3> get_page_size(const DOCX_SECTION_PROPERTIES& section);

// How a run breaks the page: 0 not at all, 1 an explicit page break, 2 a page break that the
// writing program recorded where it last laid out the page.
int find_page_break_kind(const DOCX_RUN& run);

// True for a table, and for a paragraph whose own runs hold text, a picture, a drawing or
// alternate content.
bool paragraph_has_content(const DOCX_BLOCK& block);

// Blocks of a body that one section covers, with the section properties that apply (or none).
struct DOCX_SECTION_SPAN {
    const DOCX_SECTION_PROPERTIES* properties = nullptr;
    std::vector<const DOCX_BLOCK*> blocks;
};

void collect_sections(const DOCX_BODY& body, std::list<DOCX_SECTION_SPAN>& spans);

}  // namespace qelt
