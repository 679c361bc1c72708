/*
 * Computes the vertices of stars with 4 to 32 points and of two irregular seals, and passes them
 * to path_element as SVG path text. Stars with a multiple of four points share axis_star_vertices,
 * which weaves sorted lists of outer and inner guides into one outline; the stars of 5, 6, 7 and
 * 10 points list their vertices by hand. Some stars work in whole pixels and others in doubles,
 * and each keeps its own number format. The order of truncation is therefore part of the result
 * and can't be changed freely.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/svg_path_builder.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;

// Angles as the standard's guides give them, in radians.
constexpr double k15Degrees = 0.2617993878;
constexpr double k18Degrees = 0.31415926536;
constexpr double k30Degrees = 0.5235987756;
constexpr double k45Degrees = 0.7853981634;
constexpr double k54Degrees = 0.94247779608;
constexpr double k60Degrees = 1.0471975512;
constexpr double k75Degrees = 1.308996939;
// The sines of 306 and 342 degrees are negative. Subtracted from the centre, such an offset
// therefore moves a vertex down.
constexpr double k306Degrees = 5.3407075111;
constexpr double k342Degrees = 5.9690260418;

struct STAR_POINT {
    double x;
    double y;
};

using STAR_POINTS = std::vector<STAR_POINT>;

// "M0, 38 L38, 38 … z": the comma form of the integer stars, with floating vertices rounded.
std::string rounded_comma_path(const STAR_POINTS& points) {
    std::string path;
    // The text is still empty at the first vertex alone, which makes that one the M command.
    for (const STAR_POINT& point : points)
        path += format_fields(path.empty() ? "M{:.0f}, {:.0f}" : " L{:.0f}, {:.0f}", {point.x, point.y});
    return path + " z";
}

// " L 33 25 L 50 0 …": the path-builder form, a blank before every number.
void append_blank_vertices(std::string& path, std::span<const STAR_POINT> points) {
    for (const STAR_POINT& point : points) path += make_svg_path(" L", checked_finite(point.x), checked_finite(point.y));
}

// Needs at least one point, since the first is read without a test. It becomes the M command and
// is left out of the appended rest.
std::string blank_path(const STAR_POINTS& points) {
    std::string path = make_svg_path("M", checked_finite(points.front().x), checked_finite(points.front().y));
    append_blank_vertices(path, std::span(points).subspan(1));
    return path + " z";
}

// Offsets from a centre to guides on both sides: centre − o1 … centre − on, centre + on … centre + o1.
template <typename Number>
std::vector<Number> mirrored(Number centre, const std::vector<Number>& offsets) {
    // The offsets must come in decreasing order for the guides to increase, because nothing is
    // sorted here. Centre 50 with offsets 40 and 20 gives 10, 30, 70, 90.
    std::vector<Number> guides;
    for (Number offset : offsets) guides.push_back(centre - offset);
    for (auto offset = offsets.rbegin(); offset != offsets.rend(); ++offset) guides.push_back(centre + *offset);
    return guides;
}

// The vertices of a star whose points stand on the axes, clockwise from (0, vc): per quarter
// `quarter` inner vertices, with an outer one between each two. `x`, `y` (2·quarter − 2 each)
// and `sx`, `sy` (2·quarter each) are its guides in increasing order.
template <typename Point, typename Number>
std::vector<Point> axis_star_vertices(int quarter, const std::vector<Number>& x, const std::vector<Number>& y,
                                      const std::vector<Number>& sx, const std::vector<Number>& sy, Number hc,
                                      Number vc, Number w, Number h) {
    // The lists are indexed without a bounds check, so their sizes must match the quarter count.
    // Each quarter adds one point on an axis, q inner vertices and q − 1 outer ones, 8q in all.
    // With q = 2 the first quarter is (0, vc), (SX1, SY2), (X1, Y1), (SX2, SY1). With q = 1 the
    // outer lists are not read and may be empty.
    const int q = quarter;
    // Guides are numbered from 1, as the standard does.
    const auto X = [&](int i) { return x[i - 1]; };
    const auto Y = [&](int i) { return y[i - 1]; };
    const auto SX = [&](int i) { return sx[i - 1]; };
    const auto SY = [&](int i) { return sy[i - 1]; };
    std::vector<Point> points{{0, vc}};
    // From the left point to the top one x grows while y shrinks, so the y guides are counted
    // downward. The next three loops change these directions to follow the outline round.
    for (int i = 1; i <= q; ++i) {
        points.push_back({SX(i), SY(q + 1 - i)});
        if (i < q) points.push_back({X(i), Y(q - i)});
    }
    points.push_back({hc, 0});
    for (int i = 1; i <= q; ++i) {
        points.push_back({SX(q + i), SY(i)});
        if (i < q) points.push_back({X(q - 1 + i), Y(i)});
    }
    points.push_back({w, vc});
    for (int i = 1; i <= q; ++i) {
        points.push_back({SX(2 * q + 1 - i), SY(q + i)});
        if (i < q) points.push_back({X(2 * q - 1 - i), Y(q - 1 + i)});
    }
    points.push_back({hc, h});
    for (int i = 1; i <= q; ++i) {
        points.push_back({SX(q + 1 - i), SY(2 * q + 1 - i)});
        if (i < q) points.push_back({X(q - i), Y(2 * q - 1 - i)});
    }
    return points;
}

std::string integer_star_path(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                              const std::vector<std::int64_t>& sx, const std::vector<std::int64_t>& sy,
                              std::int64_t hc, std::int64_t vc, const CShapeGeneratorContext& context) {
    // The quarter count comes from sx alone, so sy must have the same length, and x and y two
    // entries fewer. The number type is named explicitly because the context's size has a
    // different type from the guides.
    const auto quarter = static_cast<int>(sx.size() / 2);
    return point_path(axis_star_vertices<SHAPE_POINT, std::int64_t>(quarter, x, y, sx, sy, hc, vc, context.width,
                                                                    context.height),
                      true);
}

// "adj" of a star held to 0…50000/9525.
double star_adjust(std::optional<int> value, double default_value) {
    // At the upper limit the inner radius equals the outer one, and at 0 the inner vertices fall
    // on the centre. The default is held to the same limits.
    return pin_adjust(adjust_9525(value, default_value), k50000Per9525);
}

double star_adjust_by_position(const CShapeGeneratorContext& context, double default_value) {
    return star_adjust(first_adjust_value(context), default_value);
}

// Reading by name keeps "adj" apart from "hf" and "vf", which may stand in the same list.
double star_adjust_by_name(const CShapeGeneratorContext& context, double default_value) {
    return star_adjust(named_adjust_value(context, "adj"), default_value);
}

// "hf" or "vf": not limited, so outer vertices may leave the box.
double star_factor(const CShapeGeneratorContext& context, std::string_view name, double default_value) {
    return adjust_9525(named_adjust_value(context, name), default_value);
}

// An inner radius truncated to whole pixels: int(half · a / (50000/9525)).
std::int64_t inner_radius(std::int64_t half, double a) { return checked_int(half * a / k50000Per9525); }

// `radius` · k / 100000 for each k, in integer arithmetic (64 bits, so that no product overflows).
std::vector<std::int64_t> integer_offsets(std::int64_t radius, std::initializer_list<std::int64_t> factors) {
    // The product is formed before the division; dividing a factor below 100000 first would give
    // 0. A radius of 75 with 92388 gives 69.
    std::vector<std::int64_t> offsets;
    for (std::int64_t factor : factors) offsets.push_back(radius * factor / 100000);
    return offsets;
}

// The standard's integer guides of the stars of 8, 16 and 32 points: inner radii at the given
// factors, mirrored about the integer centre.
struct INTEGER_STAR {
    std::int64_t hc;
    std::int64_t vc;
    std::vector<std::int64_t> sx;
    std::vector<std::int64_t> sy;
};

// The factors must be given in decreasing order, as mirrored expects. One list serves both axes,
// because the cosines of the inner angles in a quarter are also their sines in reverse.
INTEGER_STAR integer_star(const CShapeGeneratorContext& context, std::initializer_list<std::int64_t> inner_factors) {
    INTEGER_STAR star;
    star.hc = context.width / 2;
    star.vc = context.height / 2;
    const double a = star_adjust_by_position(context, 37500.0 / 9525);
    // For the star of 8 with width 202, hc is 101 and the default inner radius int(75.75) = 75.
    // The factors give offsets 69 and 28, and so the guides 32, 73, 129 and 170.
    star.sx = mirrored(star.hc, integer_offsets(inner_radius(star.hc, a), inner_factors));
    star.sy = mirrored(star.vc, integer_offsets(inner_radius(star.vc, a), inner_factors));
    return star;
}

std::string integer_star_outline(const INTEGER_STAR& star, const std::vector<std::int64_t>& x,
                                 const std::vector<std::int64_t>& y, const CShapeGeneratorContext& context) {
    return integer_star_path(x, y, star.sx, star.sy, star.hc, star.vc, context);
}

// A seal's vertices, given on a 21600 grid, in the box: w·X/21600, h·Y/21600 in integer arithmetic.
std::string seal_path(const CShapeGeneratorContext& context, std::initializer_list<SHAPE_POINT> grid) {
    // Multiplying before dividing keeps the precision: width 200 and grid x 14522 give 2904400 /
    // 21600 = 134. Grid value 21600 lands exactly on the far edge.
    std::vector<SHAPE_POINT> points;
    for (const SHAPE_POINT& point : grid)
        points.push_back({context.width * point.x / 21600, context.height * point.y / 21600});
    return point_path(points, true);
}

}  // namespace

std::string generate_star4(const CShapeGeneratorContext& context, const std::string&) {
    const int w = context.width;
    const int h = context.height;
    const std::int64_t hc = w / 2;
    const std::int64_t vc = h / 2;
    const double a = star_adjust_by_position(context, 12500.0 / 9525);
    // Unlike inner_radius this keeps the fraction, and truncation follows after the cosine or
    // sine.
    const double iwd2 = hc * a / k50000Per9525;
    const double ihd2 = vc * a / k50000Per9525;
    const std::int64_t sdx = checked_int(std::cos(k45Degrees) * iwd2);
    const std::int64_t sdy = checked_int(std::sin(k45Degrees) * ihd2);
    // Between two points on the axes lies just one inner vertex, so the outer lists are empty. In
    // a box of 200 by 200 with the default the offset is int(17.68) = 17, and the inner guides are
    // 83 and 117.
    const std::string path = integer_star_path({}, {}, {hc - sdx, hc + sdx}, {vc - sdy, vc + sdy}, hc, vc, context);
    // The one star that carries line ends.
    return path_element(context, path, generate_marker_attributes(context) + "/>");
}

std::string generate_star5(const CShapeGeneratorContext& context, const std::string&) {
    const double hc = 0.5 * context.width;
    const double a = star_adjust_by_name(context, 19098.0 / 9525);
    const double hf = star_factor(context, "hf", 105146.0 / 9525);
    const double vf = star_factor(context, "vf", 110557.0 / 9525);
    // The default "hf" enlarges the radius by 1.05146, which cancels the cosine of 18 degrees,
    // 0.95106, so that the side points reach the edges of the box. The default "vf" does the same
    // for the two lower points and the bottom edge.
    const double swd2 = hf * hc / k100000Per9525;
    const double shd2 = vf * (0.5 * context.height) / k100000Per9525;
    // The centre moves down with the vertical factor, so that the top point stays at y = 0.
    const double svc = shd2;
    const double dx1 = std::cos(k18Degrees) * swd2;
    const double dx2 = std::cos(k306Degrees) * swd2;
    const double dy1 = std::sin(k18Degrees) * shd2;
    // This is negative, so y2 = svc - dy2 lies below the centre, at the level of the two lower
    // points.
    const double dy2 = std::sin(k306Degrees) * shd2;
    const double x1 = hc - dx1, x2 = hc - dx2, x3 = hc + dx2, x4 = hc + dx1;
    const double y1 = svc - dy1, y2 = svc - dy2;
    // The inner radii start from the enlarged outer ones, so the factors stretch the whole star.
    // The default ratio of 0.38196 is that of a regular five-pointed star, whose edges line up
    // across it.
    const double iwd2 = swd2 * a / k50000Per9525;
    const double ihd2 = shd2 * a / k50000Per9525;
    const double sdx1 = std::cos(k342Degrees) * iwd2;
    const double sdx2 = std::cos(k54Degrees) * iwd2;
    const double sdy1 = std::sin(k54Degrees) * ihd2;
    // Also negative: sy2 lies below the centre, while sdy1 puts sy1 above it. The fifth inner
    // vertex stands straight below the centre at sy3.
    const double sdy2 = std::sin(k342Degrees) * ihd2;
    const double sx1 = hc - sdx1, sx2 = hc - sdx2, sx3 = hc + sdx2, sx4 = hc + sdx1;
    const double sy1 = svc - sdy1, sy2 = svc - sdy2, sy3 = svc + ihd2;
    // The outline runs clockwise from the left point, with outer and inner vertices in turn.
    return path_element(context, rounded_comma_path({{x1, y1}, {sx2, sy1}, {hc, 0}, {sx3, sy1}, {x4, y1}, {sx4, sy2},
                                             {x3, y2}, {hc, sy3}, {x2, y2}, {sx1, sy2}}));
}

std::string generate_star6(const CShapeGeneratorContext& context, const std::string&) {
    const double hc = 0.5 * context.width;
    const double vc = 0.5 * context.height;
    // The side points stand at a quarter and three quarters of the height, which are the heights
    // of a regular hexagon's corners.
    const double hd4 = 0.25 * context.height;
    const double h = context.height;
    const double a = star_adjust_by_name(context, 28868.0 / 9525);
    const double hf = star_factor(context, "hf", 115470.0 / 9525);
    const double swd2 = hf * hc / k100000Per9525;
    const double dx1 = std::cos(k30Degrees) * swd2;
    const double x1 = hc - dx1, x2 = hc + dx1;
    const double y2 = hd4 + vc;
    const double iwd2 = swd2 * a / k50000Per9525;
    // Two inner vertices lie level with the centre at the full radius, the other four at half of
    // it, the cosine of 60 degrees. For width 200 with the defaults iwd2 is 66.67, so sx1 is 33.33
    // and sx2 is 66.67.
    const double sx1 = hc - iwd2, sx2 = hc - 0.5 * iwd2, sx3 = hc + 0.5 * iwd2, sx4 = hc + iwd2;
    // The inner height is not scaled by the horizontal factor.
    const double ihd2 = a * vc / k50000Per9525;
    const double sdy = std::sin(k60Degrees) * ihd2;
    const double sy1 = vc - sdy, sy2 = vc + sdy;
    return path_element(context, blank_path({{x1, hd4}, {sx2, sy1}, {hc, 0}, {sx3, sy1}, {x2, hd4}, {sx4, vc},
                                             {x2, y2}, {sx3, sy2}, {hc, h}, {sx2, sy2}, {x1, y2}, {sx1, vc}}));
}

std::string generate_star7(const CShapeGeneratorContext& context, const std::string&) {
    const double hc = 0.5 * context.width;
    const double a = star_adjust_by_name(context, 34601.0 / 9525);
    const double hf = star_factor(context, "hf", 102572.0 / 9525);
    // This default is multiplied by kPer9525, where the others are divided by 9525. The two forms
    // can round differently, and so change the last digits written to the path.
    const double vf = star_factor(context, "vf", 105210 * kPer9525);
    const double swd2 = hf * (0.5 * context.width) / k100000Per9525;
    const double shd2 = (0.5 * context.height) * vf / k100000Per9525;
    const double svc = shd2;
    // These are the sideways parts of the outer points. The largest, 0.97493, times the default
    // "hf" of 1.02572 is almost exactly 1, so the outermost points touch the sides of the box.
    const double dx1 = swd2 * 97493 / 100000, dx2 = swd2 * 78183 / 100000, dx3 = swd2 * 43388 / 100000;
    const double x1 = hc - dx1, x2 = hc - dx2, x3 = hc - dx3, x4 = hc + dx3, x5 = hc + dx2, x6 = hc + dx1;
    const double y1 = svc - shd2 * 62349 / 100000;
    const double y2 = svc + shd2 * 22252 / 100000;
    const double y3 = svc + shd2 * 90097 / 100000;
    const double iwd2 = swd2 * a / k50000Per9525;
    const double sdx1 = iwd2 * 97493 / 100000, sdx2 = iwd2 * 78183 / 100000, sdx3 = iwd2 * 43388 / 100000;
    const double sx1 = hc - sdx1, sx2 = hc - sdx2, sx3 = hc - sdx3, sx4 = hc + sdx3, sx5 = hc + sdx2,
                 sx6 = hc + sdx1;
    const double ihd2 = shd2 * a / k50000Per9525;
    // The inner star is the outer one turned upside down, so the same fractions return with
    // opposite signs: 90097 and 22252 now go up and 62349 goes down. The last inner vertex is
    // straight below the centre.
    const double sy1 = svc - ihd2 * 90097 / 100000;
    const double sy2 = svc - ihd2 * 22252 / 100000;
    const double sy3 = svc + ihd2 * 62349 / 100000;
    const double sy4 = svc + ihd2;
    return path_element(context, blank_path({{x1, y2}, {sx1, sy2}, {x2, y1}, {sx3, sy1}, {hc, 0}, {sx4, sy1},
                                             {x5, y1}, {sx6, sy2}, {x6, y2}, {sx5, sy3}, {x4, y3}, {hc, sy4},
                                             {x3, y3}, {sx2, sy3}}));
}

std::string generate_star8(const CShapeGeneratorContext& context, const std::string&) {
    const INTEGER_STAR star = integer_star(context, {92388, 38268});
    // A single outer offset on each axis gives two guides, which is what a quarter with two inner
    // vertices needs. For width 202 it is int(71.42) = 71, so the outer guides are 30 and 172.
    const std::int64_t dx = checked_int(std::cos(k45Degrees) * star.hc);
    const std::int64_t dy = checked_int(std::sin(k45Degrees) * star.vc);
    return path_element(context, integer_star_outline(star, mirrored(star.hc, {dx}), mirrored(star.vc, {dy}), context));
}

std::string generate_star10(const CShapeGeneratorContext& context, const std::string&) {
    const double hc = 0.5 * context.width;
    const double vc = 0.5 * context.height;
    const double h = context.height;
    const double a = star_adjust_by_name(context, 42533.0 / 9525);
    const double hf = star_factor(context, "hf", 105146.0 / 9525);
    const double swd2 = hf * hc / k100000Per9525;
    // The larger fraction, 0.95106, cancels the default "hf" of 1.05146, so the widest points
    // reach the sides of the box.
    const double dx1 = swd2 * 95106 / 100000, dx2 = swd2 * 58779 / 100000;
    const double x1 = hc - dx1, x2 = hc - dx2, x3 = hc + dx2, x4 = hc + dx1;
    // The outer heights are not scaled by the horizontal factor.
    const double dy1 = vc * 80902 / 100000, dy2 = vc * 30902 / 100000;
    const double y1 = vc - dy1, y2 = vc - dy2, y3 = vc + dy2, y4 = vc + dy1;
    const double iwd2 = swd2 * a / k50000Per9525;
    const double sdx1 = iwd2 * 80902 / 100000, sdx2 = iwd2 * 30902 / 100000;
    const double sx1 = hc - iwd2, sx2 = hc - sdx1, sx3 = hc - sdx2, sx4 = hc + sdx2, sx5 = hc + sdx1,
                 sx6 = hc + iwd2;
    const double ihd2 = a * vc / k50000Per9525;
    // The inner vertices are offset by half a step from the outer ones, so the fractions change
    // places: 0.95106 and 0.58779 were widths above and are heights here.
    const double sdy1 = ihd2 * 95106 / 100000, sdy2 = ihd2 * 58779 / 100000;
    const double sy1 = vc - sdy1, sy2 = vc - sdy2, sy3 = vc + sdy2, sy4 = vc + sdy1;
    return path_element(context,
                        blank_path({{x1, y2},  {sx2, sy2}, {x2, y1},  {sx3, sy1}, {hc, 0},   {sx4, sy1}, {x3, y1},
                                    {sx5, sy2}, {x4, y2},  {sx6, vc},  {x4, y3},  {sx5, sy3}, {x3, y4},  {sx4, sy4},
                                    {hc, h},   {sx3, sy4}, {x2, y4},  {sx2, sy3}, {x1, y3},  {sx1, vc}}));
}

std::string generate_star12(const CShapeGeneratorContext& context, const std::string&) {
    const double w = context.width;
    const double h = context.height;
    const double hc = 0.5 * w, vc = 0.5 * h, wd4 = 0.25 * w, hd4 = 0.25 * h;
    const double a = star_adjust_by_name(context, 37500.0 / 9525);
    const double dx1 = std::cos(k30Degrees) * hc;
    const double dy1 = std::sin(k60Degrees) * vc;
    // Four guides for three inner vertices per quarter, written in increasing order by hand. The
    // middle two are a quarter and three quarters of the width, which equals the centre plus or
    // minus half the radius.
    const std::vector<double> x = {hc - dx1, wd4, 3 * context.width * 0.25, hc + dx1};
    const std::vector<double> y = {vc - dy1, hd4, 3 * context.height * 0.25, vc + dy1};
    const double iwd2 = a * hc / k50000Per9525;
    const double ihd2 = a * vc / k50000Per9525;
    const std::vector<double> sx = mirrored(
        hc, {std::cos(k15Degrees) * iwd2, std::cos(k45Degrees) * iwd2, std::cos(k75Degrees) * iwd2});
    // The sines are listed from 75 degrees down to 15, so that these offsets decrease like the
    // cosines above.
    const std::vector<double> sy = mirrored(
        vc, {std::sin(k75Degrees) * ihd2, std::sin(k45Degrees) * ihd2, std::sin(k15Degrees) * ihd2});
    // The list starts at (0, vc), so the first vertex can be written apart and skipped when the
    // rest is appended.
    const STAR_POINTS points = axis_star_vertices<STAR_POINT, double>(3, x, y, sx, sy, hc, vc, w, h);
    // The first vertex's x is written as the literal "0", straight after the letter.
    std::string path = "M0" + format_path_number(checked_finite(vc));
    append_blank_vertices(path, std::span(points).subspan(1));
    return path_element(context, path + " z");
}

std::string generate_star16(const CShapeGeneratorContext& context, const std::string&) {
    const INTEGER_STAR star = integer_star(context, {98079, 83147, 55557, 19509});
    // Three outer factors go with four inner ones, giving six outer and eight inner guides per
    // axis. Adding a factor to one list without the other would break the indexing in
    // axis_star_vertices.
    const std::initializer_list<std::int64_t> outer = {92388, 70711, 38268};
    return path_element(context, integer_star_outline(star, mirrored(star.hc, integer_offsets(star.hc, outer)),
                                                   mirrored(star.vc, integer_offsets(star.vc, outer)), context));
}

std::string generate_star24(const CShapeGeneratorContext& context, const std::string&) {
    const std::int64_t w = context.width;
    const std::int64_t h = context.height;
    const std::int64_t hc = w / 2, vc = h / 2;
    const auto truncated = [](double value) -> std::int64_t { return checked_int(value); };
    // The 60-degree offset is taken as w / 4 instead of from the cosine. The rounded angle lies
    // slightly above 60 degrees, so for width 200 its cosine times 100 falls just short of 50 and
    // would truncate to 49, while w / 4 gives 50. The y guides use h / 4 for the same angle
    // measured from the other axis.
    const std::vector<std::int64_t> x = mirrored(
        hc, {truncated(std::cos(k15Degrees) * hc), truncated(std::cos(k30Degrees) * hc),
             truncated(std::cos(k45Degrees) * hc), w / 4, truncated(std::cos(k75Degrees) * hc)});
    const std::vector<std::int64_t> y = mirrored(
        vc, {truncated(std::sin(k75Degrees) * vc), truncated(std::sin(k60Degrees) * vc),
             truncated(std::sin(k45Degrees) * vc), h / 4, truncated(std::sin(k15Degrees) * vc)});
    const double a = star_adjust_by_position(context, 37500.0 / 9525);
    // The inner x radius stays a double; the y radius is truncated first.
    const double iwd2 = hc * a / k50000Per9525;
    const double ihd2 = static_cast<double>(inner_radius(vc, a));
    std::vector<std::int64_t> sdx, sdy;
    // Six decreasing factors match the five outer offsets above. The same list serves both axes,
    // but starts from a fractional radius for x and a whole one for y.
    for (const double factor : {99144.0, 92388.0, 79335.0, 60876.0, 38268.0, 13053.0}) {
        sdx.push_back(truncated(iwd2 * factor / 100000));
        sdy.push_back(truncated(ihd2 * factor / 100000));
    }
    return path_element(context, integer_star_path(x, y, mirrored(hc, sdx), mirrored(vc, sdy), hc, vc, context));
}

std::string generate_star32(const CShapeGeneratorContext& context, const std::string&) {
    const INTEGER_STAR star =
        integer_star(context, {99518, 95694, 88192, 77301, 63439, 47140, 29028, 9802});
    const auto outer = [](std::int64_t half, double diagonal) {
        std::vector<std::int64_t> offsets = integer_offsets(half, {98079, 92388, 83147, 55557, 38268, 19509});
        // The 45-degree offset is computed from the cosine or sine and not from an integer factor.
        // Index 3 keeps the list in decreasing order: a half of 100 gives 98, 92, 83, 70, 55, 38,
        // 19. These seven go with the eight inner factors.
        offsets.insert(offsets.begin() + 3, checked_int(diagonal * half));
        return offsets;
    };
    return path_element(context, integer_star_outline(star, mirrored(star.hc, outer(star.hc, std::cos(k45Degrees))),
                                                   mirrored(star.vc, outer(star.vc, std::sin(k45Degrees))), context));
}

// The vertices are fixed on the grid, alternately a notch and a spike, and no adjust value is
// read. The spikes touch all four sides of the box: in one of 200 by 100, (14522, 0) becomes (134,
// 0) and (21600, 13290) becomes (200, 61).
std::string generate_irregular_seal1(const CShapeGeneratorContext& context, const std::string&) {
    return path_element(context,
                        seal_path(context, {{10800, 5800}, {14522, 0},     {14155, 5325},  {18380, 4457},
                                            {16702, 7315}, {21097, 8137},  {17607, 10475}, {21600, 13290},
                                            {16837, 12942}, {18145, 18095}, {14020, 14457}, {13247, 19737},
                                            {10532, 14935}, {8485, 21600},  {7715, 15627},  {4762, 17617},
                                            {5667, 13937},  {135, 14587},   {3722, 11775},  {0, 8615},
                                            {4627, 7617},   {370, 2295},    {7312, 6320},   {8352, 2295}}));
}

// Works like the first seal with 28 vertices in place of 24. The order of the list is the order of
// the outline, so moving an entry would make its edges cross.
std::string generate_irregular_seal2(const CShapeGeneratorContext& context, const std::string&) {
    return path_element(context,
                        seal_path(context, {{11462, 4342},  {14790, 0},     {14525, 5777},  {18007, 3172},
                                            {16380, 6532},  {21600, 6645},  {16985, 9402},  {18270, 11290},
                                            {16380, 12310}, {18877, 15632}, {14640, 14350}, {14942, 17370},
                                            {12180, 15935}, {11612, 18842}, {9872, 17370},  {8700, 19712},
                                            {7527, 18125},  {4917, 21600},  {4805, 18240},  {1285, 17825},
                                            {3330, 15370},  {0, 12877},     {3935, 11592},  {1172, 8270},
                                            {5372, 7817},   {4502, 3625},   {8550, 6382},   {9722, 1887}}));
}

}  // namespace qelt
