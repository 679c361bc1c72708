#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"
#include "preview/shapes/svg_path_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k12500Per9525 = 12500.0 / 9525;
constexpr double k25000Per9525 = 25000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;

constexpr double kFullTurn = 6.283185307179586;
// One 60000th of a degree, and 21599999 of them: the circular arrow's bounds for its angles.
constexpr double kSmallestAngle = 2.908882086657216e-07;
constexpr double kLargestAngle = 6.283185016291378;

// Whole degrees of an angle in radians, truncated.
int degrees(double radians) { return checked_int(radians * 180 / kPi); }

std::string open_arc(int cx, int cy, int rx, int ry, int start, int end, std::string_view letter) {
    return make_arc_path(cx, cy, rx, ry, start, end, false, letter);
}

double adjust_9525_by_name(const CShapeGeneratorContext& context, std::string_view name, double default_value) {
    return adjust_9525(named_adjust_value(context, name), default_value);
}

// An angle adjust value, in 60000ths of a degree, as radians.
double angle_by_name(const CShapeGeneratorContext& context, std::string_view name, double default_value) {
    const auto formula = named_adjust_formula(context, name);
    const auto value = formula ? read_adjust_formula_real(*formula) : std::nullopt;
    return value.value_or(default_value) / 60000 * kPi / 180;
}

// The guides that the two curved arrows of each pair share. "Across" is the dimension the bands
// curve over (h for the right and left arrows, w for the up and down arrows), "along" the other.
struct CURVED_ARROW {
    double th;
    double aw;
    double ah;
    double radius;
    double inner;
    double d;
    double band_start;
    double band_end;
    double head_outer;
    double head_inner;
    double head_tip;
    double sweep;
    double shaft_angle;
    int arc_radius;
    int inner_centre;
};

// `half` is the half of the across side the band radius starts from; `along`·`along` is an
// integer product. `limit_head` bounds adj3 by the band (the right and left arrows do, the up
// and down arrows do not); `limit_shaft` bounds adj1 by the head's width instead of the whole length.
CURVED_ARROW curved_arrow_guides(const CShapeGeneratorContext& context, int across, int along, double half,
                                 bool limit_shaft, bool limit_head) {
    const double ss = std::min(context.width, context.height);
    const double adj1 = adjust_9525_by_name(context, "adj1", k25000Per9525);
    const double adj2 = adjust_9525_by_name(context, "adj2", k50000Per9525);
    const double adj3 = adjust_9525_by_name(context, "adj3", k25000Per9525);
    CURVED_ARROW g{};
    const double a2 = pin_adjust(adj2, across * k50000Per9525 / ss);
    const double a1 = pin_adjust(adj1, limit_shaft ? a2 : k100000Per9525);
    g.th = ss * a1 / k100000Per9525;
    g.aw = ss * a2 / k100000Per9525;
    g.radius = half - (g.aw + g.th) * 0.25;
    const double q7 = g.radius + g.radius;
    const double inner_along = along * std::sqrt(q7 * q7 - g.th * g.th) / q7;
    const double a3 = limit_head ? pin_adjust(adj3, inner_along * k100000Per9525 / ss) : adj3;
    g.ah = ss * a3 / k100000Per9525;
    g.inner = g.radius + g.th;
    const std::int64_t along_squared = std::int64_t{along} * along;
    g.d = std::sqrt(static_cast<double>(along_squared) - g.ah * g.ah) * g.radius / along;
    g.band_start = g.d + g.radius;
    g.band_end = g.d + g.inner;
    const double dh = (g.aw - g.th) * 0.5;
    g.head_outer = g.band_start - dh;
    g.head_inner = dh + g.band_end;
    g.head_tip = across - g.aw * 0.5;
    g.sweep = std::atan(g.d / g.ah);
    g.shaft_angle = std::atan(g.th * 0.5 / inner_along);
    // An adj3 without limit can drive the square root negative; the checked conversions then
    // leave the shape without a figure.
    g.arc_radius = checked_int(g.radius);
    g.inner_centre = checked_int(g.inner);
    return g;
}

CURVED_ARROW horizontal_guides(const CShapeGeneratorContext& context) {
    return curved_arrow_guides(context, context.height, context.width, context.height / 2, true, true);
}

CURVED_ARROW vertical_guides(const CShapeGeneratorContext& context, double half) {
    return curved_arrow_guides(context, context.width, context.height, half, false, false);
}

struct POINT {
    double x;
    double y;
};

// The guides of the circular arrow, in floating point with every angle in radians.
struct CIRCULAR_ARROW {
    double hc;
    double vc;
    double rw1;
    double rh1;
    double rw2;
    double rh2;
    double start;
    double sweep;
    double inner_start;
    double inner_sweep;
    POINT outer_corner;
    POINT tip;
    POINT inner_corner;
    POINT inner_end;
};

// The point of the centre line (radii rw3, rh3) in the direction of `angle`, relative to the centre.
POINT centre_line_point(double angle, double rw3, double rh3) {
    const double direction = std::atan2(std::sin(angle) * rw3, std::cos(angle) * rh3);
    return {std::cos(direction) * rw3, std::sin(direction) * rh3};
}

// Where the line through p1 and p2 (relative to the centre, on the circle scale) meets the circle
// of `radius`: of the two meeting points, the one nearer to `near`. `sign` is the sign rule of the
// outer meeting, which the inner one reuses.
POINT line_meets_circle(POINT p1, POINT p2, double radius, double sign, POINT near) {
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double distance = std::sqrt(dy * dy + dx * dx);
    const double cross = p2.y * p1.x - p2.x * p1.y;
    const double q4 = distance * distance;
    const double root = std::sqrt(std::max(q4 * (radius * radius) - cross * cross, 0.0));
    const double q10 = sign * dx * root;
    const double q11 = cross * dy;
    const double q13 = std::abs(dy) * root;
    const double q14 = -cross * dx;
    const POINT first{(q11 + q10) / q4, (q14 + q13) / q4};
    const POINT second{(q11 - q10) / q4, (q14 - q13) / q4};
    const double to_first = std::sqrt((near.y - first.y) * (near.y - first.y) + (near.x - first.x) * (near.x - first.x));
    const double to_second =
        std::sqrt((near.y - second.y) * (near.y - second.y) + (near.x - second.x) * (near.x - second.x));
    return to_second - to_first > 0 ? first : second;
}

double positive_angle(double angle) { return angle > 0 ? angle : angle + kFullTurn; }

// The largest head angle: how far from the end angle the head may reach before its base leaves
// the band's inner edge.
double largest_head_angle(POINT h, double inner_radius, double end) {
    const double u1 = h.x * h.x;
    const double u2 = h.y * h.y;
    const double u3 = inner_radius * inner_radius;
    const double u4 = u1 - u3;
    const double u7 = (u2 - u3) * u4 / u1 / u2;
    const double u9 = std::sqrt(1 - u7);
    const double u11 = u4 / h.x / h.y;
    const double u13 = std::atan2((u9 + 1) / u11, 1);
    const double u18 = positive_angle(positive_angle(u13) - end);
    const double u21 = u18 - kPi > 0 ? u18 - kFullTurn : u18;
    return std::abs(u21);
}

CIRCULAR_ARROW circular_arrow_guides(const CShapeGeneratorContext& context) {
    CIRCULAR_ARROW g{};
    const double ss = std::min(context.width, context.height);
    g.hc = context.width * 0.5;
    g.vc = context.height * 0.5;
    const double a5 = pin_adjust(adjust_9525_by_name(context, "adj5", k12500Per9525), k25000Per9525);
    const double a1 = pin_adjust(adjust_9525_by_name(context, "adj1", k12500Per9525), a5 + a5);
    const double adj3 = angle_by_name(context, "adj3", 20457681);
    const double end = adj3 < kSmallestAngle ? kSmallestAngle : std::min(kLargestAngle, adj3);
    g.start = pin_adjust(angle_by_name(context, "adj4", 10800000), kLargestAngle);

    const double th = a1 * ss / k100000Per9525;
    const double thh = a5 * ss / k100000Per9525;
    const double th2 = th * 0.5;
    g.rw1 = th2 + g.hc - thh;
    g.rh1 = th2 + g.vc - thh;
    g.rw2 = g.rw1 - th;
    g.rh2 = g.rh1 - th;
    const double rw3 = g.rw2 + th2;
    const double rh3 = g.rh2 + th2;

    const POINT h_offset = centre_line_point(end, rw3, rh3);
    const POINT h{h_offset.x + g.hc, h_offset.y + g.vc};
    const double inner_radius = std::min(g.rw2, g.rh2);
    const double adj2 = angle_by_name(context, "adj2", 1142319);
    const double head_angle = pin_adjust(adj2, largest_head_angle(h_offset, inner_radius, end));
    const double tip_angle = head_angle + end;
    const POINT tip = centre_line_point(tip_angle, rw3, rh3);
    g.tip = {tip.x + g.hc, tip.y + g.vc};

    // The head's base corners G (outside) and B (inside), relative to the centre.
    const double dxg = std::cos(tip_angle) * thh;
    const double dyg = std::sin(tip_angle) * thh;
    const POINT corner_g{h.x + dxg, h.y + dyg};
    const POINT corner_b{h.x - dxg, h.y - dyg};
    const POINT s1{corner_b.x - g.hc, corner_b.y - g.vc};
    const POINT s2{corner_g.x - g.hc, corner_g.y - g.vc};

    // F: the base line meets the outer ellipse, found on the circle of radius min(rw1, rh1).
    const double outer_radius = std::min(g.rw1, g.rh1);
    const POINT o1{outer_radius * s1.x / g.rw1, outer_radius * s1.y / g.rh1};
    const POINT o2{outer_radius * s2.x / g.rw1, outer_radius * s2.y / g.rh1};
    const double sign = -(o2.y - o1.y) > 0 ? -1 : 1;
    const POINT f_circle = line_meets_circle(o1, o2, outer_radius, sign, o2);
    const POINT f_offset{f_circle.x * g.rw1 / outer_radius, f_circle.y * g.rh1 / outer_radius};
    const POINT f{f_offset.x + g.hc, f_offset.y + g.vc};

    // J: the base line meets the inner ellipse.
    const POINT i1{s1.x * inner_radius / g.rw2, s1.y * inner_radius / g.rh2};
    const POINT i2{s2.x * inner_radius / g.rw2, s2.y * inner_radius / g.rh2};
    const POINT j_circle = line_meets_circle(i1, i2, inner_radius, sign, i1);
    const POINT j_offset{j_circle.x * g.rw2 / inner_radius, j_circle.y * g.rh2 / inner_radius};
    g.inner_end = {j_offset.x + g.hc, j_offset.y + g.vc};

    g.inner_start = positive_angle(std::atan2(j_offset.y, j_offset.x));
    const double inner_sweep = g.start - g.inner_start;
    g.inner_sweep = inner_sweep > 0 ? inner_sweep - kFullTurn : inner_sweep;

    // A head wider than the band takes its corners where the base line leaves the band.
    const double p5 = std::sqrt((f.y - g.inner_end.y) * (f.y - g.inner_end.y) +
                                (f.x - g.inner_end.x) * (f.x - g.inner_end.x)) *
                          0.5 -
                      thh;
    g.outer_corner = p5 > 0 ? f : corner_g;
    g.inner_corner = p5 > 0 ? g.inner_end : corner_b;

    g.sweep = positive_angle(positive_angle(std::atan2(f_offset.y, f_offset.x)) - g.start);
    return g;
}

std::string rounded_points(std::initializer_list<POINT> points) {
    std::string text;
    for (const POINT& point : points) text += make_svg_path(" L", checked_finite(point.x), checked_finite(point.y));
    return text;
}

}  // namespace

std::string generate_curved_right_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const CURVED_ARROW g = horizontal_guides(context);
    const double x1 = w - g.ah;
    const int s = degrees(kPi - g.sweep);
    const int sweep = degrees(g.sweep);
    const int back = degrees(-g.sweep);
    const int d = degrees(g.shaft_angle - kPi / 2);
    const int r = g.arc_radius;
    const std::string path =
        format_fields("M{}, {:.0f} ", {0, g.radius}) + open_arc(w, r, w, r, 180, 180 + back, "L") +
        format_fields(" L{:.0f}, {:.0f}  L{:.0f}, {:.0f} L{}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} ",
                      {x1, g.band_start, x1, g.head_outer, w, g.head_tip, x1, g.head_inner, x1, g.band_end}) +
        open_arc(w, g.inner_centre, w, r, s, s + sweep, "L") + format_fields(" L{}, {:.0f} ", {0, g.radius}) +
        open_arc(w, r, w, r, 180, 270, "L") + format_fields(" L{}, {:.0f} ", {w, g.th}) +
        open_arc(w, g.inner_centre, w, r, 270, 270 + d, "L");
    return path_element(context, path);
}

std::string generate_curved_left_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const CURVED_ARROW g = horizontal_guides(context);
    const double x1 = g.ah;
    const int sweep = degrees(g.sweep);
    const int back = degrees(g.shaft_angle - g.sweep);
    const int r = g.arc_radius;
    const std::string outer_quarter = open_arc(0, r, w, r, 0, -90, "L");
    const std::string inner_quarter = open_arc(0, g.inner_centre, w, r, 270, 360, "L");
    const std::string path =
        format_fields("M{}, {:.0f} ", {w, g.inner}) + outer_quarter + format_fields(" L{}, {} ", {0, 0}) +
        inner_quarter + format_fields(" L{} {:.0f} ", {w, g.inner}) +
        open_arc(0, g.inner_centre, w, r, 0, sweep, "L") +
        format_fields(" L{:.0f}, {:.0f} L{:.0f}, {:.0f} L{}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} ",
                      {x1, g.band_end, x1, g.head_inner, 0, g.head_tip, x1, g.head_outer, x1, g.band_start}) +
        open_arc(0, r, w, r, sweep, back + sweep, "L") + outer_quarter + inner_quarter;
    return path_element(context, path);
}

std::string generate_curved_up_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int h = context.height;
    const CURVED_ARROW g = vertical_guides(context, context.width / 2);
    const double y1 = g.ah;
    const int a = degrees(kPi / 2 - g.shaft_angle);
    const int b = degrees(g.shaft_angle - g.sweep);
    const int s3 = degrees(kPi / 2 - g.sweep);
    const int sweep = degrees(g.sweep);
    const int r = g.arc_radius;
    const std::string path =
        open_arc(r, 0, r, h, a, a + b, "M") +
        format_fields(" L{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {} L{:.0f}, {:.0f} L{:.0f}, {:.0f} ",
                      {g.band_start, y1, g.head_outer, y1, g.head_tip, 0, g.head_inner, y1, g.band_end, y1}) +
        open_arc(g.inner_centre, 0, r, h, s3, s3 + sweep, "L") + format_fields(" L{:.0f}, {} ", {g.radius, h}) +
        open_arc(r, 0, r, h, 90, 180, "L") + format_fields(" L{:.0f}, {}", {g.th, 0}) +
        open_arc(g.inner_centre, 0, r, h, 180, 90, "L");
    return path_element(context, path);
}

std::string generate_curved_down_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int h = context.height;
    const CURVED_ARROW g = vertical_guides(context, context.width * 0.5);
    const double y1 = h - g.ah;
    // The angles stay floating degrees and each arc angle is the truncated sum, so an angle that
    // stands for a whole value may come out one degree lower.
    const double s = g.sweep * 180 / kPi;
    const double d = g.shaft_angle * 180 / kPi;
    const int r = g.arc_radius;
    const int x3 = g.inner_centre;
    const std::string path =
        format_fields("M{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f}",
                      {g.head_tip, static_cast<double>(h), g.head_outer, y1, g.band_start, y1}) +
        open_arc(r, h, r, h, checked_int(s + 270), checked_int((s + 270) + (-s)), "L") +
        format_fields(" L{:.0f}, {:.0f}", {g.inner, 0.0}) + open_arc(x3, h, r, h, 270, checked_int(s + 270), "L") +
        format_fields(" L{:.0f}, {:.0f} L{:.0f}, {:.0f} z M{:.0f}, {:.0f}",
                      {g.band_start + g.th, y1, g.head_inner, y1, g.inner, 0.0}) +
        open_arc(x3, h, r, h, checked_int(270 - d), checked_int((d - 90) + (270 - d)), "L") +
        open_arc(r, h, r, h, 180, checked_int(d + 90 + 180), "L");
    return path_element(context, path);
}

std::string generate_circular_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const CIRCULAR_ARROW g = circular_arrow_guides(context);
    const int hc = checked_int(g.hc);
    const int vc = checked_int(g.vc);
    const double start = g.start * 180 / kPi;
    const double inner_start = g.inner_start * 180 / kPi;
    const std::string path =
        make_arc_path(hc, vc, checked_int(g.rw1), checked_int(g.rh1), checked_int(start),
                      checked_int(g.sweep * 180 / kPi + start), false, "M") +
        rounded_points({g.outer_corner, g.tip, g.inner_corner, g.inner_end}) + " " +
        make_arc_path(hc, vc, checked_int(g.rw2), checked_int(g.rh2), checked_int(inner_start),
                      checked_int(g.inner_sweep * 180 / kPi + inner_start), false, "L") +
        " z";
    return path_element(context, path);
}

}  // namespace qelt
