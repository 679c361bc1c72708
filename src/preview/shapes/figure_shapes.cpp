/*
 * Turns the box's width and height, and an adjust value where the shape has one, into the path
 * text of a preset figure. The generators share no state: each works out its points, strings arcs,
 * curves and lines together and hands a single path to path_element. Arc angles are whole degrees
 * counted clockwise from the right, since y grows downwards, so 180 to 270 runs from the left
 * point to the top.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"
#include "preview/shapes/svg_path_builder.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;

// The first adjust value on the 9525 scale, or the default when there is none.
double first_9525_value(const CShapeGeneratorContext& context, double default_value) {
    // The default is returned unscaled, so a caller must pass it already divided by 9525.
    const auto value = first_adjust_value(context);
    return value ? *value * kPer9525 : default_value;
}

// A quarter (or any other stretch) of the ellipse that fills the box.
std::string box_ellipse_arc(int w, int h, int start, int end, std::string_view command) {
    // Centre and radii are halved as integers, so the ellipse ends a pixel short of an odd side: a
    // width of 101 gives centre 50, radius 50 and a right end of 100.
    return make_arc_path(w / 2, h / 2, w / 2, h / 2, start, end, false, command);
}

// The ring's inner ellipse and the angles of the two pieces of it that leave the bar between
// them. Defined only for a box with area: a zero side gives 0/0 here, and the shape is then not
// drawn at all.
struct NO_SMOKING_GEOMETRY {
    // Start points of the two inner pieces, mirror images of each other through the box's centre.
    double x1, y1, x2, y2;
    int inner_rx, inner_ry;
    int start1, start2, sweep;
};

NO_SMOKING_GEOMETRY no_smoking_geometry(double w, double h, double a) {
    const double ss = std::min(w, h);
    const double dr = ss * a / k100000Per9525;
    const double hc = w * 0.5;
    const double vc = h * 0.5;
    const double iwd2 = hc - dr;
    const double ihd2 = vc - dr;
    // Distance from the centre to the inner ellipse in a given direction: iwd2 at angle 0, ihd2 at
    // a right angle.
    const auto radius_at = [&](double angle) {
        const double along_x = iwd2 * std::sin(angle);
        const double along_y = ihd2 * std::cos(angle);
        return iwd2 * ihd2 / std::sqrt(along_x * along_x + along_y * along_y);
    };
    // The bar follows the diagonal, and dang is the angle that half its width takes up at the
    // inner ellipse. A 100 by 100 box with dr 18.75 has an inner radius of 31.25, so dang is about
    // 16.7 degrees; the pieces start at 28 and -151 and sweep -146.
    const double ang = std::atan(h / w);
    const double dang = std::atan((dr * 0.5) / radius_at(ang));
    const double sw_ang = 2 * dang - kPi;
    const double st_ang1 = ang - dang;
    const double st_ang2 = st_ang1 - kPi;
    const double n1 = radius_at(st_ang1);
    const double dx1 = n1 * std::cos(st_ang1);
    const double dy1 = n1 * std::sin(st_ang1);
    NO_SMOKING_GEOMETRY g{};
    g.x1 = checked_finite(hc + dx1);
    g.y1 = checked_finite(vc + dy1);
    g.x2 = checked_finite(hc - dx1);
    g.y2 = checked_finite(vc - dy1);
    g.inner_rx = checked_int(iwd2);
    g.inner_ry = checked_int(ihd2);
    g.start1 = checked_int(st_ang1 * 180 / kPi);
    g.start2 = checked_int(st_ang2 * 180 / kPi);
    g.sweep = checked_int(sw_ang * 180 / kPi);
    return g;
}

}  // namespace

std::string generate_no_smoking(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    // The upper limit holds dr to half the shorter side, so the inner radii do not turn negative.
    const double a = std::clamp(first_9525_value(context, 18750.0 / 9525), 0.0, k50000Per9525);
    const NO_SMOKING_GEOMETRY g = no_smoking_geometry(w, h, a);
    const auto inner = [&](int start) {
        return make_arc_path(w / 2, h / 2, g.inner_rx, g.inner_ry, start, start + g.sweep, false, "L");
    };
    // The negative sweep runs the inner pieces against the outer ellipse, which makes them holes
    // under the nonzero fill rule too. The z after each piece draws the straight chord that is one
    // edge of the bar.
    return path_element(context,
                        make_svg_path("M 0", h / 2, " ", box_ellipse_arc(w, h, 180, 270, "L"), " ",
                                      box_ellipse_arc(w, h, 270, 360, "L"), " ", box_ellipse_arc(w, h, 0, 90, "L"), " ",
                                      box_ellipse_arc(w, h, 90, 180, "L"), " z M", g.x1, g.y1, " ", inner(g.start1),
                                      " z M", g.x2, g.y2, " ", inner(g.start2), " z"));
}

std::string generate_smiley_face(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    constexpr double kDeepest = 4653.0 / 9525;
    const double a = std::clamp(first_9525_value(context, kDeepest), -kDeepest, kDeepest);
    // 21699, not 21600: the mouth's left corner sits where the standard's figure puts it.
    const int x1 = 4969 * w / 21699;
    const int x2 = 6215 * w / 21600;
    const int x3 = 13135 * w / 21600;
    const int x4 = 16640 * w / 21600;
    const int y1 = 7570 * h / 21600;
    const int y3 = 16515 * h / 21600;
    const int wr = 1125 * w / 21600;
    const int hr = 1125 * h / 21600;
    const double v = h * a;
    // A quadratic curve gets only halfway to its control point, so y5 lies twice dy2 or so below
    // y4 for the middle to reach y4. At a height of 200 and the upper limit, y3 is 152 and dy2 is
    // 9: corners at 143, control point at 179, lowest point at 161. A negative value turns the
    // mouth down.
    const int dy2 = checked_int(v / k100000Per9525);
    const int y2 = y3 - dy2;
    const int y4 = y3 + dy2;
    const int y5 = y4 + checked_int(v / k50000Per9525);
    const auto eye = [&](int x) { return make_arc_path(x + wr, y1, wr, hr, 180, 540, false, "M"); };
    // The second curve goes back over the first, so the mouth encloses no area and shows as a
    // line.
    const std::string mouth =
        format_fields("M{}, {} Q{}, {} {}, {} Q{}, {} {}, {}", {x1, y2, w / 2, y5, x4, y2, w / 2, y5, x1, y2});
    const std::string face = format_fields("M0, {}", {h / 2}) + box_ellipse_arc(w, h, 180, 540, "L");
    return path_element(context, eye(x2) + eye(x3) + mouth + face + " z");
}

// Two mirrored cubic curves join the notch to the bottom tip. Their control points lie outside the
// box because a curve is only pulled towards them: 96 by 96 puts them at x 146 and -50 and y -32.
std::string generate_heart(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const int hc = w / 2;
    const int x1 = hc - 49 * w / 48;
    const int x2 = hc - 10 * w / 48;
    const int x3 = hc + 10 * w / 48;
    const int x4 = hc + 49 * w / 48;
    const int y1 = h / -3;
    const int hd4 = h / 4;
    return path_element(context, make_svg_path("M", hc, hd4, " C", x3, y1, x4, hd4, hc, h, " C", x1, hd4, x2, y1, hc,
                                               hd4, " z"));
}

std::string generate_lightning_bolt(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto x = [w](int share) { return share * w / 21600; };
    const auto y = [h](int share) { return share * h / 21600; };
    // The first and last points have a literal 0 and take one value each, so the list must keep
    // its order and its 20 entries.
    return path_element(context, format_fields("M{}, 0 L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} "
                                               "L{}, {} L0, {} z",
                                               {x(8472), x(12860), y(6080), x(11050), y(6797), x(16577), y(12007),
                                                x(14767), y(12877), w, h, x(10012), y(14915), x(12222), y(13987),
                                                x(5022), y(9705), x(7602), y(8382), y(3890)}));
}

std::string generate_sun(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    // The bounds keep the circle's radius, 5 - k, between 4 and 1 tenths of the box.
    const int k = value ? std::clamp(checked_int(*value * kPer9525), 1, 4) : 2;
    // On a grid of tenths of the box: the circle's radius, and the rays' base corners.
    const int c = 5 - k;
    // Integer division snaps the ray corners to the grid. With k at 2, c is 3, g1 is 2, g2 is 1, p
    // is 2 and q is 3; q is 3 for the other permitted k as well.
    const int g1 = 30274 * c / 32768;
    const int g2 = 12540 * c / 32768;
    const int p = 3 * (5 - g1) / 4;
    const int q = 3 * (5 - g2) / 4;
    const int q1 = q + 1;
    const int q3 = q + 3;
    const auto x = [w](int tenths) { return w * tenths / 10; };
    const auto y = [h](int tenths) { return h * tenths / 10; };
    const int ox1 = 18436 * w / 21600, oy1 = 3163 * h / 21600, ox2 = 3163 * w / 21600, oy2 = 18436 * h / 21600;
    // Eight closed triangles, counterclockwise from the right, each starting at its tip: (100,
    // 50), (80, 60), (80, 40) comes first in a 100 by 100 box with k at 2. The last M moves to the
    // circle's leftmost point, where its arc begins.
    const std::string rays = format_fields(
        "M{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} z M{}, 0 L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} z "
        "M0, {} L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} z "
        "M{}, {}",
        {w, h / 2, x(10 - p), y(10 - q1), x(10 - p), y(q1),
         ox1, oy1, x(10 - p), y(10 - q3), x(q3), y(p),
         w / 2, x(10 - q1), y(p), x(q1), y(p),
         ox2, oy1, x(10 - q3), y(p), x(p), y(10 - q3),
         h / 2, x(p), y(q1), x(p), y(10 - q1),
         ox2, oy2, x(p), y(q3), x(10 - q3), y(10 - p),
         w / 2, h, x(q1), y(10 - p), x(10 - q1), y(10 - p),
         ox1, oy2, x(q3), y(10 - p), x(10 - p), y(q3),
         x(k), h / 2});
    const std::string circle = make_arc_path(w / 2, h / 2, c * w / 10, c * h / 10, 180, 540, true, "L");
    return path_element(context, rays + circle);
}

std::string generate_moon(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    // Not limited: past a whole width the inner radius turns negative and is written so.
    const double x = value ? *value / 100000.0 : 0.5;
    // Both arcs are centred on the right edge; the inner one returns from top to bottom. x is
    // therefore the crescent's thickness as a share of the width: 0.5 of 100 leaves 50.
    const std::string outer = make_arc_path(w, h / 2, w, h / 2, 90, 270, false, "L");
    const std::string inner = make_arc_path(w, h / 2, checked_int((1 - x) * w), h / 2, 270, 90, true, "L");
    return path_element(context, format_fields("M {}, {}", {w, h}) + outer + inner);
}

std::string generate_teardrop(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const auto value = first_adjust_value(context);
    const int a = value ? std::clamp(checked_int(*value * kPer9525), 0, 20) : 10;
    // The root of 2 and the cosine below cancel out, so the tip moves about a tenths of the half
    // side: 0 leaves it at the centre, 10 puts it near the box's corner.
    const double sw = a * (w / 2 * std::sqrt(2.0)) / 10;
    const double sh = a * (h / 2 * std::sqrt(2.0)) / 10;
    const int dx1 = checked_int(std::cos(kPi / 4) * sw);
    const int dy1 = checked_int(std::cos(kPi / 4) * sh);
    const int x1 = w / 2 + dx1;
    const int y1 = h / 2 - dy1;
    // Control points on the top and right edges let the curves continue the ellipse's direction at
    // (w / 2, 0) and (w, h / 2).
    const int x2 = (x1 + w / 2) / 2;
    const int y2 = (y1 + h / 2) / 2;
    // The upper right quarter becomes two curves that meet in the tip (x1, y1).
    return path_element(context, make_svg_path(box_ellipse_arc(w, h, 180, 270, "M"), " Q", x2, " 0 ", x1, y1, " Q", w,
                                               y2, w, h / 2, " ", box_ellipse_arc(w, h, 0, 90, "L"), " ",
                                               box_ellipse_arc(w, h, 90, 180, "L"), " z"));
}

}  // namespace qelt
