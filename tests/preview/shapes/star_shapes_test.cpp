#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr const char* kStar4 = "<path d='M0, 40 L42, 33 L50, 0 L58, 33 L100, 40 L58, 47 L50, 80 L42, 47 z' />";

TEST(StarShapes, Golden) {
    const GOLDEN_SHAPE rows[] = {
        {"star4", 100, 80, nullptr, kStar4},
        {"star4", 100, 80, "<a:avLst><a:gd name='adj' fmla='val 12500'/></a:avLst>", kStar4},
        // Below zero the inner vertices collapse onto the centre.
        {"star4", 100, 80, "<a:avLst><a:gd name='adj' fmla='val -5'/></a:avLst>",
         "<path d='M0, 40 L50, 40 L50, 0 L50, 40 L100, 40 L50, 40 L50, 80 L50, 40 z' />"},
        {"star5", 100, 100, nullptr,
         "<path d='M0, 38 L38, 38 L50, 0 L62, 38 L100, 38 L69, 62 L81, 100 L50, 76 L19, 100 L31, 62 z' />"},
        {"star6", 100, 100, nullptr,
         "<path d='M 0 25 L 33 25 L 50 0 L 67 25 L 100 25 L 83 50 L 100 75 L 67 75 L 50 100 L 33 75 L 0 75 L 17 50 "
         "z' />"},
        {"star8", 100, 100, nullptr,
         "<path d='M0, 50 L16, 36 L15, 15 L36, 16 L50, 0 L64, 16 L85, 15 L84, 36 L100, 50 L84, 64 L85, 85 L64, 84 "
         "L50, 100 L36, 84 L15, 85 L16, 64 z' />"},
        {"star8", 7, 7, nullptr,
         "<path d='M0, 3 L2, 3 L1, 1 L3, 2 L3, 0 L3, 2 L5, 1 L4, 3 L7, 3 L4, 3 L5, 5 L3, 4 L3, 7 L3, 4 L1, 5 L2, 3 "
         "z' />"},
        {"star12", 100, 100, nullptr,
         "<path d='M0 50 L 14 40 L 7 25 L 23 23 L 25 7 L 40 14 L 50 0 L 60 14 L 75 7 L 77 23 L 93 25 L 86 40 L 100 "
         "50 L 86 60 L 93 75 L 77 77 L 75 93 L 60 86 L 50 100 L 40 86 L 25 93 L 23 77 L 7 75 L 14 60 z' />"},
        // Without inner radius every inner vertex is the centre.
        {"star12", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 0'/></a:avLst>",
         "<path d='M0 50 L 50 50 L 7 25 L 50 50 L 25 7 L 50 50 L 50 0 L 50 50 L 75 7 L 50 50 L 93 25 L 50 50 L 100 "
         "50 L 50 50 L 93 75 L 50 50 L 75 93 L 50 50 L 50 100 L 50 50 L 25 93 L 50 50 L 7 75 L 50 50 z' />"},
        {"irregularSeal1", 100, 50, nullptr,
         "<path d='M50, 13 L67, 0 L65, 12 L85, 10 L77, 16 L97, 18 L81, 24 L100, 30 L77, 29 L84, 41 L64, 33 L61, 45 "
         "L48, 34 L39, 50 L35, 36 L22, 40 L26, 32 L0, 33 L17, 27 L0, 19 L21, 17 L1, 5 L33, 14 L38, 5 z' />"},
        {"star8", 0, 0, nullptr,
         "<path d='M0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 L0, 0 "
         "z' />"},
    };
    expect_golden_shapes(rows);
}

TEST(StarShapes, VerticesJustLeftOfTheBoxAreWrittenMinusZero) {
    const std::string star7 = draw_bare_shape("star7", 100, 100);
    const std::string star10 = draw_bare_shape("star10", 100, 100);
    EXPECT_TRUE(star7.starts_with("<path d='M -0 64 L ")) << star7;
    EXPECT_TRUE(star10.starts_with("<path d='M -0 35 L ")) << star10;
    // Its last-but-one vertex.
    const std::size_t last = star10.rfind(" L ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(star10.rfind(" L -0 65", last - 1), star10.rfind(" L ", last - 1)) << star10;
}

TEST(StarShapes, AdjustValuesByPositionAndByName) {
    const SAME_SHAPE rows[] = {
        // Above its limit the inner radius is that of the limit.
        {"star4", 100, 80, "<a:avLst><a:gd name='adj' fmla='val 90000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 50000'/></a:avLst>"},
        // The stars read by position take the first guide whatever its name.
        {"star8", 100, 80, "<a:avLst><a:gd name='hf' fmla='val 10000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 10000'/></a:avLst>"},
        {"star16", 100, 80, "<a:avLst><a:gd name='x' fmla='val 10000'/><a:gd name='adj' fmla='val 30000'/></a:avLst>",
         "<a:avLst><a:gd name='adj' fmla='val 10000'/></a:avLst>"},
        // The stars read by name find every name in any order, and the last of a name wins.
        {"star5", 100, 80,
         "<a:avLst><a:gd name='vf' fmla='val 90000'/><a:gd name='adj' fmla='val 10000'/>"
         "<a:gd name='hf' fmla='val 80000'/></a:avLst>",
         "<a:avLst><a:gd name='hf' fmla='val 80000'/><a:gd name='vf' fmla='val 1'/>"
         "<a:gd name='adj' fmla='val 10000'/><a:gd name='vf' fmla='val 90000'/></a:avLst>"},
        // The stars read by name ignore a first guide of another name.
        {"star6", 100, 80, "<a:avLst><a:gd name='adj1' fmla='val 9000'/></a:avLst>", "<a:avLst/>"},
        // A formula that gives no number leaves its one value at the default.
        {"star7", 100, 80,
         "<a:avLst><a:gd name='adj' fmla='val x'/><a:gd name='hf' fmla='val 90000'/></a:avLst>",
         "<a:avLst><a:gd name='hf' fmla='val 90000'/></a:avLst>"},
    };
    expect_same_shapes(rows);
    // Each of the three names of the five-pointed star is read.
    for (const char* list : {"<a:avLst><a:gd name='vf' fmla='val 90000'/></a:avLst>",
                             "<a:avLst><a:gd name='hf' fmla='val 90000'/></a:avLst>",
                             "<a:avLst><a:gd name='adj' fmla='val 9000'/></a:avLst>"})
        EXPECT_NE(draw_bare_shape("star5", 100, 80, list), draw_bare_shape("star5", 100, 80)) << list;
}

TEST(StarShapes, InnerVerticesOfTheFullRadiusLeaveTheBox) {
    const std::string star6 = draw_bare_shape("star6", 100, 100, "<a:avLst><a:gd name='adj' fmla='val 50000'/></a:avLst>");
    EXPECT_NE(star6.find(" L 108 50 "), std::string::npos) << star6;
    EXPECT_NE(star6.find(" L -8 50 z'"), std::string::npos) << star6;
}

TEST(StarShapes, OnlyTheFourPointedStarCarriesLineEnds) {
    CShapeFixture fixture(std::nullopt);
    CShapeGeneratorContext& context = fixture.context();
    context.width = 100;
    context.height = 80;
    context.tail_end = &fixture.end_element();
    EXPECT_EQ(generate_preset_shape(context, "star4"),
              "<path d='M0, 40 L42, 33 L50, 0 L58, 33 L100, 40 L58, 47 L50, 80 L42, 47 z'  "
              "marker-end='url(#markerTriangle_s1)' />");
    EXPECT_EQ(generate_preset_shape(context, "star5").find("marker"), std::string::npos);
}

TEST(StarShapes, IntegerGuidesOfTheLargestBoxDoNotOverflow) {
    // Sides beyond 32767 are held to it first; the guides' products (hc · 99518 and the seals'
    // w · 21600) run in 64 bits.
    for (const char* name : {"star16", "star24", "star32", "irregularSeal1", "irregularSeal2"}) {
        SCOPED_TRACE(name);
        const std::string largest = draw_bare_shape(name, 32767, 32767);
        ASSERT_FALSE(largest.empty());
        EXPECT_EQ(draw_bare_shape(name, 100000, 100000), largest);
        EXPECT_EQ(largest.find('-'), std::string::npos) << largest;
    }
    EXPECT_NE(draw_bare_shape("star32", 32767, 32767).find(" L16383, 0 L"), std::string::npos);
}

}  // namespace
}  // namespace qelt
