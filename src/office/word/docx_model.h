#pragma once
// The records of the Word document model: blocks, paragraphs, runs, fields, tables, drawings and
// section properties. Each record points at the XML element it was read from and owns, in
// document order, the records of the children that matter; property elements stay XML nodes that
// consumers read themselves. The alternative index of every item variant is part of the
// interface: consumers switch on it.
//
// Elements are recognised by their qualified names exactly as written ("w:p", "wp:inline",
// "v:shape"); namespace declarations are never consulted.
//
// The records nest into each other (a table cell holds paragraphs and tables, a run holds a
// drawing whose text box holds paragraphs again), so containers whose items are declared later
// are vectors, which accept incomplete element types. Each record's items are fitted to their
// count once read (`fit_items`); records are never added to after.

#include "office/drawingml.h"
#include "office/xml_document.h"

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qelt {

// Reads the record of one child element and appends it to an item list as the alternative
// `Index`; returns the record's error text (empty on success).
template <std::size_t Index, typename Record, typename Items>
std::string read_item(const XML_NODE& node, Items& items) {
    Record record{&node, {}};
    if (std::string error = record.read(); !error.empty()) return error;
    items.emplace_back(std::in_place_index<Index>, std::move(record));
    return {};
}

struct DOCX_PARAGRAPH;
struct DOCX_TABLE;
struct DOCX_SECTION_PROPERTIES;

// The first attribute named `name` as written, or none.
const XML_ATTRIBUTE* find_first_attribute(const XML_NODE& node, std::string_view name);

// True when the element has at least one child node.
inline bool has_children(const XML_NODE& node) { return !node.children.empty(); }

// ---- Section properties ("w:sectPr") ----------------------------------------------------------

// 0 raw node ("w:cols" and every childless child), 1 group of "w:footnotePr".
using DOCX_SECTION_ITEM = std::variant<const XML_NODE*, XML_NODE_GROUP>;

struct DOCX_SECTION_PROPERTIES {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_SECTION_ITEM> items;

    std::string read();
};

// ---- Paragraph properties ("w:pPr") ------------------------------------------------------------

// 0 raw kept property element, 1 group of "w:rPr", 2 section properties, 3 group of "w:numPr".
using DOCX_PARAGRAPH_PROPERTIES_ITEM =
    std::variant<const XML_NODE*, XML_NODE_GROUP, DOCX_SECTION_PROPERTIES, XML_NODE_GROUP>;

struct DOCX_PARAGRAPH_PROPERTIES {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_PARAGRAPH_PROPERTIES_ITEM> items;

    std::string read();
};

// ---- Tables ------------------------------------------------------------------------------------

// "w:tblPr" or "w:tblPrEx": 0 group of "w:tblCellMar", 1 group of "w:tblBorders", 2 group of
// "w:tblInd", 3 raw node (any other childless property element).
using DOCX_TABLE_PROPERTIES_ITEM = std::variant<XML_NODE_GROUP, XML_NODE_GROUP, XML_NODE_GROUP, const XML_NODE*>;

struct DOCX_TABLE_PROPERTIES {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TABLE_PROPERTIES_ITEM> items;

    std::string read();
};

// "w:tcPr": 0 group of "w:tcBorders", 1 raw node (any other childless property element).
using DOCX_CELL_PROPERTIES_ITEM = std::variant<XML_NODE_GROUP, const XML_NODE*>;

struct DOCX_CELL_PROPERTIES {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_CELL_PROPERTIES_ITEM> items;

    std::string read();
};

// "w:tc": 0 paragraph, 1 nested table, 2 cell properties.
using DOCX_TABLE_CELL_ITEM = std::variant<DOCX_PARAGRAPH, DOCX_TABLE, DOCX_CELL_PROPERTIES>;

struct DOCX_TABLE_CELL {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TABLE_CELL_ITEM> items;

    std::string read();
};

// "w:tr": 0 cell, 1 group of "w:trPr", 2 table properties of "w:tblPrEx".
using DOCX_TABLE_ROW_ITEM = std::variant<DOCX_TABLE_CELL, XML_NODE_GROUP, DOCX_TABLE_PROPERTIES>;

struct DOCX_TABLE_ROW {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TABLE_ROW_ITEM> items;

    std::string read();
};

// "w:tbl": 0 row, 1 table properties of "w:tblPr", 2 group of "w:tblGrid".
using DOCX_TABLE_ITEM = std::variant<DOCX_TABLE_ROW, DOCX_TABLE_PROPERTIES, XML_NODE_GROUP>;

struct DOCX_TABLE {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TABLE_ITEM> items;

    std::string read();
};

// ---- Drawings, pictures, VML shapes and text boxes ---------------------------------------------

// "v:textbox", "wps:txbx" or "wps:textbox": 0 paragraph, 1 table, from its "w:txbxContent".
using DOCX_TEXT_BOX_ITEM = std::variant<DOCX_PARAGRAPH, DOCX_TABLE>;

struct DOCX_TEXT_BOX {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TEXT_BOX_ITEM> items;

    std::string read();
};

// The text boxes of a "wps:wsp" shape, handed over by the graphic reader.
struct DOCX_SHAPE_TEXT {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_TEXT_BOX> items;

    std::string read();
};

// "v:shape": 0 text box ("v:textbox"), 1 raw "v:imagedata".
using VML_SHAPE_ITEM = std::variant<DOCX_TEXT_BOX, const XML_NODE*>;

struct VML_SHAPE {
    const XML_NODE* node = nullptr;
    std::vector<VML_SHAPE_ITEM> items;

    std::string read();
};

struct VML_GROUP;

// "v:group": 0 shape, 1 nested group.
using VML_GROUP_ITEM = std::variant<VML_SHAPE, VML_GROUP>;

struct VML_GROUP {
    const XML_NODE* node = nullptr;
    std::vector<VML_GROUP_ITEM> items;

    std::string read();
};

// "w:pict": 0 raw "v:shapetype", 1 shape, 2 group, 3 raw "v:image".
using DOCX_PICTURE_ITEM = std::variant<const XML_NODE*, VML_SHAPE, VML_GROUP, const XML_NODE*>;

struct DOCX_PICTURE {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_PICTURE_ITEM> items;

    std::string read();
};

// "w:object": 0 raw "v:shapetype", 1 shape.
using DOCX_EMBEDDED_OBJECT_ITEM = std::variant<const XML_NODE*, VML_SHAPE>;

struct DOCX_EMBEDDED_OBJECT {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_EMBEDDED_OBJECT_ITEM> items;

    std::string read();
};

// "a:graphic" with the text of its Word shapes. The DrawingML reader keeps a "wps:wsp" as a bare
// element; its text boxes are read here, one record per Word-shape item of the graphic, in order.
struct DOCX_GRAPHIC {
    DML_GRAPHIC graphic;
    std::vector<DOCX_SHAPE_TEXT> shape_texts;

    std::string read();
};

// "wp:inline" or "wp:anchor": 0 raw placement element, 1 the graphic of "a:graphic".
using DOCX_DRAWING_FRAME_ITEM = std::variant<const XML_NODE*, DOCX_GRAPHIC>;

struct DOCX_DRAWING_FRAME {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_DRAWING_FRAME_ITEM> items;

    std::string read();
};

// "w:drawing": its frames.
struct DOCX_DRAWING {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_DRAWING_FRAME> items;

    std::string read();
};

// "mc:Choice": its drawings, only when it requires exactly "wps".
struct DOCX_CHOICE {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_DRAWING> items;

    std::string read();
};

// "mc:Fallback": its VML pictures.
struct DOCX_FALLBACK {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_PICTURE> items;

    std::string read();
};

// "mc:AlternateContent": 0 choice (only one that holds a drawing), 1 fallback (always).
using DOCX_ALTERNATE_CONTENT_ITEM = std::variant<DOCX_CHOICE, DOCX_FALLBACK>;

struct DOCX_ALTERNATE_CONTENT {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_ALTERNATE_CONTENT_ITEM> items;

    std::string read();
};

// ---- Runs, fields, hyperlinks and paragraphs ---------------------------------------------------

// "w:r": 0 raw node (text, tab, break, field character and the like), 1 VML picture, 2 drawing,
// 3 embedded object, 4 alternate content, 5 group of a non-empty "w:rPr".
using DOCX_RUN_ITEM = std::variant<const XML_NODE*, DOCX_PICTURE, DOCX_DRAWING, DOCX_EMBEDDED_OBJECT,
                                   DOCX_ALTERNATE_CONTENT, XML_NODE_GROUP>;

struct DOCX_RUN {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_RUN_ITEM> items;

    std::string read();
};

// A field from its begin run to its end run within one paragraph. The node is the begin run's
// "w:r"; the begin and end runs themselves are not items. 0 run, 1 raw "w:hyperlink" (unread).
using DOCX_FIELD_ITEM = std::variant<DOCX_RUN, const XML_NODE*>;

struct DOCX_COMPLEX_FIELD {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_FIELD_ITEM> items;
};

// "w:fldSimple": its runs; the instruction stays in the "w:instr" attribute.
struct DOCX_SIMPLE_FIELD {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_RUN> items;

    std::string read();
};

// "w:hyperlink": 0 run, 1 complex field, 2 simple field.
using DOCX_HYPERLINK_ITEM = std::variant<DOCX_RUN, DOCX_COMPLEX_FIELD, DOCX_SIMPLE_FIELD>;

// A "w:hyperlink", or another element of a paragraph that wraps runs the same way and is read as
// one: a tracked insertion ("w:ins") or an inline content control ("w:sdt", whose runs stand in
// its "w:sdtContent").
struct DOCX_HYPERLINK {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_HYPERLINK_ITEM> items;
};

// True for the names of the elements a DOCX_HYPERLINK is read from.
bool is_run_wrapper(std::string_view name);

// The element whose children are the runs of such an element; none for a content control
// without content.
const XML_NODE* run_wrapper_content(const XML_NODE& wrapper);

// Reads the runs and fields of a "w:hyperlink" node (or another run wrapper) into `hyperlink`.
std::string collect_paragraph_runs(DOCX_HYPERLINK& hyperlink);

struct DOCX_SMART_TAG;

// "w:smartTag": 0 run, 1 nested smart tag.
using DOCX_SMART_TAG_ITEM = std::variant<DOCX_RUN, DOCX_SMART_TAG>;

struct DOCX_SMART_TAG {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_SMART_TAG_ITEM> items;

    std::string read();
};

// "w:p": 0 run, 1 complex field, 2 simple field, 3 hyperlink, 4 smart tag, 5 paragraph properties.
using DOCX_PARAGRAPH_ITEM = std::variant<DOCX_RUN, DOCX_COMPLEX_FIELD, DOCX_SIMPLE_FIELD, DOCX_HYPERLINK,
                                         DOCX_SMART_TAG, DOCX_PARAGRAPH_PROPERTIES>;

struct DOCX_PARAGRAPH {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_PARAGRAPH_ITEM> items;

    // `open_fields` counts the fields begun in this paragraph and not yet ended; it stays above 0
    // when a field runs on into the following paragraphs.
    std::string read(int& open_fields);
};

// ---- Block containers --------------------------------------------------------------------------

// 0 paragraph, 1 table, 2 body-level section properties.
using DOCX_BLOCK = std::variant<DOCX_PARAGRAPH, DOCX_TABLE, DOCX_SECTION_PROPERTIES>;

// The blocks of "w:body", "w:hdr", "w:ftr" or "w:footnote".
struct DOCX_BODY {
    const XML_NODE* node = nullptr;
    std::vector<DOCX_BLOCK> items;

    std::string read();
};

// After a paragraph at `position` of a container's children left `open_fields` above 0, skips the
// following "w:p" siblings up to the one after which the counter is back at 0; `position` ends on
// it. `ended` is true when the children ran out first or a paragraph failed (the error).
struct FIELD_SKIP_RESULT {
    bool ended = false;
    std::string error;
};
FIELD_SKIP_RESULT skip_field_paragraphs(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                                        int& open_fields);

// The outcome of reading one "w:p" child of a block container (body, cell, text box).
struct CONTAINER_PARAGRAPH {
    bool keep = false;             // the paragraph goes into the container
    bool container_ended = false;  // a field never ended: the rest of the container is dropped
    std::string error;
};

// Reads the "w:p" at `position` into `paragraph`. When it opens a field that runs into later
// paragraphs, it and those paragraphs are dropped and `position` moves to the paragraph that
// closes the field.
CONTAINER_PARAGRAPH read_container_paragraph(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                                             DOCX_PARAGRAPH& paragraph);

}  // namespace qelt
