/*
 * Checks how the transform XML of a drawing becomes CSS position and size text, one stage at a
 * time. Each test parses a small a:xfrm string and passes the document root on. Its attributes are
 * read into optional integers, a group's extents become optional scales, and a stack of such
 * frames then maps a child's coordinates and sizes. The tests share no state; small helpers in
 * between build frames and placements from XML, so table rows can stay plain text.
 */
#include "preview/shape_transform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "office/xml_document.h"

namespace qelt {
namespace {

TEST(ShapeTransform, ReadsEachAttributeOnItsOwn) {
    using O = std::optional<std::int32_t>;
    struct Case {
        const char* xml;
        // An empty optional means the attribute gave no value, which is distinct from 0: cy='0'
        // must come back as 0, not as empty.
        O off_x, off_y, ext_cx, ext_cy, child_off_x, child_off_y, child_ext_cx, child_ext_cy;
    };
    // A repeated a:off overwrites just the attributes it carries, so x becomes 3 while y stays 2.
    // 2147483648 is one past the 32-bit maximum and is dropped, whereas ' 12abc' still yields 12
    // from its leading digits.
    const Case cases[] = {
        {"<a:xfrm><a:off x='914400' y='457200'/><a:ext cx='952500' cy='0'/></a:xfrm>", 914400, 457200, 952500, 0, {}, {},
         {}, {}},
        {"<a:xfrm><a:off x='1'/><a:chOff x='-5' y='6'/><a:chExt cx='7' cy='8'/></a:xfrm>", 1, {}, {}, {}, -5, 6, 7, 8},
        {"<a:xfrm><a:off x='1' y='2'/><a:off x='3'/></a:xfrm>", 3, 2, {}, {}, {}, {}, {}, {}},
        // Values that hold no 32-bit integer leave their field out instead of ending the page.
        {"<a:xfrm><a:off x='wide' y='2147483648'/><a:ext cx=' 12abc' cy=''/></a:xfrm>", {}, {}, 12, {}, {}, {}, {}, {}},
        {"<a:xfrm><p:off x='1' y='2'/><a:rot val='3'/></a:xfrm>", {}, {}, {}, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string bytes = c.xml;
        CXmlDocument document;
        // A failed parse ends the whole test here, so later rows would not run.
        ASSERT_TRUE(document.parse(bytes));
        const ShapeTransform t = read_transform(document.root());
        EXPECT_EQ(t.off_x, c.off_x);
        EXPECT_EQ(t.off_y, c.off_y);
        EXPECT_EQ(t.ext_cx, c.ext_cx);
        EXPECT_EQ(t.ext_cy, c.ext_cy);
        EXPECT_EQ(t.child_off_x, c.child_off_x);
        EXPECT_EQ(t.child_off_y, c.child_off_y);
        EXPECT_EQ(t.child_ext_cx, c.child_ext_cx);
        EXPECT_EQ(t.child_ext_cy, c.child_ext_cy);
    }
}

ShapeTransform parse_transform(const std::string& xml) {
    CXmlDocument document;
    // ASSERT_TRUE needs a function returning void, so a failed parse is recorded here and
    // execution still goes on to the read.
    EXPECT_TRUE(document.parse(xml));
    return read_transform(document.root());
}

GROUP_FRAME group_of(const std::string& xml) { return make_group_frame(parse_transform(xml)); }

struct PLACEMENT {
    std::optional<std::string> position;
    std::optional<std::string> size;
};

PLACEMENT place(const std::string& xml, const GROUP_FRAME_STACK& stack) {
    CXmlDocument document;
    EXPECT_TRUE(document.parse(xml));
    // The two texts are independent: either can be empty while the other is set.
    return {format_position_style(document.root(), stack), format_size_style(document.root(), stack)};
}

TEST(GroupFrame, ScalesOnlyWhenEveryExtentIsKnownAndDiffers) {
    struct Case {
        const char* xml;
        std::optional<double> scale_x, scale_y;
    };
    // Both scales are set or neither is. One differing axis is enough, so 100/100 and 200/100 give
    // 1.0 and 2.0, but a zero or absent child extent on one axis removes both.
    const Case cases[] = {
        {"<a:xfrm><a:ext cx='1905000' cy='952500'/><a:chExt cx='3810000' cy='1905000'/></a:xfrm>", 0.5, 0.5},
        {"<a:xfrm><a:ext cx='100' cy='200'/><a:chExt cx='100' cy='200'/></a:xfrm>", {}, {}},
        {"<a:xfrm><a:ext cx='100' cy='200'/><a:chExt cx='0' cy='200'/></a:xfrm>", {}, {}},
        {"<a:xfrm><a:ext cx='100' cy='200'/><a:chExt cx='50'/></a:xfrm>", {}, {}},
        {"<a:xfrm><a:ext cx='100' cy='200'/><a:chExt cx='100' cy='100'/></a:xfrm>", 1.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const GROUP_FRAME frame = group_of(c.xml);
        // Exact comparison works because 0.5, 1.0 and 2.0 have exact binary forms.
        EXPECT_EQ(frame.scale_x, c.scale_x);
        EXPECT_EQ(frame.scale_y, c.scale_y);
    }
}

// Angles come in 60000ths of a degree: -90000 is -1.5 degrees and gives -1, where rounding down
// would give -2.
TEST(GroupFrame, AnglesTruncateTowardZero) {
    EXPECT_EQ(angle_to_degrees(5400000), 90);
    EXPECT_EQ(angle_to_degrees(-90000), -1);
    EXPECT_EQ(angle_to_degrees(59999), 0);
    EXPECT_EQ(angle_to_degrees(-5400000), -90);
}

TEST(GroupFrame, PositionsMapThroughTheInnermostChildOffsetAndEveryScale) {
    const GROUP_FRAME half_from_million =
        group_of("<a:xfrm><a:ext cx='1' cy='1'/><a:chOff x='1000000' y='0'/><a:chExt cx='2' cy='2'/></a:xfrm>");
    // Equal extents leave this frame without scales, yet its child offset is still subtracted: 30
    // - 10 = 20 and 30 - 20 = 10.
    const GROUP_FRAME unscaled = group_of("<a:xfrm><a:ext cx='5' cy='5'/><a:chOff x='10' y='20'/>"
                                          "<a:chExt cx='5' cy='5'/></a:xfrm>");
    EXPECT_EQ(map_group_x(1952500, {}), 1952500);
    // (1952500 - 1000000) × 0.5 = 476250. The offset is removed before scaling.
    EXPECT_EQ(map_group_x(1952500, {half_from_million}), 476250);
    EXPECT_EQ(map_group_x(30, {unscaled}), 20);
    EXPECT_EQ(map_group_y(30, {unscaled}), 10);
    // Only the innermost child offset counts; the scales multiply.
    EXPECT_EQ(map_group_x(1000, {half_from_million, unscaled}), 495);
    // Nested scales multiply, 0.5 × 0.5, and an empty stack gives the neutral factor 1.
    EXPECT_DOUBLE_EQ(group_scale_x({half_from_million, half_from_million}), 0.25);
    EXPECT_DOUBLE_EQ(group_scale_y({}), 1.0);
    // A distance beyond 32 bits is held at the int's bound rather than wrapping.
    const GROUP_FRAME far = group_of("<a:xfrm><a:chOff x='-2147483648' y='0'/></a:xfrm>");
    EXPECT_EQ(map_group_x(2147483647, {far}), 2147483647);
}

TEST(GroupFrame, PositionAndSizeTexts) {
    const GROUP_FRAME half = group_of("<a:xfrm><a:ext cx='1905000' cy='952500'/><a:chExt cx='3810000' cy='1905000'/>"
                                      "</a:xfrm>");
    struct Case {
        const char* xml;
        // Outermost group first, innermost last.
        GROUP_FRAME_STACK stack;
        std::optional<std::string> position, size;
    };
    // One pixel is 9525 units, rounded to nearest: 14288 is just over 1.5 pixels and becomes 2. A
    // height of 0 is written as 1px, while a width of 0 stays 0px.
    const Case cases[] = {
        {"<a:xfrm><a:off x='914400' y='457200'/></a:xfrm>", {}, "top: 48px; left: 96px;", {}},
        {"<a:xfrm><a:ext cx='952500' cy='0'/></a:xfrm>", {}, {}, "width: 100px; height: 1px;"},
        {"<a:xfrm><a:ext cx='0' cy='952500'/></a:xfrm>", {}, {}, "width: 0px; height: 100px;"},
        {"<a:xfrm><a:ext cx='14288' cy='9525'/></a:xfrm>", {}, {}, "width: 2px; height: 1px;"},
        {"<a:xfrm><a:off x='952500' y='0'/><a:ext cx='952500' cy='952500'/></a:xfrm>", {half}, "top: 0px; left: 50px;",
         "width: 50px; height: 50px;"},
        {"<a:xfrm><a:ext cx='952500' cy='952500'/></a:xfrm>", {half, half}, {}, "width: 25px; height: 25px;"},
        // The first "a:off" places the drawing; one without both coordinates places nothing.
        {"<a:xfrm><a:off x='9525' y='19050'/><a:off x='0' y='0'/></a:xfrm>", {}, "top: 2px; left: 1px;", {}},
        {"<a:xfrm><a:off x='9525'/><a:ext cx='9525'/></a:xfrm>", {}, {}, {}},
        // Numbers that do not convert leave the text out instead of ending the page.
        {"<a:xfrm><a:off x='x' y='0'/><a:ext cx='9525' cy='initial'/></a:xfrm>", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const PLACEMENT placement = place(c.xml, c.stack);
        EXPECT_EQ(placement.position, c.position);
        EXPECT_EQ(placement.size, c.size);
    }
}

}  // namespace
}  // namespace qelt
