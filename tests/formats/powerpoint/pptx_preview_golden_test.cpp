// A presentation written by hand with one of each thing a slide shows: the master's title and
// body text styles, a layout, a title placeholder, a gradient shape with arrow heads and a
// shadow, a custom geometry, a group, a styled table, a picture, bullets and numbers, and notes.
// Its page is pinned in tests/data/preview/golden_slide_page.html; with QELT_WRITE_GOLDEN set the
// test writes the page there instead, for a reviewed change of the page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/powerpoint/pptx_test_documents.h"
#include "formats/preview_page_checks.h"
#include "preview/slide_deck.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// `ph` is pasted in as ready attributes and must bring its own quotes. With empty `properties` the
// shape has no place of its own and takes it from the matching placeholder of the layout or,
// failing that, of the master.
std::string placeholder(int id, std::string_view name, std::string_view ph, std::string_view properties,
                        std::string_view paragraphs) {
    // The views are turned into strings first because std::string has no operator+ for a
    // string_view.
    return "<p:sp><p:nvSpPr><p:cNvPr id='" + std::to_string(id) + "' name='" + std::string(name) +
           "'/><p:cNvSpPr><a:spLocks noGrp='1'/></p:cNvSpPr><p:nvPr><p:ph " + std::string(ph) +
           "/></p:nvPr></p:nvSpPr><p:spPr>" + std::string(properties) + "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>" +
           std::string(paragraphs) + "</p:txBody></p:sp>";
}

// Lengths are in EMU, 9525 to a pixel at 96 dpi: 952500 is 100 pixels and 12192000 is 1280.
// `attributes` goes on a:xfrm, where angles count in 60000ths of a degree, so rot='1800000' turns
// the shape by 30 degrees. Left empty it only leaves a blank in the tag.
std::string box(int x, int y, int cx, int cy, std::string_view attributes = {}) {
    return "<a:xfrm " + std::string(attributes) + "><a:off x='" + std::to_string(x) + "' y='" + std::to_string(y) +
           "'/><a:ext cx='" + std::to_string(cx) + "' cy='" + std::to_string(cy) + "'/></a:xfrm>";
}

// The layers depend on each other: colours and fonts such as accent1 and +mj-lt are looked up in
// the theme, the slide's placeholders in the layout and master, the table's look in the table
// styles. Run ids are distances within the part's XML and appear in the page, so even a blank
// added in front of a run can change the pinned page.
testing::TEST_DECK golden_deck() {
    testing::TEST_DECK deck;
    // Sizes are in hundredths of a point, so 4400 is 44 points. A negative indent hangs the bullet
    // to the left of the text: level one has its text at 36 pixels and its bullet at 0, level two
    // has 742950 - 285750 = 457200, a bullet at 48 pixels with the text at 78. The two bullets are
    // a round dot and an en dash, so a mix-up of levels shows in the page.
    deck.master_after_tree =
        "<p:txStyles><p:titleStyle><a:lvl1pPr algn='ctr'><a:defRPr sz='4400'><a:solidFill><a:schemeClr val='tx1'/>"
        "</a:solidFill><a:latin typeface='+mj-lt'/></a:defRPr></a:lvl1pPr></p:titleStyle><p:bodyStyle>"
        "<a:lvl1pPr marL='342900' indent='-342900'><a:buFont typeface='Arial'/><a:buChar char='&#8226;'/>"
        "<a:defRPr sz='2800'/></a:lvl1pPr><a:lvl2pPr marL='742950' indent='-285750'><a:buFont typeface='Arial'/>"
        "<a:buChar char='&#8211;'/><a:defRPr sz='2400'/></a:lvl2pPr></p:bodyStyle><p:otherStyle/></p:txStyles>";
    // Band is no placeholder, so it is drawn on the slide itself. It starts at 6667500 and is
    // 190500 high, which fills the lowest 20 of the slide's 720 pixels over the full width.
    deck.master_shapes =
        placeholder(2, "Title Placeholder 1", "type='title'", box(838200, 365125, 10515600, 1325563), "<a:p/>") +
        placeholder(3, "Text Placeholder 2", "type='body' idx='1'", box(838200, 1825625, 10515600, 4351338), "<a:p/>") +
        "<p:sp><p:nvSpPr><p:cNvPr id='4' name='Band'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
        box(0, 6667500, 12192000, 190500) +
        "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val='accent1'/></a:solidFill>"
        "<a:ln><a:noFill/></a:ln></p:spPr></p:sp>";
    // The title box differs from the master's (32 pixels from the top instead of about 38), so the
    // page shows which one the slide's title took. The content placeholder has no box here and is
    // tied to the others by idx='1'.
    deck.layout_shapes =
        placeholder(2, "Title 1", "type='title'", box(838200, 304800, 10515600, 1143000), "<a:p/>") +
        placeholder(3, "Content Placeholder 2", "idx='1'", "", "<a:p/>");
    // The group maps a child space of 3810000 by 1905000 onto half that size: Right, at child x
    // 1905000, lands at 6400800 + 952500 = 7353300, or 772 pixels. In the freeform the arc starts
    // at (0, 50) with radius 50 and angle 180 degrees, so its centre is (50, 50) and a quarter
    // turn ends at (50, 0). Both numbered paragraphs follow a bulleted one, and the second must
    // continue the count. The table's row heights and column widths add up to its frame.
    deck.slide_shapes =
        placeholder(2, "Title 1", "type='title'", "",
                    "<a:p><a:r><a:rPr lang='zh-CN' altLang='en-US'/><a:t>季度报告</a:t></a:r></a:p>") +
        placeholder(3, "Content 2", "idx='1'", box(838200, 1600200, 5000000, 3000000),
                    "<a:p><a:r><a:rPr lang='en-US'/><a:t>First point</a:t></a:r></a:p>"
                    "<a:p><a:pPr lvl='1'/><a:r><a:rPr lang='en-US'/><a:t>A detail</a:t></a:r></a:p>"
                    "<a:p><a:pPr><a:buFont typeface='+mj-lt'/><a:buAutoNum type='arabicPeriod'/></a:pPr><a:r>"
                    "<a:rPr lang='en-US'/><a:t>Step one</a:t></a:r></a:p>"
                    "<a:p><a:pPr><a:buFont typeface='+mj-lt'/><a:buAutoNum type='arabicPeriod'/></a:pPr><a:r>"
                    "<a:rPr lang='en-US'/><a:t>Step two</a:t></a:r></a:p>") +
        "<p:sp><p:nvSpPr><p:cNvPr id='4' name='Arrow'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
        box(6400800, 1600200, 1905000, 952500, "rot='1800000'") +
        "<a:prstGeom prst='roundRect'><a:avLst/></a:prstGeom><a:gradFill><a:gsLst><a:gs pos='0'>"
        "<a:schemeClr val='accent1'/></a:gs><a:gs pos='100000'><a:srgbClr val='FFFFFF'/></a:gs></a:gsLst>"
        "<a:lin ang='5400000' scaled='0'/></a:gradFill><a:ln w='19050'><a:solidFill><a:srgbClr val='C00000'/>"
        "</a:solidFill><a:headEnd type='arrow'/><a:tailEnd type='triangle'/></a:ln><a:effectLst><a:outerShdw "
        "blurRad='50800' dist='38100' dir='2700000'><a:prstClr val='black'><a:alpha val='40000'/></a:prstClr>"
        "</a:outerShdw></a:effectLst></p:spPr><p:txBody><a:bodyPr anchor='ctr'/><a:lstStyle/><a:p><a:pPr algn='ctr'/>"
        "<a:r><a:rPr lang='en-US' b='1'/><a:t>Go</a:t></a:r></a:p></p:txBody></p:sp>"
        "<p:sp><p:nvSpPr><p:cNvPr id='5' name='Freeform'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
        box(8763000, 1600200, 952500, 952500) +
        "<a:custGeom><a:avLst/><a:gdLst/><a:pathLst><a:path w='100' h='100'><a:moveTo><a:pt x='0' y='100'/>"
        "</a:moveTo><a:lnTo><a:pt x='0' y='50'/></a:lnTo><a:arcTo wR='50' hR='50' stAng='10800000' swAng='5400000'/>"
        "<a:lnTo><a:pt x='100' y='0'/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom><a:solidFill>"
        "<a:schemeClr val='accent2'/></a:solidFill></p:spPr></p:sp>"
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id='6' name='Group'/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
        "<a:xfrm><a:off x='6400800' y='3200400'/><a:ext cx='1905000' cy='952500'/><a:chOff x='0' y='0'/>"
        "<a:chExt cx='3810000' cy='1905000'/></a:xfrm></p:grpSpPr>"
        "<p:sp><p:nvSpPr><p:cNvPr id='7' name='Left'/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
        box(0, 0, 1905000, 1905000) +
        "<a:prstGeom prst='ellipse'><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr val='accent3'/></a:solidFill>"
        "</p:spPr></p:sp><p:sp><p:nvSpPr><p:cNvPr id='8' name='Right'/><p:cNvSpPr txBox='1'/><p:nvPr/></p:nvSpPr>"
        "<p:spPr>" + box(1905000, 0, 1905000, 1905000) +
        "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p>"
        "<a:r><a:rPr lang='en-US'/><a:t>In a group</a:t></a:r></a:p></p:txBody></p:sp></p:grpSp>"
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id='9' name='Table'/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x='838200' y='4800600'/><a:ext cx='3810000' cy='741680'/></p:xfrm>"
        "<a:graphic><a:graphicData uri='http://schemas.openxmlformats.org/drawingml/2006/table'><a:tbl>"
        "<a:tblPr firstRow='1' bandRow='1'><a:tableStyleId>{GOLD}</a:tableStyleId></a:tblPr><a:tblGrid>"
        "<a:gridCol w='1905000'/><a:gridCol w='1905000'/></a:tblGrid>"
        "<a:tr h='370840'><a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang='en-US'/><a:t>Name</a:t>"
        "</a:r></a:p></a:txBody><a:tcPr/></a:tc><a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang='en-US'/>"
        "<a:t>Value</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc></a:tr>"
        "<a:tr h='370840'><a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang='zh-CN'/><a:t>单元格</a:t>"
        "</a:r></a:p></a:txBody><a:tcPr/></a:tc><a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang='en-US'/>"
        "<a:t>42</a:t></a:r></a:p></a:txBody><a:tcPr><a:solidFill><a:srgbClr val='FFF2CC'/></a:solidFill></a:tcPr>"
        "</a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
        "<p:pic><p:nvPicPr><p:cNvPr id='10' name='Picture'/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
        "<a:blip r:embed='rId7'/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" +
        box(5562600, 4800600, 952500, 952500) + "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    // The styleId must equal the tableStyleId of the slide's table. Parts override one another:
    // the header row takes plain accent1 with bold lt1 text, the second row is the first band and
    // takes the 20000 tint instead of the whole table's 40000, and the cell with 42 keeps its own
    // FFF2CC fill over both.
    deck.table_styles =
        "<a:tblStyle styleId='{GOLD}' styleName='Gold'><a:wholeTbl><a:tcTxStyle><a:schemeClr val='dk1'/>"
        "</a:tcTxStyle><a:tcStyle><a:tcBdr><a:bottom><a:ln w='12700'><a:solidFill><a:schemeClr val='lt1'/>"
        "</a:solidFill></a:ln></a:bottom><a:top><a:ln w='12700'><a:solidFill><a:schemeClr val='lt1'/></a:solidFill>"
        "</a:ln></a:top><a:left><a:ln w='12700'><a:solidFill><a:schemeClr val='lt1'/></a:solidFill></a:ln></a:left>"
        "<a:right><a:ln w='12700'><a:solidFill><a:schemeClr val='lt1'/></a:solidFill></a:ln></a:right></a:tcBdr>"
        "<a:fill><a:solidFill><a:schemeClr val='accent1'><a:tint val='40000'/></a:schemeClr></a:solidFill></a:fill>"
        "</a:tcStyle></a:wholeTbl><a:band1H><a:tcStyle><a:fill><a:solidFill><a:schemeClr val='accent1'>"
        "<a:tint val='20000'/></a:schemeClr></a:solidFill></a:fill></a:tcStyle></a:band1H><a:firstRow>"
        "<a:tcTxStyle b='on'><a:schemeClr val='lt1'/></a:tcTxStyle><a:tcStyle><a:fill><a:solidFill>"
        "<a:schemeClr val='accent1'/></a:solidFill></a:fill></a:tcStyle></a:firstRow></a:tblStyle>";
    // The id must be the one in the picture's r:embed. The target is relative to the slide's part,
    // so it leads to ppt/media/image1.png, the name under which the bytes are added below.
    deck.slide_images = {{"rId7", "../media/image1.png"}};
    // Only the eight signature bytes of a PNG, with no image data behind them.
    deck.extra_parts = {{"ppt/media/image1.png", "\x89PNG\r\n\x1a\n"}};
    // The notes are a part of their own, so shape ids 2 and 3 may repeat those of the slide. The
    // slide image placeholder has no text; the body gives the notes' unit.
    deck.notes_shapes =
        placeholder(2, "Slide Image 1", "type='sldImg'", "", "<a:p/>") +
        placeholder(3, "Notes 2", "type='body' idx='1'", "",
                    "<a:p><a:r><a:rPr lang='zh-CN'/><a:t>讲到第二步时停一下。</a:t></a:r></a:p>");
    return deck;
}

TEST(PptxPreviewGolden, HandWrittenDeckGivesThePinnedPage) {
    // Declared before the processor and therefore destroyed after it.
    const testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_pptx(folder, testing::make_test_deck(golden_deck()), error);
    // Fatal, since the lines below dereference the processor.
    ASSERT_TRUE(processor) << error;
    const std::string page = processor->get_preview_html(0);
    const std::filesystem::path golden = testing::test_data_dir() / "preview" / "golden_slide_page.html";
    // Any value counts, even an empty one. The skip returns from the test, so a run that writes
    // the file compares nothing and reports a skip; the checks below need another run without the
    // variable.
    if (std::getenv("QELT_WRITE_GOLDEN") != nullptr) {
        testing::write_file_bytes(golden, page);
        GTEST_SKIP() << "wrote " << golden;
    }
    // Not fatal, so the checks below still run when the page has changed and help to tell a broken
    // page from one that is merely different.
    EXPECT_EQ(page, testing::read_file_bytes(golden));
    // Comparing with the pinned file shows only that the page is the same as before. These checks
    // take the page on its own terms, against the processor's units and its storage, so they still
    // mean something after the file has been rewritten.
    testing::expect_unit_elements(*processor, processor->units.size(), page);
    testing::expect_pictures_served(*processor->preview_storage, page);
    testing::expect_drawings_paint(folder.path(), page);
}

}  // namespace
}  // namespace qelt
