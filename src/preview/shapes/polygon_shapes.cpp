/*
 * Produces SVG text for straight-edged figures, from triangles to a dodecagon, along with the
 * flowchart variants that reuse them. Most generators write the points of a polygon and let
 * closed_element add fill, stroke and the closing; hexagon, home plate and chevron are written as
 * paths. Adjust values come in as an unpinned fraction, as a pinned value on the 9525 scale or
 * through the trapezoid's own formula, while several figures have fixed proportions and read none.
 * A flowchart variant is told apart by the name argument alone.
 */
#include "preview/shapes/preset_shape_generators.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k25000Per9525 = 25000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k115470Per9525 = 115470.0 / 9525;

// A polygon's points and then its fill and stroke.
std::string closed_element(const CShapeGeneratorContext& context, const std::string& head) {
    // The head has to be an opened tag with its points and without a closing bracket, since the
    // attributes are appended to it.
    return head + generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

// The fraction is not pinned, and a missing value is reported rather than replaced, because the
// callers have different defaults: 0.5 for the triangle, 0.25 for the octagon.
std::optional<double> adjust_fraction(const CShapeGeneratorContext& context) {
    const auto value = first_adjust_value(context);
    if (!value) return std::nullopt;
    return *value / 100000.0;
}

// Adjust value on the 9525 scale, pinned to 0…maximum; a maximum that is not a number (a box
// without area) leaves the value as read.
double pinned_9525_adjust(const CShapeGeneratorContext& context, double default_value, double maximum) {
    const auto value = first_adjust_value(context);
    const double a = value ? *value * kPer9525 : default_value;
    if (a < 0) return 0;
    // The order of the comparison matters: with a maximum that is not a number it is false and a
    // is returned, whereas a < maximum ? a : maximum would return the maximum.
    return maximum < a ? maximum : a;
}

// The limit w / ss holds the inset to the box's width at most. In a box of 200 × 128 the default
// 50000 gives 128 / 2 = 64.
int half_point_inset(const CShapeGeneratorContext& context) {
    const double w = context.width;
    const double ss = std::min(context.width, context.height);
    const double a = pinned_9525_adjust(context, k50000Per9525, w * k100000Per9525 / ss);
    return checked_int(ss * a / k100000Per9525);
}

// The trapezoid's inset as a fraction of the width: the standard's guide, clamp(N, 0,
// 50000·w/ss)·ss/(100000·w), so that the figure stays a trapezoid (0 ≤ x ≤ 0.5).
double trapezoid_inset(const CShapeGeneratorContext& context) {
    const auto value = first_adjust_value(context);
    // The default is a fifth of the width itself and does not depend on the shorter side, unlike a
    // value that was read.
    if (!value) return 0.2;
    const double w = context.width;
    const double ss = std::min(context.width, context.height);
    // Has to come before the divisions by ss and w, which would otherwise be by zero.
    if (ss <= 0) return 0;
    // Since ss is at most w, the upper bound is at least 50000 and the clamp's bounds stay in
    // order. A value of 25000 in a box of 200 × 100 gives 25000 × 100 / (100000 × 200) = 0.125,
    // which is 25 pixels.
    return std::clamp<double>(*value, 0, 50000.0 * w / ss) * ss / (100000.0 * w);
}

}  // namespace

// The value places the apex along the top edge. For flowChartMerge the same points are turned half
// round the box's centre, so the apex points down: in a box of 200 × 100 the default apex (100, 0)
// ends at (100, 100).
std::string generate_triangle(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    const double a = adjust_fraction(context).value_or(0.5);
    const std::string transform =
        name == "flowChartMerge" ? format_fields("transform='rotate(180 {}, {})'", {w / 2, h / 2}) : std::string();
    return closed_element(context,
                          "<polygon " + transform + format_fields(" points='{:.0f} 0, 0, {}, {} {}' ", {w * a, h, w, h}));
}

// The right angle sits at the lower left corner.
std::string generate_rt_triangle(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    return closed_element(context, format_fields("<polygon points='0 0, 0 {}, {} {}' ", {h, w, h}));
}

// The slant is the fraction divided by the ratio of the longer side to the shorter, which stays 1
// if a side is 0. A box of 200 × 100 with 25000 has ratio 2 and a = 0.125, an inset of 25 pixels.
// The default 0.25 is not divided and gives 50 pixels there.
std::string generate_parallelogram(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    double ratio = 1;
    if (w > h) {
        if (h != 0) ratio = static_cast<double>(w) / h;
    } else if (w != 0) {
        ratio = static_cast<double>(h) / w;
    }
    const auto fraction = adjust_fraction(context);
    const double a = fraction ? *fraction / ratio : 0.25;
    return closed_element(context, format_fields("<polygon points='{:0f} 0, 0 {}, {:0f} {}, {} 0' ",
                                                 {w * a, h, (1 - a) * w, h, w}));
}

std::string generate_diamond(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    std::string text = closed_element(
        context, format_fields("<polygon points='{} 0, 0 {}, {} {}, {} {}' ", {w / 2, h / 2, w / 2, h, w, h / 2}));
    // The sort symbol is two elements in one string: the diamond and an unfilled line across its
    // middle.
    if (name == "flowChartSort")
        text += format_fields("<polyline points='0 {}, {} {}", {h / 2, w, h / 2}) + "' fill='none' " +
                generate_stroke_attributes(context.line) + "/>";
    return text;
}

// The proportions are constants: the shoulders lie at 0.375 of the height, and the base runs from
// 0.15 to 0.85 of the width.
std::string generate_pentagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    return closed_element(context, format_fields("<polygon points='{:.0f} 0, 0 {:.0f}, {:.0f} {}, {:.0f} {}, {} {:.0f}' ",
                                                 {0.5 * w, 0.375 * h, 0.15 * w, h, 0.85 * w, h, w, 0.375 * h}));
}

std::string generate_hexagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double ss = std::min(w, h);
    // The limit w × 50000 / ss keeps x1 at half the width or less, so the upper and lower edges
    // cannot cross over. In a box of 200 × 128 the default gives x1 = 32.
    const double a = pinned_9525_adjust(context, k25000Per9525, w * k50000Per9525 / ss);
    const double x1 = a * ss / k100000Per9525;
    const double vc = 0.5 * h;
    // The vertical factor stays at its default; the second adjust value is not read.
    const double shd2 = vc * k115470Per9525 / k100000Per9525;
    // The sine is about 0.8660, and 0.8660 × 1.1547 is just under 1, so dy is practically vc and
    // the flat edges lie on the box's top and bottom. Rounding in the format hides the small
    // shortfall; cutting to int would move the lower edge up a pixel.
    const double dy = std::sin(1.0471975511965976) * shd2;
    const std::string path =
        format_fields("M0, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} L{}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} z",
                      {vc, x1, vc - dy, w - x1, vc - dy, w, vc, w - x1, vc + dy, x1, vc + dy});
    return path_element(context, path);
}

// The products are formed before the integer division to lose less: for h = 100, 5 * h / 8 is 62,
// while 5 * (h / 8) would be 60.
std::string generate_heptagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    return closed_element(context, format_fields("<polygon points='{} 0, {} {}, 0 {}, {} {}, {} {}, {} {}, {} {}'",
                                                 {w / 2, w / 8, h / 4, 5 * h / 8, w / 4, h, 3 * w / 4, h, w,
                                                  5 * h / 8, 7 * w / 8, h / 4}));
}

// Each corner cut takes the same fraction of both sides, so it is slanted like the box's diagonal
// and is 45 degrees only in a square. With 200 × 100 and the default it runs from (50, 0) to (0,
// 25).
std::string generate_octagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double a = adjust_fraction(context).value_or(0.25);
    return closed_element(
        context, format_fields("<polygon points='{:.0f} 0, 0 {:.0f}, 0 {:.0f}, {:.0f} {}, {:.0f} {}, {} {:.0f}, {} "
                               "{:.0f}, {:.0f} 0' ",
                               {w * a, h * a, h * (1 - a), w * a, h, w * (1 - a), h, w, h * (1 - a), w, h * a,
                                w * (1 - a)}));
}

// The corners lie on eighths of the box, with one vertex in the middle of the left and of the
// right side. Integer division can make the halves differ by a pixel: for h = 100 the upper
// corners are 12 from the top and the lower ones 13 from the bottom.
std::string generate_decagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    return closed_element(context,
                          format_fields("<polygon points='{} 0, {} {}, 0 {}, {} {}, {} {}, {} {}, {} {}, {} {}, {} {}, {} 0'",
                                        {3 * w / 8, w / 8, h / 8, h / 2, w / 8, 7 * h / 8, 3 * w / 8, h, 5 * w / 8, h,
                                         7 * w / 8, 7 * h / 8, w, h / 2, 7 * w / 8, h / 8, 5 * w / 8}));
}

// Uses the decagon's x positions, but its side vertices are drawn apart into upright edges from
// 3/8 to 5/8 of the height, 37 to 62 for h = 100.
std::string generate_dodecagon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    return closed_element(
        context, format_fields("<polygon points='{} 0, {} {}, 0 {}, 0 {}, {} {}, {} {}, {} {}, {} {}, {} {}, {} {}, {} "
                               "{}, {} 0'",
                               {3 * w / 8, w / 8, h / 8, 3 * h / 8, 5 * h / 8, w / 8, 7 * h / 8, 3 * w / 8, h,
                                5 * w / 8, h, 7 * w / 8, 7 * h / 8, w, 5 * h / 8, w, 3 * h / 8, 7 * w / 8, h / 8,
                                5 * w / 8}));
}

// The long side is at the bottom. With 200 × 100 and no value the top runs from 40 to 160.
std::string generate_trapezoid(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    double x = trapezoid_inset(context);
    int top = 0;
    std::string transform;
    // Manual operation turns the figure half round, so the long side is on top. Manual input drops
    // the inset that was read and lowers only the upper left corner by a fifth: in a box of 200 ×
    // 100 the top edge rises from (0, 20) to (200, 0).
    if (name == "flowChartManualOperation") {
        transform = format_fields(" transform='rotate(180 {}, {})'", {w / 2, h / 2});
    } else if (name == "flowChartManualInput") {
        top = h / 5;
        x = 0;
    }
    return closed_element(context, "<polygon" + transform +
                                       format_fields(" points='{:.0f} {}, 0 {}, {} {}, {:.0f} 0' ",
                                                     {w * x, top, h, w, h, (1 - x) * w}));
}

// The inset is taken off the right end, where the tip sits at half height: a box of 200 × 128 has
// its shoulders at x = 136 and the tip at (200, 64). The element is written out here and does not
// pass through path_element.
std::string generate_home_plate(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int x1 = w - half_point_inset(context);
    return "<path  d='" + format_fields("M0, 0 L{}, 0 L{}, {} L{}, {} L0, {} z", {x1, w, h / 2, x1, h, h}) + "' " +
           generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

std::string generate_chevron(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // One inset serves both the tip on the right and the notch on the left, so their edges run
    // parallel apart from rounding. A box of 200 × 128 has the notch at (64, 64) and the shoulders
    // at 136, as the home plate does.
    const int dx = half_point_inset(context);
    return path_element(context,
                        format_fields("M0, 0 L{}, 0 L{}, {} L{}, {} L0, {} L{}, {} z", {w - dx, w, h / 2, w - dx, h, h, dx, h / 2}));
}

}  // namespace qelt
