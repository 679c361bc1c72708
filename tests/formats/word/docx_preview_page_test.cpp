/*
 * Opens generated documents and compares the HTML page built for them piece by piece, from the
 * page skeleton and sections to tables and drawings, and finally reads the storage that serves the
 * page with its files. page_of packs the parts, opens the package and fetches the page; body_of,
 * section_start and table_of cut out the piece under test, and without_ids strips the run ids.
 * Expected strings are exact, newlines included. A document without any text does not open, so
 * fixtures whose own content may be textless carry an extra paragraph such as "z".
 */
#include "formats/word/docx_format_processor.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/word/docx_test_documents.h"
#include "formats/preview_page_checks.h"
#include "preview/preview_resources.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::paragraph_xml;
using testing::run_xml;

// If the document does not open, the EXPECT reports the message and the empty page makes the
// caller's comparison fail too, without a null processor being used.
std::string page_of(const testing::DOCX_PARTS& parts) {
    // Declared before the processor, so the folder is still there until the processor has been
    // destroyed.
    const testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_docx(folder, testing::make_docx(parts), error);
    EXPECT_EQ(error, "");
    return processor ? processor->get_preview_html(0) : std::string();
}

// Shorthand for a document with just a body; the second argument is the inner XML of its section
// properties, where page size, margins and columns go.
std::string page_of_body(std::string body, std::string section_properties = {}) {
    testing::DOCX_PARTS parts;
    parts.body = std::move(body);
    parts.section_properties = std::move(section_properties);
    return page_of(parts);
}

// The part of the page between "<body>\n" and "</body>".
std::string body_of(const std::string& page) {
    const std::size_t start = page.find("<body>\n");
    const std::size_t end = page.rfind("</body>");
    // Without this check a missing marker would leave npos in the subtraction below and the length
    // would wrap around.
    if (start == std::string::npos || end == std::string::npos || end < start) return {};
    // 7 is the length of "<body>\n", so the result begins with the first character after that
    // newline.
    return page.substr(start + 7, end - start - 7);
}

// Run spans without their ids, so that expectations do not depend on byte distances.
std::string without_ids(std::string text) {
    // The search text is six characters long, so the closing quote is looked for behind it: "
    // id='r1f'" goes as a whole, leading blank included. The next search starts at the same
    // position because the rest of the text has moved up. Table ids such as 'tbl-1' survive, since
    // they do not begin with r.
    for (std::size_t at = text.find(" id='r"); at != std::string::npos; at = text.find(" id='r", at))
        text.erase(at, text.find('\'', at + 6) + 1 - at);
    return text;
}

std::string section_start(const std::string& page) {
    const std::size_t start = page.find("<section");
    // Stops before the newline that follows the start tag, so that a case compares the tag alone.
    return start == std::string::npos ? std::string() : page.substr(start, page.find('\n', start) - start);
}

TEST(DocxPreviewPage, SkeletonWithScriptAndPolicy) {
    const std::string page = page_of_body(paragraph_xml({run_xml("Hello")}));
    // The style element is empty because this paragraph uses no style class. The policy takes
    // resources from the client: scheme; its 'unsafe-inline' for styles is what lets the style
    // element and the style attributes of the page take effect.
    const std::string head =
              "<!doctype html>\n<html><head><meta charset='utf-8'><meta http-equiv='Content-Security-Policy' "
              "content=\"default-src client:; script-src client: 'unsafe-eval'; style-src client: 'unsafe-inline'\">"
              "<link rel='stylesheet' "
              "href='docx.css'>\n<style>\n</style>\n<script src='docx.js'></script></head>\n<body>\n";
    // substr shortens its count at the end of the text, so a page that is too short gives a
    // readable mismatch.
    EXPECT_EQ(page.substr(0, head.size()), head);
    EXPECT_EQ(without_ids(body_of(page)),
              "<div class='docx-wrapper'>\n<section class='docx'>\n<article>\n<p>\n<span>Hello</span></p>\n"
              "</article>\n</section>\n</div>\n");
    EXPECT_TRUE(page.ends_with("</body>"));
    // The comparison above ran without ids, so this checks separately that run spans do carry one.
    EXPECT_NE(page.find("<span id='r"), std::string::npos);
}

TEST(DocxPreviewPage, SectionSizesMarginsAndColumns) {
    struct Case {
        const char* properties;
        const char* expected;
    };
    // Page width 11906 twips is 595.30pt. Four equal margins shrink to one padding, 1440 twips or
    // 72.00pt; once one differs or is missing, each side that is given gets its own property.
    // Without a page height neither the size nor the margins are written. Header distance and
    // gutter leave no trace. A measure with its own unit is kept, and its apostrophe is escaped
    // for the single-quoted attribute.
    const Case cases[] = {
        {"<w:pgSz w:w='11906' w:h='16838'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' w:left='1440'"
         " w:header='851' w:gutter='0'/>",
         "<section class='docx' style='width: 595.30pt; min-height: 841.90pt; padding: 72.00pt;'>"},
        {"<w:pgSz w:w='11906' w:h='16838'/><w:pgMar w:top='1440' w:right='1800' w:bottom='1440' w:left='1800'/>",
         "<section class='docx' style='width: 595.30pt; min-height: 841.90pt; padding-left: 90.00pt; "
         "padding-right: 90.00pt; padding-top: 72.00pt; padding-bottom: 72.00pt;'>"},
        {"<w:pgSz w:w='11906' w:h='16838'/><w:pgMar w:top='1440' w:left='1440' w:bottom='1440'/>",
         "<section class='docx' style='width: 595.30pt; min-height: 841.90pt; padding-left: 72.00pt; "
         "padding-top: 72.00pt; padding-bottom: 72.00pt;'>"},
        {"<w:pgSz w:w='11906'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' w:left='1440'/>",
         "<section class='docx'>"},
        {"<w:pgSz w:w='8.5in' w:h=\"11'\"/>", "<section class='docx' style='width: 8.5in; min-height: 11&apos;;'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        EXPECT_EQ(section_start(page_of_body(paragraph_xml({run_xml("x")}), c.properties)), c.expected);
    }

    // Of the counts tried, 3 becomes a column-count, while 1, 10, a word and a missing number
    // leave a plain article. An article with a style attribute is not followed by a newline, and
    // the search text relies on that.
    for (const auto& [columns, article] :
         {std::pair{"<w:cols w:num='3' w:space='425'/>", "<article style='column-count:3;'><p>"},
          {"<w:cols w:num='1'/>", "<article>\n<p>"}, {"<w:cols w:num='10'/>", "<article>\n<p>"},
          {"<w:cols w:num='x'/>", "<article>\n<p>"}, {"<w:cols w:space='720'/>", "<article>\n<p>"}}) {
        SCOPED_TRACE(columns);
        EXPECT_NE(page_of_body(paragraph_xml({run_xml("x")}), columns).find(article), std::string::npos);
    }
}

TEST(DocxPreviewPage, FootnoteMarksCountPerSection) {
    testing::DOCX_PARTS parts;
    // The percent sign marks the place of the footnote id; referencing fills it in on a copy, so
    // the template can be used again.
    const std::string reference = "<w:r><w:footnoteReference w:id='%'/></w:r>";
    const auto referencing = [&](std::string_view id) {
        std::string run = reference;
        run.replace(run.find('%'), 1, id);
        return run;
    };
    // A w:sectPr inside a paragraph's properties closes the section with that very paragraph, so
    // "end" still belongs to the first section. The references to 3 and 9 fall into the last one.
    parts.body = paragraph_xml({run_xml("A"), referencing("1"), run_xml("B"), referencing("2")}) +
                 "<w:p><w:pPr><w:sectPr/></w:pPr>" + run_xml("end") + "</w:p>" +
                 paragraph_xml({run_xml("C"), referencing("3"), referencing("9")});
    parts.footnotes = "<w:footnote w:id='1'>" + paragraph_xml({run_xml("one")}) + "</w:footnote>"
                      "<w:footnote w:id='2'>" + paragraph_xml({run_xml("two")}) + "</w:footnote>"
                      "<w:footnote w:id='3'>" + paragraph_xml({run_xml("three")}) + "</w:footnote>";
    // Marks start again at 1 in each section, so footnote 3 is shown as 1. Id 9 has no footnote,
    // yet it takes mark 2 and an empty list item, which keeps the marks in step with the positions
    // in the list.
    EXPECT_EQ(without_ids(body_of(page_of(parts))),
              "<div class='docx-wrapper'>\n"
              "<section class='docx'>\n<article>\n<p>\n<span>A</span><span><sup>1</sup></span><span>B</span>"
              "<span><sup>2</sup></span></p>\n<p>\n<span>end</span></p>\n</article>\n"
              "<ol>\n<li>\n<p>\n<span>one</span></p>\n</li>\n<li>\n<p>\n<span>two</span></p>\n</li>\n</ol>\n"
              "</section>\n"
              "<section class='docx'>\n<article>\n<p>\n<span>C</span><span><sup>1</sup></span>"
              "<span><sup>2</sup></span></p>\n</article>\n"
              "<ol>\n<li>\n<p>\n<span>three</span></p>\n</li>\n<li>\n</li>\n</ol>\n</section>\n</div>\n");
}

TEST(DocxPreviewPage, RunContent) {
    struct Case {
        const char* name;
        std::string paragraph;
        const char* expected;  // the paragraph element, run ids removed
    };
    // Text between a field's begin and separate marks is hidden and text from separate to end is
    // shown, so the page field gives x and then 7. Without a separate mark the field's runs leave
    // no span at all. Instruction text outside a field is shown like other text, escaped. Symbols
    // depend on font and code: F0B7 is a bullet in "Symbol" but nothing in "symbol", and six
    // pictograph symbols give five references because F0FF has none.
    const Case cases[] = {
        {"blanks beside a text that the reader trimmed, and references as written",
         "<w:p><w:r><w:t>  Fish &amp; chips\t </w:t></w:r></w:p>", "<p>\n<span>  Fish &amp; chips\t </span></p>\n"},
        {"tab, break and the items that show nothing",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:br/><w:cr/><w:softHyphen/><w:noBreakHyphen/><w:t>b</w:t></w:r></w:p>",
         "<p>\n<span>a<span style='white-space: pre;'>\t</span><br/>b</span></p>\n"},
        {"symbol of the private range", "<w:p><w:r><w:sym w:font='Symbol' w:char='F0B7'/></w:r></w:p>",
         "<p>\n<span>&#8226;</span></p>\n"},
        {"check marks and bullets of the pictograph fonts",
         "<w:p><w:r><w:sym w:font='Wingdings' w:char='F0FC'/><w:sym w:font='Wingdings' w:char='F0A7'/>"
         "<w:sym w:font='Wingdings 2' w:char='F050'/><w:sym w:font='Wingdings 3' w:char='F07D'/>"
         "<w:sym w:font='Webdings' w:char='F061'/><w:sym w:font='Wingdings' w:char='F0FF'/></w:r></w:p>",
         "<p>\n<span>&#10003;&#9642;&#128504;&#128898;&#10004;</span></p>\n"},
        {"symbols that are not shown",
         "<w:p><w:r><w:sym w:font='Symbol' w:char='0041'/><w:sym w:font='Symbol' w:char='F000'/>"
         "<w:sym w:font='symbol' w:char='F0B7'/><w:sym w:font='Symbol' w:char='zz'/><w:sym w:char='F0B7'/></w:r></w:p>",
         "<p>\n<span></span></p>\n"},
        {"field result after separate only",
         "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:fldChar w:fldCharType='begin'/></w:r><w:r><w:instrText> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType='separate'/></w:r><w:r><w:t>7</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>",
         "<p>\n<span>x</span><span>7</span></p>\n"},
        {"field without separate",
         "<w:p><w:r><w:fldChar w:fldCharType='begin'/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType='end'/></w:r></w:p>",
         "<p>\n</p>\n"},
        {"instruction text outside a field, a CDATA section escaped",
         "<w:p><w:r><w:instrText><![CDATA[a><script>alert(1)</script>]]></w:instrText></w:r></w:p>",
         "<p>\n<span>a&gt;&lt;script&gt;alert(1)&lt;/script&gt;</span></p>\n"},
        {"hyperlink, simple field and smart tag write their runs only",
         "<w:p><w:hyperlink w:anchor='x'><w:r><w:t>link</w:t></w:r></w:hyperlink><w:fldSimple w:instr='DATE'>"
         "<w:r><w:t>today</w:t></w:r></w:fldSimple><w:smartTag w:element='x'><w:r><w:t>tag</w:t></w:r>"
         "<w:smartTag w:element='y'><w:r><w:t>inner</w:t></w:r></w:smartTag></w:smartTag></w:p>",
         "<p>\n<span>link</span><span>today</span><span>tag</span><span>inner</span></p>\n"},
        {"paragraph and run formatting",
         "<w:p><w:pPr><w:pStyle w:val='Title'/><w:jc w:val='center'/></w:pPr><w:r><w:rPr><w:b/>"
         "<w:rStyle w:val='Strong'/></w:rPr><w:t>T</w:t></w:r></w:p>",
         "<p class='pTitle' style='text-align: center;'>\n<span class='rStrong' style='font-weight:bold;'>T</span>"
         "</p>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The added paragraph gives the document text to translate. The cases with a bare field or
        // with unshown symbols have none of their own, and such a document is refused on opening.
        const std::string body = body_of(page_of_body(c.paragraph + paragraph_xml({run_xml("z")})));
        const std::string expected = std::string("<div class='docx-wrapper'>\n<section class='docx'>\n<article>\n") +
                                     c.expected + "<p>\n<span>z</span></p>\n</article>\n</section>\n</div>\n";
        EXPECT_EQ(without_ids(body), expected);
    }
}

TEST(DocxPreviewPage, HeadersFootersAndStyleRulesOfUsedClasses) {
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("Body")}, "<w:pStyle w:val='Used'/>");
    parts.headers = {paragraph_xml({run_xml("Head")})};
    parts.footers = {paragraph_xml({run_xml("Foot")})};
    // No paragraph refers to the second style, so its italic rule has to be absent from the page.
    parts.styles = "<w:style w:type='paragraph' w:styleId='Used'><w:rPr><w:b/></w:rPr></w:style>"
                   "<w:style w:type='paragraph' w:styleId='Unused'><w:rPr><w:i/></w:rPr></w:style>";
    const std::string page = page_of(parts);
    // Matches the style element from start to end, so an additional rule would fail the test. The
    // style's run formatting is aimed at the spans inside the paragraph.
    EXPECT_NE(page.find("<style>\np.pUsed span{font-weight: bold;}\n</style>"), std::string::npos) << page;
    EXPECT_EQ(without_ids(body_of(page)),
              "<div class='docx-wrapper'>\n<section class='docx'>\n<header>\n<p>\n<span>Head</span></p>\n</header>\n"
              "<article>\n<p class='pUsed'>\n<span>Body</span></p>\n</article>\n"
              "<footer>\n<p>\n<span>Foot</span></p>\n</footer>\n</section>\n</div>\n");
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

// Properties come before the content, where WordprocessingML expects them, and an empty argument
// leaves the element out altogether.
std::string cell(std::string_view text, std::string_view properties = {}) {
    std::string xml = "<w:tc>";
    if (!properties.empty()) xml += "<w:tcPr>" + std::string(properties) + "</w:tcPr>";
    return xml + paragraph_xml({run_xml(text)}) + "</w:tc>";
}

// Takes cells as finished XML, so a test can also pass one written by hand, as the nested table
// case does.
std::string row(const std::vector<std::string>& cells, std::string_view properties = {}) {
    std::string xml = "<w:tr>";
    if (!properties.empty()) xml += "<w:trPr>" + std::string(properties) + "</w:trPr>";
    for (const std::string& c : cells)
        xml += c;
    return xml + "</w:tr>";
}

// The grid is a complete w:tblGrid element and goes between the table properties and the rows; by
// default there is none.
std::string table(std::string_view properties, const std::vector<std::string>& rows, std::string_view grid = {}) {
    std::string xml = "<w:tbl>";
    if (!properties.empty()) xml += "<w:tblPr>" + std::string(properties) + "</w:tblPr>";
    xml += grid;
    for (const std::string& r : rows)
        xml += r;
    return xml + "</w:tbl>";
}

// The first table element of the page with its content, run ids removed, paragraphs reduced to
// their text.
std::string table_of(const std::string& page) {
    // The page must contain a table: with start at npos, substr throws std::out_of_range.
    const std::size_t start = page.find("<table");
    // 9 is the length of "</table>\n". Because the end is searched from the back, two neighbouring
    // tables are returned together, and the end of a nested table does not cut its outer table
    // short.
    std::string text = without_ids(page.substr(start, page.rfind("</table>\n") + 9 - start));
    // These are whole tags without attributes, so a paragraph or span with a class or style would
    // stay visible in the result. An empty paragraph, like the one after the nested table,
    // disappears completely.
    for (const char* noise : {"<p>\n", "</p>\n", "<span>", "</span>"})
        for (std::size_t at = text.find(noise); at != std::string::npos; at = text.find(noise))
            text.erase(at, std::string_view(noise).size());
    return text;
}

// Table measures follow the same arithmetic as the CSS converters: 5000 fiftieths of a percent are
// 100.00%, an indent of 113 twips is 5.65pt and a row height of 400 is 20.00pt. A grid column
// without a width writes no col element. Bordered tables are numbered in page order, tbl-1 then
// tbl-2. With borders alone a table gets its id but no style attribute; with a width as well, the
// border joins the width in the style.
TEST(DocxPreviewTables, PropertiesMergesAndBorderRules) {
    struct Case {
        const char* name;
        std::string tables;
        const char* expected;
    };
    // One top border of 4 eighths of a point, 0.50pt, is enough to give a table its id.
    const std::string borders = "<w:tblBorders><w:top w:val='single' w:sz='4' w:color='auto'/></w:tblBorders>";
    // In the vertical merge, a is continued by an empty w:vMerge and then by continue, so it spans
    // 3 rows and the continuing cells vanish. The value "other" is no continuation, so c is a cell
    // of its own and b has no span; d then finds no open merge above it and stays a cell too. For
    // w:hMerge an element without a value does not continue, so b spans just itself and c, and d
    // is kept.
    const Case cases[] = {
        {"width in percent, grid, row height, cell width and span",
         table("<w:tblW w:w='5000' w:type='pct'/><w:jc w:val='center'/><w:tblInd w:w='113' w:type='dxa'/>",
               {row({cell("a", "<w:gridSpan w:val='2'/><w:tcW w:w='2880' w:type='dxa'/>")},
                    "<w:trHeight w:val='400'/>")},
               "<w:tblGrid><w:gridCol w:w='1440'/><w:gridCol/></w:tblGrid>"),
         "<table style='margin-left: 5.65pt;text-align: center;width: 100.00%;'>\n<colgroup><col style='width: "
         "72.00pt;'/></colgroup>\n<tr style='height: 20.00pt;'>\n<td colspan=2 style='width: 144.00pt;'>\na</td>\n"
         "</tr>\n</table>\n"},
        {"auto width, style class",
         table("<w:tblStyle w:val='Grid'/><w:tblW w:w='0' w:type='auto'/>", {row({cell("a")})}),
         "<table class='tGrid'>\n<tr>\n<td>\na</td>\n</tr>\n</table>\n"},
        {"borders only: an id and a rule, no style attribute; the next bordered table counts on",
         table(borders, {row({cell("a")})}) + table("<w:tblW w:w='720' w:type='dxa'/>" + borders, {row({cell("b")})}),
         "<table id='tbl-1'>\n<tr>\n<td>\na</td>\n</tr>\n</table>\n<table style='width: 36.00pt;border-top: 0.50pt "
         "solid black;' id='tbl-2'>\n<tr>\n<td>\nb</td>\n</tr>\n</table>\n"},
        {"vertical merge over three rows; a restart alone has no span; a continuation without a start is a cell",
         table("", {row({cell("a", "<w:vMerge w:val='restart'/>"), cell("b", "<w:vMerge w:val='restart'/>")}),
                    row({cell("", "<w:vMerge/>"), cell("c", "<w:vMerge w:val='other'/>")}),
                    row({cell("", "<w:vMerge w:val='continue'/>"), cell("d", "<w:vMerge/>")})}),
         "<table>\n<tr>\n<td rowspan=3>\na</td>\n<td>\nb</td>\n</tr>\n<tr>\n<td>\nc</td>\n</tr>\n"
         "<tr>\n<td>\nd</td>\n</tr>\n</table>\n"},
        {"legacy horizontal merge",
         table("", {row({cell("a"), cell("b", "<w:hMerge w:val='restart'/>"), cell("c", "<w:hMerge w:val='continue'/>"),
                         cell("d", "<w:hMerge/>")})}),
         "<table>\n<tr>\n<td>\na</td>\n<td colspan=2>\nb</td>\n<td>\nd</td>\n</tr>\n</table>\n"},
        {"a nested table inside its cell, with its own id",
         table("", {row({"<w:tc>" + table(borders, {row({cell("in")})}) + "<w:p/></w:tc>"})}),
         "<table>\n<tr>\n<td>\n<table id='tbl-1'>\n<tr>\n<td>\nin</td>\n</tr>\n</table>\n</td>\n</tr>\n</table>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = page_of_body(c.tables + paragraph_xml({run_xml("after")}));
        EXPECT_EQ(table_of(page), c.expected);
    }
    // The cases look at the table element alone. This page checks the other half, the rule in the
    // style element that reaches the table's cells through its id.
    const std::string page = page_of_body(table(borders, {row({cell("a")})}) + paragraph_xml({run_xml("z")}));
    EXPECT_NE(page.find("table#tbl-1 th, table#tbl-1 td{border-top: 0.50pt solid black;}\n</style>"),
              std::string::npos);
}

// Each relationship leads to a different outcome. A plain target is taken relative to the word
// folder and one with a leading slash from the package root, so rIdImg and rIdAbs reach the same
// part. The last three must give no image: one is external, one names a part that is not packed,
// and one is not of the image type.
constexpr char kImageRelationships[] =
    "<Relationship Id='rIdImg' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'"
    " Target='media/image1.png'/>"
    "<Relationship Id='rIdOdd' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'"
    " Target=\"media/it&apos;s.png\"/>"
    "<Relationship Id='rIdAbs' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'"
    " Target='/word/media/image1.png'/>"
    "<Relationship Id='rIdWeb' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'"
    " Target='/http://example.com/x.png' TargetMode='External'/>"
    "<Relationship Id='rIdMissing' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image'"
    " Target='media/none.png'/>"
    "<Relationship Id='rIdOle' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject'"
    " Target='embeddings/a.bin'/>";

// The default size of 635000 by 317500 is divided by 9525 units to the pixel, giving 66.67 by
// 33.33, and is written as 67 by 33. An empty extent gives an image without size attributes.
std::string picture(std::string_view relationship, std::string_view extent = "<a:ext cx='635000' cy='317500'/>") {
    return "<pic:pic><pic:blipFill><a:blip r:embed='" + std::string(relationship) +
           "'/></pic:blipFill><pic:spPr><a:xfrm><a:off x='0' y='0'/>" + std::string(extent) +
           "</a:xfrm></pic:spPr></pic:pic>";
}

// The wp:extent of 1 by 1 must not influence the page: image sizes come from the a:ext inside the
// picture, and a picture without one gets no size even though this extent is there.
std::string inline_drawing(std::string_view graphic_data) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx='1' cy='1'/><a:graphic><a:graphicData>" +
           std::string(graphic_data) + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// At 9525 units to the pixel the box is 100 pixels wide and 1 pixel down. Its height of 0 leads to
// no height in the style.
constexpr char kTextBoxShape[] =
    "<wps:wsp><wps:spPr><a:xfrm><a:off x='0' y='9525'/><a:ext cx='952500' cy='0'/></a:xfrm></wps:spPr>"
    "<wps:txbx><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>";

// Several cases are about a choice. A v:shape shows whichever of text box and image comes first,
// and a w:pict writes one v:image, the first that can be shown. Alternate content takes the
// drawing of its choice if that yields something and otherwise the fallback, as with the empty wpg
// drawing. A shape inside w:object writes a bare image, without the div elements a shape in w:pict
// gets.
TEST(DocxPreviewDrawings, PicturesTextBoxesAndVmlShapes) {
    struct Case {
        const char* name;
        std::string run;
        const char* expected;  // the run's span content
    };
    // The anchored box sits at left 66px because 66.67 is cut off here, while the picture width
    // rounds to 67. Its vertical offset "x" is no number, so the top is the shape's own 1px. VML
    // sizes in points are multiplied by 1.2, 100pt giving 120; a size in px is kept, and an
    // unreadable width drops the height as well. A VML margin without a unit is in twips, so 720
    // gives 36.00pt, and a fill of auto gives black.
    const Case cases[] = {
        {"inline picture with its size", inline_drawing(picture("rIdImg")),
         "<img src='word/media/image1.png' width='67' height='33'/>"},
        {"picture without an extent; a target from the package root", inline_drawing(picture("rIdAbs", "")),
         "<img src='word/media/image1.png'/>"},
        {"an apostrophe of the target is escaped", inline_drawing(picture("rIdOdd")),
         "<img src='word/media/it&apos;s.png' width='67' height='33'/>"},
        {"no image from outside the package, for a missing part or another relationship type",
         inline_drawing(picture("rIdWeb") + picture("rIdMissing") + picture("rIdOle") + picture("rIdNone")), ""},
        {"anchored text box placed from its offsets",
         "<w:r><w:drawing><wp:anchor><wp:positionH relativeFrom='column'><wp:posOffset>635000</wp:posOffset>"
         "</wp:positionH><wp:positionV><wp:posOffset>x</wp:posOffset></wp:positionV><a:graphic><a:graphicData>" +
             std::string(kTextBoxShape) + picture("rIdImg") + "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>",
         "<div style='position:relative;'><div style='position:absolute;left:66px;top:1px;width:100px;'><p>\n"
         "<span>boxed</span></p>\n</div><img src='word/media/image1.png' width='67' height='33'/></div>"},
        {"inline text box", inline_drawing(kTextBoxShape), "<p>\n<span>boxed</span></p>\n"},
        {"VML image in points; only the first image that can be written",
         "<w:r><w:pict><v:shapetype id='t'/><v:image style='width:100pt;height:50pt'><v:imagedata r:pict='rIdWeb'/>"
         "</v:image><v:image style='width:100pt;height:50pt'><v:imagedata r:pict='rIdImg'/></v:image>"
         "<v:image><v:imagedata r:pict='rIdImg'/></v:image></w:pict></w:r>",
         "<img src='word/media/image1.png' width='120' height='60' align='middle'/>"},
        {"VML image in pixels and without a number",
         "<w:r><w:pict><v:image style='width:96px;height:20pt'><v:imagedata r:pict='rIdImg'/></v:image></w:pict>"
         "<w:pict><v:image style='width:wide pt;height:20pt'><v:imagedata r:pict='rIdImg'/></v:image></w:pict></w:r>",
         "<img src='word/media/image1.png' width='96px' height='24' align='middle'/>"
         "<img src='word/media/image1.png' align='middle'/>"},
        {"VML shape: the first of text box and image",
         "<w:r><w:pict><v:shape style='position:absolute;margin-left:720;margin-top:3pt;width:10pt;height:5pt'"
         " fillcolor='FF0000'><v:imagedata r:id='rIdImg'/><v:textbox><w:txbxContent><w:p><w:r><w:t>t</w:t></w:r>"
         "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>",
         "<div style='position:relative;'><div style='width:10pt;height:5pt;margin-left:36.00pt;margin-top:3pt;"
         "background-color:#FF0000;'><img src='word/media/image1.png' width='12' height='6' align='middle'/></div>"
         "</div>"},
        {"VML shape with a text box first", 
         "<w:r><w:pict><v:shape fillcolor='auto'><v:textbox><w:txbxContent><w:p><w:r><w:t>t</w:t></w:r></w:p>"
         "</w:txbxContent></v:textbox><v:imagedata r:id='rIdImg'/></v:shape></w:pict></w:r>",
         "<div style='position:relative;'><div style='background-color:black;'><p>\n<span>t</span></p>\n</div></div>"},
        {"embedded object shows its picture",
         "<w:r><w:object><v:shape style='width:50pt;height:25pt'><v:imagedata r:id='rIdImg'/></v:shape>"
         "</w:object></w:r>",
         "<img src='word/media/image1.png' width='60' height='30' align='middle'/>"},
        {"alternate content: the drawing of the choice, not the fallback",
         "<w:r><mc:AlternateContent><mc:Choice Requires='wps'><w:drawing><wp:inline><a:graphic><a:graphicData>" +
             picture("rIdImg") + "</a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback>"
             "<w:pict><v:image style='width:1pt;height:1pt'><v:imagedata r:pict='rIdImg'/></v:image></w:pict>"
             "</mc:Fallback></mc:AlternateContent></w:r>",
         "<img src='word/media/image1.png' width='67' height='33'/>"},
        {"alternate content without a usable choice shows the fallback",
         "<w:r><mc:AlternateContent><mc:Choice Requires='wpg'><w:drawing/></mc:Choice><mc:Fallback>"
         "<w:pict><v:image style='width:1pt;height:1pt'><v:imagedata r:pict='rIdImg'/></v:image></w:pict>"
         "</mc:Fallback></mc:AlternateContent></w:r>",
         "<img src='word/media/image1.png' width='1' height='1' align='middle'/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DOCX_PARTS parts;
        parts.body = "<w:p>" + c.run + "</w:p>" + paragraph_xml({run_xml("z")});
        parts.relationships = kImageRelationships;
        // The second part name holds a real apostrophe, which is what the escaped target of rIdOdd
        // decodes to. The page refers to images by path, so the bytes need not form a complete
        // picture.
        parts.media = {{"word/media/image1.png", "\x89PNG"}, {"word/media/it's.png", "\x89PNG"}};
        const std::string body = without_ids(body_of(page_of(parts)));
        const std::string start = "<article>\n<p>\n<span>";
        const std::size_t from = body.find(start);
        // The end marker reaches into the following "z" paragraph because a text box writes its
        // own closing span and paragraph tags inside the run, and a shorter marker would stop
        // there.
        const std::size_t to = body.find("</span></p>\n<p>\n<span>z</span>");
        // Stops here when a marker is missing, since the length computed below would wrap around
        // with npos in it.
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(body.substr(from + start.size(), to - from - start.size()), c.expected);
    }
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

TEST(DocxPreviewStorage, ServesThePageItsFilesAndConvertedPictures) {
    // Done before the storage is read: docx.css and docx.js are expected from it below, although
    // the package contains neither.
    ASSERT_TRUE(load_preview_resource_archive());
    const std::string emf = testing::read_file_bytes(testing::test_data_dir() / "preview" / "picture.emf");
    const std::string wmf = testing::read_file_bytes(testing::test_data_dir() / "preview" / "picture.wmf");
    // A missing sample stops the test here; packed as an empty part, it would show up later as a
    // failed conversion and hide the real cause.
    ASSERT_FALSE(emf.empty());
    ASSERT_FALSE(wmf.empty());
    testing::DOCX_PARTS parts;
    parts.body = paragraph_xml({run_xml("x")});
    // The body refers to none of these parts, so the storage has to find them by their path in the
    // package and not by their use in the page.
    parts.media = {{"word/media/image1.png", "\x89PNG-bytes"}, {"word/media/picture.emf", emf},
                   {"word/media/picture.wmf", wmf}, {"word/media/broken.emf", "not a metafile"},
                   {"word/media/broken.wmf", "not a metafile"}, {"word/media/data.unknown", "?"}};
    const testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_docx(folder, testing::make_docx(parts), error);
    ASSERT_TRUE(processor) << error;
    // Refers into the processor, which therefore has to stay alive for the rest of the test.
    CPreviewFileSystem& storage = *processor->preview_storage;

    // A null type means that nothing is served for the path. The third field is just the beginning
    // of the content, as the entry for the page shows. Metafiles keep their name but change their
    // format: EMF is served as PNG and WMF as SVG. A broken metafile, an unknown extension, a part
    // that does not exist, a path with a leading slash and the style sheet named pptx.css give
    // nothing.
    const testing::SERVED_FILE cases[] = {
        {"index.html", "text/html", "<!doctype html>\n"},
        {"docx.css", "text/css", "/*"},
        {"docx.js", "application/javascript", "//"},
        {"word/media/image1.png", "image/png", "\x89PNG-bytes"},
        {"word/media/picture.emf", "image/png", "\x89PNG\r\n"},
        {"word/media/picture.wmf", "image/svg+xml", "<svg width='"},
        {"word/media/broken.emf", nullptr, ""},
        {"word/media/broken.wmf", nullptr, ""},
        {"word/media/data.unknown", nullptr, ""},
        {"word/media/none.png", nullptr, ""},
        {"/word/media/image1.png", nullptr, ""},
        {"pptx.css", nullptr, ""},
    };
    testing::expect_storage_serves(storage, cases);
}

}  // namespace
}  // namespace qelt
