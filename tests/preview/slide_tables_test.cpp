/*
 * Checks how a slide's table frame becomes HTML, by building small DrawingML tables as text,
 * rendering them and searching the result. The string helpers nest from fill and cell through row
 * to frame. render_frame then puts the frame into a test deck, opens that deck and collects the
 * HTML together with the generator's style classes. Backgrounds appear in the HTML only as class
 * names, so the tests look them up in that class map to get the CSS text. Sizes are in EMU, 9525
 * to a pixel, and the expected pixel values drop the fraction.
 */
#include "preview/svg_generator.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "preview/slide_deck.h"

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::TEST_DECK;

std::string fill(std::string_view colour) {
    return "<a:solidFill><a:srgbClr val='" + std::string(colour) + "'/></a:solidFill>";
}

// The attributes land on the a:tc tag, where the spans and merge flags belong, while the
// properties land inside a:tcPr, where a cell's own fill and lines belong. The text is the same in
// every cell, so tests tell cells apart by their data-row marker or column width.
std::string cell(std::string_view attributes = {}, std::string_view properties = {}) {
    return "<a:tc " + std::string(attributes) + "><a:txBody><a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r></a:p></a:txBody><a:tcPr>" +
           std::string(properties) + "</a:tcPr></a:tc>";
}

std::string row(const std::string& cells, std::string_view attributes = {}) {
    return "<a:tr " + std::string(attributes) + ">" + cells + "</a:tr>";
}

// Places the table at 0,0 with an extent of 9525 by 9525 EMU, which is one pixel each way. The
// extent is independent of the column widths in the grid. The table properties must bring their
// own a:tblPr element, and an empty string leaves it out entirely.
std::string frame(std::string_view table_properties, std::string_view grid, const std::string& rows) {
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id='9' name='T'/><p:cNvGraphicFramePr/><p:nvPr/>"
           "</p:nvGraphicFramePr><p:xfrm><a:off x='0' y='0'/><a:ext cx='9525' cy='9525'/></p:xfrm><a:graphic>"
           "<a:graphicData uri='http://schemas.openxmlformats.org/drawingml/2006/table'><a:tbl>" +
           std::string(table_properties) + "<a:tblGrid>" + std::string(grid) + "</a:tblGrid>" + rows +
           "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// The widths are 20, 10 and 10 pixels (190500 / 9525 = 20). The first column differs from the
// others so that an expected width of 20px can only come from column 0, and 30px only from columns
// 0 and 1 together.
constexpr char kThreeColumns[] = "<a:gridCol w='190500'/><a:gridCol w='95250'/><a:gridCol w='95250'/>";

struct RENDERED_TABLE {
    std::string html;
    // Maps a class name, as written in a class attribute, to its CSS text.
    std::map<std::string, std::string, std::less<>> classes;
};

// Renders the graphic frames that sit directly in the slide's shape tree; frames nested in a group
// are not visited. An empty result can therefore mean that no frame was found as well as that a
// frame rendered to nothing.
RENDERED_TABLE render_frame(const std::string& shapes, const std::string& styles = {}) {
    TEST_DECK deck;
    deck.slide_shapes = shapes;
    deck.table_styles = styles;
    const auto opened = open_test_deck(deck);
    // One generator serves all frames of the call, so their class names come from one pool and
    // cannot clash in the joined HTML. A new generator for each call keeps class numbers from
    // leaking between tests.
    CSvgGenerator generator;
    RENDERED_TABLE result;
    for (const PPT_SLIDE_DATA_ITEM& data : opened->slide().common.items)
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data))
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                if (const auto* found = std::get_if<PPT_GRAPHIC_FRAME>(&item))
                    result.html += generator.render_graphic_frame(opened->slide(), *found);
    // Read only after the rendering loop, because rendering is what fills the pool.
    result.classes = generator.class_pool.classes();
    return result;
}

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    // Searching for "<td" counts opening tags only, since a closing tag has a slash after the
    // bracket. The search moves on by one character, so overlapping matches would count
    // separately.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The background text of each row's first written cell, empty for a cell without class.
std::vector<std::string> row_backgrounds(const RENDERED_TABLE& table) {
    std::vector<std::string> backgrounds;
    // The class attribute is optional in the pattern but must directly follow "<td" to be seen.
    // The regex is static, and in any case has to outlive the iterator below, which keeps a
    // pointer to it.
    static const std::regex first_cell("<tr[^>]*>\n<td( class='([^']*)')?");
    for (auto it = std::sregex_iterator(table.html.begin(), table.html.end(), first_cell); it != std::sregex_iterator();
         ++it) {
        // Group 2 is the bare class name. It is empty when the optional group did not take part in
        // the match, and the next line turns that into an empty background instead of a failing
        // lookup.
        const std::string name = (*it)[2];
        backgrounds.push_back(name.empty() ? "" : table.classes.at(name));
    }
    return backgrounds;
}

TEST(SlideTable, GridRowsAndMergedCells) {
    // Without grid columns nothing is written, even though the table has a row. The next check is
    // the reverse: a grid without rows still gives an empty table element.
    EXPECT_EQ(render_frame(frame("", "", row(cell()))).html, "");
    EXPECT_EQ(render_frame(frame("", kThreeColumns, "")).html,
              "<table  style='border-collapse: collapse;top: 0px; left: 0px;width: 1px; height: 1px;'></table>\n");

    // Three rows over three columns: the first cell of row 0 spans down into row 1, and the first
    // cell of row 2 spans two columns. The covered cells are present in the input, marked vMerge
    // or hMerge, as the format requires.
    const RENDERED_TABLE spans = render_frame(frame(
        "<a:tblPr rtl='0'/>", kThreeColumns,
        row(cell("rowSpan='2'") + cell() + cell(), "h='371474'") + row(cell("vMerge='1'") + cell() + cell()) +
            row(cell("gridSpan='2'") + cell("hMerge='1'") + cell())));
    const std::string& html = spans.html;
    EXPECT_TRUE(html.starts_with("<table dir=ltr style='border-collapse: collapse;")) << html;
    // The height 371474 is one EMU short of 39 pixels (39 * 9525 = 371475), so 38px shows that the
    // fraction is cut off and not rounded.
    EXPECT_NE(html.find("<tr style='height: 38px;'>\n<td data-row='0,0' rowspan = '2' style = 'word-wrap: break-word;width: 20px;'>"),
              std::string::npos)
        << html;
    // Row 0 writes all three cells, while rows 1 and 2 each leave out the one covered by a span.
    EXPECT_EQ(count(html, "<td"), 3u + 2u + 2u) << html;
    EXPECT_NE(html.find("data-row='1,1'"), std::string::npos);
    // Covered cells are skipped but still counted: the cell after one keeps its own column index,
    // so row 1 starts at 1,1 and row 2 goes from 2,0 to 2,2.
    EXPECT_EQ(html.find("data-row='1,0'"), std::string::npos);
    // The width is the sum of the spanned columns, 20 + 10 = 30.
    EXPECT_NE(html.find("<td data-row='2,0' colspan = '2' style = 'word-wrap: break-word;width: 30px;'>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("data-row='2,2'"), std::string::npos);
    EXPECT_EQ(html.find("data-row='2,1'"), std::string::npos);
    EXPECT_TRUE(html.ends_with("</tr>\n</table>\n"));
}

TEST(SlideTable, NumbersThatDoNotConvertLeaveTheirTextOut) {
    const std::string html =
        render_frame(frame("", "<a:gridCol w='wide'/><a:gridCol/>",
                           row(cell("rowSpan='x' gridSpan='y'") + cell(), "h='tall'")))
            .html;
    // A bad or missing width or height drops its CSS property, but a bad span is still written, as
    // 0. The check on cell 0,1 below shows that such a span does not swallow the next cell.
    EXPECT_NE(html.find("<tr style=''>\n<td data-row='0,0' rowspan = '0' colspan = '0' style = 'word-wrap: break-word;'>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("data-row='0,1'"), std::string::npos) << html;
}

TEST(SlideTable, StylePartsColourRowsAndCells) {
    // The whole table gives a text colour, four equal borders and a fill. The band and first row
    // parts override only the fill, and the first row adds bold, so each expected value can be
    // traced to one part.
    const std::string style =
        "<a:tblStyle styleId='{S}' styleName='S'>"
        "<a:wholeTbl><a:tcTxStyle><a:srgbClr val='111111'/></a:tcTxStyle><a:tcStyle><a:tcBdr>"
        "<a:bottom><a:ln w='12700'>" + fill("FF0000") + "</a:ln></a:bottom><a:top><a:ln w='12700'>" + fill("FF0000") +
        "</a:ln></a:top><a:left><a:ln w='12700'>" + fill("FF0000") + "</a:ln></a:left><a:right><a:ln w='12700'>" +
        fill("FF0000") + "</a:ln></a:right></a:tcBdr><a:fill>" + fill("AAAAAA") + "</a:fill></a:tcStyle></a:wholeTbl>"
        "<a:band1H><a:tcStyle><a:fill>" + fill("BBBBBB") + "</a:fill></a:tcStyle></a:band1H>"
        "<a:firstRow><a:tcTxStyle b='on'/><a:tcStyle><a:fill>" + fill("CCCCCC") + "</a:fill></a:tcStyle></a:firstRow>"
        "</a:tblStyle>";
    std::string rows;
    for (int r = 0; r < 5; ++r)
        rows += row(cell() + cell());
    const RENDERED_TABLE table = render_frame(
        frame("<a:tblPr firstRow='1' bandRow='1'><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>", kThreeColumns, rows),
        style);
    // A line of 12700 EMU is 1.33 pixels and is written as 1px. Four equal sides are expected as
    // one border property instead of four.
    EXPECT_NE(table.html.find("border: 1px #FF0000 solid;'>"), std::string::npos) << table.html;
    // The row style merges two parts: the colour comes from the whole table and the bold from the
    // first row.
    EXPECT_NE(table.html.find("<tr style=' color: #111111; font-weight: bold;'>"), std::string::npos) << table.html;
    // Banding starts after the first row: row 0 takes its own part, rows 1 and 3 take band1H, and
    // rows 2 and 4 fall back to the whole table's fill.
    const std::vector<std::string> expected = {
        " background-color: #CCCCCC;", " background-color: #BBBBBB;", " background-color: #AAAAAA;",
        " background-color: #BBBBBB;", " background-color: #AAAAAA;"};
    EXPECT_EQ(row_backgrounds(table), expected);
    // Equal backgrounds share one class.
    std::size_t background_classes = 0;
    for (const auto& [name, text] : table.classes)
        background_classes += text.starts_with(" background-color: #") ? 1 : 0;
    EXPECT_EQ(background_classes, 3u);

    // "true" is not "1": without the flags every row takes the whole table's fill.
    const RENDERED_TABLE plain = render_frame(
        frame("<a:tblPr firstRow='true'><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>", kThreeColumns,
              row(cell() + cell())),
        style);
    EXPECT_EQ(row_backgrounds(plain), std::vector<std::string>{" background-color: #AAAAAA;"});
}

// The background text of the cell whose opening tag holds the marker, empty without class.
std::string cell_background(const RENDERED_TABLE& table, std::string_view marker) {
    const std::size_t at = table.html.find(marker);
    // A text that no expected background equals, so a missing cell fails the check instead of
    // passing as a cell without class.
    if (at == std::string::npos) return "no such cell";
    const std::size_t tag = table.html.rfind("<td", at);
    const std::size_t end = table.html.find('>', tag);
    const std::size_t name = table.html.find("class='", tag);
    // The search for the class attribute runs on past the tag, so a hit beyond the closing bracket
    // belongs to a later cell and must not count for this one.
    if (name == std::string::npos || name > end) return {};
    // 7 is the length of "class='", so the name runs from there to the next quote.
    return table.classes.at(table.html.substr(name + 7, table.html.find('\'', name + 7) - name - 7));
}

TEST(SlideTable, CornerAndColumnParts) {
    const auto part = [](std::string_view name, std::string_view colour) {
        return "<a:" + std::string(name) + "><a:tcStyle><a:fill>" + fill(colour) + "</a:fill></a:tcStyle></a:" +
               std::string(name) + ">";
    };
    // The style has no whole table, first row or last row part. A fill can thus come only from a
    // column or corner part, and a cell that matches none has no class.
    const std::string style = "<a:tblStyle styleId='{S}'>" + part("firstCol", "000001") + part("lastCol", "000002") +
                              part("swCell", "000003") + part("neCell", "000004") + part("nwCell", "000005") +
                              part("seCell", "000006") + "</a:tblStyle>";
    // Each row has two cells although the grid has three columns. The cases that expect the last
    // column's colour at index 1 show that a row's last cell counts, not the grid's last column.
    const std::string two_rows = row(cell() + cell()) + row(cell() + cell());
    struct Case {
        const char* name;
        std::string flags;
        std::string rows;
        std::vector<std::pair<const char*, const char*>> cells;  // marker, background colour
    };
    const Case cases[] = {
        {"first column with the last row: the south-west corner", "firstCol='1' lastRow='1'", two_rows,
         {{"data-row='0,0'", "000001"}, {"data-row='1,0'", "000003"}}},
        {"first column with the first row: the north-west corner", "firstCol='1' firstRow='1'", two_rows,
         {{"data-row='0,0'", "000005"}, {"data-row='1,0'", "000001"}}},
        {"last column with the first row: the north-east corner", "lastCol='1' firstRow='1'", two_rows,
         {{"data-row='0,1'", "000004"}, {"data-row='1,1'", "000002"}}},
        {"last column with the last row: the south-east corner", "lastCol='1' lastRow='1'", two_rows,
         {{"data-row='0,1'", "000002"}, {"data-row='1,1'", "000006"}}},
        {"a row of one cell takes the last column's part", "lastCol='1'", row(cell()), {{"<td", "000002"}}},
        {"unless the table has a last row", "lastCol='1' lastRow='1'", row(cell()), {{"<td", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RENDERED_TABLE table = render_frame(
            frame("<a:tblPr " + c.flags + "><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>", kThreeColumns, c.rows),
            style);
        for (const auto& [marker, colour] : c.cells) {
            // An empty colour in the case means that the cell is expected to have no background
            // class at all.
            const std::string expected = *colour == '\0' ? "" : " background-color: #" + std::string(colour) + ";";
            EXPECT_EQ(cell_background(table, marker), expected) << marker << "\n" << table.html;
        }
    }
}

TEST(SlideTable, CellPropertiesComeFirst) {
    struct Case {
        const char* name;
        std::string properties;
        // Starts at the style attribute and ends with the tag's bracket, so the whole attribute is
        // compared. The first two cases thereby also show that no border is written.
        const char* style;
        // A cell's own fill is written as "background:" without a leading space, while a fill from
        // the table style is " background-color:" with one. The difference shows which source won.
        const char* background;
    };
    const Case cases[] = {
        {"its own fill", fill("123456"), "style = 'word-wrap: break-word;width: 20px;'>", "background: #123456;"},
        {"no fill even over the table's", "<a:noFill/>", "style = 'word-wrap: break-word;width: 20px;'>", ""},
        {"a left line without fill is hidden",
         "<a:lnL w='12700'><a:noFill/></a:lnL><a:lnR w='12700'>" + fill("00FF00") + "</a:lnR>",
         "style = 'word-wrap: break-word;width: 20px;border-left: hidden;border-right: 1px #00FF00 solid;'>",
         " background-color: #AAAAAA;"},
    };
    // The table style fills every cell, so each case starts from a background that the cell's own
    // properties have to replace, remove or leave alone.
    const std::string style = "<a:tblStyle styleId='{S}'><a:wholeTbl><a:tcStyle><a:fill>" + fill("AAAAAA") +
                              "</a:fill></a:tcStyle></a:wholeTbl></a:tblStyle>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RENDERED_TABLE table =
            render_frame(frame("<a:tblPr><a:tableStyleId>{S}</a:tableStyleId></a:tblPr>", kThreeColumns,
                               row(cell("", c.properties) + cell())),
                         style);
        EXPECT_NE(table.html.find(c.style), std::string::npos) << table.html;
        EXPECT_EQ(row_backgrounds(table), std::vector<std::string>{c.background});
    }
}

}  // namespace
}  // namespace qelt
