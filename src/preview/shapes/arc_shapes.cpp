/*
 * Turns a shape's size and adjust values into SVG path elements for pies, open arcs, chords, block
 * arcs and donuts, with built-in defaults where a value is absent. Pies and open arcs are drawn
 * from the top of the ellipse and turned into place by a transform; the others get their angles
 * from make_arc_path and need no rotation. The two ring-like shapes run their inner edge against
 * the direction of the outer one.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "office/word/docx_model.h"
#include "office/xml_document.h"
#include "preview/shapes/arc_path.h"
#include "preview/shapes/svg_path_builder.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

// Adjust values and their limits are both taken over 9525, so the divisor cancels in ratios:
// k25000Per9525 / k100000Per9525 is a quarter.
constexpr double k25000Per9525 = 25000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
// Angle adjust values are in 60000ths of a degree.
constexpr int kAngleUnit = 60000;

struct PIE_PATH {
    std::string data;
    std::string transform;
};

// A pie (wedge set) or an open arc whose sweep starts at the top of the ellipse; the rotation
// carries the top to the start angle.
PIE_PATH make_pie_path(int diameter, int width, int start, int end, bool wedge) {
    const int r = diameter / 2;
    const int rb = width / 2;
    int sweep = end - start;
    // At most one turn is added: 270 to 0 becomes a sweep of 90, while 700 to 0 is still negative
    // at -340 and ends as 0.
    if (sweep < 0) sweep += 360;
    if (sweep < 1) sweep = 0;
    if (sweep > 360) sweep = 360;
    const double e = sweep == 0 ? 0.0 : 2 * kPi / (360.0 / sweep);
    const int large = sweep > 180 ? 1 : 0;
    // The wedge is cut from a circle of radius r and ignores the width; the open arc takes half
    // the width as its horizontal radius.
    if (wedge) {
        const double x = r + r * std::sin(e);
        const double y = r - r * std::cos(e);
        // Subtracting 270 degrees turns like adding 90: a start of 0 carries the top of the circle
        // to the positive x axis.
        return {make_svg_path("M", r, r, " L", r, " 0 A", r, r, " 0 ", large, " 1 ", x, y, " z"),
                format_fields("rotate({}, {}, {})", {std::int64_t{start} - 270, r, r})};
    }
    const double x = rb + rb * std::sin(e);
    const double y = r - r * std::cos(e);
    return {make_svg_path("M", rb, " 0 A", rb, r, " 0 ", large, " 1 ", x, y),
            format_fields("rotate({}, {}, {})", {std::int64_t{start} + 90, rb, r})};
}

std::optional<int> guide_angle(const XML_NODE& guide) {
    const XML_ATTRIBUTE* formula = find_first_attribute(guide, "fmla");
    if (!formula) return std::nullopt;
    const auto value = read_adjust_formula(formula->value);
    if (!value) return std::nullopt;
    // The result is in whole degrees, so 2730000 (45.5 degrees) gives 45.
    return *value / kAngleUnit;
}

// The pie's two angles are its first two adjust guides, whatever their names; with fewer than
// two guides both defaults stand.
void read_pie_angles(const CShapeGeneratorContext& context, int& start, int& end) {
    const XML_NODE* list = find_adjust_list(context);
    if (!list) return;
    const XML_NODE* guides[2] = {};
    std::size_t count = 0;
    for (const XML_NODE& child : list->children) {
        if (!child.is_element()) continue;
        guides[count++] = &child;
        // Stopping at two also keeps count inside the array.
        if (count == 2) break;
    }
    if (count < 2) return;
    // A guide whose formula is missing or unreadable keeps its own default without affecting the
    // other angle.
    start = guide_angle(*guides[0]).value_or(start);
    end = guide_angle(*guides[1]).value_or(end);
}

int named_angle(const CShapeGeneratorContext& context, std::string_view name, int default_value) {
    const auto value = named_adjust_value(context, name);
    return value ? *value / kAngleUnit : default_value;
}

double named_real_angle(const CShapeGeneratorContext& context, std::string_view name, double default_value) {
    const auto formula = named_adjust_formula(context, name);
    const auto value = formula ? read_adjust_formula_real(*formula) : std::nullopt;
    return value ? *value / kAngleUnit : default_value;
}

struct POINT_2D {
    double x;
    double y;
};

// The point at a screen angle (degrees) of the ellipse around (cx, cy): the angle is taken on the
// ellipse itself, not on its parameter.
POINT_2D ellipse_point_at(double cx, double cy, double rx, double ry, double degrees) {
    const double theta = degrees * kPi / 180;
    // Scaling by the opposite radii converts the screen angle to the ellipse's parameter. With rx
    // 100, ry 50 and 45 degrees, phi is about 63.4 degrees and the offsets are both about 44.7,
    // which does lie at 45 degrees.
    const double phi = std::atan2(rx * std::sin(theta), ry * std::cos(theta));
    return {cx + rx * std::cos(phi), cy + ry * std::sin(phi)};
}

}  // namespace

std::string generate_pie(const CShapeGeneratorContext& context, const std::string& name) {
    const int h = context.height;
    int start = 270, end = 0, diameter = h;
    bool wedge = false;
    if (name == "pie") {
        start = 0;
        end = 270;
        wedge = true;
    } else if (name == "pieWedge") {
        start = 180;
        end = 270;
        // Doubling the height makes the radius h, so the quarter from 180 to 270 has its corner at
        // (h, h) and fills a square of side h.
        diameter = 2 * h;
        wedge = true;
    }
    read_pie_angles(context, start, end);
    const PIE_PATH pie = make_pie_path(diameter, context.width, start, end, wedge);
    return "<path d='" + pie.data + "' transform='" + pie.transform + "'" + generate_fill_attributes(context) +
           generate_stroke_attributes(context.line) + "/>";
}

std::string generate_chord(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int start = named_angle(context, "adj1", 45);
    const int end = named_angle(context, "adj2", 270);
    return "<path d='" + make_arc_path(w / 2, h / 2, w / 2, h / 2, start, end, true, "M") + "'" +
           generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

std::string generate_block_arc(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double start = std::clamp(named_real_angle(context, "adj1", 180.0), 0.0, 360.0);
    const double end = std::clamp(named_real_angle(context, "adj2", 0.0), 0.0, 360.0);
    const double thickness = std::clamp(named_adjust_9525(context, "adj3", 25000), 0.0, k50000Per9525);
    double sweep = end - start;
    // An end at or before the start wraps round once: 180 to 0 sweeps 180, and equal angles give a
    // full turn.
    if (sweep <= 0) sweep += 360;
    const double rx = w / 2;
    const double ry = h / 2;
    const double dr = std::min(w, h) * thickness / k100000Per9525;
    const double inner_rx = rx - dr;
    const double inner_ry = ry - dr;
    const POINT_2D outer_start = ellipse_point_at(rx, ry, rx, ry, start);
    const POINT_2D inner_end = ellipse_point_at(rx, ry, inner_rx, inner_ry, end);
    const std::string outer =
        make_arc_path(w / 2, h / 2, w / 2, h / 2, checked_int(start), checked_int(start + sweep), false, "L");
    // The inner edge runs back from the end by the same sweep, into negative angles if need be (0
    // to -180 by default), so both edges bound one band.
    const std::string inner = make_arc_path(w / 2, h / 2, checked_int(inner_rx), checked_int(inner_ry),
                                            checked_int(end), checked_int(end - sweep), false, "L");
    const std::string data = make_svg_path("M", outer_start.x, outer_start.y, " ", outer, " L", inner_end.x,
                                           inner_end.y, " ", inner, " z");
    return "<path d='" + data + "'" + generate_fill_attributes(context) + generate_stroke_attributes(context.line) +
           "/>";
}

std::string generate_donut(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    const double thickness = std::clamp(value ? *value * kPer9525 : k25000Per9525, 0.0, k50000Per9525);
    const double dr = std::min(w, h) * thickness / k100000Per9525;
    const int inner_rx = checked_int(w / 2 - dr);
    const int inner_ry = checked_int(h / 2 - dr);
    const auto outer = [&](int from, int to) { return make_arc_path(w / 2, h / 2, w / 2, h / 2, from, to, false, "L"); };
    const auto inner = [&](int from, int to) {
        return make_arc_path(w / 2, h / 2, inner_rx, inner_ry, from, to, false, "L");
    };
    const std::string data =
        make_svg_path("M 0", h / 2, " ", outer(180, 270), " ", outer(270, 360), " ", outer(0, 90), " ", outer(90, 180),
                      " z M", dr, h / 2, " ", inner(180, 90), " ", inner(90, 0), " ", inner(0, -90), " ",
                      inner(270, 180), " z");
    return path_element(context, data);
}

}  // namespace qelt
