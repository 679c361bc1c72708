/*
 * Checks the pool that gives names to CSS texts while a page is rendered and writes them out as
 * one style sheet at the end. It keeps three separate groups: general classes and bullet styles,
 * both found again by their text, and numbering counters, found again by the shape they belong to.
 * The tests ask for names in a chosen order, since numbers depend on what was entered before, and
 * then compare the names, the stored styles or the whole sheet.
 */
#include "preview/css_class_pool.h"

#include "office/xml_document.h"
#include "preview/slide_deck.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(CssClassPoolTest, EqualTextsShareOneClass) {
    CCssClassPool pool;
    EXPECT_EQ(pool.get_class_name("color: #ff0000;"), "_css_1");
    EXPECT_EQ(pool.get_class_name("font-size: 18px;"), "_css_2");
    EXPECT_EQ(pool.get_class_name("color: #ff0000;"), "_css_1");
    // Classes entered under a caller's name count for the numbering of the next one.
    pool.add_class("_svg_css_1_effects", "filter: drop-shadow(1px 1px #000000);");
    EXPECT_EQ(pool.get_class_name("direction:ltr;"), "_css_4");
    // A text that also stands under an entered name gives the name that comes first.
    pool.add_class("_a", "font-size: 18px;");
    // The lookup goes through the names in string order: "_a" sorts before "_css_2" and takes over
    // its text, while "_z" below sorts after "_css_4" and changes nothing.
    EXPECT_EQ(pool.get_class_name("font-size: 18px;"), "_a");
    pool.add_class("_z", "direction:ltr;");
    EXPECT_EQ(pool.get_class_name("direction:ltr;"), "_css_4");
    // An entered name keeps its first text.
    pool.add_class("_a", "other");
    EXPECT_EQ(pool.classes().at("_a"), "font-size: 18px;");
    // A text entered only under a caller's name is found too, so no numbered class is made for it.
    EXPECT_EQ(pool.get_class_name("filter: drop-shadow(1px 1px #000000);"), "_svg_css_1_effects");
}

TEST(CssClassPoolTest, BulletStylesAreNumberedAsFirstSeen) {
    CCssClassPool pool;
    EXPECT_EQ(pool.get_bullet_class("content: '\xE2\x80\xA2 ';"), "bullet_1");
    EXPECT_EQ(pool.get_bullet_class("content: '- ';"), "bullet_2");
    EXPECT_EQ(pool.get_bullet_class("content: '\xE2\x80\xA2 ';"), "bullet_1");
}

TEST(CssClassPoolTest, OneCounterPerShape) {
    std::string xml = R"(<a:lst><a:lvl1pPr><a:buAutoNum type="alphaUcPeriod" startAt="3"/></a:lvl1pPr>)"
                      R"(<a:lvl2pPr><a:buAutoNum type="arabicPeriod"/></a:lvl2pPr>)"
                      R"(<a:lvl3pPr><a:buAutoNum type="romanLcPeriod" startAt="x"/></a:lvl3pPr>)"
                      R"(<a:lvl4pPr><a:buAutoNum type="arabicPeriod" startAt="-5"/></a:lvl4pPr></a:lst>)";
    const auto document = testing::parse_snippet(xml);
    const XML_NODE& list = document->root();
    const XML_NODE* alpha = find_xml_child(list, "a:lvl1pPr");
    const XML_NODE* arabic = find_xml_child(list, "a:lvl2pPr");
    const XML_NODE* roman = find_xml_child(list, "a:lvl3pPr");
    const XML_NODE* negative = find_xml_child(list, "a:lvl4pPr");
    // The nodes stay empty because only their addresses matter: each one stands for a different
    // shape.
    const XML_NODE shapes[4];
    CCssClassPool pool;
    EXPECT_EQ(pool.get_numbering_class(&shapes[0], alpha), "num_style_1");
    // The second paragraph of the shape keeps the counter; its own type and start are not read.
    EXPECT_EQ(pool.get_numbering_class(&shapes[0], arabic), "num_style_1");
    EXPECT_EQ(pool.get_numbering_class(&shapes[1], roman), "num_style_2");
    EXPECT_EQ(pool.get_numbering_class(&shapes[2], negative), "num_style_3");
    // A shape without level properties still gets a counter of its own.
    EXPECT_EQ(pool.get_numbering_class(&shapes[3], nullptr), "num_style_4");
    // Five calls for four shapes leave four styles. This has to be an ASSERT, as the lines below
    // index into the list.
    ASSERT_EQ(pool.numbering_styles().size(), 4u);
    EXPECT_EQ(pool.numbering_styles()[0].start, 3);
    EXPECT_TRUE(pool.numbering_styles()[0].upper_alpha);
    // "x" is no number, so the start falls back to 1; a negative start, as in the third style, is
    // kept.
    EXPECT_EQ(pool.numbering_styles()[1].start, 1);
    EXPECT_FALSE(pool.numbering_styles()[1].upper_alpha);
    EXPECT_EQ(pool.numbering_styles()[2].start, -5);
}

TEST(CssClassPoolTest, StyleSheetOfClassesCountersAndBullets) {
    std::string xml = R"(<a:lvl1pPr><a:buAutoNum type="alphaUcPeriod" startAt="3"/></a:lvl1pPr>)";
    const auto document = testing::parse_snippet(xml);
    const XML_NODE shapes[2];
    CCssClassPool pool;
    EXPECT_EQ(write_class_pool_styles(pool), "");
    // Ten classes are needed to show the order of the sheet: names sort as strings, which puts
    // _css_10 between _css_1 and _css_2.
    for (int i = 1; i <= 10; ++i)
        pool.get_class_name("z-index: " + std::to_string(i) + ";");
    // The root of this snippet is itself the level element, so it is passed directly. Its start of
    // 3 is written as a reset to 2; the shape after it starts at 1 and needs no value.
    pool.get_numbering_class(&shapes[0], &document->root());
    pool.get_numbering_class(&shapes[1], nullptr);
    // Entered against their sorting order on purpose: "b" is numbered first, yet the sheet lists
    // bullet styles by text and begins with "a".
    pool.get_bullet_class("content: 'b';");
    pool.get_bullet_class("content: 'a';");
    EXPECT_EQ(write_class_pool_styles(pool),
              "section ._css_1{ z-index: 1;}\n"
              "section ._css_10{ z-index: 10;}\n"
              "section ._css_2{ z-index: 2;}\n"
              "section ._css_3{ z-index: 3;}\n"
              "section ._css_4{ z-index: 4;}\n"
              "section ._css_5{ z-index: 5;}\n"
              "section ._css_6{ z-index: 6;}\n"
              "section ._css_7{ z-index: 7;}\n"
              "section ._css_8{ z-index: 8;}\n"
              "section ._css_9{ z-index: 9;}\n"
              ".pptx-wrapper{counter-reset: num_idx_1 2 num_idx_2}\n"
              "span.num_style_1:before{counter-increment: num_idx_1; content: counter(num_idx_1, upper-alpha) '. ';}\n"
              "span.num_style_2:before{counter-increment: num_idx_2; content: counter(num_idx_2) '. ';}\n"
              "span.bullet_2:before{content: 'a';}\n"
              "span.bullet_1:before{content: 'b';}\n");
}

}  // namespace
}  // namespace qelt
