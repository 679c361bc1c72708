#pragma once
// The coordinates that preset-shape texts put on the page, read back for the sweep's in-box
// rule: corners of rectangles, the boxes of ellipses and circles, points of polygons, polylines
// and lines, and every point of a path (end points and control points; arc radii and flags are
// not points). Transforms are not applied: the generators only mirror or turn a figure about
// its own box.

#include <string>
#include <string_view>
#include <vector>

namespace qelt {

struct SVG_POINT {
    double x;
    double y;
};

// False when the text holds something the reader does not know (an element or a path command),
// so that the rule never passes a figure it did not look at.
bool read_svg_points(std::string_view text, std::vector<SVG_POINT>& points, std::string& error);

}  // namespace qelt
