/*
 * Compares the SVG text of presets built from rectangles, ellipses and cut or rounded corners
 * character by character, blanks included. The table test draws each row through the shared
 * helper, which builds a fresh shape per call, so no row can influence another. The second test
 * instead keeps one fixture and changes its context between draws, so its expectations depend on
 * the order of the statements.
 */
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(RectShapes, Golden) {
    // Adjust values count in hundred-thousandths of a side, so a corner path stretches with its
    // box: in round2SameRect, 25000 on 100x60 gives 25.00 across and 15.00 down. The default
    // corner is a sixth of each side, 16.67 by 10.00. The inner lines of the flow-chart shapes are
    // cut to whole numbers instead: an eighth of 100 is written 12, an eighth of 60 is written 7.
    // Doubled blanks and the mix of 0 and 0.00 belong to the expected text.
    const GOLDEN_SHAPE rows[] = {
        {"rect", 120, 80, nullptr, "<rect x='0' y='0' width='120' height='80'/>"},
        {"flowChartProcess", 120, 80, nullptr, "<rect x='0' y='0' width='120' height='80'/>"},
        {"actionButtonBlank", 10, 10, nullptr, "<rect x='0' y='0' width='10' height='10'/>"},
        {"rect", 0, 0, nullptr, "<rect x='0' y='0' width='0' height='0'/>"},
        // The dispatcher holds sizes to 0…32767.
        {"rect", 40000, -5, nullptr, "<rect x='0' y='0' width='32767' height='0'/>"},
        {"flowChartPredefinedProcess", 100, 60, nullptr,
         "<rect x='0' y='0' width='100' height='60'/><rect x='12' y='0' width='75' height='60' fill='none'/>"},
        {"flowChartInternalStorage", 100, 60, nullptr,
         "<rect x='0' y='0' width='100' height='60'/> <polyline points='12 0,12 60' fill='none'/>"
         " <polyline points='0 7,100 7' fill='none'/>"},
        {"roundRect", 10, 10, "<a:avLst><a:gd name='adj' fmla='val 50000'/></a:avLst>",
         "<rect x='0' y='0' width='10' height='10' rx='7' ry='7'/>"},
        {"ellipse", 101, 51, nullptr, "<ellipse cx='50' cy='25' rx='50' ry='25'/>"},
        {"flowChartConnector", 101, 51, nullptr, "<ellipse cx='50' cy='25' rx='50' ry='25'/>"},
        {"flowChartOr", 100, 60, nullptr,
         "<ellipse cx='50' cy='30' rx='50' ry='30'/><polyline points='50 0,50 60' fill='none'/>"
         "<polyline points='0 30,100 30' fill='none'/>"},
        {"flowChartSummingJunction", 100, 100, nullptr,
         "<ellipse cx='50' cy='50' rx='50' ry='50'/><polyline points='15 15, 85 85' fill='none'/>"
         "<polyline points='85 15, 15 85' fill='none'/>"},
        // One "a:gd" is the first value whatever its name.
        {"round2SameRect", 100, 60, "<a:avLst><a:gd name='adj2' fmla='val 25000'/></a:avLst>",
         "<path   d='M0,60.00 Q0,60.00 0.00,60.00 L100.00,60.00 Q100.00,60.00 100.00,60.00 L100.00,15.00 "
         "Q100.00,0 75.00,0 L25.00,0 Q0,0  0,15.00  z'/>"},
        {"snip2DiagRect", 100, 60, nullptr,
         "<path   d='M0,10.00 L0,60.00 L0.00,60.00 L83.33,60.00 L100.00,50.00 L100.00,0.00 L100.00,0 L16.67,0 z'/>"},
        // Corner values are not limited.
        {"round1Rect", 100, 60, "<a:avLst><a:gd name='adj1' fmla='val 100000'/></a:avLst>",
         "<path   d='M0,60.00 Q0,60.00 0.00,60.00 L100.00,60.00 Q100.00,60.00 100.00,60.00 L100.00,60.00 "
         "Q100.00,0 0.00,0 L0.00,0 Q0,0  0,0.00  z'/>"},
        // Two guides count by name; a formula that gives no number leaves its value at the default.
        {"round2DiagRect", 100, 60,
         "<a:avLst><a:gd name='adj1' fmla='val x'/><a:gd name='adj2' fmla='val 50000'/></a:avLst>",
         "<path   d='M0,30.00 Q0,60.00 50.00,60.00 L83.33,60.00 Q100.00,60.00 100.00,50.00 L100.00,30.00 "
         "Q100.00,0 50.00,0 L16.67,0 Q0,0  0,10.00  z'/>"},
        {"round1Rect", 100, 60, "<a:avLst><a:gd name='adj1' fmla='val'/></a:avLst>",
         "<path   d='M0,60.00 Q0,60.00 0.00,60.00 L100.00,60.00 Q100.00,60.00 100.00,60.00 L100.00,10.00 "
         "Q100.00,0 83.33,0 L0.00,0 Q0,0  0,0.00  z'/>"},
        {"flowChartPunchedCard", 200, 100, nullptr,
         "<path transform='translate(200,0) scale(-1,1)'  d='M0,0.00 L0,100.00 L0.00,100.00 L200.00,100.00 "
         "L200.00,100.00 L200.00,16.67 L166.67,0 L0.00,0 z'/>"},
        {"snipRoundRect", 90, 90, nullptr, "<path d='M0, 90 L90, 90 L90, 15 L75, 0 L15, 0 Q0, 0 0, 15 z' />"},
        {"snipRoundRect", 90, 90, "<a:avLst><a:gd name='adj1' fmla='val x'/><x name='adj2' fmla='val 0'/></a:avLst>",
         "<path d='M0, 90 L90, 90 L90, 0 L90, 0 L15, 0 Q0, 0 0, 15 z' />"},
    };
    for (const GOLDEN_SHAPE& row : rows) {
        // Several rows share a name, so the trace narrows a failure down to the preset and the
        // printed strings tell the row.
        SCOPED_TRACE(row.name);
        // The std::string on the left makes this a comparison of content, not of pointers. A
        // mismatch does not stop the rows after it.
        EXPECT_EQ(draw_golden_shape(row), row.expected);
    }
}

TEST(RectShapes, FillStrokeAndExtraAttributesFollowTheGeometry) {
    CShapeFixture fixture(std::nullopt);
    CShapeGeneratorContext& context = fixture.context();
    context.width = 120;
    context.height = 80;
    // Replaces the fixture's pattern fill, which writes no fill attribute. The colour is given
    // without "#" and gains it in the output, whereas the line colour below brings its own.
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", std::nullopt);
    // The "solid" style leaves no attribute in the text; just colour and width appear.
    context.line = {"#ff0000", "2px", "solid", ""};
    EXPECT_EQ(generate_preset_shape(context, "rect"),
              "<rect x='0' y='0' width='120' height='80' fill='#4472c4' stroke='#ff0000' stroke-width='2px'/>");
    // The inner rectangle keeps its own fill='none' in place of the context's fill but takes the
    // same stroke. It starts at 120 / 8 = 15 and is 120 * 3 / 4 = 90 wide, which leaves 15 on the
    // right as well.
    EXPECT_EQ(generate_preset_shape(context, "flowChartPredefinedProcess"),
              "<rect x='0' y='0' width='120' height='80' fill='#4472c4' stroke='#ff0000' stroke-width='2px'/>"
              "<rect x='15' y='0' width='90' height='80' fill='none' stroke='#ff0000' stroke-width='2px'/>");
    // Set after the draws above because their expected text has no class attribute; it lands
    // behind the stroke.
    context.extra_attributes = "class='x'";
    EXPECT_EQ(generate_preset_shape(context, "rect"),
              "<rect x='0' y='0' width='120' height='80' fill='#4472c4' stroke='#ff0000' stroke-width='2px' class='x'/>");
}

}  // namespace
}  // namespace qelt
