/*
 * Checks how drawings, VML pictures, embedded objects and text boxes inside a run are read. Each
 * test parses a fragment, calls read on the matching model type and compares the kinds of the kept
 * items, one digit per item, or a text picture of the text box content. Text boxes lead back to
 * paragraphs and tables, so field skipping and text errors are tested here again at greater depth.
 * The parsed document has to stay alive as long as the model that points into it.
 */
#include "office/word/docx_model.h"
#include "office/word/docx_test_support.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::describe;
using testing::kinds_of;
using testing::parse_xml;

TEST(DocxDrawing, AlternateContentKeepsAChoiceOnlyWhenItRequiresWordShapes) {
    struct Case {
        const char* name;
        const char* choice;
        const char* kinds;
    };
    // 0 is a kept choice and 1 the fallback. Requires has to be exactly "wps": "wps wp14" is not
    // split into names and leaves the fallback alone. The choice also needs a w:drawing, so one
    // with a w:pict gives "1" as well.
    const Case cases[] = {
        {"shape choice with a drawing", "<mc:Choice Requires=\"wps\"><w:drawing/></mc:Choice>", "01"},
        {"group choice", "<mc:Choice Requires=\"wpg\"><w:drawing/></mc:Choice>", "1"},
        {"several namespaces", "<mc:Choice Requires=\"wps wp14\"><w:drawing/></mc:Choice>", "1"},
        {"no Requires", "<mc:Choice><w:drawing/></mc:Choice>", "1"},
        {"shape choice without a drawing", "<mc:Choice Requires=\"wps\"><w:pict/></mc:Choice>", "1"},
        {"first Requires counts", "<mc:Choice Requires=\"wps\" Requires=\"wpg\"><w:drawing/></mc:Choice>", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_xml(std::string("<mc:AlternateContent>") + c.choice +
                                      "<mc:Fallback><w:pict><v:shape/></w:pict></mc:Fallback></mc:AlternateContent>");
        DOCX_ALTERNATE_CONTENT content{&parsed->root(), {}};
        ASSERT_EQ(content.read(), "");
        EXPECT_EQ(kinds_of(content.items), c.kinds);
        // The fallback comes last whether or not a choice was kept, so back() finds it in every
        // case.
        const DOCX_FALLBACK& fallback = std::get<1>(content.items.back());
        ASSERT_EQ(fallback.items.size(), 1u);
        EXPECT_EQ(kinds_of(fallback.items.front().items), "1");
    }
}

TEST(DocxDrawing, FrameKeepsPlacementElementsAndTheGraphic) {
    const auto parsed = parse_xml(
        "<w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"2\"/><wp:effectExtent/><wp:docPr id=\"1\" name=\"P\"/>"
        "<wp:cNvGraphicFramePr/><wp:wrapThrough/><a:graphic><a:graphicData><pic:pic/></a:graphicData></a:graphic>"
        "</wp:inline><wp:anchor><wp:simplePos/><wp:positionH/><wp:positionV/><wp:wrapSquare/>"
        "<wp:wrapTopAndBottom/><wp:wrapTight/><wp:wrapNone/></wp:anchor><wp:other/></w:drawing>");
    DOCX_DRAWING drawing{&parsed->root(), {}};
    ASSERT_EQ(drawing.read(), "");
    // wp:inline and wp:anchor give a frame each; wp:other gives none.
    ASSERT_EQ(drawing.items.size(), 2u);
    // Four placement elements and then the graphic. Five elements stand before a:graphic in the
    // source, so one of them leaves no item.
    EXPECT_EQ(kinds_of(drawing.items.front().items), "00001");
    EXPECT_EQ(std::get<1>(drawing.items.front().items.back()).graphic.node->name, "a:graphic");
    // A frame without a graphic is no error; the seven placement elements of the anchor are kept.
    EXPECT_EQ(kinds_of(drawing.items.back().items), "0000000");
}

TEST(DocxDrawing, VmlPicturesGroupsAndObjects) {
    const auto parsed = parse_xml(
        "<w:r><w:pict><v:shapetype/><v:group><v:group><v:shape><v:imagedata/></v:shape><v:rect/></v:group>"
        "<v:shape/><v:line/></v:group><v:rect/><v:image/></w:pict>"
        "<w:object><v:shapetype/><v:shape><v:imagedata/></v:shape><o:OLEObject/></w:object></w:r>");
    DOCX_RUN run{&parsed->root(), {}};
    ASSERT_EQ(run.read(), "");
    ASSERT_EQ(kinds_of(run.items), "13");
    const DOCX_PICTURE& picture = std::get<1>(run.items.front());
    // Digits belong to the variant of the container they are read from. A v:shape directly in
    // w:pict is 1 in the test of alternate content, but inside a group a shape is 0 and a nested
    // group is 1.
    EXPECT_EQ(kinds_of(picture.items), "023");
    const VML_GROUP& outer = std::get<2>(*std::next(picture.items.begin()));
    // The nested group, then the shape; v:line leaves no item.
    EXPECT_EQ(kinds_of(outer.items), "10");
    const VML_GROUP& inner = std::get<1>(outer.items.front());
    // The v:rect beside the shape is passed over inside a group.
    EXPECT_EQ(kinds_of(inner.items), "0");
    EXPECT_EQ(kinds_of(std::get<0>(inner.items.front()).items), "1");
    const DOCX_EMBEDDED_OBJECT& object = std::get<3>(run.items.back());
    EXPECT_EQ(kinds_of(object.items), "01");
}

TEST(DocxDrawing, TextBoxesReadParagraphsAndTables) {
    struct Case {
        const char* name;
        const char* content;
        const char* box;
    };
    // Each w:txbxContent counts its fields afresh. The field left open in the first one drops the
    // rest of that content, yet the paragraph of the second is read. A count below zero does not
    // start the skipping: the paragraph with a lone end keeps its run 'x'. The box itself is kept
    // even when nothing in it is read, which gives "B()".
    const Case cases[] = {
        {"paragraph then table",
         "<w:txbxContent><w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl><w:tr><w:tc/></w:tr></w:tbl></w:txbxContent>",
         "B(P(r['a']) T(R(C())))"},
        {"a field ending in the third paragraph keeps only the later ones",
         "<w:txbxContent><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p><w:p/>"
         "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p><w:r><w:t>after</w:t></w:r></w:p></w:txbxContent>",
         "B(P(r['after']))"},
        {"an open field ends only its own content",
         "<w:txbxContent><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p><w:p/></w:txbxContent>"
         "<w:txbxContent><w:p><w:r><w:t>second</w:t></w:r></w:p></w:txbxContent>",
         "B(P(r['second']))"},
        {"a paragraph that closes more than it opens is kept",
         "<w:txbxContent><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent>",
         "B(P(r['x']))"},
        {"content outside w:txbxContent is not read", "<w:p><w:r><w:t>stray</w:t></w:r></w:p>", "B()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_xml(std::string("<v:textbox>") + c.content + "</v:textbox>");
        DOCX_TEXT_BOX box{&parsed->root(), {}};
        ASSERT_EQ(box.read(), "");
        EXPECT_EQ(describe(box), c.box);
    }
}

TEST(DocxDrawing, ShapeTextCollectsBothTextBoxNames) {
    const auto parsed = parse_xml(
        "<wps:wsp><wps:cNvSpPr/><wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>"
        "<wps:textbox><w:txbxContent><w:p/><w:p/></w:txbxContent></wps:textbox><wps:bodyPr/></wps:wsp>");
    DOCX_SHAPE_TEXT text{&parsed->root(), {}};
    ASSERT_EQ(text.read(), "");
    // Both element names give a box, in source order. Their neighbours wps:cNvSpPr and wps:bodyPr
    // add nothing.
    EXPECT_EQ(testing::describe_all(text.items), "B(P()) B(P() P())");
}

TEST(DocxDrawing, ErrorsOfTextBoxParagraphsFailTheRun) {
    const auto parsed = parse_xml(
        "<w:r><mc:AlternateContent><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r>"
        "<w:t>a<w:b/></w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
        "</mc:AlternateContent></w:r>");
    DOCX_RUN run{&parsed->root(), {}};
    // The text of the innermost reader arrives unchanged through paragraph, text box, shape,
    // picture, fallback and alternate content, so a caller sees what failed but not where.
    EXPECT_EQ(run.read(), "Incorrect w:t node.");
}


TEST(DocxDrawing, WordShapesOfAGraphicKeepTheirTextBoxes) {
    const auto parsed = testing::parse_xml(testing::read_file_bytes(
        testing::test_data_dir() / "office/word/xml/sdt-and-alternate-content.xml"));
    DOCX_BODY body{find_xml_child(parsed->root(), "w:body"), {}};
    ASSERT_EQ(body.read(), "");
    // The second block of the fixture. The std::get calls from here on rely on its structure and
    // throw if an item is of another kind.
    const DOCX_PARAGRAPH& paragraph = std::get<0>(*std::next(body.items.begin()));
    const DOCX_RUN& run = std::get<0>(paragraph.items.front());
    const DOCX_ALTERNATE_CONTENT& content = std::get<4>(run.items.front());
    // Has to hold before the next step, which takes the first item as a choice.
    ASSERT_EQ(kinds_of(content.items), "01");
    const DOCX_DRAWING_FRAME& frame = std::get<0>(content.items.front()).items.front().items.front();
    // The anchor keeps its four known placement elements, not the unknown one.
    EXPECT_EQ(kinds_of(frame.items), "00001");
    const DOCX_GRAPHIC& graphic = std::get<1>(frame.items.back());
    ASSERT_EQ(graphic.graphic.items.size(), 1u);
    // Shape texts have a list of their own beside the items of the graphic, so a reader of the
    // text need not search the graphic's nodes.
    ASSERT_EQ(graphic.shape_texts.size(), 1u);
    EXPECT_EQ(testing::describe_all(graphic.shape_texts.front().items),
              "B(P(r['Shape text']) T(R(C(P(r['Table in the box'])))))");
    const DOCX_FALLBACK& fallback = std::get<1>(content.items.back());
    // The fallback of the same content is read too, so the model holds both forms of the text box
    // side by side.
    EXPECT_EQ(kinds_of(fallback.items.front().items), "01");
}

TEST(DocxDrawing, ErrorsInsideWordShapesFailTheDrawing) {
    const auto parsed = testing::parse_xml(
        "<w:drawing><wp:inline><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent><w:p><w:r>"
        "<w:t><![CDATA[x]]></w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing>");
    DOCX_DRAWING drawing{&parsed->root(), {}};
    // The counterpart of the fallback test above: here the error comes up through the DrawingML
    // side.
    EXPECT_EQ(drawing.read(), "Incorrect w:t node.");
}

}  // namespace
}  // namespace qelt
