/*
 * Turns small DrawingML theme texts into scheme lists and checks what is kept. The fixture holds
 * the XML text, the parsed document and both results, and its helper parses first and then hands
 * the document's root to read_theme. An empty string means success, after which the tests look at
 * the root pointer and at the items in source order.
 */
#include "office/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

class ThemeTest : public ::testing::Test {
protected:
    std::string read(std::string xml) {
        // The text goes into a member, not a local, so that string views and node pointers taken
        // from the parse still have their source when the test looks at them.
        bytes_ = std::move(xml);
        EXPECT_TRUE(document_.parse(bytes_));
        return read_theme(document_.root(), root_, items_);
    }

    std::string bytes_;
    CXmlDocument document_;
    const XML_NODE* root_ = nullptr;
    std::list<THEME_ITEM> items_;
};

TEST_F(ThemeTest, ThemeWithAllSchemes) {
    ASSERT_EQ(read("<a:theme name=\"t\"><a:themeElements>"
                   "<a:clrScheme name=\"c\">"
                   "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                   "<a:lt1><a:sysClr val=\"window\"/><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
                   "<a:dk2><a:schemeClr val=\"x\"/><a:srgbClr val=\"1f497d\"/></a:dk2>"
                   "<a:accent1><a:srgbClr val=\"12345\"/></a:accent1>"
                   "<a:accent1><a:srgbClr val=\"ABCDEF\"/></a:accent1>"
                   "<a:extLst><a:ext/></a:extLst><x:hlink><a:srgbClr val=\"000001\"/></x:hlink>"
                   "</a:clrScheme>"
                   "<a:fontScheme><a:minorFont><a:latin/><a:ea/></a:minorFont><a:majorFont><a:latin/></a:majorFont>"
                   "</a:fontScheme>"
                   "<a:fmtScheme><a:fillStyleLst><a:solidFill/><a:gradFill/></a:fillStyleLst>"
                   "<a:lnStyleLst><a:ln/><a:ln/><a:ln/><a:extLst/></a:lnStyleLst>"
                   "<a:effectStyleLst><a:effectStyle/></a:effectStyleLst><a:bgFillStyleLst><a:noFill/>"
                   "</a:bgFillStyleLst><a:fillStyleLst/></a:fmtScheme>"
                   "</a:themeElements><a:objectDefaults/></a:theme>"),
              "");
    EXPECT_EQ(root_, &document_.root());
    ASSERT_EQ(items_.size(), 3u);
    auto item = items_.begin();
    ASSERT_EQ(item->index(), 0u);
    const auto& colors = std::get<0>(*item).colors;
    // lt1 is missing: its a:sysClr has no lastClr, and the a:srgbClr after it is not taken
    // instead. dk2 does get past its a:schemeClr, and x:hlink gives no entry under its other
    // prefix.
    EXPECT_EQ(colors, (std::map<std::string_view, std::string_view>{
                          {"dk1", "000000"}, {"dk2", "1f497d"}, {"accent1", "ABCDEF"}}));

    ASSERT_EQ((++item)->index(), 1u);
    const auto& fonts = std::get<1>(*item).collections;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts.front().index(), 1u);
    EXPECT_EQ(std::get<1>(fonts.front()).children.size(), 2u);
    EXPECT_EQ(fonts.back().index(), 0u);

    ASSERT_EQ((++item)->index(), 2u);
    std::vector<std::size_t> kinds;
    std::vector<std::size_t> sizes;
    // Lists keep their source order, and the second a:fillStyleLst stays a separate, empty entry.
    // The line list counts 3 for its three a:ln, without the a:extLst beside them.
    for (const DML_STYLE_LIST& list : std::get<2>(*item).lists) {
        kinds.push_back(list.index());
        // Kind 3 is reported as 0 without a visit, so the content of the effect list is not
        // compared.
        sizes.push_back(list.index() == 3 ? 0 : std::visit([](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, XML_NODE_GROUP>) return v.children.size();
            return std::size_t{0};
        }, list));
    }
    EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 2, 3, 1, 0}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 3, 0, 1, 0}));
}

TEST_F(ThemeTest, ThemeWithoutElementsIsEmpty) {
    // A theme without a:themeElements is a success with no items, and the root is still set.
    EXPECT_EQ(read("<a:theme/>"), "");
    EXPECT_TRUE(items_.empty());
    EXPECT_EQ(root_, &document_.root());
}

TEST_F(ThemeTest, OverrideReadsItsOwnChildren) {
    // An override has no a:themeElements level: its schemes lie directly under the root.
    EXPECT_EQ(read("<a:themeOverride><a:clrScheme><a:dk1><a:srgbClr val=\"000000\"/></a:dk1></a:clrScheme>"
                   "</a:themeOverride>"),
              "");
    ASSERT_EQ(items_.size(), 1u);
    EXPECT_EQ(items_.front().index(), 0u);
}

TEST_F(ThemeTest, OtherRootIsIncorrect) {
    // The root's name decides, so the a:themeElements inside this chart is not looked for.
    EXPECT_EQ(read("<c:chartSpace><a:themeElements/></c:chartSpace>"), kIncorrectTheme);
    EXPECT_TRUE(items_.empty());
    EXPECT_EQ(root_, nullptr);
}

}  // namespace
}  // namespace qelt
