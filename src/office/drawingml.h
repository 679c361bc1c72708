#pragma once
// Readers that sort the DrawingML content of an Office part (shapes, text bodies, tables,
// graphics, alternate content) into small records pointing into the part's XML tree. They copy
// no text and decode no attribute; what they do not sort stays reachable through each record's
// node. Records live as long as the document they point into.
//
// Item variants: the alternative's index is the item's kind, in the order the comments list.
// Every reader fills a record whose node the caller has set and returns an error text, empty on
// success; children with names a reader does not know are passed over.

#include "office/xml_document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt {

// Records are filled once, while their element is read, and never grow after; a model holds a
// great many small containers, so each gives back the room its growth left unused.
template <typename Items>
void fit_items(Items& items) {
    if (items.capacity() > items.size()) items.shrink_to_fit();
}

// Room for a record of each child node, for the readers whose elements hold little else: one
// allocation where growing would take several before the fit.
template <typename Items>
void reserve_per_child(Items& items, const XML_NODE& element) {
    items.reserve(element.children.size());
}

// An element with some or all of its child nodes, in document order.
struct XML_NODE_GROUP {
    const XML_NODE* node = nullptr;
    std::vector<const XML_NODE*> children;
};

// The element with every one of its child nodes, text nodes included.
XML_NODE_GROUP collect_child_elements(const XML_NODE& element);

// "a:r" and its first "a:t", null when it has none. Its "a:rPr" is looked up where it is needed.
struct DML_RUN {
    const XML_NODE* node = nullptr;
    const XML_NODE* text = nullptr;
};

// "a:p": 0 run ("a:r"), 1 field ("a:fld"), 2 other ("a:br", "a:pPr", "a:endParaRPr").
using DML_PARAGRAPH_ITEM = std::variant<DML_RUN, const XML_NODE*, const XML_NODE*>;

struct DML_PARAGRAPH {
    const XML_NODE* node = nullptr;
    std::vector<DML_PARAGRAPH_ITEM> items;
};

// "p:txBody" or "a:txBody": one paragraph per "a:p".
struct DML_TEXT_BODY {
    const XML_NODE* node = nullptr;
    std::vector<DML_PARAGRAPH> paragraphs;
};

// "p:nvSpPr" or "p:nvCxnSpPr": the "id" and "name" attributes of "p:cNvPr" and the "idx" and
// "type" of the "p:ph" of "p:nvPr", null where missing. The values are the raw attribute texts;
// a shape holds the attributes rather than copies of their views, as every slide has many shapes.
struct DML_NONVISUAL_PROPERTIES {
    const XML_NODE* node = nullptr;
    const XML_ATTRIBUTE* id_attribute = nullptr;
    const XML_ATTRIBUTE* name_attribute = nullptr;
    const XML_ATTRIBUTE* idx_attribute = nullptr;
    const XML_ATTRIBUTE* type_attribute = nullptr;

    std::optional<std::string_view> id() const { return value_of(id_attribute); }
    std::optional<std::string_view> name() const { return value_of(name_attribute); }
    std::optional<std::string_view> idx() const { return value_of(idx_attribute); }
    std::optional<std::string_view> type() const { return value_of(type_attribute); }

private:
    static std::optional<std::string_view> value_of(const XML_ATTRIBUTE* attribute) {
        if (attribute == nullptr) return std::nullopt;
        return attribute->value;
    }
};

// "p:spPr": 0 transform ("a:xfrm"), 1 line ("a:ln", its selected children), 2 other (geometry
// presets and fills).
using DML_SHAPE_PROPERTY = std::variant<const XML_NODE*, XML_NODE_GROUP, const XML_NODE*>;

struct DML_SHAPE_PROPERTIES {
    const XML_NODE* node = nullptr;
    std::vector<DML_SHAPE_PROPERTY> items;
};

// "p:sp" or "p:cxnSp": 0 shape properties, 1 non-visual properties, 2 text body.
using DML_SHAPE_ITEM = std::variant<DML_SHAPE_PROPERTIES, DML_NONVISUAL_PROPERTIES, DML_TEXT_BODY>;

struct DML_SHAPE {
    const XML_NODE* node = nullptr;
    std::vector<DML_SHAPE_ITEM> items;
};

// "a:tc": where its text bodies ("a:txBody", one in any real table) stand in its row's list.
struct DML_TABLE_CELL {
    const XML_NODE* node = nullptr;
    std::uint32_t first_body = 0;
    std::uint32_t body_count = 0;
};

// "a:tr": one cell per "a:tc", and the text bodies of all its cells in cell order. A cell takes
// no allocation of its own: the tables of a large deck have tens of thousands of cells.
struct DML_TABLE_ROW {
    const XML_NODE* node = nullptr;
    std::vector<DML_TABLE_CELL> cells;
    std::vector<DML_TEXT_BODY> bodies;

    std::span<const DML_TEXT_BODY> bodies_of(const DML_TABLE_CELL& cell) const {
        return std::span<const DML_TEXT_BODY>(bodies).subspan(cell.first_body, cell.body_count);
    }
};

// "a:tbl": 0 row ("a:tr"), 1 grid ("a:tblGrid"), 2 table properties ("a:tblPr").
using DML_TABLE_ITEM = std::variant<DML_TABLE_ROW, const XML_NODE*, const XML_NODE*>;

struct DML_TABLE {
    const XML_NODE* node = nullptr;
    std::vector<DML_TABLE_ITEM> items;
};

// "mc:Fallback": its "p:oleObj" children.
struct DML_FALLBACK {
    const XML_NODE* node = nullptr;
    std::vector<const XML_NODE*> objects;
};

// "mc:AlternateContent" inside "a:graphicData": one record per "mc:Fallback".
struct DML_ALTERNATE_CONTENT {
    const XML_NODE* node = nullptr;
    std::vector<DML_FALLBACK> fallbacks;
};

// The children of every "a:graphicData" of "a:graphic": 0 table ("a:tbl"), 1 chart ("c:chart"),
// 2 picture ("pic:pic"), 3 Word shape ("wps:wsp", its text boxes read by the Word model),
// 4 OLE object ("p:oleObj"), 5 alternate content ("mc:AlternateContent").
using DML_GRAPHIC_ITEM = std::variant<DML_TABLE, const XML_NODE*, const XML_NODE*, const XML_NODE*,
                                      const XML_NODE*, DML_ALTERNATE_CONTENT>;

struct DML_GRAPHIC {
    const XML_NODE* node = nullptr;
    std::vector<DML_GRAPHIC_ITEM> items;
};

std::string read_shape(DML_SHAPE& shape);
std::string read_nonvisual_properties(DML_NONVISUAL_PROPERTIES& properties);
std::string read_shape_properties(DML_SHAPE_PROPERTIES& properties);
std::string read_line(XML_NODE_GROUP& line);
std::string read_text_body(DML_TEXT_BODY& body);
std::string read_paragraph(DML_PARAGRAPH& paragraph);
std::string read_run(DML_RUN& run);
std::string read_table(DML_TABLE& table);
std::string read_table_row(DML_TABLE_ROW& row);
// Adds the "a:tc" element's cell and text bodies to the row.
std::string read_table_cell(DML_TABLE_ROW& row, const XML_NODE& element);
std::string read_graphic(DML_GRAPHIC& graphic);
std::string read_alternate_content(DML_ALTERNATE_CONTENT& content);
std::string read_ole_fallback(DML_FALLBACK& fallback);

}  // namespace qelt
