#pragma once
// The main part of a Word document with the parts it relates to. The package owns it; every
// record points into the XML trees that its parts own, so the model lives exactly as long as the
// package.

#include "office/word/docx_model.h"
#include "office/word/docx_sections.h"
#include "office/word/docx_styles.h"
#include "office/ooxml_package.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

using DOCX_PART_MAP = std::map<std::string, std::unique_ptr<CDocxHeaderFooterPart>, std::less<>>;

class CDocxMainPart {
public:
    OOXML_PART_HEAD head;
    DOCX_BODY body;                        // "w:body", or "w:document" when there is no body
    const XML_NODE* background = nullptr;  // "w:background" of the document
    CDocxFootnotesPart footnotes;
    CDocxNumberingPart numbering;
    CDocxStylesPart styles;
    COoxmlPart theme;
    CDocxFontTablePart font_table;
    DOCX_PART_MAP headers;  // by relationship id
    DOCX_PART_MAP footers;  // by relationship id
    RELATIONSHIP_MAP relationships;
    std::string folder;  // the main part's folder, "word/" for "word/document.xml"

    // Reads and parses the main part's bytes (already in the head) and its body. False when the
    // part is malformed, is no "w:document", holds two bodies with content, or a reader failed.
    bool read_main_part();
    // Loads every related part that the main part's relationships name; a related part that is
    // missing or broken stays empty.
    void load_related_parts(const COoxmlPackage& package);
};

// Loads a header ("w:hdr") or footer ("w:ftr") part and files it in the main part under the
// relationship id. False, with nothing filed, when the part is missing or cannot be read.
bool load_header_part(CDocxMainPart& main_part, const COoxmlPackage& package, std::string_view part_name,
                      std::string_view relationship_id);
bool load_footer_part(CDocxMainPart& main_part, const COoxmlPackage& package, std::string_view part_name,
                      std::string_view relationship_id);

// A Word package: the opened package and the main documents that its root relationships name
// (normally exactly one). The main parts go before the package they point into.
class CDocxPackage {
public:
    COoxmlPackage package;
    std::vector<std::unique_ptr<CDocxMainPart>> main_parts;

    // Loads every main document that the root relationships name, in the order of their ids;
    // false at the first that cannot be loaded.
    bool load_document();
    // Loads the main part at `target` with its related parts. A part that cannot be read whole is
    // not kept: importing what was read before a fault would silently lose the rest.
    bool load_main_part(std::string_view target);
};

// Opens a Word package over bytes that the caller keeps alive and unchanged, and loads its main
// documents; the caller judges the package by the number of main parts found.
void open_docx_package(CDocxPackage& package, const std::uint8_t* data, std::size_t size);

}  // namespace qelt
