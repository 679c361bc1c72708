#include "preview/shape_transform.h"

#include "office/docx_model.h"
#include "office/xml_text.h"

namespace qelt {

namespace {

void read_pair(const XML_NODE& element, std::string_view first_name, std::string_view second_name,
               std::optional<std::int32_t>& first, std::optional<std::int32_t>& second) {
    if (const XML_ATTRIBUTE* attribute = find_first_attribute(element, first_name))
        first = parse_int32(attribute->value);
    if (const XML_ATTRIBUTE* attribute = find_first_attribute(element, second_name))
        second = parse_int32(attribute->value);
}

}  // namespace

ShapeTransform read_transform(const XML_NODE& transform) {
    ShapeTransform result;
    for (const XML_NODE& child : transform.children) {
        if (child.name == "a:off")
            read_pair(child, "x", "y", result.off_x, result.off_y);
        else if (child.name == "a:ext")
            read_pair(child, "cx", "cy", result.ext_cx, result.ext_cy);
        else if (child.name == "a:chOff")
            read_pair(child, "x", "y", result.child_off_x, result.child_off_y);
        else if (child.name == "a:chExt")
            read_pair(child, "cx", "cy", result.child_ext_cx, result.child_ext_cy);
    }
    return result;
}

}  // namespace qelt
