/*
 * Builds the SVG text for rectangles, ellipses and rectangles with rounded or cut corners from the
 * size, line and fill in a context. Plain figures become rect or ellipse elements, and some
 * flowchart names add stroke-only elements for their inner lines. For cornered rectangles the name
 * selects a row of kCornerStyles, the adjust list supplies up to two fractions, and the corner set
 * spreads these over the four corners before a path writer uses them. A name or style that is not
 * known there yields an empty string.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "office/word/docx_model.h"
#include "office/xml_document.h"
#include "office/xml_text.h"

#include <cmath>
#include <vector>

namespace qelt {

namespace {

// The corners of a rectangle, each a fraction of half the side it cuts into.
struct CORNER_VALUES {
    double top_left = 0;
    double top_right = 0;
    double bottom_right = 0;
    double bottom_left = 0;
};

// The braces fill the fields in order: top left, top right, bottom right, bottom left. So "cornr1"
// changes the top right corner alone, "cornr2" gives the top pair the first value and the bottom
// pair the second, and "diag" gives the first value to top left and bottom right.
std::optional<CORNER_VALUES> corner_values(std::string_view corners, double first, double second) {
    if (corners == "cornr1") return CORNER_VALUES{0, first, 0, 0};
    if (corners == "cornr2") return CORNER_VALUES{first, first, second, second};
    if (corners == "cornrAll") return CORNER_VALUES{first, first, first, first};
    if (corners == "diag") return CORNER_VALUES{first, second, first, second};
    return std::nullopt;
}

// Runs down the left side, along the bottom, up the right side and back along the top, with the
// box corner as control point of each curve. Far corners count back from the end of the side: with
// width 200, height 100 and a bottom right value of 0.33334, the curve goes from x = 166.67 on the
// bottom edge to y = 83.33 on the right edge. A value of 0 shrinks the curve to the corner point.
std::string round_corner_path(double width, double height, const CORNER_VALUES& c) {
    const double hw = width * 0.5;
    const double hh = height * 0.5;
    return format_fields(
        "M0,{:.2f} Q0,{:.2f} {:.2f},{:.2f} L{:.2f},{:.2f} Q{:.2f},{:.2f} {:.2f},{:.2f} L{:.2f},{:.2f} "
        "Q{:.2f},0 {:.2f},0 L{:.2f},0 Q0,0  0,{:.2f}  z",
        {(1 - c.bottom_left) * hh + hh, height, hw * c.bottom_left, height, (1 - c.bottom_right) * hw + hw, height,
         width, height, width, (1 - c.bottom_right) * hh + hh, width, hh * c.top_right, width,
         (1 - c.top_right) * hw + hw, hw * c.top_left, hh * c.top_left});
}

// Takes the same route, but starts below the top left corner, so that the closing z draws that
// corner's cut. With a value of 0 both ends of a cut coincide and the corner stays square.
std::string snip_corner_path(double width, double height, const CORNER_VALUES& c) {
    const double hw = width * 0.5;
    const double hh = height * 0.5;
    return format_fields(
        "M0,{:.2f} L0,{:.2f} L{:.2f},{:.2f} L{:.2f},{:.2f} L{:.2f},{:.2f} L{:.2f},{:.2f} L{:.2f},0 L{:.2f},0 z",
        {hh * c.top_left, (1 - c.bottom_left) * hh + hh, hw * c.bottom_left, height, (1 - c.bottom_right) * hw + hw,
         height, width, (1 - c.bottom_right) * hh + hh, width, hh * c.top_right, (1 - c.top_right) * hw + hw,
         hw * c.top_left});
}

// A rectangle with rounded ("round") or cut ("snip") corners; empty for any other kind or
// corner set. Corner values are not limited: past 1 a corner reaches beyond the middle of a side.
std::string make_corner_rect_path(double width, double height, double first, double second, std::string_view kind,
                                  std::string_view corners) {
    const auto values = corner_values(corners, first, second);
    if (!values) return {};
    if (kind == "round") return round_corner_path(width, height, *values);
    if (kind == "snip") return snip_corner_path(width, height, *values);
    return {};
}

struct CORNER_STYLE {
    std::string_view name;
    std::string_view kind;
    std::string_view corners;
};

// The kind and corner words must match those tested in make_corner_rect_path and corner_values, or
// the shape comes out empty. Names must stay unique, since the lookup keeps the last match.
constexpr CORNER_STYLE kCornerStyles[] = {
    {"round1Rect", "round", "cornr1"},
    {"round2DiagRect", "round", "diag"},
    {"round2SameRect", "round", "cornr2"},
    {"flowChartAlternateProcess", "round", "cornrAll"},
    {"snip1Rect", "snip", "cornr1"},
    {"snip2DiagRect", "snip", "diag"},
    {"snip2SameRect", "snip", "cornr2"},
    {"flowChartPunchedCard", "snip", "cornr1"},
};

std::optional<double> fraction_of(const XML_NODE& guide) {
    const XML_ATTRIBUTE* formula = find_first_attribute(guide, "fmla");
    if (!formula) return std::nullopt;
    const auto value = read_adjust_formula(formula->value);
    if (!value) return std::nullopt;
    // 50000 stands for half a side and becomes 1; 16667 becomes 0.33334, which is also the default
    // for the first value.
    return *value / 50000.0;
}

// A single "a:gd" is the first value whatever its name; with more, they count by name.
void read_corner_values(const CShapeGeneratorContext& context, double& first, double& second) {
    // Set before anything is read, so that a missing or empty adjust list still leaves usable
    // values.
    first = 0.33334;
    second = 0;
    const XML_NODE* list = find_adjust_list(context);
    if (!list) return;
    std::vector<const XML_NODE*> guides;
    for (const XML_NODE& child : list->children)
        if (child.is_element() && xml_name_equals(child.name, "a:gd")) guides.push_back(&child);
    if (guides.size() == 1) {
        first = fraction_of(*guides.front()).value_or(first);
        return;
    }
    // The order of the guides does not matter, and a repeated name overrides the earlier one. A
    // formula that cannot be read puts the default back, while a guide without a name or formula
    // changes nothing.
    for (const XML_NODE* guide : guides) {
        const XML_ATTRIBUTE* name = find_first_attribute(*guide, "name");
        if (!name || !find_first_attribute(*guide, "fmla")) continue;
        if (attribute_equals(name->value, "adj1")) first = fraction_of(*guide).value_or(0.33334);
        else if (attribute_equals(name->value, "adj2")) second = fraction_of(*guide).value_or(0.0);
    }
}

std::string rect_element(const CShapeGeneratorContext& context) {
    std::string text = format_fields("<rect x='0' y='0' width='{}' height='{}'", {context.width, context.height});
    text += generate_fill_attributes(context);
    text += generate_stroke_attributes(context.line);
    if (!context.extra_attributes.empty()) text += " " + context.extra_attributes;
    text += "/>";
    return text;
}

// A line drawn over a figure: stroke only.
std::string stroke_only(const CShapeGeneratorContext& context, std::string_view head) {
    // The head is an element left open after its last attribute. Without fill='none' SVG would
    // fill a closed shape black and hide the figure below it.
    return std::string(head) + " fill='none'" + generate_stroke_attributes(context.line) + "/>";
}

}  // namespace

std::string generate_rect(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    // The base figure comes first because SVG paints in document order, so the inner lines stay
    // visible over its fill.
    std::string text = rect_element(context);
    if (name == "flowChartPredefinedProcess") {
        // The inner box stands one eighth in from either side: width 200 gives x = 25 and a width
        // of 150, so its right edge is at 175.
        text += stroke_only(context, format_fields("<rect x='{}' y='0' width='{}' height='{}'",
                                                   {checked_int(w * 0.125), checked_int(w * 0.75), h}));
    } else if (name == "flowChartInternalStorage") {
        const int x = checked_int(w * 0.125);
        const int y = checked_int(h * 0.125);
        text += stroke_only(context, format_fields(" <polyline points='{} 0,{} {}'", {x, x, h}));
        text += stroke_only(context, format_fields(" <polyline points='0 {},{} {}'", {y, w, y}));
    }
    return text;
}

std::string generate_round_rect(const CShapeGeneratorContext& context, const std::string&) {
    // The corner radius stays 7 pixels whatever the size and adjust value.
    return format_fields("<rect x='0' y='0' width='{}' height='{}' rx='7' ry='7'", {context.width, context.height}) +
           generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

std::string generate_ellipse(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    // The halves are integers for centre and radius alike: a width of 101 gives 50 for both, and
    // the ellipse ends at x = 100.
    std::string text = format_fields("<ellipse cx='{}' cy='{}' rx='{}' ry='{}'", {w / 2, h / 2, w / 2, h / 2}) +
                       generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
    if (name == "flowChartOr") {
        text += stroke_only(context, format_fields("<polyline points='{} 0,{} {}'", {w / 2, w / 2, h}));
        text += stroke_only(context, format_fields("<polyline points='0 {},{} {}'", {h / 2, w, h / 2}));
    } else if (name == "flowChartSummingJunction") {
        // The diagonals end on the ellipse at 45, 135, 225 and 315 degrees.
        const double cx = w * 0.5;
        const double cy = h * 0.5;
        // For a box of 200 by 100, dx is 70.71 and dy 35.36, so the first diagonal is written from
        // 29 15 to 171 85. Rounding is left to the format.
        const double dx = std::cos(kPi / 4) * cx;
        const double dy = std::sin(kPi / 4) * cy;
        const double x1 = cx - dx, x2 = cx + dx, y1 = cy - dy, y2 = cy + dy;
        const std::string_view diagonal = "<polyline points='{:.0f} {:.0f}, {:.0f} {:.0f}'";
        text += stroke_only(context, format_fields(diagonal, {x1, y1, x2, y2}));
        text += stroke_only(context, format_fields(diagonal, {x2, y1, x1, y2}));
    }
    return text;
}

std::string generate_round1_rect(const CShapeGeneratorContext& context, const std::string& name) {
    const CORNER_STYLE* style = nullptr;
    for (const CORNER_STYLE& candidate : kCornerStyles)
        if (candidate.name == name) style = &candidate;
    if (!style) return {};
    double first = 0, second = 0;
    read_corner_values(context, first, second);
    const std::string path =
        make_corner_rect_path(context.width, context.height, first, second, style->kind, style->corners);
    if (path.empty()) return {};
    // The punched card is the one-cut rectangle mirrored, so that its cut stands at the top left.
    const std::string transform = name == "flowChartPunchedCard"
                                      ? format_fields("transform='translate({},0) scale(-1,1)'", {context.width})
                                      : std::string();
    // SVG applies the rightmost transform first, so x is negated before the shift: with width 200
    // a point at x = 200 goes to -200 and then to 0.
    return "<path " + transform + "  d='" + path + "'" + generate_fill_attributes(context) +
           generate_stroke_attributes(context.line) + "/>";
}

// Rounds the top left corner by "adj1" and cuts the top right one by "adj2"; the bottom corners
// stay square. A box of 200 by 100 with both defaults gives L200, 17 L167, 0 L33, 0 Q0, 0 0, 17
// after the bottom edge.
std::string generate_snip_round_rect(const CShapeGeneratorContext& context, const std::string&) {
    const auto fraction = [&](std::string_view name) {
        const auto value = named_adjust_value(context, name);
        return value ? *value / 50000.0 : 0.33334;
    };
    const double rounded = fraction("adj1");
    const double snipped = fraction("adj2");
    const int w = context.width;
    const int h = context.height;
    const std::string path =
        format_fields("M0, {} L{}, {} L{}, {:.0f} L{:.0f}, 0 L{:.0f}, 0 Q0, 0 0, {:.0f} z",
                      {h, w, h, w, (h * 0.5) * snipped, (1 - snipped) * (w * 0.5) + w * 0.5, (w * 0.5) * rounded,
                       (h * 0.5) * rounded});
    return path_element(context, path);
}

}  // namespace qelt
