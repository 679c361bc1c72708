/*
 * Draws a box with arrows growing out of one, two or all four sides, as a single closed outline.
 * The shapes with arrows on one axis read four adjust values, limit them so that heads and box fit
 * the side they share, convert them to whole lengths and list the corners clockwise. Vertical
 * shapes pass the height as the side along the arrows and the width as the side across, so the
 * same two length functions serve both directions. The four-way shape does its own limiting in
 * whole tenths.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/svg_path_builder.h"

#include <algorithm>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k200000Per9525 = 200000.0 / 9525;

// adj1 sets the full shaft width, adj2 half the head width and adj3 the head length, as shares of
// the shorter side; adj4 sets the box length as a share of the side along the arrows. A share of 1
// is k100000Per9525.
struct CALLOUT_ADJUSTS {
    double adj1;
    double adj2;
    double adj3;
    double adj4;
};

// Only the box default differs between the callers: 64977 with one arrow, 48123 with two.
CALLOUT_ADJUSTS read_callout_adjusts(const CShapeGeneratorContext& context, int default_box) {
    return {named_adjust_9525(context, "adj1", 25000), named_adjust_9525(context, "adj2", 25000),
            named_adjust_9525(context, "adj3", 25000), named_adjust_9525(context, "adj4", default_box)};
}

// Lengths of a callout with arrows along one axis: `along` is the side the arrows run on,
// `across` the other one.
struct CALLOUT_LENGTHS {
    int head_half_width;   // d1
    int shaft_half_width;  // d2
    int head_length;       // e
    int box_length;        // b: the whole box for one arrow, half of it for two
};

CALLOUT_LENGTHS one_arrow_lengths(const CShapeGeneratorContext& context, int along, int across) {
    const CALLOUT_ADJUSTS adjust = read_callout_adjusts(context, 64977);
    const double ss = std::min(context.width, context.height);
    const double length = along;
    // At this limit d1 is across / 2, so the head just fills the side across. The order of the
    // four limits matters: a1 depends on the limited a2, and a4 on the limited a3.
    const double a2 = pin_adjust(adjust.adj2, across * k50000Per9525 / ss);
    // Twice a2 makes the shaft at most as wide as the head, since d2 divides by 200000 where d1
    // divides by 100000.
    const double a1 = pin_adjust(adjust.adj1, a2 + a2);
    const double a3 = pin_adjust(adjust.adj3, length * k100000Per9525 / ss);
    // The box may take only what the head leaves. For a length of 400, a shorter side of 200 and
    // a3 at 25000/9525, the head takes 50 and the limit is 87500/9525, a box of at most 350.
    const double a4 = pin_adjust(adjust.adj4, k100000Per9525 - ss * a3 / length);
    return {checked_int(ss * a2 / k100000Per9525), checked_int(ss * a1 / k200000Per9525),
            checked_int(ss * a3 / k100000Per9525), checked_int(length * a4 / k100000Per9525)};
}

// A side of 1 pixel makes the box's limit minus infinity; the box length then leaves the
// integers and the shape is not drawn.
CALLOUT_LENGTHS two_arrow_lengths(const CShapeGeneratorContext& context, int along, int across) {
    const CALLOUT_ADJUSTS adjust = read_callout_adjusts(context, 48123);
    const double ss = std::min(context.width, context.height);
    const double length = along;
    const double half_length = along / 2;
    const double a2 = pin_adjust(adjust.adj2, across * k50000Per9525 / ss);
    const double a1 = pin_adjust(adjust.adj1, a2 + a2);
    // Two heads share the length, so each may take at most half of it.
    const double a3 = pin_adjust(adjust.adj3, length * k50000Per9525 / ss);
    // Here the head is weighed against half the length. With a length of 400, a shorter side of
    // 200 and a3 at 25000/9525, the limit is 75000/9525: b is at most 150, which with the head's
    // 50 makes up one half.
    const double a4 = pin_adjust(adjust.adj4, k100000Per9525 - ss * a3 / half_length);
    return {checked_int(ss * a2 / k100000Per9525), checked_int(ss * a1 / k200000Per9525),
            checked_int(ss * a3 / k100000Per9525), checked_int(a4 * length / k200000Per9525)};
}

// Adjust values of the quad callout in whole tenths; 19000 counts as 1.
int tenth_adjust(const CShapeGeneratorContext& context, std::string_view name, int default_value) {
    const auto value = named_adjust_value(context, name);
    // The default is already in tenths and skips the conversion.
    return value ? checked_int(*value * kPer9525) : default_value;
}

}  // namespace

std::string generate_left_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    // The sides are widened to 64 bits so that every sum or difference with the int lengths below
    // is formed in 64 bits too.
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [d1, d2, e, b] = one_arrow_lengths(context, context.width, context.height);
    const std::int64_t m = h / 2;
    // Starts at the tip on the left edge. The box takes the last b units of the width, and the
    // shaft runs from the head's base at e to the box at w - b.
    return path_element(context, closed_point_path({{0, m},
                                                    {e, m - d1},
                                                    {e, m - d2},
                                                    {w - b, m - d2},
                                                    {w - b, 0},
                                                    {w, 0},
                                                    {w, h},
                                                    {w - b, h},
                                                    {w - b, m + d2},
                                                    {e, m + d2},
                                                    {e, m + d1}}));
}

std::string generate_right_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [d1, d2, e, b] = one_arrow_lengths(context, context.width, context.height);
    const std::int64_t m = h / 2;
    // Mirrors the left callout: the box spans 0 to b and the head's base lies at w - e. Before
    // rounding, b and e together stay within w, so the shaft cannot run backwards.
    return path_element(context, closed_point_path({{0, 0},
                                                    {b, 0},
                                                    {b, m - d2},
                                                    {w - e, m - d2},
                                                    {w - e, m - d1},
                                                    {w, m},
                                                    {w - e, m + d1},
                                                    {w - e, m + d2},
                                                    {b, m + d2},
                                                    {b, h},
                                                    {0, h}}));
}

std::string generate_up_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    // Height goes first because the arrow is vertical; d1 and d2 then become offsets in x, e and b
    // distances in y.
    const auto [d1, d2, e, b] = one_arrow_lengths(context, context.height, context.width);
    const std::int64_t m = w / 2;
    // The box takes the bottom b units, and the outline starts at its upper left corner.
    return path_element(context, closed_point_path({{0, h - b},
                                                    {m - d2, h - b},
                                                    {m - d2, e},
                                                    {m - d1, e},
                                                    {m, 0},
                                                    {m + d1, e},
                                                    {m + d2, e},
                                                    {m + d2, h - b},
                                                    {w, h - b},
                                                    {w, h},
                                                    {0, h}}));
}

std::string generate_down_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [d1, d2, e, b] = one_arrow_lengths(context, context.height, context.width);
    const std::int64_t m = w / 2;
    // The box spans 0 to b at the top, and the tip touches the middle of the bottom edge.
    return path_element(context, closed_point_path({{0, 0},
                                                    {w, 0},
                                                    {w, b},
                                                    {m + d2, b},
                                                    {m + d2, h - e},
                                                    {m + d1, h - e},
                                                    {m, h},
                                                    {m - d1, h - e},
                                                    {m - d2, h - e},
                                                    {m - d2, b},
                                                    {0, b}}));
}

std::string generate_left_right_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [d1, d2, e, b] = two_arrow_lengths(context, context.width, context.height);
    const std::int64_t n = w / 2;
    const std::int64_t m = h / 2;
    // Here b is half the box, so it is laid off both ways from the centre n, while e is measured
    // inwards from each end.
    return path_element(context, closed_point_path({{0, m},
                                                    {e, m - d1},
                                                    {e, m - d2},
                                                    {n - b, m - d2},
                                                    {n - b, 0},
                                                    {n + b, 0},
                                                    {n + b, m - d2},
                                                    {w - e, m - d2},
                                                    {w - e, m - d1},
                                                    {w, m},
                                                    {w - e, m + d1},
                                                    {w - e, m + d2},
                                                    {n + b, m + d2},
                                                    {n + b, h},
                                                    {n - b, h},
                                                    {n - b, m + d2},
                                                    {e, m + d2},
                                                    {e, m + d1}}));
}

std::string generate_up_down_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const auto [d1, d2, e, b] = two_arrow_lengths(context, context.height, context.width);
    const std::int64_t n = h / 2;
    const std::int64_t m = w / 2;
    // Same figure as the left-right callout with the axes exchanged: n is now the centre in y and
    // m the centre in x. The outline starts at the box's upper left corner instead of at a tip.
    return path_element(context, closed_point_path({{0, n - b},
                                                    {m - d2, n - b},
                                                    {m - d2, e},
                                                    {m - d1, e},
                                                    {m, 0},
                                                    {m + d1, e},
                                                    {m + d2, e},
                                                    {m + d2, n - b},
                                                    {w, n - b},
                                                    {w, n + b},
                                                    {m + d2, n + b},
                                                    {m + d2, h - e},
                                                    {m + d1, h - e},
                                                    {m, h},
                                                    {m - d1, h - e},
                                                    {m - d2, h - e},
                                                    {m - d2, n + b},
                                                    {0, n + b}}));
}

std::string generate_quad_arrow_callout(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int ss = std::min(w, h);
    const int hc = w / 2;
    const int vc = h / 2;
    const int adj1 = tenth_adjust(context, "adj1", 1);
    const int adj2 = tenth_adjust(context, "adj2", 1);
    const int adj3 = tenth_adjust(context, "adj3", 1);
    const int adj4 = tenth_adjust(context, "adj4", 5);
    const int a2 = adj2 < 0 ? 0 : std::min(adj2, 5);
    const int a1 = adj1 < 0 ? 0 : std::min(adj1, 2 * a2);
    // Half the head width and the head length share five tenths of the shorter side, so ah + dx2
    // is at most ss / 2 and heads on neighbouring sides cannot overlap.
    const int a3 = adj3 < 0 ? 0 : std::min(adj3, 5 - a2);
    // The range cannot be empty: a1 is at most 2 * a2 and a3 at most 5 - a2, so a1 never exceeds
    // 10 - 2 * a3. The lower end keeps the box at least as wide as the shafts, the upper end keeps
    // its edges from passing the bases of the heads.
    const int a4 = adj4 < a1 ? a1 : std::min(adj4, 10 - 2 * a3);
    // Every factor is at most 10 (a4 at least 0), so the products stay far inside 32 bits.
    const int ah = ss * a3 / 10;
    const int dx2 = ss * a2 / 10;
    const int dx3 = ss * a1 / 20;
    // The box scales with each side separately, while heads and shafts follow the shorter side so
    // that all four arrows match.
    const int dx1 = w * a4 / 20;
    const int dy1 = h * a4 / 20;
    // For 200 by 200 and the defaults 1, 1, 1 and 5, ah and dx2 are 20, dx3 is 10 and dx1 is 50:
    // the box spans 50 to 150, the shafts 90 to 110 and the heads 80 to 120.
    const int x2 = hc - dx1, x7 = hc + dx1, x3 = hc - dx2, x6 = hc + dx2, x4 = hc - dx3, x5 = hc + dx3, x8 = w - ah;
    const int y2 = vc - dy1, y7 = vc + dy1, y3 = vc - dx2, y6 = vc + dx2, y4 = vc - dx3, y5 = vc + dx3, y8 = h - ah;
    // Runs from the left tip through the top, right and bottom arrows, passing one box corner
    // between each two.
    const std::string path =
        make_svg_path("M", 0, vc, " L", ah, y3, " L", ah, y4, " L", x2, y4, " L", x2, y2, " L", x4, y2, " L", x4, ah,
                      " L", x3, ah, " L", hc, 0, " L", x6, ah, " L", x5, ah, " L", x5, y2, " L", x7, y2, " L", x7, y4,
                      " L", x8, y4, " L", x8, y3, " L", w, vc, " L", x8, y6, " L", x8, y5, " L", x7, y5, " L", x7, y7,
                      " L", x5, y7, " L", x5, y8, " L", x6, y8, " L", hc, h, " L", x3, y8, " L", x4, y8, " L", x4, y7,
                      " L", x2, y7, " L", x2, y5, " L", ah, y5, " L", ah, y6, " z");
    return path_element(context, path);
}

}  // namespace qelt
