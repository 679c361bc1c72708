/*
 * Checks how parsed DrawingML elements are sorted into typed records, from shapes and paragraphs
 * to tables and graphics. A test usually points a record's node at a parsed fragment, calls the
 * matching read function, which returns an empty string on success, and looks at items. Items keep
 * document order, and the variant index of an item tells its kind. The records point into the
 * parsed tree, so the fixture has to keep that tree while they are in use.
 */
#include "office/drawingml.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

// Parses one XML fragment and keeps its bytes alive for the records that point into it.
class DrawingmlTest : public ::testing::Test {
protected:
    // The bytes move into the fixture before parsing because the nodes refer to them. A second
    // call replaces bytes and document, so records from an earlier fragment must not be used after
    // it. EXPECT_TRUE is used because a fatal assertion cannot stand in a function that returns a
    // value.
    const XML_NODE& parse(std::string xml) {
        bytes_ = std::move(xml);
        EXPECT_TRUE(document_.parse(bytes_));
        return document_.root();
    }

    std::string bytes_;
    CXmlDocument document_;
};

// Children the reader has no use for are left out: a:custGeom and a:effectLst at the top,
// a:pattFill and a:extLst within the line. The rest come in document order, here with indexes 0, 2
// and 1.
TEST_F(DrawingmlTest, ShapePropertiesSortTheirChildren) {
    DML_SHAPE_PROPERTIES properties;
    properties.node = &parse(
        "<p:spPr><a:xfrm/><a:custGeom/><a:solidFill/>"
        "<a:ln><a:pattFill/><a:prstDash/><a:round/><a:extLst/></a:ln><a:effectLst/></p:spPr>");
    ASSERT_EQ(read_shape_properties(properties), "");
    ASSERT_EQ(properties.items.size(), 3u);
    auto item = properties.items.begin();
    EXPECT_EQ(item->index(), 0u);
    EXPECT_EQ(std::get<0>(*item)->name, "a:xfrm");
    ++item;
    EXPECT_EQ(item->index(), 2u);
    EXPECT_EQ(std::get<2>(*item)->name, "a:solidFill");
    ++item;
    // Fatal, because std::get throws on a variant that holds another kind.
    ASSERT_EQ(item->index(), 1u);
    const XML_NODE_GROUP& line = std::get<1>(*item);
    EXPECT_EQ(line.node->name, "a:ln");
    ASSERT_EQ(line.children.size(), 2u);
    EXPECT_EQ(line.children[0]->name, "a:prstDash");
    EXPECT_EQ(line.children[1]->name, "a:round");
}

// The type is found two levels down, on p:ph inside p:nvPr. p:style and p:extLst give no item,
// which leaves three out of five children.
TEST_F(DrawingmlTest, ShapeWithPlaceholder) {
    DML_SHAPE shape;
    shape.node = &parse(
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T &amp; 1\"/><p:cNvSpPr/>"
        "<p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>"
        "<p:spPr/><p:style/><p:txBody><a:bodyPr/><a:lstStyle/><a:p/><a:p/></p:txBody><p:extLst/></p:sp>");
    ASSERT_EQ(read_shape(shape), "");
    ASSERT_EQ(shape.items.size(), 3u);
    auto item = shape.items.begin();
    ASSERT_EQ(item->index(), 1u);
    const auto& nonvisual = std::get<1>(*item);
    EXPECT_EQ(nonvisual.id(), "2");
    // Attribute values come as written in the file, with entities not decoded.
    EXPECT_EQ(nonvisual.name(), "T &amp; 1");
    EXPECT_EQ(nonvisual.type(), "title");
    EXPECT_FALSE(nonvisual.idx().has_value());
    EXPECT_EQ((++item)->index(), 0u);
    ASSERT_EQ((++item)->index(), 2u);
    EXPECT_EQ(std::get<2>(*item).paragraphs.size(), 2u);
}

// The element may be that of a connector as well as a shape. A missing attribute is reported as no
// value, which differs from an empty one, and without p:ph there is neither idx nor type.
TEST_F(DrawingmlTest, NonvisualPropertiesWithoutPlaceholder) {
    DML_NONVISUAL_PROPERTIES properties;
    properties.node = &parse("<p:nvCxnSpPr><p:cNvPr id=\"1\"/><p:nvPr/></p:nvCxnSpPr>");
    ASSERT_EQ(read_nonvisual_properties(properties), "");
    EXPECT_EQ(properties.id(), "1");
    EXPECT_FALSE(properties.name().has_value());
    EXPECT_FALSE(properties.idx().has_value());
    EXPECT_FALSE(properties.type().has_value());
}

// Children are matched by their full name with the prefix, so x:spPr and the bare spPr are passed
// over and only p:txBody counts. The name of the shape element itself does not matter.
TEST_F(DrawingmlTest, ShapeWithOtherPrefixIsNotRead) {
    DML_SHAPE shape;
    shape.node = &parse("<x:sp><x:spPr/><spPr/><p:txBody/></x:sp>");
    ASSERT_EQ(read_shape(shape), "");
    ASSERT_EQ(shape.items.size(), 1u);
    EXPECT_EQ(shape.items.front().index(), 2u);
}

// Runs have index 0, fields 1, and everything else here 2: paragraph properties, line break and
// end properties.
TEST_F(DrawingmlTest, ParagraphItemsAndRuns) {
    DML_PARAGRAPH paragraph;
    paragraph.node = &parse(
        "<a:p><a:pPr/><a:r><a:rPr b=\"1\"/><a:t>Hi</a:t><a:extLst/><a:t>again</a:t></a:r>"
        "<a:fld type=\"slidenum\"><a:t>1</a:t></a:fld><a:br/><a:r><a:rPr/></a:r><a:endParaRPr/></a:p>");
    ASSERT_EQ(read_paragraph(paragraph), "");
    std::vector<std::size_t> kinds;
    for (const DML_PARAGRAPH_ITEM& item : paragraph.items) kinds.push_back(item.index());
    EXPECT_EQ(kinds, (std::vector<std::size_t>{2, 0, 1, 2, 0, 2}));
    const DML_RUN& run = std::get<0>(paragraph.items[1]);
    ASSERT_NE(run.text, nullptr);
    // Of two a:t elements in a run the first is kept. The characters are the name of its child,
    // since text nodes store their text there.
    EXPECT_EQ(run.text->children.front().name, "Hi");
    // A run without a:t has a null text, so users of a run must check the pointer.
    EXPECT_EQ(std::get<0>(paragraph.items[4]).text, nullptr);
}

// A paragraph without children is still counted, so that paragraph positions match the file.
TEST_F(DrawingmlTest, EmptyParagraphAndEndPropertiesOnly) {
    DML_TEXT_BODY body;
    body.node = &parse("<a:txBody><a:p/><a:p><a:endParaRPr/></a:p></a:txBody>");
    ASSERT_EQ(read_text_body(body), "");
    ASSERT_EQ(body.paragraphs.size(), 2u);
    EXPECT_TRUE(body.paragraphs.front().items.empty());
    ASSERT_EQ(body.paragraphs.back().items.size(), 1u);
    EXPECT_EQ(body.paragraphs.back().items.front().index(), 2u);
}

// A row keeps the text bodies of all its cells in one vector, and bodies_of picks out those of one
// cell. A cell may have none, and an empty a:txBody still counts as a body with no paragraphs.
TEST_F(DrawingmlTest, TableRowsAndCells) {
    DML_TABLE table;
    table.node = &parse(
        "<a:tbl><a:tblPr/><a:tblGrid><a:gridCol w=\"1\"/></a:tblGrid>"
        "<a:tr h=\"1\"><a:tc><a:tcPr/><a:txBody><a:p/></a:txBody></a:tc><a:tc/>"
        "<a:tc><a:txBody><a:p/><a:p/></a:txBody><a:tcPr/><a:txBody/></a:tc></a:tr></a:tbl>");
    ASSERT_EQ(read_table(table), "");
    ASSERT_EQ(table.items.size(), 3u);
    EXPECT_EQ(table.items[0].index(), 2u);
    EXPECT_EQ(table.items[1].index(), 1u);
    ASSERT_EQ(table.items[2].index(), 0u);
    const DML_TABLE_ROW& row = std::get<0>(table.items[2]);
    ASSERT_EQ(row.cells.size(), 3u);
    // Each cell's text bodies, in order, by their paragraph counts.
    const std::vector<std::vector<std::size_t>> expected = {{1}, {}, {2, 0}};
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(row.cells[c].node->name, "a:tc");
        std::vector<std::size_t> paragraphs;
        for (const DML_TEXT_BODY& body : row.bodies_of(row.cells[c])) {
            EXPECT_EQ(body.node->name, "a:txBody");
            paragraphs.push_back(body.paragraphs.size());
        }
        EXPECT_EQ(paragraphs, expected[c]);
    }
    // One body from the first cell, none from the second and two from the third.
    EXPECT_EQ(row.bodies.size(), 3u);
}

// The contents of both a:graphicData elements end up in one list, while x and lc:lockedCanvas are
// skipped. The objects inside mc:AlternateContent do not appear beside it; the one in mc:Fallback
// is reached through fallbacks.
TEST_F(DrawingmlTest, GraphicGathersEveryGraphicData) {
    DML_GRAPHIC graphic;
    graphic.node = &parse(
        "<a:graphic><a:graphicData><a:tbl/><c:chart/></a:graphicData><x/>"
        "<a:graphicData><pic:pic/><wps:wsp/><p:oleObj/><lc:lockedCanvas/>"
        "<mc:AlternateContent><mc:Choice><p:oleObj/></mc:Choice>"
        "<mc:Fallback><p:oleObj/><p:pic/></mc:Fallback></mc:AlternateContent></a:graphicData></a:graphic>");
    ASSERT_EQ(read_graphic(graphic), "");
    std::vector<std::size_t> kinds;
    for (const DML_GRAPHIC_ITEM& item : graphic.items) kinds.push_back(item.index());
    EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    const DML_ALTERNATE_CONTENT& content = std::get<5>(graphic.items.back());
    ASSERT_EQ(content.fallbacks.size(), 1u);
    EXPECT_EQ(content.fallbacks.front().objects.size(), 1u);
}

// Missing content is no error. An mc:Choice alone leaves the fallbacks empty, since its object is
// not collected.
TEST_F(DrawingmlTest, GraphicWithoutDataAndChoiceOnlyContent) {
    DML_GRAPHIC empty;
    empty.node = &parse("<a:graphic/>");
    ASSERT_EQ(read_graphic(empty), "");
    EXPECT_TRUE(empty.items.empty());

    DML_ALTERNATE_CONTENT content;
    content.node = &parse("<mc:AlternateContent><mc:Choice><p:oleObj/></mc:Choice></mc:AlternateContent>");
    ASSERT_EQ(read_alternate_content(content), "");
    EXPECT_TRUE(content.fallbacks.empty());
}

// Despite the function's name, text between elements is included, with the text itself as the
// node's name. Callers that want elements alone must filter.
TEST_F(DrawingmlTest, CollectChildElementsKeepsTextNodes) {
    const XML_NODE& root = parse("<a>x<b/>y<c/></a>");
    const XML_NODE_GROUP group = collect_child_elements(root);
    EXPECT_EQ(group.node, &root);
    std::vector<std::string_view> names;
    for (const XML_NODE* child : group.children) names.push_back(child->name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"x", "b", "y", "c"}));
}

}  // namespace
}  // namespace qelt
