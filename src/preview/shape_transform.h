#pragma once
// The placement of a DrawingML drawing as its transform element ("a:xfrm") gives it: offset,
// extent and, for groups, the child offset and extent, all in EMU.

#include <cstdint>
#include <optional>

namespace qelt {

struct XML_NODE;

struct ShapeTransform {
    std::optional<std::int32_t> off_x;
    std::optional<std::int32_t> off_y;
    std::optional<std::int32_t> ext_cx;
    std::optional<std::int32_t> ext_cy;
    std::optional<std::int32_t> child_off_x;
    std::optional<std::int32_t> child_off_y;
    std::optional<std::int32_t> child_ext_cx;
    std::optional<std::int32_t> child_ext_cy;
};

// Reads "a:off", "a:ext", "a:chOff" and "a:chExt" among the element's children, a later child of
// the same name overwriting an earlier one. Each attribute is read on its own; one that is missing
// or holds no 32-bit integer leaves its field absent.
ShapeTransform read_transform(const XML_NODE& transform);

}  // namespace qelt
