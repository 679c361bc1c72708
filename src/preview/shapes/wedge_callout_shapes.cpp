#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qelt {

namespace {

constexpr double k100000Per9525 = 100000.0 / 9525;
// Half the opening of the wedge where it meets the ellipse: 11 degrees.
constexpr double kWedgeHalfAngle = 0.19198621771937624;

// The rectangular callouts: the gap the tail leaves through on each edge, and the four edge
// points, of which the one on the tail's edge is the tail itself.
struct TAIL_EDGES {
    std::int64_t x1, x2, y1, y2;
    SHAPE_POINT top, right, bottom, left;
};

TAIL_EDGES tail_edges(const CShapeGeneratorContext& context) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [dx, dy] = callout_tail_offset(context);
    const SHAPE_POINT tail{w / 2 + dx, h / 2 + dy};
    // A box without width has no slope to compare with: the shape is not drawn.
    const std::int64_t dq = std::abs(dy) - std::abs(checked_divide(h * dx, w));
    TAIL_EDGES edges{};
    edges.x1 = dx > 0 ? w * 7 / 12 : w * 2 / 12;
    edges.x2 = dx > 0 ? w * 10 / 12 : w * 5 / 12;
    edges.y1 = dy > 0 ? h * 7 / 12 : h * 2 / 12;
    edges.y2 = dy > 0 ? h * 10 / 12 : h * 5 / 12;
    edges.top = dq > 0 && dy <= 0 ? tail : SHAPE_POINT{edges.x1, 0};
    edges.bottom = dq > 0 && dy > 0 ? tail : SHAPE_POINT{edges.x1, h};
    edges.right = dq <= 0 && dx > 0 ? tail : SHAPE_POINT{w, edges.y1};
    edges.left = dq <= 0 && dx <= 0 ? tail : SHAPE_POINT{0, edges.y1};
    return edges;
}

// A point of the ellipse inscribed in the box, mirrored through the centre when the tail is on
// the left.
SHAPE_POINT ellipse_point(int hc, int vc, double angle, bool mirrored) {
    const int dx = checked_int(std::cos(angle) * hc);
    const int dy = checked_int(std::sin(angle) * vc);
    return mirrored ? SHAPE_POINT{hc - dx, vc - dy} : SHAPE_POINT{hc + dx, vc + dy};
}

struct LINE_CALLOUT {
    std::string_view name;
    int segments;
    bool accent;
};

// The border variants are drawn like the plain ones.
constexpr LINE_CALLOUT kLineCallouts[] = {
    {"callout1", 1, false},       {"callout2", 2, false},       {"callout3", 3, false},
    {"borderCallout1", 1, false}, {"borderCallout2", 2, false}, {"borderCallout3", 3, false},
    {"accentCallout1", 1, true},  {"accentCallout2", 2, true},  {"accentCallout3", 3, true},
    {"accentBorderCallout1", 1, true}, {"accentBorderCallout2", 2, true}, {"accentBorderCallout3", 3, true},
};

using LEADER_ADJUSTS = std::array<int, 8>;

// A shape with an adjust list, even an empty one, takes these for the values it lacks.
constexpr LEADER_ADJUSTS kCommonLeaderDefaults = {18750, -8333, 18750, -16667, 100000, -16667, 112963, -8333};

// Without an adjust list each group has a leader of its own shape.
LEADER_ADJUSTS leader_defaults(const CShapeGeneratorContext& context, int segments) {
    LEADER_ADJUSTS defaults = kCommonLeaderDefaults;
    if (find_adjust_list(context)) return defaults;
    if (segments == 1) {
        defaults[2] = 112500;
        defaults[3] = -38333;
    } else if (segments == 2) {
        defaults[4] = 112500;
        defaults[5] = -46667;
    }
    return defaults;
}

// P1 … P4: the odd values give y, the even ones x.
std::array<SHAPE_POINT, 4> leader_points(const CShapeGeneratorContext& context, int segments) {
    static constexpr std::string_view kNames[] = {"adj1", "adj2", "adj3", "adj4", "adj5", "adj6", "adj7", "adj8"};
    const LEADER_ADJUSTS defaults = leader_defaults(context, segments);
    std::array<SHAPE_POINT, 4> points{};
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double y = named_adjust_9525(context, kNames[2 * k], defaults[2 * k]);
        const double x = named_adjust_9525(context, kNames[2 * k + 1], defaults[2 * k + 1]);
        points[k] = {checked_int(context.width * x / k100000Per9525), checked_int(context.height * y / k100000Per9525)};
    }
    return points;
}

// The leader runs out to its last point and back along itself to P2.
std::vector<SHAPE_POINT> leader_route(const std::array<SHAPE_POINT, 4>& p, int segments) {
    if (segments == 1) return {p[0], p[1]};
    if (segments == 2) return {p[0], p[1], p[2], p[1]};
    return {p[0], p[1], p[2], p[3], p[2], p[1]};
}

}  // namespace

std::string generate_wedge_ellipse_callout(const CShapeGeneratorContext& context, const std::string&) {
    const int hc = context.width / 2;
    const int vc = context.height / 2;
    const auto [dx, dy] = callout_tail_offset(context);
    const std::int64_t sdx = context.height * dx;
    const std::int64_t sdy = context.width * dy;
    // A tail on the centre, or a box without width or height, gives the wedge no direction.
    if (sdx == 0 && sdy == 0) return {};
    const double theta =
        sdx == 0 ? (sdy > 0 ? kPi / 2 : -kPi / 2) : std::atan(static_cast<double>(sdy) / static_cast<double>(sdx));
    const bool mirrored = dx < 0;
    const SHAPE_POINT p1 = ellipse_point(hc, vc, theta + kWedgeHalfAngle, mirrored);
    const SHAPE_POINT p2 = ellipse_point(hc, vc, theta - kWedgeHalfAngle, mirrored);
    const int turn = mirrored ? 180 : 0;
    const int a1 = checked_int((theta + kWedgeHalfAngle) * 180 / kPi) + turn;
    const int a2 = checked_int((theta - kWedgeHalfAngle) * 180 / kPi) + turn;
    const std::string wedge =
        format_fields("M{}, {} L{}, {} L{}, {} ", {p1.x, p1.y, hc + dx, vc + dy, p2.x, p2.y});
    return path_element(context, wedge + make_arc_path(hc, vc, hc, vc, a1, a2 + 360, false, "M"));
}

std::string generate_wedge_rect_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const TAIL_EDGES e = tail_edges(context);
    const std::string path = format_fields(
        "M0, 0 L{}, 0 L{}, {} L{}, 0 L{}, 0 L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L0, {} L0, {} "
        "L{},{} L0, {} z",
        {e.x1, e.top.x, e.top.y, e.x2, w, w, e.y1, e.right.x, e.right.y, w, e.y2, w, h, e.x2, h, e.bottom.x,
         e.bottom.y, e.x1, h, h, e.y2, e.left.x, e.left.y, e.y1});
    return path_element(context, path);
}

std::string generate_wedge_round_rect_callout(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const TAIL_EDGES e = tail_edges(context);
    const double ss = std::min(w, h);
    const int dr = checked_int(ss * named_adjust_9525(context, "adj3", 16667) / k100000Per9525);
    std::string path = format_fields("M0, {} ", {dr});
    path += make_arc_path(dr, dr, dr, dr, 180, 270, false, "L");
    path += format_fields(" L{}, 0 L{}, {} L{}, 0 L{}, 0 ", {e.x1, e.top.x, e.top.y, e.x2, w - dr});
    path += make_arc_path(w - dr, dr, dr, dr, 270, 360, false, "L");
    path += format_fields(" L{}, {} L{}, {} L{}, {} L{}, {} ",
                          {w, e.y1, e.right.x, e.right.y, w, e.y2, w, h - dr});
    path += make_arc_path(w - dr, h - dr, dr, dr, 0, 90, false, "L");
    path += format_fields(" L{}, {} L{}, {} L{}, {} L{}, {} ", {e.x2, h, e.bottom.x, e.bottom.y, e.x1, h, dr, h});
    path += make_arc_path(dr, h - dr, dr, dr, 90, 180, false, "L");
    path += format_fields(" L0, {} L{}, {} L0, {} z", {e.y2, e.left.x, e.left.y, e.y1});
    return path_element(context, path);
}

std::string generate_callout1(const CShapeGeneratorContext& context, const std::string& name) {
    const auto callout = std::find_if(std::begin(kLineCallouts), std::end(kLineCallouts),
                                      [&](const LINE_CALLOUT& candidate) { return candidate.name == name; });
    if (callout == std::end(kLineCallouts)) return {};
    const int w = context.width;
    const int h = context.height;
    const std::array<SHAPE_POINT, 4> points = leader_points(context, callout->segments);
    const std::vector<SHAPE_POINT> route = leader_route(points, callout->segments);
    std::string path = format_fields("M0, 0 L{}, 0 L{}, {} L0, {} z ", {w, w, h, h}) + point_path(route, false);
    if (callout->accent) path += format_fields(" M{}, 0 L{}, {}", {points[0].x, points[0].x, h});
    return path_element(context, path);
}

}  // namespace qelt
