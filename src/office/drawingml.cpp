/*
 * Sorts the children of one XML element at a time by their full names, prefix included, and files
 * each as a pointer or a nested record in its parent's list. Shapes lead down to text bodies,
 * paragraphs and runs; graphics lead to tables, rows and cells, which meet the same text body
 * reader. The first error text ends the walk and is passed up unchanged. Records keep addresses of
 * nodes, so the tree must not move or change while they are in use. Readers append, so each
 * expects a fresh record with its node set.
 */
#include "office/drawingml.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qelt {

namespace {

template <std::size_t N>
bool name_is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::ranges::find(names, name) != names.end();
}

// A name listed here becomes an item of kind 2; "a:xfrm" and "a:ln" are tested before this list
// and have kinds of their own.
constexpr std::array<std::string_view, 7> kShapePropertyOthers = {
    "a:prstGeom", "a:solidFill", "a:noFill", "a:gradFill", "a:pattFill", "a:blipFill", "a:grpFill",
};

// Fill names stand in both lists on purpose of place: "a:solidFill" directly under "p:spPr" is
// filed with the shape, the one inside "a:ln" with the line.
constexpr std::array<std::string_view, 9> kLineChildren = {
    "a:headEnd", "a:tailEnd", "a:solidFill", "a:noFill", "a:gradFill", "a:prstDash", "a:miter", "a:round", "a:bevel",
};

constexpr std::array<std::string_view, 3> kParagraphOthers = {"a:br", "a:pPr", "a:endParaRPr"};

// Reads a record for `child` with `reader` and, on success, appends it as the item of kind
// `Kind` to `items`.
template <std::size_t Kind, typename Record, typename Items>
std::string append_record(Items& items, const XML_NODE& child, std::string (*reader)(Record&)) {
    Record record;
    // The readers follow this pointer without a null test, so it is set before the call.
    record.node = &child;
    std::string error = reader(record);
    // The alternative is chosen by index because several of these variants hold the same pointer
    // type more than once, where a choice by type would be ambiguous. A record whose reader failed
    // is dropped.
    if (error.empty()) items.emplace_back(std::in_place_index<Kind>, std::move(record));
    return error;
}

}  // namespace

XML_NODE_GROUP collect_child_elements(const XML_NODE& element) {
    XML_NODE_GROUP group{&element, {}};
    group.children.reserve(element.children.size());
    // The loop variable is a reference, so the stored address is that of the node in the tree; a
    // copy's address would dangle.
    for (const XML_NODE& child : element.children) group.children.push_back(&child);
    return group;
}

std::string read_shape(DML_SHAPE& shape) {
    for (const XML_NODE& child : shape.node->children) {
        std::string error;
        if (child.name == "p:spPr") {
            error = append_record<0>(shape.items, child, read_shape_properties);
        } else if (child.name == "p:nvSpPr" || child.name == "p:nvCxnSpPr") {
            error = append_record<1>(shape.items, child, read_nonvisual_properties);
        } else if (child.name == "p:txBody") {
            error = append_record<2>(shape.items, child, read_text_body);
        }
        // On an error the items filed so far stay in the record, so its contents count only after
        // an empty return.
        if (!error.empty()) return error;
    }
    fit_items(shape.items);
    return {};
}

// Nothing here fails; the text return gives it the signature append_record expects. If an element
// occurs twice, the last one sets the attributes.
std::string read_nonvisual_properties(DML_NONVISUAL_PROPERTIES& properties) {
    for (const XML_NODE& child : properties.node->children) {
        if (child.name == "p:cNvPr") {
            properties.id_attribute = find_xml_attribute(child, "id");
            properties.name_attribute = find_xml_attribute(child, "name");
            continue;
        }
        if (child.name != "p:nvPr") continue;
        // Only direct children of "p:nvPr" are looked at.
        for (const XML_NODE& placeholder : child.children) {
            if (placeholder.name != "p:ph") continue;
            properties.idx_attribute = find_xml_attribute(placeholder, "idx");
            properties.type_attribute = find_xml_attribute(placeholder, "type");
        }
    }
    return {};
}

std::string read_shape_properties(DML_SHAPE_PROPERTIES& properties) {
    for (const XML_NODE& child : properties.node->children) {
        if (child.name == "a:xfrm") {
            properties.items.emplace_back(std::in_place_index<0>, &child);
        } else if (child.name == "a:ln") {
            XML_NODE_GROUP line{&child, {}};
            if (std::string error = read_line(line); !error.empty()) return error;
            // The line's group is moved in after its children are collected, so the item is
            // complete when it enters the list.
            properties.items.emplace_back(std::in_place_index<1>, std::move(line));
        } else if (name_is_one_of(child.name, kShapePropertyOthers)) {
            properties.items.emplace_back(std::in_place_index<2>, &child);
        }
    }
    fit_items(properties.items);
    return {};
}

std::string read_line(XML_NODE_GROUP& line) {
    for (const XML_NODE& child : line.node->children) {
        if (name_is_one_of(child.name, kLineChildren)) line.children.push_back(&child);
    }
    fit_items(line.children);
    return {};
}

std::string read_text_body(DML_TEXT_BODY& body) {
    for (const XML_NODE& child : body.node->children) {
        if (child.name != "a:p") continue;
        DML_PARAGRAPH paragraph;
        paragraph.node = &child;
        if (std::string error = read_paragraph(paragraph); !error.empty()) return error;
        // An "a:p" without children still gets a record, so the index of a paragraph equals its
        // place among the body's "a:p" elements.
        body.paragraphs.push_back(std::move(paragraph));
    }
    fit_items(body.paragraphs);
    return {};
}

std::string read_paragraph(DML_PARAGRAPH& paragraph) {
    // For the children "a:pPr", "a:r", "a:br", "a:r", "a:endParaRPr" this makes room for five
    // items, filed as kinds 2, 0, 2, 0, 2.
    reserve_per_child(paragraph.items, *paragraph.node);
    for (const XML_NODE& child : paragraph.node->children) {
        std::string error;
        if (child.name == "a:r") {
            error = append_record<0>(paragraph.items, child, read_run);
        } else if (child.name == "a:fld") {
            // A field is kept as its node alone; its text is not read into a run.
            paragraph.items.emplace_back(std::in_place_index<1>, &child);
        } else if (name_is_one_of(child.name, kParagraphOthers)) {
            paragraph.items.emplace_back(std::in_place_index<2>, &child);
        }
        if (!error.empty()) return error;
    }
    fit_items(paragraph.items);
    return {};
}

std::string read_run(DML_RUN& run) {
    for (const XML_NODE& child : run.node->children) {
        if (child.name != "a:t") continue;
        run.text = &child;
        // The first "a:t" counts; without the break a later one would replace it.
        break;
    }
    return {};
}

// Rows share one list with the grid and the properties, so an item's index is not its row number:
// after "a:tblPr" and "a:tblGrid" the first row is item 2.
std::string read_table(DML_TABLE& table) {
    for (const XML_NODE& child : table.node->children) {
        std::string error;
        if (child.name == "a:tr") {
            error = append_record<0>(table.items, child, read_table_row);
        } else if (child.name == "a:tblGrid") {
            table.items.emplace_back(std::in_place_index<1>, &child);
        } else if (child.name == "a:tblPr") {
            table.items.emplace_back(std::in_place_index<2>, &child);
        }
        if (!error.empty()) return error;
    }
    fit_items(table.items);
    return {};
}

std::string read_table_row(DML_TABLE_ROW& row) {
    // A cell has one text body, so both lists take about a record per child.
    reserve_per_child(row.cells, *row.node);
    reserve_per_child(row.bodies, *row.node);
    for (const XML_NODE& child : row.node->children) {
        if (child.name != "a:tc") continue;
        if (std::string error = read_table_cell(row, child); !error.empty()) return error;
    }
    fit_items(row.cells);
    // Shrinking may move the bodies in memory. The cells stay valid because they hold positions in
    // this list, not pointers into it.
    fit_items(row.bodies);
    return {};
}

// A row's bodies are counted in 32 bits: each is an element of a part under 4 GiB.
std::string read_table_cell(DML_TABLE_ROW& row, const XML_NODE& element) {
    // The cell starts where the row's list now ends. Cells with 1, 0 and 2 bodies get start and
    // count 0 and 1, 1 and 0, 1 and 2, and the middle one yields an empty span.
    DML_TABLE_CELL cell{&element, static_cast<std::uint32_t>(row.bodies.size()), 0};
    for (const XML_NODE& child : element.children) {
        if (child.name != "a:txBody") continue;
        DML_TEXT_BODY body;
        body.node = &child;
        // A failure here may leave earlier bodies in the row without a cell; read_table then drops
        // the whole row.
        if (std::string error = read_text_body(body); !error.empty()) return error;
        row.bodies.push_back(std::move(body));
        ++cell.body_count;
    }
    // The cell is stored by value, so this must follow the loop that counts its bodies.
    row.cells.push_back(cell);
    return {};
}

std::string read_graphic(DML_GRAPHIC& graphic) {
    // The children of several "a:graphicData" elements would run together into one list, in
    // document order.
    for (const XML_NODE& data : graphic.node->children) {
        if (data.name != "a:graphicData") continue;
        for (const XML_NODE& child : data.children) {
            std::string error;
            if (child.name == "a:tbl") {
                error = append_record<0>(graphic.items, child, read_table);
            } else if (child.name == "c:chart") {
                // Kinds 1 to 4 share one pointer type, so the index alone tells a chart from a
                // picture, a Word shape or an OLE object.
                graphic.items.emplace_back(std::in_place_index<1>, &child);
            } else if (child.name == "pic:pic") {
                graphic.items.emplace_back(std::in_place_index<2>, &child);
            } else if (child.name == "wps:wsp") {
                graphic.items.emplace_back(std::in_place_index<3>, &child);
            } else if (child.name == "p:oleObj") {
                graphic.items.emplace_back(std::in_place_index<4>, &child);
            } else if (child.name == "mc:AlternateContent") {
                error = append_record<5>(graphic.items, child, read_alternate_content);
            }
            if (!error.empty()) return error;
        }
    }
    fit_items(graphic.items);
    return {};
}

std::string read_alternate_content(DML_ALTERNATE_CONTENT& content) {
    for (const XML_NODE& child : content.node->children) {
        // Other branches, such as "mc:Choice", get no record and are reached through the content's
        // node.
        if (child.name != "mc:Fallback") continue;
        DML_FALLBACK fallback;
        fallback.node = &child;
        if (std::string error = read_ole_fallback(fallback); !error.empty()) return error;
        // A fallback without an OLE object is kept too, with an empty list.
        content.fallbacks.push_back(std::move(fallback));
    }
    fit_items(content.fallbacks);
    return {};
}

std::string read_ole_fallback(DML_FALLBACK& fallback) {
    for (const XML_NODE& child : fallback.node->children) {
        if (child.name == "p:oleObj") fallback.objects.push_back(&child);
    }
    fit_items(fallback.objects);
    return {};
}

}  // namespace qelt
