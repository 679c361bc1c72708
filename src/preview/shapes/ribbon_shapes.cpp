/*
 * Draws ribbons, elliptical ribbons, scrolls and waves as SVG paths. Each family works in two
 * steps: a guide function limits the adjust values and turns them into mostly whole-pixel
 * coordinates, then a path function strings those together as lines, arcs and curves. The public
 * generators choose the path function by name and pass its text to path_element. Guides are
 * truncated one by one, so edges that coincide in exact arithmetic can be a pixel or so apart, and
 * changing where a value is truncated moves the drawing.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k100000Per9525 = 100000.0 / 9525;
// Adjust values and divisors are both on the 9525 scale, so the scale cancels out: an adjust value
// of 50000 over this divisor gives a quarter.
constexpr double k200000Per9525 = 200000.0 / 9525;
constexpr double k400000Per9525 = 400000.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;

// An adjust value read by name, on the 9525 scale, or its default.
double named_9525_value(const CShapeGeneratorContext& context, std::string_view name, double default_value) {
    // The default must already be divided by 9525, because it is returned as it stands.
    const auto value = named_adjust_value(context, name);
    return value ? *value * kPer9525 : default_value;
}

// Below the lower limit the lower limit, else at most the upper one.
double limited(double value, double lower, double upper) {
    return value < lower ? lower : std::min(value, upper);
}

// int(size × a ÷ divisor): the size scaled by an adjust value, truncated.
int scaled(int size, double a, double divisor) {
    return checked_int(size * a / divisor);
}

// Angles are in degrees, with 0 to the right and 90 downward, as the end points used below
// require. An end above the start runs clockwise and an end below it runs back, so 270 to 450
// bulges to the right and 270 to 90 to the left.
std::string arc(int cx, int cy, int rx, int ry, int start, int end, bool close = false) {
    return make_arc_path(cx, cy, rx, ry, start, end, close, "L");
}

// The guides both ribbons share: the band's ends and folds across, the curls' height down.
struct RIBBON_GUIDES {
    int w, h;
    // wd8 is the depth of a tail's notch and the width of a fold, wd32 the sideways radius of a
    // curl, and x10 the tip of the right notch.
    int wd8, wd32, x10;
    int x2, x3, x4, x5, x6, x7, x8, x9;
    int hr, t1, t2;
};

RIBBON_GUIDES ribbon_guides(const CShapeGeneratorContext& context) {
    const double a1 = limited(named_9525_value(context, "adj1", 16667.0 / 9525), 0, 33333.0 / 9525);
    // The limits keep the folds in order. At 25000 the middle band is a quarter of the width and
    // x5 and x6 meet at the centre; at 75000 x2 reaches the tip of the left notch at w / 8.
    const double a2 = limited(named_9525_value(context, "adj2", 50000.0 / 9525), 25000.0 / 9525, 75000.0 / 9525);
    RIBBON_GUIDES g{};
    g.w = context.width;
    g.h = context.height;
    const int hc = g.w / 2;
    g.wd8 = g.w / 8;
    g.wd32 = g.w / 32;
    g.x10 = g.w - g.wd8;
    // With width 256 and the default a2, dx2 is 64. That gives x2 = 64, x3 = 72, x4 = 88 and x5 =
    // 96 on the left, and x6 = 160, x7 = 168, x8 = 184 and x9 = 192 on the right.
    const int dx2 = scaled(g.w, a2, k200000Per9525);
    g.x2 = hc - dx2;
    g.x9 = hc + dx2;
    g.x3 = g.x2 + g.wd32;
    g.x8 = g.x9 - g.wd32;
    g.x5 = g.x2 + g.wd8;
    g.x6 = g.x9 - g.wd8;
    g.x4 = g.x5 - g.wd32;
    g.x7 = g.x6 + g.wd32;
    // hr is a curl's vertical radius, t1 one curl's height and t2 that of two. Each is truncated
    // on its own, so they need not be exact multiples: height 110 with the default a1 gives 4, 9
    // and 18.
    g.hr = scaled(g.h, a1, k400000Per9525);
    g.t1 = scaled(g.h, a1, k200000Per9525);
    g.t2 = scaled(g.h, a1, k100000Per9525);
    return g;
}

// The band lower in the middle than at its ends.
std::string ribbon_path(const RIBBON_GUIDES& g) {
    // The tails span 0 to y4 and the middle band y2 to h, with y3 as the height of the notches.
    // For height 120 and the default a1, y1 = 10, y2 = 20, y3 = 50 and y4 = 100; y5 = 115 and y6 =
    // 15 are centres of curls.
    const int y1 = g.t1, y2 = g.t2, y4 = g.h - y2, y3 = y4 / 2, y5 = g.h - g.hr, y6 = y2 - g.hr;
    std::string path = format_fields("M{}, {} L{}, {} ", {0, 0, g.x4, 0});
    path += arc(g.x4, g.hr, g.wd32, g.hr, 270, 450);
    path += format_fields(" L{}, {} ", {g.x3, y1});
    path += arc(g.x3, y6, g.wd32, g.hr, 270, 90);
    path += format_fields(" L{}, {} ", {g.x8, y2});
    // From here the right half mirrors the left one, so the sweeps run the other way, from 90 back
    // to -90 through the right side.
    path += arc(g.x8, y6, g.wd32, g.hr, 90, -90);
    path += format_fields(" L{}, {} ", {g.x7, y1});
    path += arc(g.x7, g.hr, g.wd32, g.hr, 90, 270);
    path += format_fields(" L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} ", {g.w, 0, g.x10, y3, g.w, y4, g.x9, y4, g.x9, y5});
    path += arc(g.x8, y5, g.wd32, g.hr, 0, 90);
    path += format_fields(" L{}, {} ", {g.x3, g.h});
    path += arc(g.x3, y5, g.wd32, g.hr, 90, 180);
    // The outline closes, then the four fold lines.
    path += format_fields(" L{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {}",
                          {g.x2, y4, 0, y4, g.wd8, y3, g.x5, g.hr, g.x5, y2, g.x6, y2, g.x6, g.hr, g.x2, y4, g.x2, y6,
                           g.x9, y6, g.x9, y4});
    return path;
}

// The band higher in the middle than at its ends.
std::string ribbon2_path(const RIBBON_GUIDES& g) {
    // Here the tails span dy2 to h and the middle band 0 to y2, so the notch height y3 is halfway
    // between dy2 and h. For height 120 and the default a1, dy2 = 20, y3 = 70, y1 = 110 and y2 =
    // 100.
    const int dy1 = g.t1, y1 = g.h - dy1, dy2 = g.t2, y2 = g.h - dy2, y3 = (dy2 + g.h) / 2, y6 = g.h - g.hr,
              y7 = y1 - g.hr;
    std::string path = format_fields("M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} ",
                                     {0, g.h, g.wd8, y3, 0, dy2, g.x2, dy2, g.x2, g.hr});
    path += arc(g.x3, g.hr, g.wd32, g.hr, 180, 270);
    path += format_fields(" L{}, {} ", {g.x8, 0});
    path += arc(g.x8, g.hr, g.wd32, g.hr, 270, 360);
    path += format_fields(" L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} ",
                          {g.x9, dy2, g.x9, dy2, g.w, dy2, g.x10, y3, g.w, g.h, g.x7, g.h});
    path += arc(g.x7, y6, g.wd32, g.hr, 90, 270);
    path += format_fields(" L{}, {} ", {g.x8, y1});
    path += arc(g.x8, y7, g.wd32, g.hr, 90, -90);
    path += format_fields(" L{}, {} ", {g.x3, y2});
    path += arc(g.x3, y7, g.wd32, g.hr, 270, 90);
    path += format_fields(" L{}, {} ", {g.x4, y1});
    // The close flag ends the outline here in place of a written z; the fold lines that follow are
    // separate open pieces.
    path += arc(g.x4, y6, g.wd32, g.hr, 270, 450, true);
    path += format_fields(" M{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {}",
                          {g.x5, y2, g.x5, y6, g.x6, y6, g.x6, y2, g.x2, y7, g.x2, dy2, g.x9, dy2, g.x9, y7});
    return path;
}

// The guides of both elliptical ribbons: the band's edges are parabolas through the box's width,
// so every curve height divides by w. A box without width has no such curve and is not drawn.
struct ELLIPSE_RIBBON_GUIDES {
    int w, h, hc, wd8;
    int x2, x3, x4, x5, x6;
    int y1, y2, y3, y5, y6, y7;
    int cx1, cy1, cx2, cy3, cx4, cy4, cx5, cy6;
    int rh;
    // Stays a double, and ellipse_ribbon2_path writes it without truncation.
    double q1;
};

// int((x − (x × x)/w) × f1): the parabola's height at x.
int parabola_height(int x, int w, double f1) {
    // The height is 0 at both ends of the width and greatest in the middle. With w = 200 and f1 =
    // 0.2, x = 100 gives 10 and x = 40 gives int(32 × 0.2) = 6. The square is taken in 64 bits so
    // that a wide box does not overflow an int.
    return checked_int((x - checked_divide(std::int64_t{x} * x, w)) * f1);
}

ELLIPSE_RIBBON_GUIDES ellipse_ribbon_guides(const CShapeGeneratorContext& context) {
    const double a1 = limited(named_9525_value(context, "adj1", 25000.0 / 9525), 0, k100000Per9525);
    const double a2 = limited(named_9525_value(context, "adj2", 50000.0 / 9525), 25000.0 / 9525, 75000.0 / 9525);
    // Ties the bow to the band's height: with a1 at 60000, "adj3" may range from 40000 to 60000.
    // The upper limit a1 keeps dy1 at or below q1, so that dy3 cannot become negative.
    const double min_adj3 = std::max(0.0, a1 - (k100000Per9525 - a1) * 0.5);
    const double a3 = limited(named_9525_value(context, "adj3", 12500.0 / 9525), min_adj3, a1);
    ELLIPSE_RIBBON_GUIDES g{};
    g.w = context.width;
    g.h = context.height;
    g.hc = g.w / 2;
    g.wd8 = g.w / 8;
    const int dx2 = scaled(g.w, a2, k200000Per9525);
    g.x2 = g.hc - dx2;
    g.x3 = g.x2 + g.wd8;
    g.x4 = g.w - g.x3;
    g.x5 = g.w - g.x2;
    g.x6 = g.w - g.wd8;
    const int dy1 = scaled(g.h, a3, k100000Per9525);
    // This is the parabola's slope at the left edge, chosen so that its height at the middle of
    // the width is dy1.
    const double f1 = static_cast<double>(dy1 * 4) / g.w;
    g.y1 = parabola_height(g.x3, g.w, f1);
    g.cx1 = g.x3 / 2;
    // A quadratic curve follows the parabola exactly when its control point lies on the edge
    // tangent, halfway to the curve's end. cy4 is found in the same way for the lower edge.
    g.cy1 = checked_int(g.cx1 * f1);
    g.cx2 = g.w - g.cx1;
    g.q1 = g.h * a1 / k100000Per9525;
    const int dy3 = checked_int(g.q1 - dy1);
    const int q5 = parabola_height(g.x2, g.w, f1);
    g.y3 = q5 + dy3;
    // A quadratic curve passes midway between its ends and its control point, so this value puts
    // the lowest point at dy1 + dy3. In a box of 256 by 256 with the defaults, dy1 and dy3 are 32
    // and y3 is 56, so cy3 is 72 and the middle lies at (56 + 72) / 2 = 64.
    g.cy3 = (dy1 + dy3 - g.y3) + dy1 + dy3;
    g.rh = checked_int(g.h - g.q1);
    // At an eighth of the width the parabola stands at 7/16 of dy1, so this is the midpoint
    // between a tail's upper and lower edges. In the same box it is (28 + 192) / 2 = 110. Adding
    // rh to an upper guide gives the matching lower one.
    g.y2 = ((14 * dy1) / 16 + g.rh) / 2;
    g.y5 = g.rh + q5;
    g.y6 = g.rh + g.y3;
    g.cx4 = g.x2 / 2;
    g.cy4 = checked_int(g.cx4 * f1) + g.rh;
    g.cx5 = g.w - g.cx4;
    g.cy6 = g.rh + g.cy3;
    g.y7 = g.y1 + dy3;
    return g;
}

// The band bowed downward.
std::string ellipse_ribbon_path(const ELLIPSE_RIBBON_GUIDES& g) {
    return format_fields(
        "M{}, {} Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} L{}, {} Q{}, {} {}, {} L{}, {} "
        "Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} zM{},{} L{}, {} M{},{} L{}, {} M{},{} L{}, {} M{},{} L{}, {}",
        {0, 0, g.cx1, g.cy1, g.x3, g.y1, g.x2, g.y3, g.hc, g.cy3, g.x5, g.y3, g.x4, g.y1, g.cx2, g.cy1, g.w, 0,
         g.x6, g.y2, g.w, g.rh, g.cx5, g.cy4, g.x5, g.y5, g.x5, g.y6, g.hc, g.cy6, g.x2, g.y6, g.x2, g.y5, g.cx4, g.cy4,
         0, g.rh, g.wd8, g.y2, g.x2, g.y5, g.x2, g.y3, g.x5, g.y3, g.x5, g.y5, g.x3, g.y1, g.x3, g.y7, g.x4, g.y7,
         g.x4, g.y1});
}

// The band bowed upward: the same guides measured from the bottom edge.
std::string ellipse_ribbon2_path(const ELLIPSE_RIBBON_GUIDES& g) {
    const int h = g.h;
    // The tails' upper corners use q1, which stands for h − rh before truncation; the other
    // heights are subtracted from h. After the z come four separate fold lines.
    return format_fields(
        "M{}, {} L{}, {} L{}, {} Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} L{}, {} "
        "Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} L{}, {} Q{}, {} {}, {} zM{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {} "
        "M{}, {} L{}, {}",
        {0, h, g.wd8, h - g.y2, 0, g.q1, g.cx4, h - g.cy4, g.x2, h - g.y5, g.x2, h - g.y6, g.hc, h - g.cy6, g.x5,
         h - g.y6, g.x5, h - g.y5, g.cx5, h - g.cy4, g.w, g.q1, g.x6, h - g.y2, g.w, h, g.cx2, h - g.cy1, g.x4,
         h - g.y1, g.x5, h - g.y3, g.hc, h - g.cy3, g.x2, h - g.y3, g.x3, h - g.y1, g.cx1, h - g.cy1, 0, h, g.x2,
         h - g.y3, g.x2, h - g.y5, g.x5, h - g.y5, g.x5, h - g.y3, g.x3, h - g.y7, g.x3, h - g.y1, g.x4, h - g.y1,
         g.x4, h - g.y7});
}

// The curl size of both scrolls, from the shorter side.
struct SCROLL_GUIDES {
    int w, h, ch, ch2, ch4;
};

SCROLL_GUIDES scroll_guides(const CShapeGeneratorContext& context) {
    const auto value = first_adjust_value(context);
    const double a = limited(value ? *value * kPer9525 : 12500.0 / 9525, 0, 25000.0 / 9525);
    SCROLL_GUIDES g{};
    g.w = context.width;
    g.h = context.height;
    // ch is at most a quarter of the shorter side. A shorter side of 256 with the default gives ch
    // = 32, ch2 = 16 and ch4 = 8.
    g.ch = scaled(std::min(g.w, g.h), a, k100000Per9525);
    g.ch2 = g.ch / 2;
    g.ch4 = g.ch / 4;
    return g;
}

std::string vertical_scroll_path(const SCROLL_GUIDES& g) {
    const int ch = g.ch, ch2 = g.ch2, ch4 = g.ch4;
    const int x3 = ch + ch2, x4 = 2 * ch, x6 = g.w - ch, x7 = g.w - ch2, x5 = x6 - ch2, y3 = g.h - ch, y4 = g.h - ch2;
    std::string path = format_fields("M{}, {} L{}, {} ", {ch, y3, ch, ch2});
    path += arc(x3, ch2, ch2, ch2, 180, 270);
    path += format_fields(" L{}, {} ", {x7, 0});
    path += arc(x7, ch2, ch2, ch2, 270, 450);
    path += format_fields(" L{}, {} L{}, {} ", {x6, ch, x6, y4});
    path += arc(x5, y4, ch2, ch2, 0, 90);
    path += format_fields(" L{}, {} ", {ch2, g.h});
    path += arc(ch2, y4, ch2, ch2, 90, 270, true);
    // The curls: the top roll, and the bottom roll seen end-on.
    path += format_fields(" M{}, {} ", {x3, 0});
    path += arc(x3, ch2, ch2, ch2, 270, 450);
    // The centre at x3 / 2 is three quarters of ch down, so this small arc starts at y = ch, where
    // the large one ended, and finishes at ch2. With ch = 32 it is centred at y = 24 with radius
    // 8.
    path += arc(x3, x3 / 2, ch4, ch4, 90, 270);
    path += format_fields(" L{}, {} M{}, {} L{}, {} M{}, {} ", {x4, ch2, x6, ch, x3, ch, ch, y4});
    path += arc(ch2, y4, ch2, ch2, 0, 270);
    path += arc(ch2, (y4 + y3) / 2, ch4, ch4, 270, 450, true);
    path += format_fields(" M{}, {} L{}, {}", {ch, y4, ch, y3});
    return path;
}

std::string horizontal_scroll_path(const SCROLL_GUIDES& g) {
    const int ch = g.ch, ch2 = g.ch2, ch4 = g.ch4;
    const int y3 = ch + ch2, y4 = 2 * ch, x3 = g.w - ch, x4 = g.w - ch2, y6 = g.h - ch, y7 = g.h - ch2, y5 = y6 - ch2;
    std::string path = format_fields("M{}, {} ", {0, y3});
    path += arc(ch2, y3, ch2, ch2, 180, 270);
    path += format_fields(" L{}, {} L{}, {} ", {x3, ch, x3, ch2});
    path += arc(x4, ch2, ch2, ch2, 180, 360);
    path += format_fields(" L{}, {} ", {g.w, y5});
    path += arc(x4, y5, ch2, ch2, 0, 90);
    path += format_fields(" L{}, {} L{}, {} ", {ch, y6, ch, y7});
    path += arc(ch2, y7, ch2, ch2, 0, 180, true);
    path += format_fields(" M{}, {} ", {x4, ch});
    // The end of -180 makes three quarters of a turn, from the bottom through the right and the
    // top to the left; 180 would give just the short quarter.
    path += arc(x4, ch2, ch2, ch2, 90, -180);
    path += arc((x3 + x4) / 2, ch2, ch4, ch4, 180, 0, true);
    path += format_fields(" M{}, {} L{}, {} M{}, {} L{}, {} ", {x4, ch, x3, ch, ch2, y4, ch2, y3});
    path += arc(y3 / 2, y3, ch4, ch4, 180, 360);
    path += arc(ch2, y3, ch2, ch2, 0, 180);
    path += format_fields(" M{}, {} L{}, {} ", {ch, y3, ch, y6});
    return path;
}

// The guides both waves share: the crest height and the sideways offset of the two edges.
struct WAVE_GUIDES {
    int w, y1, y2, y3, y4, y5, y6, of2, dx2, x2;
};

WAVE_GUIDES wave_guides(const CShapeGeneratorContext& context, bool double_wave) {
    const double a1_default = (double_wave ? 6250.0 : 12500.0) / 9525;
    const double a1_upper = (double_wave ? 12500.0 : 20000.0) / 9525;
    const double a1 = limited(named_9525_value(context, "adj1", a1_default), 0, a1_upper);
    const double a2 = limited(named_9525_value(context, "adj2", 0), -10000.0 / 9525, 10000.0 / 9525);
    WAVE_GUIDES g{};
    g.w = context.width;
    const int h = context.height;
    g.y1 = scaled(h, a1, k100000Per9525);
    // The control points lie far outside the edge, but the curve swings by only about 0.96 of y1,
    // so the crest stays inside the box. Height 256 with the single wave's default gives y1 = 32
    // and dy2 = 106, hence y2 = -74 and y3 = 138.
    const int dy2 = (10 * g.y1) / 3;
    g.y2 = g.y1 - dy2;
    g.y3 = g.y1 + dy2;
    g.y4 = h - g.y1;
    g.y5 = g.y4 - dy2;
    g.y6 = g.y4 + dy2;
    g.of2 = scaled(g.w, a2, k50000Per9525);
    // A negative offset moves the start of the top edge to the right, while a positive one is
    // handled in the path functions by shortening its end. For width 512 and a2 at its upper
    // limit, of2 is 102: the top edge runs from 0 to 410 and the bottom one from 102 to 512.
    g.dx2 = g.of2 <= 0 ? g.of2 : 0;
    g.x2 = -g.dx2;
    return g;
}

std::string wave_path(const WAVE_GUIDES& g) {
    const int dx5 = g.of2 > 0 ? g.of2 : 0;
    const int x5 = g.w - dx5;
    // dx2 is zero or negative, so dx2 + x5 is the length of the edge, and the first control point
    // stands a third of the way along it.
    const int dx3 = (g.dx2 + x5) / 3;
    const int x3 = g.x2 + dx3;
    const int x4 = (x3 + x5) / 2;
    const int x6 = dx5;
    const int x10 = g.w + g.dx2;
    const int x7 = x6 + dx3;
    const int x8 = (x7 + x10) / 2;
    // The lower edge is drawn from right to left, so its control heights come in reverse, y6
    // before y5. This keeps both edges bending the same way.
    return format_fields("M{}, {} C{}, {} {}, {} {}, {} L{}, {} C{}, {} {}, {} {}, {} z",
                         {g.x2, g.y1, x3, g.y2, x4, g.y3, x5, g.y1, x10, g.y4, x8, g.y6, x7, g.y5, x6, g.y4});
}

std::string double_wave_path(const WAVE_GUIDES& g) {
    const int dx8 = g.of2 > 0 ? g.of2 : 0;
    const int x8 = g.w - dx8;
    // Each edge consists of two curves joined at its middle, so the control points stand at sixths
    // and thirds of its length. Width 512 without an offset gives 85, 170, 256, 341 and 426.
    const int dx3 = (g.dx2 + x8) / 6;
    const int dx4 = (g.dx2 + x8) / 3;
    const int x3 = g.x2 + dx3, x4 = g.x2 + dx4, x5 = (g.x2 + x8) / 2, x6 = x5 + dx3, x7 = (x6 + x8) / 2;
    const int x9 = dx8, x15 = g.w + g.dx2, x10 = x9 + dx3, x11 = x9 + dx4, x12 = (x9 + x15) / 2, x13 = x12 + dx3,
              x14 = (x13 + x15) / 2;
    return format_fields("M{}, {} C{}, {} {}, {} {}, {} C{}, {} {}, {} {}, {} L{}, {} C{}, {} {}, {} {}, {} "
                         "C{}, {} {}, {} {}, {} z",
                         {g.x2, g.y1, x3, g.y2, x4, g.y3, x5, g.y1, x6, g.y2, x7, g.y3, x8, g.y1, x15, g.y4, x14, g.y6,
                          x13, g.y5, x12, g.y4, x11, g.y6, x10, g.y5, x9, g.y4});
}

}  // namespace

std::string generate_ribbon(const CShapeGeneratorContext& context, const std::string& name) {
    const RIBBON_GUIDES guides = ribbon_guides(context);
    return path_element(context, name == "ribbon2" ? ribbon2_path(guides) : ribbon_path(guides));
}

std::string generate_ellipse_ribbon(const CShapeGeneratorContext& context, const std::string& name) {
    const ELLIPSE_RIBBON_GUIDES guides = ellipse_ribbon_guides(context);
    return path_element(context, name == "ellipseRibbon2" ? ellipse_ribbon2_path(guides) : ellipse_ribbon_path(guides));
}

std::string generate_vertical_scroll(const CShapeGeneratorContext& context, const std::string& name) {
    const SCROLL_GUIDES guides = scroll_guides(context);
    return path_element(context,
                        name == "horizontalScroll" ? horizontal_scroll_path(guides) : vertical_scroll_path(guides));
}

std::string generate_wave(const CShapeGeneratorContext& context, const std::string& name) {
    // The same flag must reach the guides and the path, since a double wave has half the default
    // height and a lower limit.
    const bool double_wave = name == "doubleWave";
    const WAVE_GUIDES guides = wave_guides(context, double_wave);
    return path_element(context, double_wave ? double_wave_path(guides) : wave_path(guides));
}

}  // namespace qelt
