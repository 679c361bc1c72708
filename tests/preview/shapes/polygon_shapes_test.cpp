/*
 * Pins the SVG text of the straight-edged presets, from triangles and parallelograms to the
 * dodecagon, the home plate and the chevron. The first test draws a table of presets without fill
 * or line attributes, so its rows show the bare geometry, its rounding and its limits. The second
 * draws one two-element figure with a fill and a dashed line, to fix where those attributes go.
 * Flow chart names sit beside the plain shapes whose points they share, which shows where a name
 * changes the result, such as by an added rotation.
 */
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// Rounding differs between shapes, so expected numbers cannot be carried from one to another. The
// trapezoid rounds halves to even: an inset of 12.5 is written 12 and its mirror 87.5 is written
// 88. The heptagon's 12.5 and 87.5 come out as 12 and 87, and the home plate's tip, half of 75, is
// 37.
TEST(PolygonShapes, Golden) {
    // Each row gives name, width, height, adjust list (null for the defaults) and expected text.
    // The same value scales differently by shape: 25000 insets the parallelogram by an eighth of
    // its width, 25 of 200 and 12.5 of 100, while 50000 insets the hexagon by half the shorter
    // side, 50 in a 200 x 100 box. Some presets ignore guides altogether, as the right triangle
    // and the pentagon do here.
    const GOLDEN_SHAPE rows[] = {
        {"triangle", 100, 80, nullptr, "<polygon  points='50 0, 0, 80, 100 80' />"},
        {"flowChartExtract", 100, 80, nullptr, "<polygon  points='50 0, 0, 80, 100 80' />"},
        {"flowChartMerge", 100, 80, nullptr, "<polygon transform='rotate(180 50, 40)' points='50 0, 0, 80, 100 80' />"},
        // No limit on the fraction: the apex leaves the box.
        {"triangle", 100, 80, "<a:avLst><a:gd name='adj' fmla='val 2147483647'/></a:avLst>",
         "<polygon  points='2147484 0, 0, 80, 100 80' />"},
        {"rtTriangle", 100, 80, "<a:avLst><a:gd name='adj' fmla='val 7'/></a:avLst>", "<polygon points='0 0, 0 80, 100 80' />"},
        {"parallelogram", 200, 100, nullptr, "<polygon points='50.000000 0, 0 100, 150.000000 100, 200 0' />"},
        {"parallelogram", 200, 100, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='25.000000 0, 0 100, 175.000000 100, 200 0' />"},
        {"flowChartInputOutput", 100, 200, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='12.500000 0, 0 200, 87.500000 200, 100 0' />"},
        {"parallelogram", 0, 0, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='0.000000 0, 0 0, 0.000000 0, 0 0' />"},
        {"diamond", 100, 60, nullptr, "<polygon points='50 0, 0 30, 50 60, 100 30' />"},
        {"flowChartDecision", 100, 60, nullptr, "<polygon points='50 0, 0 30, 50 60, 100 30' />"},
        {"flowChartSort", 100, 60, nullptr,
         "<polygon points='50 0, 0 30, 50 60, 100 30' /><polyline points='0 30, 100 30' fill='none' />"},
        // Halves to even: 1.5 and 8.5.
        {"pentagon", 10, 8, nullptr, "<polygon points='5 0, 0 3, 2 8, 8 8, 10 3' />"},
        {"pentagon", 10, 8, "<a:avLst><a:gd name='hf' fmla='val 50000'/><a:gd name='vf' fmla='val 9'/></a:avLst>",
         "<polygon points='5 0, 0 3, 2 8, 8 8, 10 3' />"},
        {"hexagon", 200, 100, nullptr, "<path d='M0, 50 L25, 0 L175, 0 L200, 50 L175, 100 L25, 100 z' />"},
        {"flowChartPreparation", 200, 100, nullptr, "<path d='M0, 50 L25, 0 L175, 0 L200, 50 L175, 100 L25, 100 z' />"},
        {"hexagon", 200, 100, "<a:avLst><a:gd name='adj' fmla='val x'/></a:avLst>",
         "<path d='M0, 50 L25, 0 L175, 0 L200, 50 L175, 100 L25, 100 z' />"},
        // The first guide is the inset whatever its name.
        {"hexagon", 200, 100, "<a:avLst><a:gd name='vf' fmla='val 50000'/><a:gd name='adj' fmla='val 0'/></a:avLst>",
         "<path d='M0, 50 L50, 0 L150, 0 L200, 50 L150, 100 L50, 100 z' />"},
        // Pinned to the half width; negative values to 0.
        {"hexagon", 200, 100, "<a:avLst><a:gd name='adj' fmla='val 2147483647'/></a:avLst>",
         "<path d='M0, 50 L100, 0 L100, 0 L200, 50 L100, 100 L100, 100 z' />"},
        {"hexagon", 200, 100, "<a:avLst><a:gd name='adj' fmla='val -2147483648'/></a:avLst>",
         "<path d='M0, 50 L0, 0 L200, 0 L200, 50 L200, 100 L0, 100 z' />"},
        {"hexagon", 0, 0, nullptr, "<path d='M0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 z' />"},
        {"octagon", 100, 40, nullptr, "<polygon points='25 0, 0 10, 0 30, 25 40, 75 40, 100 30, 100 10, 75 0' />"},
        {"heptagon", 100, 80, nullptr, "<polygon points='50 0, 12 20, 0 50, 25 80, 75 80, 100 50, 87 20'/>"},
        {"decagon", 80, 80, nullptr, "<polygon points='30 0, 10 10, 0 40, 10 70, 30 80, 50 80, 70 70, 80 40, 70 10, 50 0'/>"},
        {"dodecagon", 80, 80, nullptr,
         "<polygon points='30 0, 10 10, 0 30, 0 50, 10 70, 30 80, 50 80, 70 70, 80 50, 80 30, 70 10, 50 0'/>"},
        {"trapezoid", 100, 50, nullptr, "<polygon points='20 0, 0 50, 100 50, 80 0' />"},
        {"flowChartManualInput", 100, 50, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='0 10, 0 50, 100 50, 100 0' />"},
        {"flowChartManualOperation", 100, 50, nullptr,
         "<polygon transform='rotate(180 50, 25)' points='20 0, 0 50, 100 50, 80 0' />"},
        // The inset is clamp(N, 0, 50000·w/ss)·ss/(100000·w): 0.125 here, at most a half, never negative.
        {"trapezoid", 100, 50, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='12 0, 0 50, 100 50, 88 0' />"},
        {"trapezoid", 100, 50, "<a:avLst><a:gd name='adj' fmla='val 200000'/></a:avLst>",
         "<polygon points='50 0, 0 50, 100 50, 50 0' />"},
        {"trapezoid", 100, 50, "<a:avLst><a:gd name='adj' fmla='val -5'/></a:avLst>",
         "<polygon points='0 0, 0 50, 100 50, 100 0' />"},
        {"trapezoid", 0, 50, "<a:avLst><a:gd name='adj' fmla='val 25000'/></a:avLst>",
         "<polygon points='0 0, 0 50, 0 50, 0 0' />"},
        {"homePlate", 150, 75, nullptr, "<path  d='M0, 0 L113, 0 L150, 37 L113, 75 L0, 75 z' />"},
        {"homePlate", 150, 75, "<a:avLst><a:gd name='adj' fmla='val -2147483648'/></a:avLst>",
         "<path  d='M0, 0 L150, 0 L150, 37 L150, 75 L0, 75 z' />"},
        {"homePlate", 0, 0, nullptr, "<path  d='M0, 0 L0, 0 L0, 0 L0, 0 L0, 0 z' />"},
        {"chevron", 150, 75, nullptr, "<path d='M0, 0 L113, 0 L150, 37 L113, 75 L0, 75 L37, 37 z' />"},
    };
    for (const GOLDEN_SHAPE& row : rows) {
        // A null adjust list has to become an empty text first, since appending a null pointer to
        // a std::string is undefined. The size is not part of the trace: the two trapezoid rows
        // with 25000, at 100 x 50 and 0 x 50, carry the same label and are told apart by their
        // texts.
        SCOPED_TRACE(std::string(row.name) + " " + (row.adjust_list ? row.adjust_list : ""));
        // An expectation rather than an assertion, so one wrong row does not hide the rows after
        // it.
        EXPECT_EQ(draw_golden_shape(row), row.expected);
    }
}

TEST(PolygonShapes, FillThenStrokeAfterThePoints) {
    CShapeFixture fixture(std::nullopt);
    // A reference, so the settings below change the fixture's own context; the fixture has to
    // outlive the generator call.
    CShapeGeneratorContext& context = fixture.context();
    context.width = 100;
    context.height = 60;
    context.fill = std::make_shared<CSvgGenerator::CNoFill>();
    // Colour, width, style and dash pattern. The dash array follows the pattern alone: it is
    // expected here although the style says solid.
    context.line = {"#000000", "1px", "solid", "4 2"};
    // Each attribute text brings its own leading blank, which explains the doubled one after the
    // points. The polyline states fill='none' itself and takes only the stroke, so a filled shape
    // would not fill its middle line.
    EXPECT_EQ(generate_preset_shape(context, "flowChartSort"),
              "<polygon points='50 0, 0 30, 50 60, 100 30'  fill='none' stroke='#000000' stroke-width='1px' "
              "stroke-dasharray='4 2'/><polyline points='0 30, 100 30' fill='none'  stroke='#000000' "
              "stroke-width='1px' stroke-dasharray='4 2'/>");
}

}  // namespace
}  // namespace qelt
