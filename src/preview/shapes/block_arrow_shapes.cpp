#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/svg_path_builder.h"

#include <algorithm>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k200000Per9525 = 200000.0 / 9525;

// Where the shaft's edge stands across a plain arrow, as a fraction of the cross dimension:
// 0.5 − N1/200000, so that the shaft spans N1/100000 of it; a quarter without adj1.
double shaft_edge(const CShapeGeneratorContext& context) {
    const auto shaft = named_adjust_value(context, "adj1");
    return shaft ? 0.5 - *shaft / 200000.0 : 0.25;
}

// The up and down arrows' half shaft width as a fraction of w: N1/200000, a quarter without adj1.
double half_shaft(const CShapeGeneratorContext& context) {
    const auto shaft = named_adjust_value(context, "adj1");
    return shaft ? *shaft / 200000.0 : 0.25;
}

// The head's length as a fraction of the box's length. An explicit adj2 is a share of the cross
// dimension, so it is divided by `ratio` (length over cross dimension); without it the head is
// half the box's own length.
double head_fraction(const CShapeGeneratorContext& context, double ratio) {
    const auto head = named_adjust_value(context, "adj2");
    return head ? (*head / 100000.0) / ratio : 0.5;
}

double horizontal_head(const CShapeGeneratorContext& context) {
    return head_fraction(context, static_cast<double>(context.width) / context.height);
}

double vertical_head(const CShapeGeneratorContext& context) {
    return head_fraction(context, static_cast<double>(context.height) / context.width);
}

std::string closed_polygon(const CShapeGeneratorContext& context, const std::string& head) {
    return head + generate_fill_attributes(context) + generate_stroke_attributes(context.line) + "/>";
}

}  // namespace

std::string generate_left_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double a = horizontal_head(context);
    const double b = shaft_edge(context);
    const int x = checked_int(w * a);
    const int yt = checked_int(h * b);
    const int yb = checked_int((1 - b) * h);
    return closed_polygon(context, format_fields("<polygon points='0 {}, {} {}, {} {}, {} {}, {} {}, {} {}, {}, 0' ",
                                                 {h / 2, x, h, x, yb, w, yb, w, yt, x, yt, x}));
}

std::string generate_right_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double c = shaft_edge(context);
    const double d = 1 - horizontal_head(context);
    // The one plain arrow that rounds its inner coordinates instead of truncating them.
    const double x = w * d;
    const double yt = h * c;
    const double yb = (1 - c) * h;
    return closed_polygon(context,
                          format_fields("<polygon points='{} {}, {:.0f} 0, {:.0f} {:.0f}, 0 {:.0f}, 0 {:.0f}, "
                                        "{:.0f} {:.0f}, {:.0f} {}' ",
                                        {w, h / 2, x, x, yt, yt, yb, x, yb, x, h}));
}

std::string generate_left_right_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double d = shaft_edge(context);
    const double c = horizontal_head(context);
    const int x1 = checked_int(w * c);
    const int x2 = checked_int((1 - c) * w);
    const int yt = checked_int(h * d);
    const int yb = checked_int((1 - d) * h);
    return closed_polygon(context,
                          format_fields("<polygon points='0 {}, {} {}, {} {}, {} {}, {} {}, {} {}, {} 0, {} {}, "
                                        "{} {}, {} 0' ",
                                        {h / 2, x1, h, x1, yb, x2, yb, x2, h, w, h / 2, x2, x2, yt, x1, yt, x1}));
}

std::string generate_up_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double t = half_shaft(context);
    const double c = vertical_head(context);
    const int y = checked_int(h * c);
    const int x1 = checked_int((0.5 - t) * w);
    const int x2 = checked_int((0.5 + t) * w);
    return closed_polygon(context, format_fields("<polygon points='{} 0, 0 {}, {} {}, {} {}, {} {}, {} {}, {} {}' ",
                                                 {w / 2, y, x1, y, x1, h, x2, h, x2, y, w, y}));
}

std::string generate_down_arrow(const CShapeGeneratorContext& context, const std::string& name) {
    const int w = context.width;
    const int h = context.height;
    double t = half_shaft(context);
    double c = vertical_head(context);
    if (name == "flowChartOffpageConnector") {
        // A box whose lower fifth narrows to a point, whatever the adjust values say.
        c = 0.212;
        t = 0.5;
    }
    const int y = checked_int((1 - c) * h);
    const int x1 = checked_int((0.5 - t) * w);
    const int x2 = checked_int((0.5 + t) * w);
    return closed_polygon(context, format_fields("<polygon points='{} 0, {} {}, 0 {}, {} {}, {} {}, {} {}, {} 0' ",
                                                 {x1, x1, y, y, w / 2, h, w, y, x2, y, x2}));
}

std::string generate_up_down_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double d = shaft_edge(context);
    const double c = vertical_head(context);
    const int y1 = checked_int(h * c);
    const int y2 = checked_int((1 - c) * h);
    const int x1 = checked_int(w * d);
    const int x2 = checked_int((1 - d) * w);
    return closed_polygon(context,
                          format_fields("<polygon points='{} 0, 0 {}, {} {}, {} {}, 0 {}, {} {}, {} {}, {} {}, {} {}, "
                                        "{} {}' ",
                                        {w / 2, y1, x1, y1, x1, y2, y2, w / 2, h, w, y2, x2, y2, x2, y1, w, y1}));
}

std::string generate_notched_right_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double ss = std::min(w, h);
    const double a1 = pin_adjust(adjust_9525(named_adjust_value(context, "adj1"), k50000Per9525), k100000Per9525);
    const double a2 =
        pin_adjust(adjust_9525(named_adjust_value(context, "adj2"), k50000Per9525), w * k100000Per9525 / ss);
    const int hd2 = h / 2;
    const int dy1 = checked_int(h * a1 / k200000Per9525);
    const int dx2 = checked_int(ss * a2 / k100000Per9525);
    const double x2 = w - dx2;
    const double y1 = hd2 - dy1;
    const double y2 = hd2 + dy1;
    // The notch's depth keeps its fraction; a box under two pixels high has no notch point
    // (it would divide by a half height of 0) and so no figure.
    const double x1 = static_cast<double>(dy1) * dx2 / hd2;
    return path_element(context, format_fields("M0, {} L{}, {} L{}, 0 L{}, {} L{}, {} L{}, {} L0, {} L{}, {} z",
                                               {y1, x2, y1, x2, w, hd2, x2, h, x2, y2, y2, x1, hd2}));
}

std::string generate_striped_right_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = std::min(w, h);
    const int a1 = std::clamp(adjust_steps(named_adjust_value(context, "adj1"), 5), 0, 10);
    // A fixed bound whatever the box: the head may reach twice ss.
    const int a2 = std::clamp(adjust_steps(named_adjust_value(context, "adj2"), 5), 0, 20);
    const int vc = h / 2;
    const int dy1 = h * a1 / 20;
    const int y1 = vc - dy1;
    const int y2 = vc + dy1;
    const int x4 = 5 * ss / 32;
    const int x5 = w - ss * a2 / 10;
    const int s8 = ss / 8;
    const int s16 = ss / 16;
    const int s32 = ss / 32;
    return path_element(context,
                        make_svg_path("M 0 ", y1, " L", s32, y1, " L", s32, y2, " L 0", y2, " z M", s16, y1, " L", s8,
                                      y1, " L", s8, y2, " L", s16, y2, " z M", x4, y1, " L", x5, y1, " L", x5, " 0 L",
                                      w, vc, " L", x5, h, " L", x5, y2, " L", x4, y2, " z"));
}

}  // namespace qelt
