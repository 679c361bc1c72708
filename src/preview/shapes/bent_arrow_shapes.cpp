/*
 * Turns the box and adjust values of branching and bending block arrows into closed SVG outlines.
 * Adjust values are first cut to whole tenths and pinned, then scaled, mostly by the box's shorter
 * side, into integer pixels; the corner points go in drawing order into one path for path_element.
 * Several limits are computed from values pinned just before, so the order of those lines matters.
 * The two arrows with rounded bends also take their corner arcs from make_arc_path.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"
#include "preview/shapes/svg_path_builder.h"

#include <algorithm>

namespace qelt {

namespace {

// Adjust values of these arrows in whole steps (ten make the whole length), by name.
int step(const CShapeGeneratorContext& context, std::string_view name, int default_value) {
    return adjust_steps(named_adjust_value(context, name), default_value);
}

// Quotients whose divisor is a side of the box: a box without area has no figure.
int divide(int dividend, int divisor) { return checked_int(checked_divide(dividend, divisor)); }

// Sizes taken from the shorter side keep their proportions when the box is stretched one way.
int ss_of(const CShapeGeneratorContext& context) { return std::min(context.width, context.height); }

// The heads' width and the shafts' thickness of the arrows with three and four heads.
struct MULTI_ARROW {
    int a1;
    int a2;
    int a3;
};

MULTI_ARROW multi_arrow_steps(const CShapeGeneratorContext& context) {
    // Half the head's width; it is pinned first because both other limits use it.
    const int a2 = pinned_step(step(context, "adj2", 2), 0, 5);
    // The shaft's full width is a1 tenths, so this limit stops it at the head's width: a2 = 2
    // allows a1 up to 4.
    const int a1 = pinned_step(step(context, "adj1", 2), 0, 2 * a2);
    // Head length plus half the head's width stay within half of ss, which keeps neighbouring
    // heads from running into each other: a2 = 2 allows a3 up to 3.
    const int a3 = pinned_step(step(context, "adj3", 2), 0, (10 - 2 * a2) / 2);
    return {a1, a2, a3};
}

}  // namespace

// The outline runs clockwise from the left tip. A 100 by 100 box with all steps at 2 gives x1 =
// 20, dx2 = 20 and dx3 = 10, so the left head's base spans y 30 to 70 and its shaft 40 to 60.
std::string generate_quad_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int hc = w / 2;
    const int vc = h / 2;
    const MULTI_ARROW a = multi_arrow_steps(context);
    const int x1 = ss * a.a3 / 10;
    const int dx2 = ss * a.a2 / 10;
    const int dx3 = ss * a.a1 / 20;
    const int x2 = hc - dx2, x5 = hc + dx2, x3 = hc - dx3, x4 = hc + dx3, x6 = w - x1;
    const int y2 = vc - dx2, y5 = vc + dx2, y3 = vc - dx3, y4 = vc + dx3, y6 = h - x1;
    return path_element(context,
                        make_svg_path("M 0", vc, " L", x1, y2, " L", x1, y3, " L", x3, y3, " L", x3, x1, " L", x2, x1,
                                      " L", hc, " 0 L", x5, x1, " L", x4, x1, " L", x4, y3, " L", x6, y3, " L", x6, y2,
                                      " L", w, vc, " L", x6, y5, " L", x6, y4, " L", x4, y4, " L", x4, y6, " L", x5,
                                      y6, " L", hc, h, " L", x2, y6, " L", x3, y6, " L", x3, y4, " L", x1, y4, " L",
                                      x1, y5, " z"));
}

std::string generate_left_right_up_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int hc = w / 2;
    const MULTI_ARROW a = multi_arrow_steps(context);
    const int x1 = ss * a.a3 / 10;
    const int dx2 = ss * a.a2 / 10;
    const int dx3 = ss * a.a1 / 20;
    const int x2 = hc - dx2, x5 = hc + dx2, x3 = hc - dx3, x4 = hc + dx3, x6 = w - x1;
    // The side heads stand on the bottom edge; y4 is the side shaft's centre line.
    const int y2 = h - ss * a.a2 / 5;
    // With steps of 2 in a 100 by 100 box y4 is 80: the side shaft spans 70 to 90 and the side
    // heads 60 to 100.
    const int y4 = h - dx2;
    const int y3 = y4 - dx3;
    const int y5 = y4 + dx3;
    return path_element(context,
                        make_svg_path("M 0", y4, " L", x1, y2, " L", x1, y3, " L", x3, y3, " L", x3, x1, " L", x2, x1,
                                      " L", hc, " 0 L", x5, x1, " L", x4, x1, " L", x4, y3, " L", x6, y3, " L", x6, y2,
                                      " L", w, y4, " L", x6, h, " L", x6, y5, " L", x1, y5, " L", x1, h, " z"));
}

std::string generate_left_up_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int a2 = pinned_step(step(context, "adj2", 2), 0, 5);
    const int a1 = pinned_step(step(context, "adj1", 2), 0, 2 * a2);
    // Only one head lies along each axis, so its length may use all that the other head's full
    // width leaves of ss: a2 = 2 allows a3 up to 6.
    const int a3 = pinned_step(step(context, "adj3", 2), 0, 10 - 2 * a2);
    const int x1 = ss * a3 / 10;
    const int x2 = w - ss * a2 / 5;
    const int y2 = h - ss * a2 / 5;
    // The shafts' centre lines run half a head width from the right and bottom edges, so that the
    // heads' outer corners touch those edges.
    const int x4 = w - ss * a2 / 10;
    const int y4 = h - ss * a2 / 10;
    const int dx3 = ss * a1 / 20;
    const int x3 = x4 - dx3, x5 = x4 + dx3, y3 = y4 - dx3, y5 = y4 + dx3;
    return path_element(context,
                        make_svg_path("M 0 ", y4, " L", x1, y2, " L", x1, y3, " L", x3, y3, " L", x3, x1, " L", x2, x1,
                                      " L", x4, " 0 L", w, x1, " L", x5, x1, " L", x5, y5, " L", x1, y5, " L", x1, h,
                                      " z"));
}

std::string generate_bent_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int a2 = pinned_step(step(context, "adj2", 2), 0, 5);
    const int a1 = pinned_step(step(context, "adj1", 2), 0, 2 * a2);
    const int a3 = pinned_step(step(context, "adj3", 2), 0, 5);
    const int th = ss * a1 / 10;
    const int aw2 = ss * a2 / 10;
    // How far the head stands out beyond the shaft on either side; the shaft's upper edge lies
    // this far below the top.
    const int dh2 = aw2 - th / 2;
    const int ah = ss * a3 / 10;
    const int bw = w - ah;
    const int bh = h - dh2;
    const int bs = std::min(bw, bh);
    // The bend has to fit both the run to the head's base and the drop to the bottom edge. The
    // quotient is truncated, so bd cannot exceed bs: bs = 80 and ss = 100 allow 8 steps.
    const int a4 = pinned_step(step(context, "adj4", 4), 0, divide(10 * bs, ss));
    const int bd = ss * a4 / 10;
    // Taking the thickness off the outer radius gives both arcs one centre, so the shaft keeps its
    // width round the bend. A bend tighter than the shaft gets a square inner corner.
    const int bd2 = std::max(bd - th, 0);
    const int x3 = th + bd2;
    const int x4 = bw;
    const int y3 = dh2 + th;
    const int y4 = y3 + dh2;
    const int y5 = dh2 + bd;
    const std::string outer = make_arc_path(bd, y5, bd, bd, 180, 270, false, "L");
    // Runs from 270 back to 180 because the outline returns along the inner edge.
    const std::string inner = make_arc_path(x3, y3 + bd2, bd2, bd2, 270, 180, false, "L");
    return path_element(context, make_svg_path("M 0", h, " L 0", y5, " ", outer, " L", x4, dh2, " L", x4, " 0 L", w,
                                               aw2, " L", x4, y4, " L", x4, y3, " L", x3, y3, " ", inner, " L", th, h,
                                               " z"));
}

// With steps of 2 in a 100 by 100 box the lying shaft spans y 80 to 100, the standing one x 70 to
// 90, and the tip is at (80, 0).
std::string generate_bent_up_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int a1 = pinned_step(step(context, "adj1", 2), 0, 5);
    const int a2 = pinned_step(step(context, "adj2", 2), 0, 5);
    const int a3 = pinned_step(step(context, "adj3", 2), 0, 20);
    const int y1 = ss * a3 / 10;
    const int x1 = w - ss * a2 / 5;
    const int x3 = w - ss * a2 / 10;
    const int dx2 = ss * a1 / 20;
    const int x2 = x3 - dx2;
    const int x4 = x3 + dx2;
    const int y2 = h - ss * a1 / 10;
    return path_element(context, make_svg_path("M 0", y2, " L", x2, y2, " L", x2, y1, " L", x1, y1, " L", x3, " 0 L", w,
                                               y1, " L", x4, y1, " L", x4, h, " L 0", h, " z"));
}

std::string generate_uturn_arrow(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = ss_of(context);
    const int a2 = pinned_step(step(context, "adj2", 2), 0, 2);
    const int a1 = pinned_step(step(context, "adj1", 2), 0, 2 * a2);
    // The head may take the height left under the top shaft, turned back into steps of ss: a 100
    // by 100 box with a1 = 2 leaves 8.
    const int a3 = pinned_step(step(context, "adj3", 2), 0, divide(h * (10 - divide(ss * a1, h)), ss));
    // The head's tip lies at least the head and the shaft below the top edge.
    const int min_a5 = divide((a3 + a1) * ss, h);
    const int adj5 = step(context, "adj5", 7);
    const int a5 = adj5 < min_a5 ? min_a5 : std::min(adj5, 10);
    const int th = ss * a1 / 10;
    const int aw2 = ss * a2 / 10;
    const int dh2 = aw2 - th / 2;
    const int y5 = h * a5 / 10;
    const int ah = ss * a3 / 10;
    const int y4 = y5 - ah;
    const int x9 = w - dh2;
    // Two outer bends share the top edge's x9 pixels, and the right one must end no lower than the
    // head's base.
    const int bs = std::min(x9 / 2, y4);
    const int a4 = pinned_step(step(context, "adj4", 4), 0, divide(10 * bs, ss));
    const int bd = ss * a4 / 10;
    const int bd2 = std::max(bd - th, 0);
    const int x3 = th + bd2;
    const int x8 = w - aw2;
    const int x6 = x8 - aw2;
    const int x7 = x6 + dh2;
    const int x4 = x9 - bd;
    const int x5 = x7 - bd2;
    const std::string b1 = make_arc_path(bd, bd, bd, bd, 180, 270, false, "L");
    const std::string b2 = make_arc_path(x4, bd, bd, bd, 270, 360, false, "L");
    // x3 also serves as the y of the inner arcs' centres, since the inner edge lies th below the
    // top just as it lies th from the left.
    const std::string b3 = make_arc_path(x5, x3, bd2, bd2, 0, -90, false, "L");
    const std::string b4 = make_arc_path(x3, x3, bd2, bd2, 270, 180, false, "L");
    return path_element(context, make_svg_path("M 0", h, " L 0", bd, " ", b1, " L", x4, " 0 ", b2, " L", x9, y4, " L",
                                               w, y4, " L", x8, y5, " L", x6, y4, " L", x7, y4, " L", x7, x3, " ", b3,
                                               " L", x3, th, b4, " L", th, h, " z"));
}

}  // namespace qelt
