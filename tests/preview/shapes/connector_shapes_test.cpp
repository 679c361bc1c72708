/*
 * Pins the exact SVG text drawn for the straight, bent and curved connector presets. The first
 * test covers geometry: a table pairs a box and an adjust list with the expected element,
 * including bends outside the box and a box of size 0. The second sets fill, line and arrowheads
 * on one shared context and checks which attributes each connector writes and in what order.
 * Comparisons are on whole strings, so a changed blank or a reordered attribute fails even where
 * the picture would look the same.
 */
#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// A bend's place is the adjust value in 100000ths of the box's side: at width 200, 150000 puts it
// at x = 300 and -20000 at x = -40. Without a list the bends sit at half, 100 here. The expected
// texts hold no stroke or markers.
TEST(ConnectorShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"bentConnector2", 200, 100, nullptr, "<path d='M 0 0 L 200 0 L 200 100' fill='none'/>"},
        {"bentConnector3", 200, 100, nullptr, " <polyline points='0 0, 100 0, 100 100, 200 100' fill='transparent'/>"},
        {"bentConnector4", 200, 100, nullptr, "<path d='M0, 0 L100, 0 L100, 50 L200, 50 L200, 100' />"},
        {"bentConnector5", 200, 100, nullptr, "<path d='M0, 0 L100, 0 L100, 50 L100, 50 L100, 100 L200, 100' />"},
        {"curvedConnector3", 200, 100, nullptr, "<path d='M0,0 C50,0 100,25 100,50 C100,75 150,100 200,100' />"},
        // Halves to even: 12.5 gives 12, 37.5 gives 38.
        {"curvedConnector4", 200, 100, nullptr,
         "<path d='M0,0 C50,0 100,12 100,25 C100,38 125,50 150,50 C175,50 200,75 200,100' />"},
        // Unlimited: the bend leaves the box on either side.
        {"bentConnector3", 200, 100, "<a:avLst><a:gd name='adj1' fmla='val -20000'/></a:avLst>",
         " <polyline points='0 0, -40 0, -40 100, 200 100' fill='transparent'/>"},
        {"bentConnector3", 200, 100, "<a:avLst><a:gd name='adj1' fmla='val 150000'/></a:avLst>",
         " <polyline points='0 0, 300 0, 300 100, 200 100' fill='transparent'/>"},
        // By position: the first guide whatever its name.
        {"bentConnector3", 200, 100,
         "<a:avLst><a:gd name='adj7' fmla='val 25000'/><a:gd name='adj1' fmla='val 0'/></a:avLst>",
         " <polyline points='0 0, 50 0, 50 100, 200 100' fill='transparent'/>"},
        {"curvedConnector3", 200, 100, "<a:avLst><a:gd fmla='val 100000'/></a:avLst>",
         "<path d='M0,0 C100,0 200,25 200,50 C200,75 200,100 200,100' />"},
        // By name: "adj" is not adj1, and the last of two adj1 wins.
        {"bentConnector4", 200, 100,
         "<a:avLst><a:gd name='adj' fmla='val 0'/><a:gd name='adj1' fmla='val 10000'/>"
         "<a:gd name='adj1' fmla='val 25000'/></a:avLst>",
         "<path d='M0, 0 L50, 0 L50, 50 L200, 50 L200, 100' />"},
        // A formula without a number leaves that one value at its default.
        {"bentConnector5", 200, 100,
         "<a:avLst><a:gd name='adj1' fmla='val x'/><a:gd name='adj3' fmla='val 0'/></a:avLst>",
         "<path d='M0, 0 L100, 0 L100, 50 L0, 50 L0, 100 L200, 100' />"},
        // A bend a fifth of a pixel left of the box is written "-0".
        {"bentConnector4", 200, 100, "<a:avLst><a:gd name='adj1' fmla='val -100'/></a:avLst>",
         "<path d='M0, 0 L-0, 0 L-0, 50 L200, 50 L200, 100' />"},
        {"curvedConnector3", 0, 0, nullptr, "<path d='M0,0 C0,0 0,0 0,0 C0,0 0,0 0,0' />"},
        {"line", 120, 40, nullptr, "<line x1='0' y1='0' x2='120' y2='40'/>"},
        {"straightConnector1", 120, 40, nullptr, "<line x1='0' y1='0' x2='120' y2='40'/>"},
        {"curvedConnector2", 120, 40, nullptr, "<line x1='0' y1='0' x2='120' y2='40'/>"},
        {"curvedConnector5", 120, 40,
         "<a:avLst><a:gd name='adj1' fmla='val 10000'/><a:gd name='adj2' fmla='val 90000'/></a:avLst>",
         "<line x1='0' y1='0' x2='120' y2='40'/>"},
    };
    expect_golden_shapes(rows);
}

// The position of fill differs between connectors: bentConnector2 writes it after the stroke,
// bentConnector3 before it, and line writes none.
TEST(ConnectorShapes, AttributesAndArrowheadsFollowEachConnectorsOwnOrder) {
    // The context is a reference obtained from the fixture, so the fixture has to stay alive for
    // the whole test.
    CShapeFixture fixture(std::nullopt);
    CShapeGeneratorContext& context = fixture.context();
    context.width = 120;
    context.height = 40;
    // The colour is given without '#', and the output adds it. Only the last three cases show it;
    // the others must not let it through.
    context.fill = std::make_shared<CSvgGenerator::CSolidFill>("4472c4", std::nullopt);
    context.line = {"#ff0000", "2px", "solid", ""};
    // Both ends point to the same element, which is why the start and end markers expected below
    // share one id.
    context.head_end = context.tail_end = &fixture.end_element();
    const std::string stroke = " stroke='#ff0000' stroke-width='2px'";
    // The blanks at both ends belong to the expected text: with arrowheads the closing "/>"
    // follows a blank, without them it does not.
    const std::string markers = " marker-start='url(#markerTriangle_s1)' marker-end='url(#markerTriangle_s1)' ";
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"line", "<line x1='0' y1='0' x2='120' y2='40'" + stroke + markers + "/>"},
        {"bentConnector2", "<path d='M 0 0 L 120 0 L 120 40'" + stroke + " fill='none'" + markers + "/>"},
        {"bentConnector3",
         " <polyline points='0 0, 60 0, 60 40, 120 40' fill='transparent'" + stroke + markers + "/>"},
        // These two take the shape's fill and never carry arrowheads.
        {"bentConnector4", "<path d='M0, 0 L60, 0 L60, 20 L120, 20 L120, 40'  fill='#4472c4'" + stroke + "/>"},
        {"bentConnector5",
         "<path d='M0, 0 L60, 0 L60, 20 L60, 20 L60, 40 L120, 40'  fill='#4472c4'" + stroke + "/>"},
        {"curvedConnector3",
         "<path d='M0,0 C30,0 60,10 60,20 C60,30 90,40 120,40'  fill='#4472c4'" + stroke + markers + "/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The context is reused, and the previous round left both flips on, so they must be
        // cleared before the unflipped drawing.
        context.flip_horizontal = context.flip_vertical = false;
        EXPECT_EQ(generate_preset_shape(context, c.name), c.expected);
        // Flips are the renderer's: the text is the same.
        context.flip_horizontal = context.flip_vertical = true;
        EXPECT_EQ(generate_preset_shape(context, c.name), c.expected);
    }
}

}  // namespace
}  // namespace qelt
