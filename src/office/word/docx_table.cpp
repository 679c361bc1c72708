// Readers of tables, rows, cells and their property groups.

#include "office/word/docx_model.h"

namespace qelt {

// Children are filed in document order, and the variant index tells a row (0), table properties
// (1) or grid group (2) apart. The first error from a nested reader ends the walk and goes
// straight back to the caller; children with other names are passed over.
std::string DOCX_TABLE::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:tr") {
            if (std::string error = read_item<0, DOCX_TABLE_ROW>(child, items); !error.empty()) return error;
        } else if (child.name == "w:tblPr") {
            if (std::string error = read_item<1, DOCX_TABLE_PROPERTIES>(child, items); !error.empty()) return error;
        } else if (child.name == "w:tblGrid") {
            items.emplace_back(std::in_place_index<2>, collect_child_elements(child));
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_TABLE_ROW::read() {
    for (const XML_NODE& child : node->children) {
        // Reset for each child, so null after the branches means that this child supplied no cell.
        const XML_NODE* cell_node = nullptr;
        if (child.name == "w:tc") {
            cell_node = &child;
        } else if (child.name == "w:sdt") {
            // A content control around cells: only its first cell is read.
            cell_node = find_xml_path(&child, {"w:sdtContent", "w:tc"});
        } else if (child.name == "w:trPr") {
            items.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        } else if (child.name == "w:tblPrEx") {
            if (std::string error = read_item<2, DOCX_TABLE_PROPERTIES>(child, items); !error.empty()) return error;
        }
        // Property children were filed above and end here, as does a "w:sdt" whose "w:sdtContent"
        // has no direct "w:tc" child, such as one that holds only another "w:sdt".
        if (cell_node == nullptr) continue;
        // The node must be set before read(), which walks its children.
        DOCX_TABLE_CELL cell{cell_node, {}};
        if (std::string error = cell.read(); !error.empty()) return error;
        items.emplace_back(std::in_place_index<0>, std::move(cell));
    }
    fit_items(items);
    return {};
}

// Tables nest through here: a cell reads a "w:tbl" as a DOCX_TABLE, whose rows read cells again.
std::string DOCX_TABLE_CELL::read() {
    const XML_CHILDREN& children = node->children;
    // An explicit iterator, because the paragraph reader takes the list and the position in it,
    // not just the node.
    for (auto position = children.begin(); position != children.end(); ++position) {
        const XML_NODE& child = *position;
        if (child.name == "w:p") {
            DOCX_PARAGRAPH paragraph;
            CONTAINER_PARAGRAPH result = read_container_paragraph(children, position, paragraph);
            if (!result.error.empty()) return result.error;
            // Filed before the end check below, so a paragraph that both is kept and ends the
            // container is not lost.
            if (result.keep) items.emplace_back(std::in_place_index<0>, std::move(paragraph));
            if (result.container_ended) break;
        } else if (child.name == "w:tbl") {
            if (std::string error = read_item<1, DOCX_TABLE>(child, items); !error.empty()) return error;
        } else if (child.name == "w:tcPr") {
            if (std::string error = read_item<2, DOCX_CELL_PROPERTIES>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_TABLE_PROPERTIES::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:tblCellMar") {
            items.emplace_back(std::in_place_index<0>, collect_child_elements(child));
        } else if (child.name == "w:tblBorders") {
            items.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        } else if (child.name == "w:tblInd") {
            items.emplace_back(std::in_place_index<2>, collect_child_elements(child));
        } else if (child.name != "w:tblPr" && !has_children(child)) {
            // A pointer into the XML tree, so the tree must outlive this record. An element with
            // children that matches no branch above is dropped.
            items.emplace_back(std::in_place_index<3>, &child);
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_CELL_PROPERTIES::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:tcBorders") {
            items.emplace_back(std::in_place_index<0>, collect_child_elements(child));
        } else if (child.name != "w:tcMar" && !has_children(child)) {
            // "w:tcMar" is left out even when it is empty, whereas an empty "w:tcBorders" still
            // yields a group at index 0.
            items.emplace_back(std::in_place_index<1>, &child);
        }
    }
    fit_items(items);
    return {};
}

}  // namespace qelt
