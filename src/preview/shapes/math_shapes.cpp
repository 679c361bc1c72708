/*
 * Draws the six mathematical signs as SVG paths. generate_math_plus is the entry for them all: it
 * maps the name to a symbol, measures the box, reads up to three adjust values and passes both to
 * that symbol's path builder. The builders pin the values, some of them against each other, turn
 * them into integer offsets and mirror these about the centre to get the other corners. A number
 * that was not read stays an empty optional until the builder puts in its symbol's default, so the
 * reading step need not know the symbol.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "office/xml_document.h"
#include "preview/shapes/arc_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace qelt {

namespace {

// Quotients of the standard's guides over 9525, each the double nearest to it.
constexpr double k1000Per9525 = 1000.0 / 9525;
constexpr double k36745Per9525 = 36745.0 / 9525;
constexpr double k50000Per9525 = 50000.0 / 9525;
constexpr double k51965Per9525 = 51965.0 / 9525;
constexpr double k73490Per9525 = 73490.0 / 9525;
constexpr double k100000Per9525 = 100000.0 / 9525;
constexpr double k200000Per9525 = 200000.0 / 9525;
// The slant of the not-equal sign, in radians.
constexpr double k70Degrees = 1.2217304763960306;
constexpr double k110Degrees = 1.9198621771937625;

enum class MATH_SYMBOL { plus, minus, multiply, divide, equal, not_equal };

// The match is exact and case-sensitive; an unknown name gives no symbol, and the caller then
// draws nothing.
std::optional<MATH_SYMBOL> math_symbol(std::string_view name) {
    if (name == "mathPlus") return MATH_SYMBOL::plus;
    if (name == "mathMinus") return MATH_SYMBOL::minus;
    if (name == "mathMultiply") return MATH_SYMBOL::multiply;
    if (name == "mathDivide") return MATH_SYMBOL::divide;
    if (name == "mathEqual") return MATH_SYMBOL::equal;
    if (name == "mathNotEqual") return MATH_SYMBOL::not_equal;
    return std::nullopt;
}

// adj1…adj3 as read: none stands for the symbol's default.
using MATH_NUMBERS = std::array<std::optional<int>, 3>;

// Children that are not elements are left out, so text between the guides cannot turn a lone guide
// into several.
std::size_t count_child_elements(const XML_NODE& list) {
    return static_cast<std::size_t>(
        std::count_if(list.children.begin(), list.children.end(), [](const XML_NODE& child) { return child.is_element(); }));
}

// A lone guide is adj1 whatever its name, and the values it does not give are 0; with two or
// more, they count by name and a value no guide gives is 0 as well. Only a shape without any
// guide keeps every default.
MATH_NUMBERS read_math_numbers(const CShapeGeneratorContext& context) {
    // No list, or a list without a usable formula, gives three empty optionals, which is not the
    // same as three zeros. With a lone guide the zeros do count: not_equal_path then gets an angle
    // of 0, which it raises to 70 degrees, and a gap of 0 between its bars.
    const XML_NODE* list = find_adjust_list(context);
    if (!list) return {};
    if (count_child_elements(*list) < 2) {
        const auto formula = find_first_adjust_formula(context);
        if (!formula) return {};
        return {read_adjust_formula(*formula), 0, 0};
    }
    // Starting from zeros rather than empty values is what makes an unnamed guide count as 0.
    MATH_NUMBERS numbers = {0, 0, 0};
    const std::string_view names[] = {"adj1", "adj2", "adj3"};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // A formula that gives no number leaves that one value at its default.
        if (const auto formula = named_adjust_formula(context, names[i])) numbers[i] = read_adjust_formula(*formula);
    }
    return numbers;
}

// A length adjust value on the 9525 scale; the default is the double nearest to its quotient.
double length_value(std::optional<int> number, int default_number) {
    // The default is passed as the plain number, such as 23520, and is divided here.
    return number ? *number * kPer9525 : default_number / 9525.0;
}

// The symbol's frame: the box, its shorter side and its integer centre.
struct MATH_BOX {
    int w;
    int h;
    int ss;
    int hc;
    int vc;
};

// Halving drops the odd pixel: a width of 101 has its centre at 50, and what the builders mirror
// about hc shifts with it.
MATH_BOX math_box(const CShapeGeneratorContext& context) {
    const int w = context.width;
    const int h = context.height;
    return {w, h, std::min(w, h), w / 2, h / 2};
}

// How far the bars reach from the centre: 73490/200000 of the side, whatever the thickness.
int arm_reach(int side) {
    // A side of 200 gives 73.49, cut to 73, so the bar is 146 long.
    return checked_int(side * k73490Per9525 / k200000Per9525);
}

// Needs exactly 24 fields, x before y, in the order in which the outline is walked.
std::string twelve_points(std::initializer_list<SHAPE_FIELD> points) {
    return format_fields("M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} "
                         "L{}, {} z",
                         points);
}

// dx2 is half the thickness of both bars, taken from the shorter side so that they match. The
// limit 73490 is the arms' own reach, so a bar cannot get thicker than its arms are long. A box of
// 200 × 100 with the default gives dx1 = 73, dy1 = 36 and dx2 = 11, hence x at 27, 89, 111, 173
// and y at 14, 39, 61, 86.
std::string plus_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = pin_adjust(length_value(n[0], 23520), k73490Per9525);
    const int dx1 = arm_reach(b.w);
    const int dy1 = arm_reach(b.h);
    const int dx2 = checked_int(b.ss * a1 / k200000Per9525);
    const int x1 = b.hc - dx1, x2 = b.hc - dx2, x3 = b.hc + dx2, x4 = b.hc + dx1;
    const int y1 = b.vc - dy1, y2 = b.vc - dx2, y3 = b.vc + dx2, y4 = b.vc + dy1;
    return twelve_points({x1, y2, x2, y2, x2, y1, x3, y1, x3, y2, x4, y2, x4, y3, x3, y3, x3, y4, x2, y4, x2, y3, x1, y3});
}

// The thickness follows the height, even where the width is the shorter side. With 200 × 100 and
// the default dy1 is 11, and the bar runs from (27, 39) to (173, 61).
std::string minus_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = pin_adjust(length_value(n[0], 23520), k100000Per9525);
    const int dy1 = checked_int(b.h * a1 / k200000Per9525);
    const int dx1 = arm_reach(b.w);
    return format_fields("M{}, {} L {}, {} L {}, {} L {}, {} z", {b.hc - dx1, b.vc - dy1, b.hc + dx1, b.vc - dy1,
                                                                  b.hc + dx1, b.vc + dy1, b.hc - dx1, b.vc + dy1});
}

// Both bars lie along the box's diagonals. The two corners of the upper left bar end, a and b, are
// computed, then the points where the bars' edges meet the centre lines, and the rest follows by
// mirroring with w - x and h - y.
std::string multiply_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = pin_adjust(length_value(n[0], 23520), k51965Per9525);
    const double th = b.ss * a1 / k100000Per9525;
    const double alpha = std::atan(static_cast<double>(b.h) / b.w);
    const double sa = std::sin(alpha);
    const double ca = std::cos(alpha);
    const double ta = std::tan(alpha);
    // The squares of two sides of 32767 pixels overflow 32 bits.
    const std::int64_t squares = std::int64_t{b.h} * b.h + std::int64_t{b.w} * b.w;
    const int dl = checked_int(std::sqrt(static_cast<double>(squares)));
    const int rw = checked_int(dl * k51965Per9525 / k100000Per9525);
    // lm is what the bar leaves free of the diagonal, half of it at each end, so (xm, ym) is the
    // middle of the bar's end. From there half the thickness is stepped off at right angles to the
    // diagonal. A box of 200 × 200 has dl = 282, rw = 146 and lm = 136, so xm = ym = 48, both
    // steps are 16, and a is (32, 64) and b is (64, 32).
    const int lm = dl - rw;
    const int xm = checked_int(ca * lm * 0.5);
    const int ym = checked_int(sa * lm * 0.5);
    const int dxam = checked_int(sa * th * 0.5);
    const int dyam = checked_int(ca * th * 0.5);
    const int xa = xm - dxam, ya = ym + dyam, xb = xm + dxam, yb = ym - dyam;
    // A box without width or height has no diagonal to speak of: these give up on it.
    const int yc = checked_int((b.hc - xb) * ta) + yb;
    // The horizontal way along the bar's edge from a down to the centre line; xl adds it on the
    // left and xf takes it off on the right.
    const int xfe = checked_int((b.vc - ya) / ta);
    const int xd = b.w - xb, xe = b.w - xa, xf = xe - xfe, xl = xfe + xa;
    const int yg = b.h - ya, yh = b.h - yb, yi = b.h - yc;
    return twelve_points({xa, ya, xb, yb, b.hc, yc, xd, yb, xe, ya, xf, b.vc, xe, yg, xd, yh, b.hc, yi, xb, yh, xa, yg,
                          xl, b.vc});
}

// The values depend on each other in the order a1, a3, a2: the bar is settled first, then the
// dots' radius, and the gap gets what is left of 73490. With 200 × 200 and the defaults only 73490
// - 4 × 11760 - 23520 = 2930 remains, so the gap's 5880 is cut to that and yg is 5.
std::string divide_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = std::clamp(length_value(n[0], 23520), k1000Per9525, k36745Per9525);
    // w/h is not a number for a box of 0 × 0, and std::min then keeps the first bound.
    const double max_a3 = std::min((k73490Per9525 - a1) * 0.25, b.w * k36745Per9525 / b.h);
    const double a3_read = length_value(n[2], 11760);
    // In a narrow box max_a3 can be less than the lower bound, and std::clamp is undefined for
    // crossed bounds. Testing the lower bound first avoids that call.
    const double a3 = a3_read < k1000Per9525 ? k1000Per9525 : std::min(a3_read, max_a3);
    const double a2 = pin_adjust(length_value(n[1], 5880), k73490Per9525 - 4 * a3 - a1);
    const int dy1 = checked_int(b.h * a1 / k200000Per9525);
    const int yg = checked_int(b.h * a2 / k100000Per9525);
    const int rad = checked_int(b.h * a3 / k100000Per9525);
    const int dx1 = arm_reach(b.w);
    const int y3 = b.vc - dy1, y4 = b.vc + dy1;
    // The dot's top edge: from the bar's edge up past the gap and two radii. In the 200 × 200 case
    // this is 77 - (5 + 23) - 23 = 26, so the dot spans 26 to 72 and the bar starts at 77.
    const int y1 = y3 - (yg + rad) - rad;
    const int y5 = b.h - y1;
    const int x1 = b.hc - dx1, x3 = b.hc + dx1;
    // Each circle is a full turn that starts where the preceding M put the pen: 270 degrees is the
    // upper dot's top, 90 degrees the lower dot's bottom.
    return format_fields("M{}, {} ", {b.hc, y1}) + make_arc_path(b.hc, y1 + rad, rad, rad, 270, 630, true, "L") +
           format_fields(" M{}, {} ", {b.hc, y5}) + make_arc_path(b.hc, y5 - rad, rad, rad, 90, 450, true, "L") +
           format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} z", {x1, y3, x3, y3, x3, y4, x1, y4});
}

// dy1 is a bar's full thickness and dy2 half the gap, hence the different divisors. The limit on
// a2 keeps two bars and the gap within the height. With 200 × 200 and the defaults dy1 is 47 and
// dy2 is 11, so the bars span 42 to 89 and 111 to 158.
std::string equal_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = pin_adjust(length_value(n[0], 23520), k36745Per9525);
    const double a2 = pin_adjust(length_value(n[1], 11760), k100000Per9525 - 2 * a1);
    const int dy1 = checked_int(b.h * a1 / k100000Per9525);
    const int dy2 = checked_int(b.h * a2 / k200000Per9525);
    const int dx1 = arm_reach(b.w);
    const int y2 = b.vc - dy2, y1 = y2 - dy1, y3 = b.vc + dy2, y4 = y3 + dy1;
    const int x1 = b.hc - dx1, x2 = b.hc + dx1;
    return format_fields("M{}, {} L{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} L{}, {} L{}, {} z",
                         {x1, y1, x2, y1, x2, y2, x1, y2, x1, y3, x2, y3, x2, y4, x1, y4});
}

// Walks one outline round both bars and the slash, so no contours overlap. The slash is computed
// at its upper end, and its lower end is the same turned half round the box.
std::string not_equal_path(const MATH_BOX& b, const MATH_NUMBERS& n) {
    const double a1 = pin_adjust(length_value(n[0], 23520), k50000Per9525);
    // The angle is read in 60000ths of a degree, so 6600000 is 110 degrees, the same as the
    // default.
    const double angle = n[1] ? *n[1] / 60000.0 * kPi / 180 : k110Degrees;
    const double slant = angle < k70Degrees ? k70Degrees : std::min(k110Degrees, angle);
    const double a3 = pin_adjust(length_value(n[2], 11760), k100000Per9525 - 2 * a1);
    const double dy1 = b.h * a1 / k100000Per9525;
    const double dy2 = b.h * a3 / k200000Per9525;
    const double dx1 = b.w * k73490Per9525 / k200000Per9525;
    const int x1 = checked_int(b.hc - dx1), x8 = checked_int(b.hc + dx1);
    const int y2 = checked_int(b.vc - dy2), y3 = checked_int(b.vc + dy2);
    const int y1 = checked_int(y2 - dy1), y4 = checked_int(y3 + dy1);
    // Divisions by vc and len: a box under 2 pixels high has no slant and is not drawn.
    const double cadj = slant - kPi / 2;
    // cadj is the lean from the vertical, at most 20 degrees either way, and xadj how far the
    // slash has moved sideways on reaching the top edge. At 110 degrees in a box of 200 × 200 xadj
    // is about 36.4, len 106.4, bhw 50 and x7 111.
    const double xadj = std::tan(cadj) * b.vc;
    const double len = std::sqrt(b.vc * b.vc + xadj * xadj);
    const int bhw = checked_int(len * dy1 / b.vc);
    const int x7 = checked_int(b.hc + xadj - bhw / 2);
    // The slash's left edge at height y; the right edge lies bhw further on. It starts at x7 for y
    // = 0 and moves by xadj for each vc of height.
    const auto slanted_x = [&](int y) { return x7 - checked_int(y * xadj / b.vc); };
    const int x6 = slanted_x(y1), x5 = slanted_x(y2), x4 = slanted_x(y3), x3 = slanted_x(y4);
    const int rx7 = x7 + bhw, rx6 = x6 + bhw, rx5 = x5 + bhw, rx4 = x4 + bhw, rx3 = x3 + bhw;
    const int dx7 = checked_int(b.vc * dy1 / len);
    const int dy3 = checked_int(xadj * dy1 / len);
    // The slash is cut square to its own direction, so just one corner of its end touches the
    // box's edge: the left one when it leans right, otherwise the right one. In the 110 degree
    // case dx7 is 44 and dy3 is 16, which puts the corners at (111, 0) and (155, 16). When it
    // leans left, dy3 is negative and -dy3 lowers the left corner.
    const bool leans_right = cadj > 0;
    const int rx = leans_right ? x7 + dx7 : rx7;
    const int lx = leans_right ? x7 : rx7 - dx7;
    const int ry = leans_right ? dy3 : 0;
    const int ly = leans_right ? 0 : -dy3;
    const int dlx = b.w - rx, drx = b.w - lx, dly = b.h - ry, dry = b.h - ly;
    return format_fields("M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} "
                         "L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} z",
                         {x1, y1, x6, y1, lx, ly, rx, ry, rx6, y1, x8, y1, x8, y2, rx5, y2, rx4, y3, x8, y3, x8, y4,
                          rx3, y4, drx, dry, dlx, dly, x3, y4, x1, y4, x1, y3, x4, y3, x5, y2, x1, y2});
}

}  // namespace

std::string generate_math_plus(const CShapeGeneratorContext& context, const std::string& name) {
    const auto symbol = math_symbol(name);
    // Returns an empty string here, not an empty element.
    if (!symbol) return {};
    const MATH_BOX box = math_box(context);
    const MATH_NUMBERS numbers = read_math_numbers(context);
    std::string path;
    // A new symbol needs a case here as well as a name in math_symbol; without the case the path
    // would stay empty.
    switch (*symbol) {
        case MATH_SYMBOL::plus: path = plus_path(box, numbers); break;
        case MATH_SYMBOL::minus: path = minus_path(box, numbers); break;
        case MATH_SYMBOL::multiply: path = multiply_path(box, numbers); break;
        case MATH_SYMBOL::divide: path = divide_path(box, numbers); break;
        case MATH_SYMBOL::equal: path = equal_path(box, numbers); break;
        case MATH_SYMBOL::not_equal: path = not_equal_path(box, numbers); break;
    }
    return path_element(context, path, " fill-rule='evenodd'/>");
}

}  // namespace qelt
