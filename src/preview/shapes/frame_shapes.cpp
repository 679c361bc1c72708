/*
 * Turns a shape's box and its adjust values into SVG text for frames, a stripe, a plus, a can, a
 * cube, a bevel and figures with folded or cut corners. A generator reads its adjust value,
 * derives the corner coordinates with y growing downwards, and either hands the path data to
 * path_element or writes the element itself. Cube, bevel, folded corner and plaque go through
 * first_adjust_length and so measure their cut on the box's shorter side. Nothing is kept between
 * calls, so the generators can run in any order.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"
#include "preview/shapes/svg_path_builder.h"

#include <algorithm>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k12500Per9525 = 12500.0 / 9525;
constexpr double k16667Per9525 = 16667.0 / 9525;
constexpr double k25000Per9525 = 25000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k200000Per9525 = 200000.0 / 9525;

// Besides setting the rule this closes the element, so no attribute can follow it.
constexpr std::string_view kEvenOddEnding = " fill-rule='evenodd'/>";

// The first adjust value on the 9525 scale, held to 0…limit.
double first_pinned_9525(const CShapeGeneratorContext& context, double default_value, double limit) {
    // The default must already be on the 9525 scale: callers pass a quotient such as
    // k50000Per9525, not 50000.
    return pin_adjust(adjust_9525(first_adjust_value(context), default_value), limit);
}

// A length of the figure: int(ss × a / (100000/9525)) for the first adjust value a.
int first_adjust_length(const CShapeGeneratorContext& context, double default_value, double limit) {
    const double ss = std::min(context.width, context.height);
    // In a box of 200 × 128 a value of 25000 gives 128 × 25000 / 100000 = 32; the 9525 in both
    // quotients cancels out.
    return checked_int(ss * first_pinned_9525(context, default_value, limit) / k100000Per9525);
}

// A whole number of 9525ths read by name, as a double; without it 3.5 (33337.5/9525).
double half_frame_adjust(const CShapeGeneratorContext& context, std::string_view name) {
    const auto value = named_adjust_value(context, name);
    if (!value) return 3.5;
    // adjust_steps yields an int, so the fractional default has to be returned before this call.
    return adjust_steps(value, 0);
}

// Nothing is written between the fill and the stroke attributes, so the blank that parts them has
// to come from their own text.
std::string path_with_two_blanks(const CShapeGeneratorContext& context, std::string_view path) {
    return "<path  d='" + std::string(path) + "' " + generate_fill_attributes(context) +
           generate_stroke_attributes(context.line) + "/>";
}

}  // namespace

// The bar is d tenths of the shorter side: a box of 200 × 100 with d = 3 gets g = 30 and a hole
// from (30, 30) to (170, 70). The bound of 5 stops g at half the shorter side, where the hole has
// shrunk to a line. The inner contour runs against the outer one.
std::string generate_frame(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int d = std::clamp(adjust_steps(first_adjust_value(context), 1), 0, 5);
    const int g = std::min(w, h) * d / 10;
    return path_element(context,
                        make_svg_path("M 0 0 L", w, " 0 L", w, h, " L 0", h, " z M", g, g, " L", g, h - g, " L",
                                      w - g, h - g, " L", w - g, g, " z"),
                        kEvenOddEnding);
}

// Both bars end on the diagonal from (0, h) to (w, 0), which gives y2 from x1 and x2 from y1. A
// box of 200 × 100 with both defaults has x1 and y1 at about 33.3, y2 at 83.3 and x2 at 133.3.
std::string generate_half_frame(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    const double ss = std::min(w, h);
    // Both bars divide by the box's sides: a box without area has no figure (the text would
    // not be a number).
    const double a2 = pin_adjust(half_frame_adjust(context, "adj2"), w * k100000Per9525 / ss);
    const double x1 = checked_finite(ss * a2 / k100000Per9525);
    const double y2 = checked_finite(h - h * x1 / w);
    // The top bar may reach down to y2 at most, which keeps y1 ≤ y2 and so x1 ≤ x2. That is why
    // adj2 has to be worked out before adj1.
    const double a1 = pin_adjust(half_frame_adjust(context, "adj1"), y2 * k100000Per9525 / ss);
    const double y1 = checked_finite(ss * a1 / k100000Per9525);
    const double x2 = checked_finite(w - y1 * w / h);
    return path_element(context,
                        make_svg_path("M 0 0  L", context.width, " 0 L", x2, y1, " L", x1, y1, " L", x1, y2, " L 0",
                                      context.height, " z"),
                        kEvenOddEnding);
}

// The stripe lies between the box's diagonal and a parallel line from (0, y) to (x, 0). A value of
// 0 fills the whole upper left triangle, the maximum closes the stripe to nothing, and the default
// in a box of 200 × 100 puts the line through (0, 50) and (100, 0).
std::string generate_diag_stripe(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double a = first_pinned_9525(context, k50000Per9525, k100000Per9525);
    const double x = w * a / k100000Per9525;
    const double y = h * a / k100000Per9525;
    return path_element(context, make_svg_path("M 0", y, " L", x, " 0 L", w, " 0 L 0", h, " z"), kEvenOddEnding);
}

// Insets are fractions of their own side, not of the shorter one, so the arms differ in thickness
// unless the box is square: 200 × 100 with 0.25 gives wa = 50, ha = 25, wb = 150 and hb = 75.
std::string generate_plus(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    const double a = value ? *value / 100000.0 : 0.25;
    const double wa = w * a;
    const double ha = h * a;
    const double wb = w * (1 - a);
    const double hb = h * (1 - a);
    // Placeholders and fields pair by position: the plain ones take the int sides w and h, the
    // rounded ones the computed doubles.
    return format_fields(" <polygon points='{:.0f} 0, {:.0f} {:.0f}, 0 {:.0f}, 0 {:.0f}, {:.0f} {:.0f}, {:.0f} {}, "
                         "{:.0f} {}, {:.0f} {:.0f}, {} {:.0f}, {} {:.0f}, {:.0f} {:.0f}, {:.0f} 0' ",
                         {wa, wa, ha, ha, hb, wa, hb, wa, h, wb, h, wb, hb, w, hb, w, ha, wb, ha, wb}) +
           generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

// The lid and the bottom are half ellipses of height y1. The flowChartMagneticDisk name fixes the
// value and ignores the shape's own; other names read it. In a box of 128 × 256 the default 25000
// gives y1 = 128 / 8 = 16 and y3 = 240.
std::string generate_can(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    const double ss = std::min(w, h);
    const double a = name == "flowChartMagneticDisk" ? k50000Per9525
                                                      : adjust_9525(first_adjust_value(context), k25000Per9525);
    // Dividing by 200000 gives half the lid's height, and the limit holds that half to a quarter
    // of h, so lid and bottom stay apart.
    const double y1 = pin_adjust(a, h * k50000Per9525 / ss) * ss / k200000Per9525;
    const double y3 = h - y1;
    const int cx = w / 2;
    const int r1 = checked_int(y1);
    const int c3 = checked_int(y3);
    const std::string path = make_arc_path(cx, r1, cx, r1, 0, 180, false, "M") +
                             make_arc_path(cx, r1, cx, r1, 180, 360, false, "L") +
                             format_fields(" L{}, {:.0f}", {w, y3}) + make_arc_path(cx, c3, cx, r1, 0, 180, false, "L") +
                             format_fields(" L0, {:.0f}", {y1});
    // The path draws the lid's front edge from right to left, its back edge to the right again,
    // then the right wall, the bottom edge and the left wall.
    return path_with_two_blanks(context, path);
}

// Draws the silhouette first and then the three inner edges that meet at (w - d, d), the front
// face's upper right corner. In a box of 128 × 200 the default gives d = 32 and a front face from
// (0, 32) to (96, 200).
std::string generate_cube(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int d = first_adjust_length(context, k25000Per9525, k100000Per9525);
    return path_element(context, format_fields("M0, {} L{}, 0 L{}, 0 L{}, {} L{}, {} L0, {} z M0, {} L{}, {} M{}, {} "
                                               "L{}, 0 M{}, {} L{}, {}",
                                               {d, d, w, w, h - d, w - d, h, h, d, w - d, d, w - d, d, w, w - d, d,
                                                w - d, h}));
}

// An outer and an inner rectangle are joined by four corner lines. Both rectangles run the same
// way round, so their fill depends on the rule: even-odd would make the middle a hole.
std::string generate_bevel(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int d = first_adjust_length(context, k12500Per9525, k50000Per9525);
    return path_element(context, format_fields("M0, 0 L{}, 0 L{}, {} L0, {} z M{}, {} L{}, {} L{}, {} L{}, {} z M0, 0 "
                                               "L{}, {} M0, {} L{}, {} M{}, 0 L{}, {} M{}, {} L{}, {}",
                                               {w, w, h, h, d, d, w - d, d, w - d, h - d, d, h - d, d, d, h, d,
                                                h - d, w, w - d, d, w, h, w - d, h - d}));
}

// Draws the folded flap first, returns to (w - c, h) and then goes round the sheet to (w, h - c).
// With 200 × 100 and the default c is 16 and c / 5 is 3, so the flap's inner corner is (187, 87).
std::string generate_folded_corner(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int c = first_adjust_length(context, k16667Per9525, k50000Per9525);
    return path_element(context, format_fields("M{}, {} L{}, {} L{}, {} L{}, {} L0, {} L0, 0 L{}, 0 L{}, {}",
                                               {w - c, h, w + c / 5 - c, h + c / 5 - c, w, h - c, w - c, h, h, w, w,
                                                h - c}));
}

// The angles fall from arc to arc's end so that the curve bends into the box, with 90 degrees
// pointing down. Each straight line has to end where the next arc starts: (w - u, 0) is the 180
// degree point about (w, 0).
std::string generate_plaque(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int u = first_adjust_length(context, k16667Per9525, k50000Per9525);
    // Each corner is cut inward by a quarter circle about the box's own corner.
    const std::string path = format_fields("M0, {} ", {u}) + make_arc_path(0, 0, u, u, 90, 0, false, "L") +
                             format_fields(" L{}, 0 ", {w - u}) + make_arc_path(w, 0, u, u, 180, 90, false, "L") +
                             format_fields(" L{}, {} ", {w, h - u}) + make_arc_path(w, h, u, u, 270, 180, false, "L") +
                             format_fields(" L{}, {} ", {u, h}) + make_arc_path(0, h, u, u, 0, -90, true, "L");
    return path_element(context, path);
}

}  // namespace qelt
