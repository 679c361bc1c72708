/*
 * Checks what CDocxDocument derives from a loaded main part: ids for its parts, a mask over those
 * ids, and the sections with their header and footer. The main part is filled by hand, without a
 * package, and has to be complete before the document is built, because the constructor does the
 * work. It also has to outlive the document, whose sections point into it.
 */
#include "office/word/docx_document.h"
#include "office/word/docx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::parse_xml;

TEST(DocxDocument, PartIdsOfHeadersAndFooters) {
    CDocxMainPart main_part;
    // Filled out of order on purpose: the ids below follow the map's order, not the order of
    // insertion.
    for (const char* id : {"rId3", "rId1", "rId2"}) main_part.headers[id] = std::make_unique<CDocxHeaderFooterPart>();
    for (const char* id : {"rId9", "rId10"}) main_part.footers[id] = std::make_unique<CDocxHeaderFooterPart>();
    const CDocxDocument document(main_part);
    EXPECT_EQ(main_part.footnotes.head.id, 0x80000000u);
    EXPECT_EQ(main_part.head.id, 0u);
    // Headers in the order of their relationship ids, then footers.
    EXPECT_EQ(main_part.headers.at("rId1")->head.id, 0xC0000000u);
    EXPECT_EQ(main_part.headers.at("rId2")->head.id, 0xC0000800u);
    EXPECT_EQ(main_part.headers.at("rId3")->head.id, 0xC0001000u);
    // Relationship ids compare as text, so "rId10" comes before "rId9".
    EXPECT_EQ(main_part.footers.at("rId10")->head.id, 0xC0002000u);
    EXPECT_EQ(main_part.footers.at("rId9")->head.id, 0xC0003000u);
    // The bare mask 0xE0000000 joined with the bits the five ids use: 0x0800, 0x1000 and 0x2000
    // give 0x3800.
    EXPECT_EQ(document.part_id_mask(), 0xE0003800u);
}

TEST(DocxDocument, PartIdFormula) {
    struct Case {
        std::uint32_t index;
        std::uint32_t id;
    };
    // The cases fit an index whose 14 bits are reversed: 1 is the lowest bit and becomes 0x2000, 4
    // is the third and becomes 0x0800, and 16383 has all 14 set. Indexes 0 to 4 thus give 0,
    // 0x2000, 0x1000, 0x3000 and 0x0800; the test above sees these five values in rising order.
    const Case cases[] = {{0, 0xC0000000u}, {1, 0xC0002000u}, {2, 0xC0001000u}, {3, 0xC0003000u},
                          {4, 0xC0000800u}, {16383, 0xC0003FFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(header_footer_part_id(c.index), c.id);
    }
    // A document without headers and footers keeps the bare mask.
    CDocxMainPart main_part;
    EXPECT_EQ(CDocxDocument(main_part).part_id_mask(), 0xE0000000u);
}

TEST(DocxDocument, SectionsTakeTheirDefaultHeaderAndFooter) {
    const auto parsed = parse_xml(
        "<w:body><w:p><w:pPr><w:sectPr><w:headerReference w:type=\"first\" r:id=\"rH1\"/>"
        "<w:footerReference w:type=\"default\" r:id=\"rMissing\"/></w:sectPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>b</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:r><w:t>c</w:t></w:r></w:p>"
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH1\"/><w:footerReference w:type=\"default\" r:id=\"rF1\"/>"
        "<w:footerReference w:type=\"first\" r:id=\"rH1\"/></w:sectPr></w:body>");
    CDocxMainPart main_part;
    main_part.body.node = &parsed->root();
    ASSERT_EQ(main_part.body.read(), "");
    main_part.headers["rH1"] = std::make_unique<CDocxHeaderFooterPart>();
    main_part.footers["rF1"] = std::make_unique<CDocxHeaderFooterPart>();
    const CDocxDocument document(main_part);
    ASSERT_EQ(document.sections().size(), 3u);
    auto section = document.sections().begin();
    EXPECT_EQ(section->header, nullptr);  // only a first-page header
    EXPECT_EQ(section->footer, nullptr);  // its footer names no loaded part
    EXPECT_EQ(section->blocks.size(), 1u);
    // The page break ends this span without section properties of its own. It takes the header and
    // footer of the w:sectPr at the end of the body, as the span after it does.
    ++section;
    EXPECT_EQ(section->header, main_part.headers.at("rH1").get());
    EXPECT_EQ(section->footer, main_part.footers.at("rF1").get());
    EXPECT_EQ(section->blocks.size(), 1u);
    ++section;
    // Compared by address: the section refers to the item in the body and holds no copy. That item
    // is not counted among the section's blocks.
    EXPECT_EQ(section->properties, &std::get<2>(main_part.body.items.back()));
    EXPECT_EQ(section->blocks.size(), 1u);
}

TEST(DocxDocument, SpansWithoutSectionPropertiesAreDropped) {
    const auto parsed = parse_xml(
        "<w:body><w:p><w:r><w:t>a</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p></w:body>");
    CDocxMainPart main_part;
    main_part.body.node = &parsed->root();
    ASSERT_EQ(main_part.body.read(), "");
    // The page break makes two spans, but no w:sectPr follows either of them, so nothing is left.
    EXPECT_TRUE(CDocxDocument(main_part).sections().empty());
}

}  // namespace
}  // namespace qelt
