/*
 * Draws straight, bent and curved connectors from the box's top left corner to its bottom right
 * corner. Adjust values become fractions of the width or height that place the bends. Computed
 * coordinates stay doubles until formatting rounds them to whole pixels. Connectors of three or
 * five pieces arrive horizontally, those of two or four vertically.
 */
#include "preview/shapes/preset_shape_generators.h"

namespace qelt {

namespace {

// Connector adjust values are shares of the box; unlimited, so a bend may lie outside it.
double fraction_or_half(std::optional<int> value) {
    // 25000 gives a quarter; a negative value or one above 100000 puts the bend outside the box.
    return value ? *value / 100000.0 : 0.5;
}

double named_fraction(const CShapeGeneratorContext& context, std::string_view name) {
    return fraction_or_half(named_adjust_value(context, name));
}

// The connectors that carry arrowheads end with them; the others end with the path alone.
std::string with_markers(const CShapeGeneratorContext& context) {
    // This closes the element, so it has to come after all other attributes.
    return generate_marker_attributes(context) + "/>";
}

}  // namespace

std::string generate_line(const CShapeGeneratorContext& context, const std::string&) {
    return format_fields("<line x1='0' y1='0' x2='{}' y2='{}'", {context.width, context.height}) +
           generate_stroke_attributes(context.line) + with_markers(context);
}

// Has no adjust value: the corner is the box's top right. SVG fills a path by default, which would
// paint the triangle between the two legs, hence the explicit fill.
std::string generate_bent_connector2(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    return "<path d='" + format_fields("M 0 0 L {} 0 L {} {}", {w, w, context.height}) + "'" +
           generate_stroke_attributes(context.line) + " fill='none'" + with_markers(context);
}

std::string generate_bent_connector3(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // A width of 300 with 25000 puts the upright piece at x 75.
    const double x1 = w * fraction_or_half(first_adjust_value(context));
    return format_fields(" <polyline points='0 0, {:.0f} 0, {:.0f} {}, {} {}' fill='transparent'", {x1, x1, h, w, h}) +
           generate_stroke_attributes(context.line) + with_markers(context);
}

// Alternates across and down: 200 by 100 with 25000 and 50000 runs through (50, 0), (50, 50) and
// (200, 50) to (200, 100).
std::string generate_bent_connector4(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    const double x1 = w * named_fraction(context, "adj1");
    const double y2 = h * named_fraction(context, "adj2");
    return path_element(context, format_fields("M{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} "
                                               "L{:.0f}, {:.0f}",
                                               {0.0, 0.0, x1, 0.0, x1, y2, w, y2, w, h}));
}

std::string generate_bent_connector5(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    const double x1 = w * named_fraction(context, "adj1");
    const double y2 = h * named_fraction(context, "adj2");
    // The third value places a second upright piece, so the last piece runs across to the corner
    // at the full height.
    const double x3 = w * named_fraction(context, "adj3");
    return path_element(context, format_fields("M{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} L{:.0f}, {:.0f} "
                                               "L{:.0f}, {:.0f} L{:.0f}, {:.0f}",
                                               {0.0, 0.0, x1, 0.0, x1, y2, x3, y2, x3, h, w, h}));
}

// Two cubic curves meet at (x2, h / 2). The control points on either side share that x, so the
// curve passes the joint upright without a kink. A 200 by 100 box without a value has controls
// (50, 0) and (100, 25) before the joint, (100, 75) and (150, 100) after it.
std::string generate_curved_connector3(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    const double x2 = w * fraction_or_half(first_adjust_value(context));
    const double three_quarters = 3 * context.height / 4.0;
    return path_element(context,
                        format_fields("M{:.0f},{:.0f} C{:.0f},{:.0f} {:.0f},{:.0f} {:.0f},{:.0f} "
                                      "C{:.0f},{:.0f} {:.0f},{:.0f} {:.0f},{:.0f}",
                                      {0.0, 0.0, x2 / 2, 0.0, x2, h / 4, x2, h / 2, x2, three_quarters,
                                       (x2 + w) / 2, h, w, h}),
                        with_markers(context));
}

std::string generate_curved_connector4(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    // The adjust values give only x2 and y4; the other points are midpoints built on them, so the
    // order of these lines matters. In a 200 by 100 box without values, three curves join at (100,
    // 25), passed upright, and at (150, 50), passed level, because the controls beside each joint
    // share its x or its y.
    const double x2 = w * named_fraction(context, "adj1");
    const double x1 = x2 / 2;
    const double x3 = (x2 + w) / 2;
    const double x4 = (x2 + x3) / 2;
    const double x5 = (x3 + w) / 2;
    const double y4 = h * named_fraction(context, "adj2");
    const double y2 = y4 / 2;
    const double y1 = y2 / 2;
    const double y3 = (y2 + y4) / 2;
    const double y5 = (y4 + h) / 2;
    return path_element(context,
                        format_fields("M{:.0f},{:.0f} C{:.0f},{:.0f} {:.0f},{:.0f} {:.0f},{:.0f} "
                                      "C{:.0f},{:.0f} {:.0f},{:.0f} {:.0f},{:.0f} "
                                      "C{:.0f},{:.0f} {:.0f},{:.0f} {:.0f},{:.0f}",
                                      {0.0, 0.0, x1, 0.0, x2, y1, x2, y2, x2, y3, x4, y4, x3, y4, x5, y4, w, y5, w, h}),
                        with_markers(context));
}

}  // namespace qelt
