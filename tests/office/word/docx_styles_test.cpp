/*
 * Checks how the styles, numbering and font table parts turn parsed XML into lists and maps. Each
 * test attaches a part to a tree, reads it, and then compares item kinds, sizes and keys. Styles
 * stay in a list where duplicates survive, while numbering entries and fonts go into maps where
 * the first entry with a key wins and one without a key is not filed.
 */
#include "office/word/docx_styles.h"
#include "office/word/docx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::kinds_of;
using testing::parse_xml;

// Points a part head at a parsed tree, as the loader does after checking the root.
template <class PART>
void attach(PART& part, const testing::PARSED_XML& parsed) {
    // The part keeps a bare pointer, so the parsed tree has to outlive every use of the part.
    part.head.root = &parsed.root();
}

TEST(DocxStyles, StylesDefaultsAndLatentStyles) {
    const auto parsed = parse_xml(
        "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val=\"en\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault/><w:unknown/></w:docDefaults><w:latentStyles><w:lsdException/></w:latentStyles>"
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:name w:val=\"a\"/><w:basedOn w:val=\"N\"/>"
        "<w:next w:val=\"A\"/><w:pPr><w:jc/></w:pPr><w:rPr/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"A\"><w:tblPr><w:tblInd/></w:tblPr><w:tblStylePr><w:tblPr><w:x/>"
        "</w:tblPr></w:tblStylePr><w:tcPr><w:x/></w:tcPr><w:rPr><w:b/></w:rPr></w:style></w:styles>");
    CDocxStylesPart styles;
    attach(styles, *parsed);
    ASSERT_EQ(styles.read(), "");
    // The order is defaults, latent styles, then two styles. This must hold before going on,
    // because the code below steps the iterator and calls std::get with fixed indexes, which
    // throws on another kind.
    ASSERT_EQ(kinds_of(styles.items), "1200");
    auto item = styles.items.begin();
    const DOCX_DOC_DEFAULTS& defaults = std::get<1>(*item);
    // Only the run defaults make an item; the empty paragraph defaults and the unknown element
    // leave none.
    EXPECT_EQ(kinds_of(defaults.items), "1");
    EXPECT_EQ(std::get<1>(defaults.items.front()).items.front().children.size(), 1u);
    ++item;
    EXPECT_EQ(std::get<2>(*item).children.size(), 1u);
    // Both styles with the same id stay, in document order; empty run properties are left out.
    const DOCX_STYLE& paragraph_style = std::get<0>(*++item);
    // Five children give three items, so one more besides the empty run properties leaves none.
    EXPECT_EQ(kinds_of(paragraph_style.items), "001");
    const DOCX_STYLE& table_style = std::get<0>(*++item);
    EXPECT_EQ(kinds_of(table_style.items), "32");
    // Shows that kind 3 is the style's own table properties, not the ones nested in w:tblStylePr.
    EXPECT_EQ(std::get<3>(table_style.items.front()).node->name, "w:tblPr");
}

TEST(DocxStyles, NumberingFilesEntriesUnderTheirIdsAsWritten) {
    const auto parsed = parse_xml(
        "<w:numbering><w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape/></w:pict></w:numPicBullet>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"x\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:numFmt w:val=\"decimal\"/><w:pPr/><w:rPr/><w:legacy><w:x/></w:legacy></w:lvl><w:lvl w:ilvl=\"1\"/>"
        "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl/></w:abstractNum>"
        "<w:abstractNum><w:lvl/></w:abstractNum>"
        "<w:num w:numId=\"a&amp;b\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride/>"
        "</w:lvlOverride><w:lvlOverride w:ilvl=\"1\"/></w:num><w:num><w:abstractNumId w:val=\"2\"/></w:num></w:numbering>");
    CDocxNumberingPart numbering;
    attach(numbering, *parsed);
    ASSERT_EQ(numbering.read(), "");
    // Three definitions leave one entry: two share id 1 and the third has no id.
    ASSERT_EQ(numbering.abstract_nums.size(), 1u);
    const DOCX_ABSTRACT_NUM& abstract_num = numbering.abstract_nums.at("1");
    // Two levels tell the first definition from its duplicate, which has one. The w:multiLevelType
    // element adds no item.
    ASSERT_EQ(abstract_num.items.size(), 2u);  // the first of the two with id 1
    EXPECT_EQ(kinds_of(abstract_num.items.front().items), "0012");
    ASSERT_EQ(numbering.nums.size(), 1u);
    // The key keeps the entity as it stands in the XML, so a lookup with a decoded "a&b" would
    // miss.
    const DOCX_NUM& num = numbering.nums.at("a&amp;b");
    // Both level overrides leave no item, only the reference to the abstract definition.
    ASSERT_EQ(num.items.size(), 1u);
    EXPECT_EQ(num.items.front()->name, "w:abstractNumId");
    ASSERT_EQ(numbering.picture_bullets.size(), 1u);
    // A picture bullet is filed under its id even when its item list is empty.
    EXPECT_TRUE(numbering.picture_bullets.at("0").items.empty());
}

TEST(DocxStyles, FontTableFilesNamedFontsOnly) {
    const auto parsed = parse_xml(
        "<w:fonts><w:font w:name=\"Calibri\"><w:panose1 w:val=\"0\"/><w:family w:val=\"swiss\"/></w:font>"
        "<w:font><w:family/></w:font><w:font w:name=\"Calibri\"/><w:other w:name=\"X\"/></w:fonts>");
    CDocxFontTablePart fonts;
    attach(fonts, *parsed);
    ASSERT_EQ(fonts.read(), "");
    ASSERT_EQ(fonts.fonts.size(), 1u);
    // Two children prove that the first Calibri was kept, as the later one is empty.
    EXPECT_EQ(fonts.fonts.at("Calibri").children.size(), 2u);
}

}  // namespace
}  // namespace qelt
