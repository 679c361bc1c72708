/*
 * Builds the SVG paths of the action buttons: the button's rectangle first, then the icon as
 * further subpaths of the same path. `button_box` supplies the guides they share, and the
 * generators derive their own as fractions of the icon side g13 or the shorter side, in truncating
 * integer steps. A sum with b.g9 is a row, a sum with b.g11 a column, and a plain fraction a
 * length. Most icons rely on the even-odd rule to show as holes; the home button relies on drawing
 * direction instead.
 */
#include "preview/shapes/preset_shape_generators.h"

#include "preview/shapes/arc_path.h"

#include <algorithm>

namespace qelt {

namespace {

// The guides every button shares: the box, and the icon square of side 3/4 of the shorter side
// centred in it (rows g9…g10, columns g11…g12). Each button truncates its own guides from these
// step by step, so they are kept as the integers the icon formulas start from.
struct BUTTON_BOX {
    int w;
    int h;
    // The shorter side, from which the icon's size follows.
    int ss;
    // Centre column, with the centre row after it.
    int hc;
    int vc;
    // Half the side of the icon square; g13 is the whole side.
    int dx2;
    int g9;
    int g10;
    int g11;
    int g12;
    int g13;
};

BUTTON_BOX button_box(const CShapeGeneratorContext& context) {
    BUTTON_BOX box{};
    box.w = context.width;
    box.h = context.height;
    box.ss = std::min(box.w, box.h);
    box.hc = box.w / 2;
    box.vc = box.h / 2;
    // The factor comes before the division to lose less. A box of 200 by 100 gives dx2 37, rows 13
    // to 87 and columns 63 to 137, while g13 is 75: it is truncated on its own and may exceed g10
    // - g9 by one.
    box.dx2 = 3 * box.ss / 8;
    box.g9 = box.vc - box.dx2;
    box.g10 = box.vc + box.dx2;
    box.g11 = box.hc - box.dx2;
    box.g12 = box.hc + box.dx2;
    box.g13 = 3 * box.ss / 4;
    return box;
}

// The button itself, the first subpath of every button.
std::string button_outline(const BUTTON_BOX& box) {
    // Runs clockwise on the screen. The home button counts on that direction, so it must not be
    // reversed.
    return format_fields("M0, 0 L{}, 0 L{}, {} L0, {} z", {box.w, box.w, box.h, box.h});
}

// An icon subpath cuts a hole into the filled button, and a subpath inside that hole is filled again.
std::string button_element(const CShapeGeneratorContext& context, std::string_view path) {
    // The last argument also closes the element, so it has to keep its "/>".
    return path_element(context, path, " fill-rule='evenodd'/>");
}

// Angles are in degrees, with 0 to the right and 90 down. The "L" continues the current subpath,
// which is why the callers first bring the path to the arc's starting point.
std::string arc(int cx, int cy, int rx, int ry, int start, int end, bool close = false) {
    return make_arc_path(cx, cy, rx, ry, start, end, close, "L");
}

// A triangle across the icon square, its tip at mid-height of one side and its base on the other.
std::string triangle_button(const CShapeGeneratorContext& context, const BUTTON_BOX& b, int tip_x, int base_x) {
    // The order of tip and base decides which way the triangle points, and the tip may lie on
    // either side.
    return button_element(context, button_outline(b) + format_fields(" M{}, {} L{}, {} L{}, {} z",
                                                                     {tip_x, b.vc, base_x, b.g9, base_x, b.g10}));
}

}  // namespace

std::string generate_action_button_home(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    const int g13 = b.g13;
    // Shares of the icon side, mostly in sixteenths. For g13 75, g18 is 32 and g19 is 42, which
    // puts the door between columns 95 and 105 around a centre of 100.
    const int g14 = g13 / 16, g15 = g13 / 8, g16 = 3 * g13 / 16, g17 = 5 * g13 / 16, g18 = 7 * g13 / 16;
    const int g19 = 9 * g13 / 16, g20 = 11 * g13 / 16, g21 = 3 * g13 / 4, g22 = 13 * g13 / 16, g23 = 7 * g13 / 8;
    const int g24 = b.g9 + g14, g25 = b.g9 + g16, g26 = b.g9 + g17, g27 = b.g9 + g21;
    const int g28 = b.g11 + g15, g29 = b.g11 + g18, g30 = b.g11 + g19, g31 = b.g11 + g20, g32 = b.g11 + g22,
              g33 = b.g11 + g23;
    // The house runs against the button's direction and the door with it, so that under the
    // default fill rule the house is a hole and the door is filled again.
    const std::string house = format_fields(
        " M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {}",
        {b.hc, b.g9, b.g11, b.vc, g28, b.vc, g28, b.g10, g33, b.g10, g33, b.vc, b.g12, b.vc, g32, g26, g32, g24, g31,
         g24, g31, g25});
    // In winding counts the button gives 1, the house brings it to 0 and the door, clockwise
    // again, back to 1. The house has no closing "z"; filling joins its ends anyway.
    const std::string door =
        format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} z", {g29, g27, g30, g27, g30, b.g10, g29, b.g10});
    return path_element(context, button_outline(b) + house + door);
}

std::string generate_action_button_help(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    const int g13 = b.g13;
    // Shares of the icon side in 28ths, reduced where possible.
    const int g14 = g13 / 7, g15 = 3 * g13 / 14, g16 = 2 * g13 / 7, g19 = 3 * g13 / 7, g20 = 4 * g13 / 7;
    const int g21 = 17 * g13 / 28, g23 = 21 * g13 / 28, g24 = 11 * g13 / 14, g41 = g13 / 14, g42 = 3 * g13 / 28;
    const int g27 = b.g9 + g16, g29 = b.g9 + g21, g30 = b.g9 + g23, g31 = b.g9 + g24;
    const int g33 = b.g11 + g15, g36 = b.g11 + g19, g37 = b.g11 + g20;
    // The centre of the curve that leads from the hook into the stem. Before truncation it lies at
    // 9/14 of the icon side, so that adding g14 reaches 11/14, where the first arc ends.
    const int cx = (g37 + g36 + g16) / 2;
    std::string path = button_outline(b) + format_fields(" M{}, {} ", {g33, g27});
    // The outer edge of the question mark: over the top from left to right, then through two
    // quarter arcs into the stem. Those two meet at half the icon's height, since 2/7 + 3/14 and
    // 17/28 - 3/28 are both 1/2.
    path += arc(g33 + g16, g27, g16, g16, 180, 360);
    path += arc(cx, g27, g14, g15, 0, 90);
    path += arc(cx, g29, g41, g42, 270, 180);
    path += format_fields(" L{}, {} L{}, {} L{}, {} ", {g37, g30, g36, g30, g36, g29});
    // From here the inner edge leads back up. Its arcs mirror the ones above with the large and
    // small radii exchanged, and the last one runs with falling angles to stay on the inside.
    path += arc(g36 + g14, g29, g14, g15, 180, 270);
    path += arc(g37, g27, g41, g42, 90, 0);
    path += arc(g33 + g16, g27, g14, g14, 0, -180, true);
    path += format_fields(" M{}, {} ", {b.hc, g31});
    // The dot: a full turn from the top, where the move just went. Its lower edge falls on the
    // icon's lower edge, as 11/14 plus twice 3/28 is 1.
    path += arc(b.hc, g31 + g42, g42, g42, 270, 630, true);
    return button_element(context, path);
}

std::string generate_action_button_information(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    const int g13 = b.g13;
    const int g14 = g13 / 32, g17 = 5 * g13 / 16, g18 = 3 * g13 / 8, g19 = 13 * g13 / 32, g20 = 19 * g13 / 32;
    const int g22 = 11 * g13 / 16, g23 = 13 * g13 / 16, g24 = 7 * g13 / 8, g38 = 3 * g13 / 32;
    const int g25 = b.g9 + g14, g28 = b.g9 + g17, g29 = b.g9 + g18, g30 = b.g9 + g23, g31 = b.g9 + g24;
    const int g32 = b.g11 + g17, g34 = b.g11 + g19, g35 = b.g11 + g20, g37 = b.g11 + g22;
    std::string path = button_outline(b) + format_fields(" M{}, {} ", {b.hc, b.g9});
    // The disc touches the icon square on all sides and becomes the hole; the dot and the letter
    // lie inside it and are therefore filled again.
    path += arc(b.hc, b.vc, b.dx2, b.dx2, 270, 630, true);
    path += format_fields(" M{}, {} ", {b.hc, g25});
    path += arc(b.hc, g25 + g38, g38, g38, 270, 630);
    // The letter in one outline: a short bar to the left of the stem at the top, the stem between
    // g34 and g35, and a foot from g32 to g37.
    path += format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} z",
                          {g32, g28, g35, g28, g35, g30, g37, g30, g37, g31, g32, g31, g32, g30, g34, g30, g34, g29,
                           g32, g29});
    return button_element(context, path);
}

std::string generate_action_button_back_previous(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    // Tip on the left edge of the icon square, base on the right.
    return triangle_button(context, b, b.g11, b.g12);
}

std::string generate_action_button_forward_next(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    return triangle_button(context, b, b.g12, b.g11);
}

std::string generate_action_button_beginning(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    // The bar is an eighth of the icon side wide and the tip stands a quarter in. With a shorter
    // side of 100 and g11 63, the bar covers columns 63 to 72 and the tip is at 81, so the two
    // never overlap.
    const int g16 = b.g11 + 3 * b.ss / 32;
    const int g17 = b.g11 + 3 * b.ss / 16;
    return button_element(context, button_outline(b) + format_fields(" M{}, {} L{}, {} L{}, {} z M{}, {} L{}, {} "
                                                                     "L{}, {} L{}, {} z",
                                                                     {g17, b.vc, b.g12, b.g9, b.g12, b.g10, g16, b.g9,
                                                                      b.g11, b.g9, b.g11, b.g10, g16, b.g10}));
}

std::string generate_action_button_end(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    // The mirror image of the beginning button, computed from g13: with g11 63 and g13 75 the tip
    // is at 119 and the bar starts at 128.
    const int g16 = b.g11 + 3 * b.g13 / 4;
    const int g17 = b.g11 + 7 * b.g13 / 8;
    return button_element(context, button_outline(b) + format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} z M{}, {} "
                                                                     "L{}, {} L{}, {} z",
                                                                     {g17, b.g9, b.g12, b.g9, b.g12, b.g10, g17, b.g10,
                                                                      g16, b.vc, b.g11, b.g9, b.g11, b.g10}));
}

std::string generate_action_button_return(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    const int g13 = b.g13;
    const int g14 = 7 * g13 / 8, g15 = 3 * g13 / 4, g16 = 5 * g13 / 8, g17 = 3 * g13 / 8, g18 = g13 / 4,
              g27 = g13 / 8;
    const int g19 = b.g9 + g15, g20 = b.g9 + g16, g21 = b.g9 + g18;
    const int g22 = b.g11 + g14, g23 = b.g11 + g15, g24 = b.g11 + g16, g25 = b.g11 + g17, g26 = b.g11 + g18;
    // The arrowhead, pointing up with its tip at g23, and the first edge of the shaft down to
    // where the bend begins.
    std::string path = button_outline(b) + format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} ",
                                                         {b.g12, g21, g23, b.g9, b.hc, g21, g24, g21, g24, g20});
    // The inner side of the U, from right to left with the small radius g27.
    path += arc(g24 - g27, g20, g27, g27, 0, 90);
    path += format_fields(" L{}, {} ", {g25, g19});
    path += arc(g25, g19 - g27, g27, g27, 90, 180);
    path += format_fields(" L{}, {} L{}, {} L{}, {} ", {g26, g21, b.g11, g21, b.g11, g20});
    // The outer side, back from left to right with the radius g17. The radii are 3/8 and 1/8 of
    // the icon side, so the band is a quarter wide, the same as its straight parts.
    path += arc(g25, g20, g17, g17, 180, 90);
    path += format_fields(" L{}, {} ", {b.hc, b.g10});
    path += arc(b.hc, b.g10 - g17, g17, g17, 90, 0);
    path += format_fields(" L{}, {} z", {g22, g21});
    return button_element(context, path);
}

std::string generate_action_button_document(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    // The page is narrower than the other icons: its own half width and corner.
    const int dx1 = 9 * b.ss / 32;
    // These g11, g12 and g13 are the page's own and differ from the members of `b`; only the rows
    // still come from the shared box.
    const int g11 = b.hc - dx1, g12 = b.hc + dx1, g13 = 3 * b.ss / 16;
    const int g14 = g12 - g13, g15 = b.g9 + g13;
    // The page outline cuts off its upper right corner. The second subpath is the folded flap,
    // which lies inside the page and so is filled again under the even-odd rule.
    return button_element(context, button_outline(b) + format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} z "
                                                                     "M{}, {} L{}, {} L{}, {} z",
                                                                     {g11, b.g9, g14, b.g9, g12, g15, g12, b.g10, g11,
                                                                      b.g10, g14, b.g9, g14, g15, g12, g15}));
}

std::string generate_action_button_sound(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    const int g13 = b.g13;
    const int g14 = g13 / 8, g15 = 5 * g13 / 16, g16 = 5 * g13 / 8, g17 = 11 * g13 / 16, g18 = 3 * g13 / 4,
              g19 = 7 * g13 / 8;
    const int g20 = b.g9 + g14, g21 = b.g9 + g15, g22 = b.g9 + g17, g23 = b.g9 + g19;
    const int g24 = b.g11 + g15, g25 = b.g11 + g16, g26 = b.g11 + g18;
    const std::string speaker = format_fields(" M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} z",
                                              {b.g11, g21, g24, g21, g25, b.g9, g25, b.g10, g24, g22, b.g11, g22});
    // Three open strokes, the outer two spreading away from the middle one. They enclose no area,
    // so filling does not show them and only a stroke does.
    const std::string sound_lines = format_fields(" M{}, {} L{}, {} M{}, {} L{}, {} M{}, {} L{}, {}",
                                                  {g26, g21, b.g12, g20, g26, b.vc, b.g12, b.vc, g26, g22, b.g12, g23});
    return button_element(context, button_outline(b) + speaker + sound_lines);
}

std::string generate_action_button_movie(const CShapeGeneratorContext& context, const std::string&) {
    const BUTTON_BOX b = button_box(context);
    // Guides g14…g30: shares of the icon side in 21600ths, the product formed first.
    constexpr int kShares[] = {1455, 1905, 2325, 16155, 17010, 19335, 19725, 20595, 5280,
                               5730, 6630, 7492, 9067,  9555,  13342, 14580, 15592};
    int g[31] = {};
    // Slots 0 to 13 stay unused so that a guide keeps its number as index. With g13 75 the first
    // share gives 1455 * 75 / 21600 = 5; dividing first would give 0.
    for (int i = 0; i < 17; ++i) g[14 + i] = kShares[i] * b.g13 / 21600;
    const auto column = [&](int guide) { return b.g11 + g[guide - 17]; };  // g31…g38 from g14…g21
    // The second set of guides is numbered 17 above the length it adds: row 39 uses g[22], which
    // for g13 75 is 18, so with g9 at 13 the row is 31.
    const auto row = [&](int guide) { return b.g9 + g[guide - 17]; };      // g39…g47 from g22…g30
    // One closed outline, starting at the left edge and going down, along the underside to the
    // right and back over the top. The pairs must keep this order, as each differs from its
    // neighbour in one coordinate or forms a slanted edge.
    const std::string camera = format_fields(
        " M{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} "
        "L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} L{}, {} z",
        {b.g11, row(39), b.g11, row(44), column(31), row(44), column(32), row(43), column(33), row(43), column(33),
         row(47), column(35), row(47), column(35), row(45), column(36), row(45), column(38), row(46), b.g12, row(46),
         b.g12, row(41), column(38), row(41), column(37), row(42), column(35), row(42), column(35), row(41),
         column(34), row(40), column(32), row(40), column(31), row(39)});
    return button_element(context, button_outline(b) + camera);
}

}  // namespace qelt
