#pragma once
// The index of the translatable elements of a Word document: every run, field and smart tag of
// the body (tables included), of the text boxes drawn in the body, of the referenced footnotes
// and of each section's headers and footers (default, first-page and even-page), under an element
// id that the same document bytes always give again.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "office/word/docx_document.h"

namespace qelt {

// How element ids are composed from a part and a byte distance inside it.
enum class ELEMENT_ID_SCHEME : std::uint8_t {
    // The distance ORed with the model's part id. Header and footer ids share bits with the
    // distance, so elements of two large headers can collide; kept for states saved that way.
    shared_bits,
    // Headers and footers get their own bits for the part (bits 22-28) and the distance (bits
    // 0-21); an element beyond those bits gets no id instead of another element's.
    separate_bits,
};

// Items inside the paragraphs of a main-part text box carry this bit.
inline constexpr std::uint32_t kTextBoxIdFlag = 0x20000000u;

struct ELEMENT_ENTRY {
    std::uint32_t id = 0;
    const DOCX_PARAGRAPH* paragraph = nullptr;
};

// One part's place in the id space.
struct ELEMENT_ID_SPACE {
    const char* root_name = nullptr;  // first byte of the part's root element name
    std::uint32_t prefix = 0;
    std::uint32_t distance_limit = 0;  // distances at or beyond this get no id
};

struct DOCX_ELEMENT_INDEX {
    ELEMENT_ID_SCHEME scheme = ELEMENT_ID_SCHEME::separate_bits;
    std::vector<ELEMENT_ENTRY> element_list;  // sorted by id
    std::unordered_map<std::uint32_t, const DOCX_RUN*> run_map;
    std::unordered_map<std::uint32_t, const DOCX_COMPLEX_FIELD*> field_map;
    std::unordered_map<std::uint32_t, const XML_NODE*> inline_object_map;  // "w:fldSimple", "w:smartTag"
    std::vector<std::pair<const void*, const DOCX_HYPERLINK*>> hyperlink_members;  // sorted by item
    std::map<const DOCX_HYPERLINK*, std::uint32_t> hyperlink_ids;
    std::unordered_map<const XML_NODE*, const XML_NODE*> field_paragraphs;  // begin run → "w:p"
    std::unordered_map<std::uint32_t, const DOCX_PARAGRAPH*> paragraph_map;
    std::unordered_map<std::uint32_t, const DOCX_TABLE*> table_map;
    std::unordered_map<std::uint32_t, const DOCX_TEXT_BOX*> text_box_map;
    std::unordered_map<std::uint32_t, const DOCX_BODY*> footnote_map;
    std::vector<const CDocxHeaderFooterPart*> header_parts;
    std::vector<const CDocxHeaderFooterPart*> footer_parts;
    std::map<std::uint32_t, const CDocxHeaderFooterPart*> header_map;  // by id prefix
    std::map<std::uint32_t, const CDocxHeaderFooterPart*> footer_map;
    std::set<std::string> referenced_footnotes;
    std::uint32_t header_footer_mask = 0;  // id bits that name a header or footer part

    // The paragraph that holds the element, or null.
    const DOCX_PARAGRAPH* paragraph_of(std::uint32_t id) const;
    // The hyperlink that holds a run or field item, or null.
    const DOCX_HYPERLINK* hyperlink_of(const void* item) const;
    // The indexed header or footer part whose id bits the element id carries, or null.
    const CDocxHeaderFooterPart* header_footer_part(std::uint32_t id) const;
};

// Indexes the document. The document and its package must outlive the index.
void build_element_index(const CDocxDocument& document, ELEMENT_ID_SCHEME scheme, DOCX_ELEMENT_INDEX& index);

}  // namespace qelt
