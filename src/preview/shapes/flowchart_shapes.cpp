/*
 * Draws flowchart symbols from fixed shares of the box's width and height, without reading an
 * adjust value. A generator walks along the outline, adding straight stretches and arcs to one
 * text, and passes it to path_element. The order of the pieces matters, because an arc with "L" is
 * joined by a line from wherever the previous piece ended. An end angle below the start angle runs
 * the arc counterclockwise, which gives the inward curves.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k200000Per9525 = 200000.0 / 9525;

// The symbols' arcs are open and drawn with "L" unless a symbol says otherwise.
std::string arc(int cx, int cy, int rx, int ry, int start, int end, bool close = false,
                std::string_view letter = "L") {
    return make_arc_path(cx, cy, rx, ry, start, end, close, letter);
}

// A share of a side on the standard's 21600 grid.
std::int64_t grid(int side, int share) {
    // The product is taken in 64 bits: a side of 100000 times 23922 would not fit a 32-bit int.
    return std::int64_t{side} * share / 21600;
}

}  // namespace

std::string generate_flow_chart_document(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // The lower edge is a single cubic wave. Its second control point, at 23922 of 21600, lies
    // below the box, yet the curve itself stays inside.
    return path_element(context, format_fields("M0, 0 L{}, 0 L{}, {} C{}, {} {}, {} 0, {} z",
                                               {w, w, grid(h, 17322), grid(w, 10800), grid(h, 17322), grid(w, 10800),
                                                grid(h, 23922), grid(h, 20172)}));
}

std::string generate_flow_chart_multidocument(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto x = [w](int share) { return grid(w, share); };
    const auto y = [h](int share) { return grid(h, share); };
    const std::string front = format_fields("M0, {} L{}, {} L{}, {} C{}, {} {}, {} 0, {} z",
                                            {y(3675), x(18595), y(3675), x(18595), y(18022), x(9298), y(18022),
                                             x(9298), y(23542), y(20782)});
    // The two rear sheets are open lines that show only what sticks out. This one starts on the
    // front sheet's top edge and ends on its right edge; the back one does the same with this
    // sheet.
    const std::string middle = format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} C{}, {} {}, {} {}, {}",
                                             {x(1532), y(3675), x(1532), y(1815), x(20000), y(1815), x(20000),
                                              y(16252), x(19298), y(16252), x(18595), y(16352), x(18595), y(16352)});
    const std::string back = format_fields(" M{}, {} L{}, 0 L{}, 0 L{}, {} C{}, {} {}, {} {}, {}",
                                           {x(2972), y(1815), x(2972), w, w, y(14392), x(20800), y(14392), x(20000),
                                            y(14467), x(20000), y(14467)});
    return path_element(context, front + middle + back);
}

std::string generate_flow_chart_terminator(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // 3475 and 18125 add up to 21600, so the caps reach both sides except for truncation: a width
    // of 216 gives 34 and 181, ending at 215.
    const int b = checked_int(grid(w, 3475));
    const int x2 = checked_int(grid(w, 18125));
    const int c = checked_int(grid(h, 10800));
    std::string path = format_fields("M{}, 0 L{}, 0 ", {b, x2});
    path += arc(x2, h / 2, b, c, 270, 450);
    path += format_fields(" L{}, {} ", {b, h});
    path += arc(b, h / 2, b, c, 90, 270, true);
    return path_element(context, path);
}

std::string generate_flow_chart_punched_tape(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int f = w * 5 / 20;
    const int d = h * 2 / 20;
    const int g = h * 18 / 20;
    const int q = w * 3 / 4;
    std::string path = format_fields("M0, {} ", {d});
    // Both edges dip on the left and rise on the right, so the tape keeps its thickness. In a 200
    // by 100 box the top goes from 20 at x 50 to 0 at x 150, the bottom from 100 to 80.
    path += arc(f, d, f, d, 180, 0);
    path += arc(q, d, f, d, 180, 360);
    path += format_fields(" L{}, {} ", {w, g});
    path += arc(q, g, f, d, 0, -180);
    path += arc(f, g, f, d, 0, 180, true);
    return path_element(context, path);
}

std::string generate_flow_chart_collate(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // The two slanted lines cross at the centre, which makes two triangles out of four points.
    return path_element(context, format_fields("M0, 0 L{}, 0 L0, {} L{}, {} z", {w, h, w, h}));
}

// The end ellipses are a quarter of the shorter side wide, as the double arithmetic of the
// standard's guides gives it (one pixel less for some sides).
std::string generate_flow_chart_magnetic_drum(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const double ss = std::min(w, h);
    // A zero side would give 0/0, hence the separate case. As w is at least ss, the inner minimum
    // comes to about k50000Per9525.
    const int rx = ss == 0 ? 0 : checked_int(std::min(w * k50000Per9525 / ss, k50000Per9525) * ss / k200000Per9525);
    const int x2 = w - rx;
    const int c = h / 2;
    // The right end is a whole ellipse in two halves, the left half being the rim seen inside the
    // outline; the body then goes round the left end and stops at (x2, 0).
    std::string path = arc(x2, c, rx, c, 90, 270, false, "M");
    path += arc(x2, c, rx, c, 270, 450);
    path += format_fields(" L{}, {}", {rx, h});
    path += arc(rx, c, rx, c, 90, 270);
    path += format_fields(" L{}, 0", {x2});
    return path_element(context, path);
}

std::string generate_flow_chart_online_storage(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int a = w / 6;
    const int b = h / 2;
    std::string path = format_fields("M{}, 0 L{}, 0 ", {a, w});
    // From 270 down to 90 the arc bends into the box, parallel to the left edge: at a width of 120
    // the two reach x 100 and x 0.
    path += arc(w, b, a, b, 270, 90);
    path += format_fields(" L{}, {} ", {a, h});
    path += arc(a, b, a, b, 90, 270, true);
    return path_element(context, path);
}

std::string generate_flow_chart_delay(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    std::string path = format_fields("M0, 0 L{}, 0 ", {w / 2});
    // 450 is 90 plus a full turn, which takes the arc clockwise through the right side.
    path += arc(w / 2, h / 2, w / 2, h / 2, 270, 450);
    path += format_fields(" L0, {} z", {h});
    return path_element(context, path);
}

// The circle stops at 45 degrees whatever the proportions; the tail runs down the right edge.
std::string generate_flow_chart_magnetic_tape(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int o = w / 2;
    const int t = h / 2;
    // Height of the ellipse's point at 45 degrees, so the tail's upper edge is level: 85 in a 100
    // by 100 box.
    const int ib = t + checked_int(std::sin(kPi / 4) * t);
    std::string path = format_fields("M{}, {} ", {o, h});
    path += arc(o, t, o, t, 90, 180);
    path += arc(o, t, o, t, 180, 270);
    path += arc(o, t, o, t, 270, 360);
    path += arc(o, t, o, t, 0, 45);
    path += format_fields(" L{}, {} L{}, {} z", {w, ib, w, h});
    return path_element(context, path);
}

std::string generate_flow_chart_display(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    std::string path = format_fields("M0, {} L{}, 0 L{}, 0 ", {h / 2, w / 6, w * 5 / 6});
    // The centre sits one radius in from the right, so at a width of 120 the cap runs from x 100
    // to 120.
    path += arc(w * 5 / 6, h / 2, w / 6, h / 2, 270, 450);
    path += format_fields(" L{}, {} z", {w / 6, h});
    return path_element(context, path);
}

}  // namespace qelt
