/*
 * Reads the placement of a drawing and writes it as CSS pixels, taking the enclosing groups into
 * account. A group's transform becomes a frame through `make_group_frame`, and the stack of such
 * frames steers the later mapping. Scales multiply over the whole stack, while only the innermost
 * frame's child offset is subtracted. The two style functions read the XML themselves and do not
 * go through `read_transform`.
 */
#include "preview/shape_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "office/word/docx_model.h"
#include "office/xml_text.h"
#include "preview/number_text.h"

namespace qelt {

namespace {

// An absent attribute leaves its target untouched, so a value from an earlier element of the same
// name survives; one that is present but not an integer clears it.
void read_pair(const XML_NODE& element, std::string_view first_name, std::string_view second_name,
               std::optional<std::int32_t>& first, std::optional<std::int32_t>& second) {
    if (const XML_ATTRIBUTE* attribute = find_first_attribute(element, first_name))
        first = parse_int32(attribute->value);
    if (const XML_ATTRIBUTE* attribute = find_first_attribute(element, second_name))
        second = parse_int32(attribute->value);
}

// The member pointer selects the axis, so x and y share this code; `scale` has to be the product
// for the same axis.
int map_group_coordinate(std::int32_t value, const GROUP_FRAME_STACK& stack, double scale,
                         std::optional<std::int32_t> ShapeTransform::*child_offset) {
    if (stack.empty()) return value;
    // Two 32-bit values can lie further apart than 32 bits hold, so the distance is formed in 64.
    // With a child offset of 1000000 and a scale of 0.5, the coordinate 3000000 maps to 1000000.
    const std::int64_t distance = std::int64_t{value} - (stack.back().transform.*child_offset).value_or(0);
    return truncate_to_int(static_cast<double>(distance) * scale);
}

double scale_product(const GROUP_FRAME_STACK& stack, std::optional<double> GROUP_FRAME::*scale) {
    double product = 1.0;
    for (const GROUP_FRAME& frame : stack)
        if (frame.*scale) product *= *(frame.*scale);
    return product;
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

int truncate_to_int(double value) {
    // Tested first because `std::clamp` passes nan through, and casting nan to an int is
    // undefined. The clamp before the cast does the same service for values out of range.
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(value, low, high)));
}

GROUP_FRAME make_group_frame(const ShapeTransform& transform) {
    GROUP_FRAME frame{transform, {}, {}};
    const auto& t = transform;
    if (!t.ext_cx || !t.ext_cy || !t.child_ext_cx || !t.child_ext_cy) return frame;
    // A child extent of 0 would be the divisor below.
    if (*t.child_ext_cx == 0 || *t.child_ext_cy == 0) return frame;
    if (*t.ext_cx == *t.child_ext_cx && *t.ext_cy == *t.child_ext_cy) return frame;
    // An extent of 2000000 over a child extent of 4000000 halves the children. When only one axis
    // differs both scales are still set, the other being 1.
    frame.scale_x = static_cast<double>(*t.ext_cx) / *t.child_ext_cx;
    frame.scale_y = static_cast<double>(*t.ext_cy) / *t.child_ext_cy;
    return frame;
}

int angle_to_degrees(int angle) { return angle / 60000; }

double group_scale_x(const GROUP_FRAME_STACK& stack) { return scale_product(stack, &GROUP_FRAME::scale_x); }
double group_scale_y(const GROUP_FRAME_STACK& stack) { return scale_product(stack, &GROUP_FRAME::scale_y); }

int map_group_x(std::int32_t x, const GROUP_FRAME_STACK& stack) {
    return map_group_coordinate(x, stack, group_scale_x(stack), &ShapeTransform::child_off_x);
}

int map_group_y(std::int32_t y, const GROUP_FRAME_STACK& stack) {
    return map_group_coordinate(y, stack, group_scale_y(stack), &ShapeTransform::child_off_y);
}

std::optional<std::string> format_position_style(const XML_NODE& transform, const GROUP_FRAME_STACK& stack) {
    const XML_NODE* offset = find_xml_child(transform, "a:off");
    if (offset == nullptr) return std::nullopt;
    const XML_ATTRIBUTE* x = find_first_attribute(*offset, "x");
    const XML_ATTRIBUTE* y = find_first_attribute(*offset, "y");
    if (x == nullptr || y == nullptr) return std::nullopt;
    const std::optional<std::int32_t> x_value = parse_int32(x->value);
    const std::optional<std::int32_t> y_value = parse_int32(y->value);
    if (!x_value || !y_value) return std::nullopt;
    std::string text = "top: ";
    // The mapping yields whole EMU, and only then is the length turned into pixels and rounded:
    // 952500 EMU are 100px. `top` takes y and `left` takes x.
    append_fixed(text, map_group_y(*y_value, stack) * kPixelsPerEmu, 0);
    text += "px; left: ";
    append_fixed(text, map_group_x(*x_value, stack) * kPixelsPerEmu, 0);
    text += "px;";
    return text;
}

std::optional<std::string> format_size_style(const XML_NODE& transform, const GROUP_FRAME_STACK& stack) {
    const XML_NODE* extent = find_xml_child(transform, "a:ext");
    if (extent == nullptr) return std::nullopt;
    const XML_ATTRIBUTE* cx = find_first_attribute(*extent, "cx");
    const XML_ATTRIBUTE* cy = find_first_attribute(*extent, "cy");
    if (cx == nullptr || cy == nullptr) return std::nullopt;
    // Extents are read as doubles, unlike the offsets, so they are not held to 32 bits and are not
    // truncated before the rounding to pixels.
    const std::optional<double> cx_value = parse_double(cx->value);
    const std::optional<double> cy_value = parse_double(cy->value);
    if (!cx_value || !cy_value) return std::nullopt;
    double width = *cx_value * kPixelsPerEmu;
    double height = *cy_value * kPixelsPerEmu;
    if (!stack.empty()) {
        width *= group_scale_x(stack);
        height *= group_scale_y(stack);
    }
    std::string text = "width: ";
    append_fixed(text, width, 0);
    text += "px; height: ";
    // A horizontal line has an extent of 0 in y and still needs a box of some height; the width
    // gets no such minimum.
    append_fixed(text, std::max(1.0, height), 0);
    text += "px;";
    return text;
}

}  // namespace qelt
