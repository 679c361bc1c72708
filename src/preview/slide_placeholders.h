#pragma once
// What a slide shape inherits is found through the placeholders of its layout and master: by
// placeholder type, by placeholder index and by shape id, the first shape of a tree holding a key.

#include <optional>
#include <string_view>

#include "office/powerpoint/pptx_presentation.h"
#include "preview/list_styles.h"

namespace qelt {

// The part's shape of that shape id; none for an absent part or text, and for an id that is no
// unsigned number. The lookups by type and idx are the list styles'.
const DML_SHAPE* find_placeholder_by_id(const CPptxSlidePart* part, std::optional<std::string_view> id);

// The shape's first non-visual item, or none.
const DML_NONVISUAL_PROPERTIES* find_nonvisual_properties(const DML_SHAPE& shape);
// The shape's first shape-properties item, or none.
const DML_SHAPE_PROPERTIES* find_shape_properties(const DML_SHAPE& shape);
// The shape's first text body, or none.
const DML_TEXT_BODY* find_text_body(const DML_SHAPE& shape);
// The transform of the shape's first shape-properties item; none without one.
const XML_NODE* find_placeholder_transform(const DML_SHAPE* shape);

// True when a paragraph of the body holds a field or a run whose "a:t" has a child node.
bool text_body_has_content(const DML_TEXT_BODY& body);

// True when the element has that attribute with exactly that value; false for no element.
bool node_attribute_equals(const XML_NODE* element, std::string_view name, std::string_view value);

}  // namespace qelt
