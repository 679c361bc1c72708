#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(FlowchartShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        // The lower edge's second control point lies below the box.
        {"flowChartDocument", 100, 100, nullptr, "<path d='M0, 0 L100, 0 L100, 80 C50, 80 50, 110 0, 93 z' />"},
        // On a 21600 box every grid share is its own number.
        {"flowChartDocument", 21600, 21600, nullptr,
         "<path d='M0, 0 L21600, 0 L21600, 17322 C10800, 17322 10800, 23922 0, 20172 z' />"},
        {"flowChartMultidocument", 21600, 21600, nullptr,
         "<path d='M0, 3675 L18595, 3675 L18595, 18022 C9298, 18022 9298, 23542 0, 20782 z M1532, 3675 L1532, 1815 "
         "L20000, 1815 L20000, 16252 C19298, 16252 18595, 16352 18595, 16352 M2972, 1815 L2972, 0 L21600, 0 "
         "L21600, 14392 C20800, 14392 20000, 14467 20000, 14467' />"},
        {"flowChartTerminator", 216, 100, nullptr,
         "<path d='M34, 0 L181, 0 L181 0 A 34 50 0 0 1 215 50 A 34 50 0 0 1 181 100 L34, 100 L34 100 "
         "A 34 50 0 0 1 0 50 A 34 50 0 0 1 34 0 z' />"},
        // The top edge waves down (sweep flag 0) and up; arcs that follow arcs join without a blank.
        {"flowChartPunchedTape", 100, 100, nullptr,
         "<path d='M0, 10 L0 10 A 25 10 0 0 0 25 20 A 25 10 0 0 0 50 10L50 10 A 25 10 0 0 1 75 0 "
         "A 25 10 0 0 1 100 10 L100, 90 L100 90 A 25 10 0 0 0 75 80 A 25 10 0 0 0 50 90L50 90 "
         "A 25 10 0 0 1 25 100 A 25 10 0 0 1 0 90 z' />"},
        {"flowChartCollate", 100, 100, nullptr, "<path d='M0, 0 L100, 0 L0, 100 L100, 100 z' />"},
        // The double arithmetic of the guides falls just short: 100 and 304, not 101 and 303.
        {"flowChartMagneticDrum", 404, 600, nullptr,
         "<path d='M304 600 A 100 300 0 0 1 204 300 A 100 300 0 0 1 304 0L304 0 A 100 300 0 0 1 404 300 "
         "A 100 300 0 0 1 304 600 L100, 600L100 600 A 100 300 0 0 1 0 300 A 100 300 0 0 1 100 0 L304, 0' />"},
        {"flowChartMagneticDrum", 100, 60, nullptr,
         "<path d='M85 60 A 15 30 0 0 1 70 30 A 15 30 0 0 1 85 0L85 0 A 15 30 0 0 1 100 30 A 15 30 0 0 1 85 60 "
         "L15, 60L15 60 A 15 30 0 0 1 0 30 A 15 30 0 0 1 15 0 L85, 0' />"},
        {"flowChartMagneticDrum", 0, 50, nullptr,
         "<path d='M0 50 A 0 25 0 0 1 0 25 A 0 25 0 0 1 0 0L0 0 A 0 25 0 0 1 0 25 A 0 25 0 0 1 0 50 "
         "L0, 50L0 50 A 0 25 0 0 1 0 25 A 0 25 0 0 1 0 0 L0, 0' />"},
        {"flowChartOnlineStorage", 60, 40, nullptr,
         "<path d='M10, 0 L60, 0 L60 0 A 10 20 0 0 0 50 20 A 10 20 0 0 0 60 40 L10, 40 L10 40 A 10 20 0 0 1 0 20 "
         "A 10 20 0 0 1 10 0 z' />"},
        {"flowChartDelay", 100, 50, nullptr,
         "<path d='M0, 0 L50, 0 L50 0 A 50 25 0 0 1 100 25 A 50 25 0 0 1 50 50 L0, 50 z' />"},
        // An odd height: the half ellipse ends a pixel short, the line still goes to the bottom.
        {"flowChartDelay", 100, 51, nullptr,
         "<path d='M0, 0 L50, 0 L50 0 A 50 25 0 0 1 100 25 A 50 25 0 0 1 50 50 L0, 51 z' />"},
        {"flowChartDelay", 0, 0, nullptr,
         "<path d='M0, 0 L0, 0 L0 0 A 0 0 0 0 1 0 0 A 0 0 0 0 1 0 0 L0, 0 z' />"},
        {"flowChartMagneticTape", 100, 100, nullptr,
         "<path d='M50, 100 L50 100 A 50 50 0 0 1 0 50L0 50 A 50 50 0 0 1 50 0L50 0 A 50 50 0 0 1 100 50"
         "L100 50 A 50 50 0 0 1 85 85 L100, 85 L100, 100 z' />"},
        {"flowChartDisplay", 120, 60, nullptr,
         "<path d='M0, 30 L20, 0 L100, 0 L100 0 A 20 30 0 0 1 120 30 A 20 30 0 0 1 100 60 L20, 60 z' />"},
    };
    expect_golden_shapes(rows);
}

// No adjust value is read: whatever the list holds, the symbol is the same.
TEST(FlowchartShapes, AdjustValuesAreIgnored) {
    const char* names[] = {"flowChartDocument",     "flowChartMultidocument", "flowChartTerminator",
                           "flowChartPunchedTape",  "flowChartCollate",       "flowChartMagneticDrum",
                           "flowChartOnlineStorage", "flowChartDelay",        "flowChartMagneticTape",
                           "flowChartDisplay"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(draw_bare_shape(name, 120, 80, "<a:avLst><a:gd name='adj' fmla='val 90000'/></a:avLst>"),
                  draw_bare_shape(name, 120, 80));
    }
}

}  // namespace
}  // namespace qelt
