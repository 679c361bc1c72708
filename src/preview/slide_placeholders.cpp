/*
 * Answers lookups for the shape and picture writers by walking a shape's variant items in document
 * order, or by reading the part's map of shapes by id. Results are pointers into the parsed
 * presentation, owned by it, and null stands for nothing found, so that callers can chain one
 * lookup into the next.
 */
#include "preview/slide_placeholders.h"

#include "office/xml_text.h"
#include "preview/element_attributes.h"

namespace qelt {

namespace {

// Kind is the position in the shape item variant: 0 for shape properties, 1 for non-visual
// properties, 2 for the text body. Record must be the type at that position, or the call does not
// compile.
template <std::size_t Kind, typename Record>
const Record* first_item(const DML_SHAPE& shape) {
    for (const DML_SHAPE_ITEM& item : shape.items)
        if (const Record* record = std::get_if<Kind>(&item)) return record;
    return nullptr;
}

// An empty "a:t" element exists but has no child, so it does not count as text.
bool run_has_text(const DML_RUN& run) { return run.text != nullptr && !run.text->children.empty(); }

}  // namespace

const DML_SHAPE* find_placeholder_by_id(const CPptxSlidePart* part, std::optional<std::string_view> id) {
    if (part == nullptr || !id) return nullptr;
    const std::optional<std::uint32_t> number = parse_uint32(*id);
    if (!number) return nullptr;
    const auto found = part->common.shapes_by_id.find(*number);
    return found == part->common.shapes_by_id.end() ? nullptr : found->second;
}

const DML_NONVISUAL_PROPERTIES* find_nonvisual_properties(const DML_SHAPE& shape) {
    return first_item<1, DML_NONVISUAL_PROPERTIES>(shape);
}

const DML_SHAPE_PROPERTIES* find_shape_properties(const DML_SHAPE& shape) {
    return first_item<0, DML_SHAPE_PROPERTIES>(shape);
}

const DML_TEXT_BODY* find_text_body(const DML_SHAPE& shape) { return first_item<2, DML_TEXT_BODY>(shape); }

const XML_NODE* find_placeholder_transform(const DML_SHAPE* shape) {
    if (shape == nullptr) return nullptr;
    const DML_SHAPE_PROPERTIES* properties = find_shape_properties(*shape);
    if (properties == nullptr) return nullptr;
    // Only the first properties record is searched; when it lacks a transform, later records are
    // not tried.
    for (const DML_SHAPE_PROPERTY& item : properties->items)
        if (item.index() == 0) return std::get<0>(item);
    return nullptr;
}

bool text_body_has_content(const DML_TEXT_BODY& body) {
    for (const DML_PARAGRAPH& paragraph : body.paragraphs) {
        for (const DML_PARAGRAPH_ITEM& item : paragraph.items) {
            // Alternative 1, a field, counts as content without a look at its text.
            if (item.index() == 1) return true;
            if (const DML_RUN* run = std::get_if<0>(&item); run != nullptr && run_has_text(*run)) return true;
        }
    }
    return false;
}

bool node_attribute_equals(const XML_NODE* element, std::string_view name, std::string_view value) {
    const std::optional<std::string_view> text = attribute_text(element, name);
    // A missing attribute is not the same as an empty one: it gives false even when the value
    // asked for is "".
    return text && attribute_equals(*text, value);
}

}  // namespace qelt
