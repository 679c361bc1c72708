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
        O off_x, off_y, ext_cx, ext_cy, child_off_x, child_off_y, child_ext_cx, child_ext_cy;
    };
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

}  // namespace
}  // namespace qelt
