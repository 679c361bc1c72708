// Readers of DrawingML drawings, VML pictures and shapes, alternate content and text boxes.

#include "office/word/docx_model.h"

#include <algorithm>
#include <array>

namespace qelt {
namespace {

// The placement elements of a drawing frame that the preview reads.
constexpr std::array<std::string_view, 11> kPlacementNames = {
    "wp:simplePos", "wp:positionH", "wp:positionV", "wp:extent", "wp:effectExtent", "wp:wrapSquare",
    "wp:wrapTopAndBottom", "wp:wrapTight", "wp:wrapNone", "wp:docPr", "wp:cNvGraphicFramePr"};

// The alternative of a graphic item that holds a Word shape.
constexpr std::size_t kWordShapeItem = 3;

bool is_placement(std::string_view name) {
    return std::find(kPlacementNames.begin(), kPlacementNames.end(), name) != kPlacementNames.end();
}

// Reads a child record and appends it to a container of one record type.
template <class RECORD>
std::string read_record_into(const XML_NODE& child, std::vector<RECORD>& items) {
    // The record keeps a pointer to the child, so the XML tree must outlive it. It is appended
    // only after a successful read, so a failed one never reaches the list.
    RECORD record{&child, {}};
    if (std::string error = record.read(); !error.empty()) return error;
    items.push_back(std::move(record));
    return {};
}

// The paragraphs and tables of one "w:txbxContent", with the open-field rule of block containers.
std::string read_text_box_content(const XML_NODE& content, std::vector<DOCX_TEXT_BOX_ITEM>& items) {
    const XML_CHILDREN& children = content.children;
    for (auto position = children.begin(); position != children.end(); ++position) {
        const XML_NODE& child = *position;
        if (child.name == "w:p") {
            DOCX_PARAGRAPH paragraph;
            // May advance `position` over the paragraphs of a field that stays open, which are
            // then missing from the text box.
            CONTAINER_PARAGRAPH result = read_container_paragraph(children, position, paragraph);
            if (!result.error.empty()) return result.error;
            if (result.keep) items.emplace_back(std::in_place_index<0>, std::move(paragraph));
            // The siblings are used up and `position` is at their end, so the function must return
            // before the loop increments it.
            if (result.container_ended) return {};
        } else if (child.name == "w:tbl") {
            if (std::string error = read_item<1, DOCX_TABLE>(child, items); !error.empty()) return error;
        }
    }
    return {};
}

}  // namespace

// Inline and anchored frames become the same record type in one list; the node's name is what
// still tells them apart.
std::string DOCX_DRAWING::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "wp:inline" && child.name != "wp:anchor") continue;
        if (std::string error = read_record_into(child, items); !error.empty()) return error;
    }
    fit_items(items);
    return {};
}

std::string DOCX_DRAWING_FRAME::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "a:graphic") {
            DOCX_GRAPHIC graphic;
            // The node belongs to the inner `graphic` member and has to be set before read(),
            // which hands that member straight to read_graphic.
            graphic.graphic.node = &child;
            if (std::string error = graphic.read(); !error.empty()) return error;
            items.emplace_back(std::in_place_index<1>, std::move(graphic));
        } else if (is_placement(child.name)) {
            items.emplace_back(std::in_place_index<0>, &child);
        }
    }
    fit_items(items);
    return {};
}

// Works in two steps: read_graphic fills the graphic's items, then each Word shape among them is
// read again for its text. The texts go to a separate list, so an index into `shape_texts` is not
// an index into `graphic.items`.
std::string DOCX_GRAPHIC::read() {
    if (std::string error = read_graphic(graphic); !error.empty()) return error;
    for (const DML_GRAPHIC_ITEM& item : graphic.items) {
        if (item.index() != kWordShapeItem) continue;
        // The index test above makes this std::get valid; it would throw for an item holding
        // another alternative.
        DOCX_SHAPE_TEXT text{std::get<kWordShapeItem>(item), {}};
        if (std::string error = text.read(); !error.empty()) return error;
        shape_texts.push_back(std::move(text));
    }
    fit_items(shape_texts);
    return {};
}

// Keeps choices and fallbacks side by side in document order and does not pick between them, so
// code using the items has to make that decision.
std::string DOCX_ALTERNATE_CONTENT::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "mc:Choice") {
            DOCX_CHOICE choice{&child, {}};
            if (std::string error = choice.read(); !error.empty()) return error;
            // A choice comes back empty without an error when its Requires value is not "wps" or
            // when it has no w:drawing. Dropping it here means that a stored choice has at least
            // one drawing.
            if (!choice.items.empty()) items.emplace_back(std::in_place_index<0>, std::move(choice));
        } else if (child.name == "mc:Fallback") {
            if (std::string error = read_item<1, DOCX_FALLBACK>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_CHOICE::read() {
    // Only a choice that needs exactly the Word shape namespace is one this program can show.
    const XML_ATTRIBUTE* requires_attribute = find_first_attribute(*node, "Requires");
    // The whole attribute value is compared, so a list such as "wps wp14" is turned down just like
    // "wpg".
    if (requires_attribute == nullptr || requires_attribute->value != "wps") return {};
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:drawing") continue;
        if (std::string error = read_record_into(child, items); !error.empty()) return error;
    }
    fit_items(items);
    return {};
}

// Collects the VML pictures only; other fallback content, such as plain runs, is skipped without
// an error.
std::string DOCX_FALLBACK::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:pict") continue;
        if (std::string error = read_record_into(child, items); !error.empty()) return error;
    }
    fit_items(items);
    return {};
}

// Children keep their document order, which leaves a v:shapetype ahead of the shapes that follow
// it. `error` stays empty in the branches that store a raw node, so the shared check below passes
// them.
std::string DOCX_PICTURE::read() {
    for (const XML_NODE& child : node->children) {
        std::string error;
        if (child.name == "v:shapetype") {
            items.emplace_back(std::in_place_index<0>, &child);
        } else if (child.name == "v:shape") {
            error = read_item<1, VML_SHAPE>(child, items);
        } else if (child.name == "v:group") {
            error = read_item<2, VML_GROUP>(child, items);
        } else if (child.name == "v:image") {
            items.emplace_back(std::in_place_index<3>, &child);
        }
        if (!error.empty()) return error;
    }
    fit_items(items);
    return {};
}

// Takes just the shape types and shapes, meaning what is drawn for the object. Other children,
// such as o:OLEObject, are skipped.
std::string DOCX_EMBEDDED_OBJECT::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "v:shapetype") {
            items.emplace_back(std::in_place_index<0>, &child);
        } else if (child.name == "v:shape") {
            if (std::string error = read_item<1, VML_SHAPE>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

// Groups nest, so this calls itself through read_item; one failing shape at any depth fails the
// outermost group too.
std::string VML_GROUP::read() {
    for (const XML_NODE& child : node->children) {
        std::string error;
        if (child.name == "v:shape") {
            error = read_item<0, VML_SHAPE>(child, items);
        } else if (child.name == "v:group") {
            error = read_item<1, VML_GROUP>(child, items);
        }
        if (!error.empty()) return error;
    }
    fit_items(items);
    return {};
}

// Closes a recursive loop: a text box holds paragraphs, their runs can hold pictures, and those
// hold shapes again. The depth of calls therefore follows the nesting in the document.
std::string VML_SHAPE::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "v:textbox") {
            if (std::string error = read_item<0, DOCX_TEXT_BOX>(child, items); !error.empty()) return error;
        } else if (child.name == "v:imagedata") {
            items.emplace_back(std::in_place_index<1>, &child);
        }
    }
    fit_items(items);
    return {};
}

// Only direct children with one of the two names are read. A shape without text succeeds with an
// empty list, and DOCX_GRAPHIC::read still records it.
std::string DOCX_SHAPE_TEXT::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "wps:txbx" && child.name != "wps:textbox") continue;
        if (std::string error = read_record_into(child, items); !error.empty()) return error;
    }
    fit_items(items);
    return {};
}

std::string DOCX_TEXT_BOX::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:txbxContent") continue;
        // Several w:txbxContent elements flow into one list. Each call counts open fields afresh,
        // so a field left open in one content cannot swallow paragraphs of the next.
        if (std::string error = read_text_box_content(child, items); !error.empty()) return error;
    }
    fit_items(items);
    return {};
}

}  // namespace qelt
