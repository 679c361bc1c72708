/*
 * Draws a cloud as one closed outline of elliptical arcs and, for the callout, adds three circles
 * leading to its tail. Each arc's centre is worked out from the end of the arc before it, so the
 * order of the bump table is the drawing order and a change to one entry shifts those after it.
 * The circles are further strokes of the same path, so they share the cloud's fill and line.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>
#include <cmath>

namespace qelt {

namespace {

// One bump of the outline: its radii as shares of the box on a 43200 grid, and its start angle
// and sweep in whole degrees.
struct CLOUD_BUMP {
    int width_share;
    int height_share;
    int start;
    int sweep;
};

constexpr CLOUD_BUMP kCloudBumps[] = {
    {6753, 9190, -190, 123}, {5333, 7267, -144, 89},  {4365, 5945, -145, 99},  {4857, 6595, -130, 117},
    {5333, 7273, -78, 109},  {6775, 9220, -46, 130},  {5785, 7867, 0, 114},    {6752, 9215, 22, 115},
    {7720, 10543, 66, 75},   {4360, 5918, -274, 146}, {4345, 5945, -246, 152},
};

struct BUMP_RADII {
    int x;
    int y;
};

BUMP_RADII bump_radii(const CShapeGeneratorContext& context, const CLOUD_BUMP& bump) {
    // Multiplied before dividing, to keep the fraction: 6753 on a width of 200 gives 31.
    return {context.width * bump.width_share / 43200, context.height * bump.height_share / 43200};
}

double radians(int degrees) {
    return degrees * kPi / 180;
}

struct CENTRE {
    int x;
    int y;
};

// Writes one bump and gives the centre of the next, placed so that the next bump starts, up to
// truncation, where this one ends.
std::string make_chained_arc_path(CENTRE& centre, BUMP_RADII radii, const CLOUD_BUMP& bump, BUMP_RADII next_radii,
                                  const CLOUD_BUMP& next) {
    // Written before centre is overwritten below with the next bump's centre.
    std::string text =
        make_arc_path(centre.x, centre.y, radii.x, radii.y, bump.start, bump.start + bump.sweep, false, "L");
    const double end = radians(bump.start + bump.sweep);
    const double next_start = radians(next.start);
    const double end_x = std::cos(end) * radii.x + centre.x;
    const double end_y = std::sin(end) * radii.y + centre.y;
    // Stepping back from this bump's end by the next one's radius at its start angle. The first
    // bump ends at -67 degrees and the second starts at -144; that jump makes the crease between
    // them.
    centre = {checked_int(end_x - std::cos(next_start) * next_radii.x),
              checked_int(end_y - std::sin(next_start) * next_radii.y)};
    return text;
}

std::string cloud_outline(const CShapeGeneratorContext& context) {
    const int x0 = context.width * 3900 / 43200;
    const int y0 = context.height * 14370 / 43200;
    const CLOUD_BUMP& first = kCloudBumps[0];
    BUMP_RADII radii = bump_radii(context, first);
    // The outline's start is fixed, and the first centre follows from it. A box of 432 by 432
    // starts at (39, 143) with radii 67 and 91, which puts the centre at (104, 128).
    CENTRE centre{x0 - checked_int(std::cos(radians(first.start)) * radii.x),
                  y0 - checked_int(std::sin(radians(first.start)) * radii.y)};
    std::string path = format_fields("M{}, {} ", {x0, y0});
    const std::size_t last = std::size(kCloudBumps) - 1;
    // Stops before the last bump, which has no successor to place and closes the outline instead.
    for (std::size_t k = 0; k < last; ++k) {
        const BUMP_RADII next_radii = bump_radii(context, kCloudBumps[k + 1]);
        path += make_chained_arc_path(centre, radii, kCloudBumps[k], next_radii, kCloudBumps[k + 1]);
        radii = next_radii;
    }
    const CLOUD_BUMP& closing = kCloudBumps[last];
    path += make_arc_path(centre.x, centre.y, radii.x, radii.y, closing.start, closing.start + closing.sweep, true, "L");
    return path;
}

// Three circles of growing size from the tail point toward the ellipse inscribed in the box. A
// tail on the centre has no direction, and one within a pixel of the ellipse no distance to
// divide by: the shape is then not drawn.
std::string callout_circles(const CShapeGeneratorContext& context) {
    const int hc = context.width / 2;
    const int vc = context.height / 2;
    const std::int64_t ss = std::min(context.width, context.height);
    const auto [dx, dy] = callout_tail_offset(context);
    const std::int64_t x_pos = hc + dx;
    const std::int64_t y_pos = vc + dy;
    const double theta = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
    const double ht = std::cos(theta) * vc;
    // The ellipse's parameter for the point that lies in direction theta. With hc = 100, vc = 50
    // and a tail at 45 degrees its tangent is 2, and bx and by both come to about 44.7.
    const double theta2 = std::atan(std::sin(theta) * hc / ht);
    const double bx = std::cos(theta2) * hc;
    const double by = std::sin(theta2) * vc;
    // atan cannot tell opposite directions apart, so the sign of adj1 picks the side. Zero counts
    // as right: with a dx of 0 the quotient is infinite with the sign of dy, which already points
    // up or down.
    const bool right = named_adjust_9525(context, "adj1", -20833) >= 0;
    const double gx_on_ellipse = right ? hc + bx : hc - bx;
    const double gy_on_ellipse = right ? vc + by : vc - by;
    const std::int64_t gx = checked_int(gx_on_ellipse - x_pos);
    const std::int64_t gy = checked_int(gy_on_ellipse - y_pos);
    const std::int64_t g = checked_int(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
    // The first circle's radius and the other two's diameters take 6600 parts of ss; the rest of
    // the way makes three equal gaps. With ss = 216 and g = 126 that is (126 - 66) / 3 = 20. A
    // tail closer than those 66 makes the gaps negative and the circles overlap.
    const std::int64_t s = (g - ss * 6600 / 21600) / 3;
    const int r1 = checked_int(ss * 600 / 21600);
    const int r2 = checked_int(ss * 1200 / 21600);
    const int r3 = checked_int(ss * 1800 / 21600);
    // The way to the second centre is r1 + s + r2, and 600 + 1200 parts equal r3. In the example
    // d2 is 38 and d3 is 88, so the third circle, of radius 18, ends 20 short of the ellipse.
    const std::int64_t d2 = s + r3;
    const std::int64_t d3 = ss * 4800 / 21600 + 2 * s;
    const int c1x = checked_int(x_pos);
    const int c1y = checked_int(y_pos);
    const int c2x = checked_int(x_pos + checked_divide(gx * d2, g));
    const int c2y = checked_int(y_pos + checked_divide(gy * d2, g));
    const int c3x = checked_int(x_pos + checked_divide(gx * d3, g));
    const int c3y = checked_int(y_pos + checked_divide(gy * d3, g));
    std::string path = make_arc_path(c1x, c1y, r1, r1, 0, 360, true, "M");
    // Moves to the circle's point at angle 0, where its arc starts, so the arc's L adds no visible
    // line.
    path += format_fields(" M{}, {} ", {std::int64_t{c2x} + r2, c2y});
    path += make_arc_path(c2x, c2y, r2, r2, 0, 360, true, "L");
    path += format_fields(" M{}, {} ", {std::int64_t{c3x} + r3, c3y});
    path += make_arc_path(c3x, c3y, r3, r3, 0, 360, true, "L");
    return path;
}

}  // namespace

std::string generate_cloud(const CShapeGeneratorContext& context, const std::string& name) {
    std::string path = cloud_outline(context);
    if (name == "cloudCallout") path += callout_circles(context);
    return path_element(context, path);
}

}  // namespace qelt
