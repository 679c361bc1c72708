#include "preview/shapes/shape_fixture.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// The cloud's outline at 100 × 100 is known by its first and last bumps.
constexpr std::string_view kCloudStart = "<path d='M9, 33 L9 33 A 15 21 0 0 1 21 10 A 15 21 0 0 1 28 11L29 11 A 12 16";
constexpr std::string_view kCloudEnd = "L3 61 A 10 13 0 0 1 -2 45 A 10 13 0 0 1 7 38 z";

// The three circles of the default tail (30, 112); they overlap, as the spacing comes out negative.
constexpr std::string_view kDefaultCircles =
    "M32 112 A 2 2 0 0 1 30 114 A 2 2 0 0 1 28 112 A 2 2 0 0 1 30 110 A 2 2 0 0 1 32 112 z M35, 109 L35 109 "
    "A 5 5 0 0 1 30 114 A 5 5 0 0 1 25 109 A 5 5 0 0 1 30 104 A 5 5 0 0 1 35 109 z M41, 100 L41 100 "
    "A 8 8 0 0 1 33 108 A 8 8 0 0 1 25 100 A 8 8 0 0 1 33 92 A 8 8 0 0 1 41 100 z";

TEST(CloudShapes, OutlineOfElevenBumps) {
    const std::string cloud = draw_bare_shape("cloud", 100, 100);
    EXPECT_TRUE(cloud.starts_with(kCloudStart)) << cloud;
    EXPECT_TRUE(cloud.ends_with(std::string(kCloudEnd) + "' />")) << cloud;
    // The plain cloud reads no adjust value.
    EXPECT_EQ(draw_bare_shape("cloud", 100, 100, "<a:avLst><a:gd name='adj1' fmla='val 90000'/></a:avLst>"), cloud);
}

TEST(CloudShapes, CalloutAddsThreeCirclesAfterTheOutline) {
    const std::string cloud = draw_bare_shape("cloud", 100, 100);
    const std::string outline = cloud.substr(0, cloud.size() - std::string_view("' />").size());
    EXPECT_EQ(draw_bare_shape("cloudCallout", 100, 100), outline + std::string(kDefaultCircles) + "' />");
    EXPECT_EQ(draw_bare_shape("cloudCallout", 100, 100, "<a:avLst/>"), outline + std::string(kDefaultCircles) + "' />");
}

TEST(CloudShapes, CalloutsWithoutDirectionOrDistanceAreNotDrawn) {
    struct CASE {
        const char* label;
        int width;
        int height;
        const char* adjust_list;
    };
    const CASE cases[] = {
        // The tail on the centre gives no direction.
        {"tail on the centre", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 0'/></a:avLst>"},
        {"no box", 0, 0, nullptr},
        // The tail at the bottom of the ellipse: the distance g is 0 and the circles' step divides by it.
        {"tail on the ellipse", 100, 100,
         "<a:avLst><a:gd name='adj1' fmla='val 0'/><a:gd name='adj2' fmla='val 50000'/></a:avLst>"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        const auto list = c.adjust_list ? std::optional<std::string_view>(c.adjust_list) : std::nullopt;
        EXPECT_EQ(draw_bare_shape("cloudCallout", c.width, c.height, list), "");
    }
}

// A tail hundreds of millions of pixels away: gx·gx + gy·gy is near 10^18, far past 32 bits.
TEST(CloudShapes, FarTailStillGivesCircles) {
    const std::string text =
        draw_bare_shape("cloudCallout", 32767, 32767,
                        "<a:avLst><a:gd name='adj1' fmla='val 2147483647'/><a:gd name='adj2' fmla='val 2147483647'/>"
                        "</a:avLst>");
    // The smallest circle sits on the tail point (16383 + 703665966, the same for y), radius 910.
    EXPECT_NE(text.find("zM703683259 703682349 A 910 910 0 0 1 703682349 703683259"), std::string::npos) << text;
}

}  // namespace
}  // namespace qelt
