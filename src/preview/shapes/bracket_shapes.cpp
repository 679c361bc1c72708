/*
 * Draws single and paired brackets and braces as open outlines of quarter arcs joined by straight
 * lines. The radius comes from the adjust values under a limit that leaves room for the arcs along
 * the height. The pieces are then appended in drawing order, and the letter given to an arc
 * decides whether a line joins it to the piece before or a new stroke begins. Except in the
 * bracket pair, adjust values and limits share the 9525 scale, which cancels out when a size is
 * computed.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

constexpr double k25000Per9525 = 25000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;

// Every arc of the brackets and braces is open.
std::string arc(int cx, int cy, int rx, int ry, int start, int end, std::string_view letter) {
    return make_arc_path(cx, cy, rx, ry, start, end, false, letter);
}

// The first adjust value whatever its name, on the 9525 scale.
double first_adjust_9525(const CShapeGeneratorContext& context, int default_value) {
    return first_adjust_value(context).value_or(default_value) * kPer9525;
}

// The corner radius of a single bracket: a share of the shorter side, at most half the height.
int bracket_radius(const CShapeGeneratorContext& context) {
    const double ss = std::min(context.width, context.height);
    // The factor height / ss turns a share of the height into a share of ss: a box 20 wide and 100
    // high may have a radius of 50, although ss is 20.
    const double a = pin_adjust(first_adjust_9525(context, 8333), context.height * k50000Per9525 / ss);
    return checked_int(ss * a / k100000Per9525);
}

// The braces' radius (y1) and the height of their point (y3). The right brace truncates its limit
// to whole 9525ths; std::trunc does so without leaving the doubles, so that a side of 0 (an
// infinite limit) stays harmless.
struct BRACE_SIZES {
    int radius;
    int point;
};

BRACE_SIZES brace_sizes(const CShapeGeneratorContext& context, bool truncate_limit) {
    const int h = context.height;
    const double ss = std::min(context.width, h);
    const double a2 = pin_adjust(named_adjust_9525(context, "adj2", 50000), k100000Per9525);
    // Half the distance from the point to the nearer end, because two radii must fit there, the
    // corner's and the point's. With adj2 at 20000 and a height of 100 the point lies a fifth of
    // the way down and the radius stops at 10.
    const double q3 = std::min(k100000Per9525 - a2, a2) * 0.5;
    const double limit = h * q3 / ss;
    const double a1 = pin_adjust(named_adjust_9525(context, "adj1", 8333), truncate_limit ? std::trunc(limit) : limit);
    return {checked_int(ss * a1 / k100000Per9525), checked_int(h * a2 / k100000Per9525)};
}

}  // namespace

std::string generate_bracket_pair(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    // Whole tenths, unlike the other radii here: 25000 is about 2.62 on the 9525 scale and counts
    // as 2, so a shorter side of 100 gets a radius of 20.
    const int k = value ? std::clamp(checked_int(*value * kPer9525), 0, 5) : 1;
    const int r = std::min(w, h) * k / 10;
    // The M starts each bracket, and the L of its second arc draws the straight side.
    const std::string path = arc(r, r, r, r, 270, 180, "M") + arc(r, h - r, r, r, 180, 90, "L") +
                             arc(w - r, r, r, r, 270, 360, "M") + arc(w - r, h - r, r, r, 0, 90, "L");
    return path_element(context, path);
}

std::string generate_brace_pair(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // Four radii stand above one another in each brace, two corners and two halves of the point,
    // hence the limit of a quarter.
    const double a = pin_adjust(first_adjust_9525(context, 8333), k25000Per9525);
    const double z = std::min(w, h) * a;
    // The two are truncated separately, so x2 can be one more than twice x1: a shorter side of 120
    // with the default gives 9 and 19.
    const int x1 = checked_int(z / k100000Per9525);
    const int x2 = checked_int(z / k50000Per9525);
    const int hd = h / 2;
    std::string path = format_fields("M{}, {} ", {x2, h});
    path += arc(x2, h - x1, x1, x1, 90, 180, "L");
    path += format_fields(" L{}, {} ", {x1, hd + x1});
    // This arc and the next are centred on the box's edge and meet in the brace's point at (0,
    // hd). Ending at -90 instead of 270 keeps the turn to a quarter circle.
    path += arc(0, hd + x1, x1, x1, 0, -90, "L");
    path += arc(0, hd - x1, x1, x1, 90, 0, "L");
    path += format_fields(" L{}, {} ", {x1, x1});
    path += arc(x2, x1, x1, x1, 180, 270, "L");
    // A new stroke, so that no line crosses the box from one brace to the other.
    path += format_fields(" M{}, 0 ", {w - x2});
    path += arc(w - x2, x1, x1, x1, 270, 360, "L");
    path += format_fields(" L{}, {} ", {w - x1, hd - x1});
    path += arc(w, hd - x1, x1, x1, 180, 90, "L");
    path += arc(w, hd + x1, x1, x1, 270, 180, "L");
    path += format_fields(" L{}, {}", {w - x1, h - x1});
    path += arc(w - x2, h - x1, x1, x1, 0, 90, "L");
    return path_element(context, path);
}

std::string generate_left_bracket(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // Held to the width, so that the arcs, centred at x = r, do not begin beyond the open end at
    // w.
    const int r = std::min(w, bracket_radius(context));
    std::string path = format_fields("M{}, {} ", {w, h});
    path += arc(r, h - r, r, r, 90, 180, "L");
    path += format_fields(" L0, {} ", {r});
    path += arc(r, r, r, r, 180, 270, "L");
    path += format_fields(" L{}, 0", {w});
    return path_element(context, path);
}

// The radius is not held to the width: past it the arcs' centres leave the box.
std::string generate_right_bracket(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int y1 = bracket_radius(context);
    std::string path = format_fields("M0, {} ", {h});
    path += arc(w - y1, h - y1, y1, y1, 90, 0, "L");
    // A stop on the straight side; the radius is at most half the height, so the line does not
    // double back.
    path += format_fields(" L{}, {} ", {w, h / 2});
    path += arc(w - y1, y1, y1, y1, 360, 270, "L");
    path += " L0, 0";
    return path_element(context, path);
}

std::string generate_left_brace(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // The arcs are w / 2 wide and y1 high, so the curves fill the box's width whatever the radius.
    // The stem stands at w / 2 and gives way to the point's curves between y2 and y4.
    const auto [y1, y3] = brace_sizes(context, false);
    const int y2 = y3 - y1;
    const int y4 = y3 + y1;
    std::string path = format_fields("M{}, {} ", {w, h});
    path += arc(w, h - y1, w / 2, y1, 90, 180, "L");
    path += format_fields(" L{}, {} ", {w / 2, y4});
    path += arc(0, y4, w / 2, y1, 0, -90, "L");
    path += arc(0, y2, w / 2, y1, 90, 0, "L");
    path += format_fields(" L{}, {} ", {w / 2, y1});
    path += arc(w, y1, w / 2, y1, 180, 270, "L");
    return path_element(context, path);
}

std::string generate_right_brace(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto [y1, y3] = brace_sizes(context, true);
    const int y2 = y3 - y1;
    const int y4 = y3 + y1;
    // Drawn from the top down, the other way round from the left brace, with the point on the
    // right edge at y3.
    std::string path = "M0, 0 ";
    path += arc(0, y1, w / 2, y1, 270, 360, "L");
    path += format_fields(" L{}, {} ", {w / 2, y2});
    path += arc(w, y2, w / 2, y1, 180, 90, "L");
    path += arc(w, y4, w / 2, y1, 270, 180, "L");
    path += format_fields(" L{}, {} ", {w / 2, h - y1});
    path += arc(0, h - y1, w / 2, y1, 0, 90, "L");
    return path_element(context, path);
}

}  // namespace qelt
