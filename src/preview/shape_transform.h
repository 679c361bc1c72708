#pragma once
// The placement of a DrawingML drawing as its transform element ("a:xfrm") gives it: offset,
// extent and, for groups, the child offset and extent, all in EMU.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One enclosing group as its children see it. The scales are both set or both absent: only a
// group whose four extents are all known, whose child extents are not 0 and whose extents differ
// from its child extents scales its children.
struct GROUP_FRAME {
    ShapeTransform transform;
    std::optional<double> scale_x;
    std::optional<double> scale_y;
};

GROUP_FRAME make_group_frame(const ShapeTransform& transform);

// The enclosing groups of a drawing, outermost first; empty at the top of a slide.
using GROUP_FRAME_STACK = std::vector<GROUP_FRAME>;

// Whole degrees of a DrawingML angle (60000ths of a degree), truncated toward zero.
int angle_to_degrees(int angle);

// The products of the frames' scales; 1 when no frame scales.
double group_scale_x(const GROUP_FRAME_STACK& stack);
double group_scale_y(const GROUP_FRAME_STACK& stack);

// A child's coordinate in the space of the innermost group's element: its distance from that
// group's child offset, scaled by every enclosing group; unchanged at the top of a slide.
int map_group_x(std::int32_t x, const GROUP_FRAME_STACK& stack);
int map_group_y(std::int32_t y, const GROUP_FRAME_STACK& stack);

// "top: {}px; left: {}px;" of the first "a:off" child, mapped through the groups; none when that
// child or one of its coordinates is missing.
std::optional<std::string> format_position_style(const XML_NODE& transform, const GROUP_FRAME_STACK& stack);
// "width: {}px; height: {}px;" of the first "a:ext" child, scaled by the groups, the height at
// least 1px; none when that child or one of its extents is missing.
std::optional<std::string> format_size_style(const XML_NODE& transform, const GROUP_FRAME_STACK& stack);

inline constexpr double kPixelsPerEmu = 1.0 / 9525;

// Whole pixels of a length in EMU, truncated toward zero.
inline int emu_to_whole_pixels(std::int32_t emu) { return static_cast<int>(emu * kPixelsPerEmu); }

// A double truncated toward zero into an int, held at the int's bounds (nan gives 0).
int truncate_to_int(double value);

}  // namespace qelt
