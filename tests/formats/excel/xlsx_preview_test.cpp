// The workbook preview page: golden pages of small hand-written workbooks, the element ids and
// hit tests of units, the files of the preview storage, a hostile workbook, and the real
// workbooks of tests/data/office/excel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "preview/preview_resources.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_xlsx;
using testing::plain_item;
using testing::rich_item;
using testing::sheet_data;
using testing::string_cell;
using testing::XLSX_PARTS;

// Lower-case digits without a prefix or leading zeros, the form that follows the "c" in the page's
// element ids. Eight digits and the terminator are the longest result, so twelve bytes are enough.
std::string hex(std::uint32_t id) {
    char text[12];
    std::snprintf(text, sizeof text, "%x", id);
    return text;
}

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    // The search moves on by one character, not by the length of the part, so overlapping matches
    // count too: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class XlsxPreviewTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // templates that the preview reads from this archive.
    void SetUp() override { ASSERT_TRUE(load_preview_resource_archive()); }

    // A failed open is recorded but doesn't stop the test, as a helper that returns a value can't
    // use a fatal assertion; the caller gets whatever processor came back.
    std::unique_ptr<CXlsxFormatProcessor> open(const XLSX_PARTS& parts) {
        std::string error;
        auto processor = testing::open_xlsx(folder_, make_xlsx(parts), error);
        EXPECT_EQ(error, "");
        return processor;
    }

    // As a member of the fixture it outlives the processors, which are local to the test bodies.
    testing::TempDir folder_;
};

TEST_F(XlsxPreviewTest, PageShowsSheetsWithWidthsHeightsMergesAndFormats) {
    XLSX_PARTS parts;
    parts.sheets = {
        "<cols><col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\"/></cols>"
        "<sheetData>"
        "<row r=\"1\" ht=\"30\" customHeight=\"1\">" + string_cell("A1", 0) + "<c r=\"B1\"><v>3.14159</v></c></row>"
        "<row r=\"2\">" + string_cell("A2", 1) + "<c r=\"B2\" s=\"1\"><v>0.5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"s\" s=\"1\"><v>2</v></c></row>"
        "<row r=\"5\"><c r=\"C5\" t=\"s\"><v>3</v></c></row>"
        "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A4:B5\"/></mergeCells>",
        "<sheetData/>"};
    parts.strings = plain_item("First one. Second.") + rich_item({{"", "a "}, {"<b/>", "b"}, {"", " c"}}) +
                    plain_item("Merged &amp; <kept>") + plain_item("Up\r\nDown");
    // The literal is swapped for its escaped form in the finished XML, where a bare <kept> would
    // be read as an element. Six is its length; if it weren't found, replace() would throw.
    parts.strings.replace(parts.strings.find("<kept>"), 6, "&lt;kept&gt;");
    // Style 1 differs from style 0 by its percent format and names no font, which is why the
    // expected page has a rule for cf0 only.
    parts.styles = "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                   "<cellXfs count=\"2\"><xf fontId=\"0\"/><xf numFmtId=\"10\"/></cellXfs>";
    const auto processor = open(parts);
    // "Up\r\nDown" reads as "Up\nDown", one sentence.
    ASSERT_EQ(processor->units.size(), 5u);
    // A1 holds two sentences and so takes units 0 and 1, which share its cell id; A2 therefore
    // starts at index 2. The numbers in B1 and B2 give no units.
    const std::string a1 = hex(processor->units[0].cell_id);
    const std::string a2 = hex(processor->units[2].cell_id);
    const std::string a4 = hex(processor->units[3].cell_id);
    const std::string c5 = hex(processor->units[4].cell_id);
    // Row 3 isn't in the sheet but still gets an empty tr, so later rows keep their place. C5
    // makes the table three columns wide, and shorter rows are filled up with empty cells. A4:B5
    // is written once with its spans, so row 4 adds only C4 and row 5 only C5. Numbers are aligned
    // right and texts aren't, even under the percent style. The second sheet is empty and leaves
    // no section.
    EXPECT_EQ(processor->get_preview_html(0),
              "<!doctype html>\n<html><head><meta charset='utf-8'><link rel='stylesheet' href='xlsx.css'>\n<style>\n"
              ".xlsx td.cf0{\nfont-family:\"Calibri\";font-size:11pt;}\n"
              "</style>\n<script src='xlsx.js'></script></head>\n<body>\n<div class='xlsx-wrapper'>\n"
              "<section class='xlsx'>\n<article>\n<table>\n<colgroup>\n"
              "<col width='62px'/><col width='140px'/><col width='62px'/>\n</colgroup>\n"
              "<tr style='height: 30.00pt;'>\n"
              "<td class='cf0' id='c" + a1 + "'>First one. Second.</td>\n"
              "<td class='cf0' style='text-align: right;'>3.14159</td>\n"
              "<td></td>\n"
              "</tr>\n"
              "<tr>\n"
              "<td class='cf0' id='c" + a2 + "'><span>a </span><span style='font-weight:bold;'>b</span><span> c</span></td>\n"
              "<td class='cf1' style='text-align: right;'>50.00%</td>\n"
              "<td></td>\n"
              "</tr>\n"
              "<tr></tr>\n"
              "<tr>\n"
              "<td rowspan=2 colspan=2 class='cf1' id='c" + a4 + "'>Merged &amp; &lt;kept&gt;</td>\n"
              "<td></td>\n"
              "</tr>\n"
              "<tr>\n"
              "<td class='cf0' id='c" + c5 + "'>Up&#xa;Down</td>\n"
              "</tr>\n"
              "</table>\n</article>\n</section>\n"
              "</div>\n</body>");
}

// Rows are written side by side in stretches of a sheet: moved down by empty rows, so that a
// merged range crosses where one stretch (or one round of them) ends and the next begins, the
// rows come out as they do at the top of the sheet.
TEST_F(XlsxPreviewTest, RowsShowTheSameWhereverTheyStandInTheSheet) {
    struct CELL {
        const char* column;
        const char* attributes;  // a percent style, a shared string or none
        const char* value;
    };
    constexpr char kPercent[] = " s=\"1\"";
    // Builds one workbook whose six rows all start empty_rows further down and returns its page.
    // The row numbers, cell references and merged range move together, so the pages should differ
    // only in the empty rows above and in the unit's id.
    const auto page_moved_down = [&](int empty_rows) {
        const auto row = [&](int number, bool tall, const std::vector<CELL>& cells) {
            // Serves as the row's own number and as the second half of each cell reference: column
            // "B" with row 2 moved by 253 becomes "B255".
            const std::string r = std::to_string(number + empty_rows);
            std::string written = "<row r=\"" + r + "\"" + (tall ? " ht=\"20\" customHeight=\"1\"" : "") + ">";
            for (const CELL& cell : cells)
                written += std::string("<c r=\"") + cell.column + r + "\"" + cell.attributes + "><v>" + cell.value + "</v></c>";
            return written + "</row>";
        };
        XLSX_PARTS parts;
        // The merged range is A2:B4 before moving. The 9 in B3 lies under it and must not show,
        // while C2, C3 and C4 stand beside it and must.
        parts.sheets = {"<sheetData>" + row(1, false, {{"A", "", "1"}, {"B", kPercent, "0.25"}}) +
                        row(2, true, {{"A", "", "2"}, {"C", "", "3"}}) + row(3, false, {{"B", "", "9"}, {"C", kPercent, "4"}}) +
                        row(4, false, {{"C", "", "5"}}) + row(5, false, {{"A", " t=\"s\"", "0"}}) +
                        row(6, false, {{"B", "", "7"}}) + "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A" +
                        std::to_string(2 + empty_rows) + ":B" + std::to_string(4 + empty_rows) + "\"/></mergeCells>"};
        parts.strings = plain_item("A unit.");
        parts.styles = "<cellXfs count=\"2\"><xf/><xf numFmtId=\"10\"/></cellXfs>";
        const auto processor = open(parts);
        // The unit's cell id depends on where its cell stands; nothing else may move.
        std::string page = processor->get_preview_html(0);
        // With the quotes included, only the complete attribute can match, not an id that merely
        // starts with the same digits.
        const std::string id = "id='c" + hex(processor->units.at(0).cell_id) + "'";
        return page.replace(page.find(id), id.size(), "id='unit'");
    };
    const std::string top = page_moved_down(0);
    // The loop below only compares pages with each other, so this makes sure that the merge shows
    // properly in the page they are all measured against.
    ASSERT_NE(top.find("<td rowspan=3 colspan=2 class='cf0' style='text-align: right;'>2</td>"), std::string::npos);
    // The position just behind the column group, where the first row begins and the empty rows are
    // to be inserted.
    const std::size_t rows_start = top.find("</colgroup>\n") + std::string_view("</colgroup>\n").size();
    // The merge crosses from the first stretch into the second, starts the second, or crosses
    // from the first round of stretches into the next.
    for (const int empty_rows : {253, 254, 255, 4094}) {
        // The merged range covers rows 255 to 257 for 253, 256 to 258 for 254, 257 to 259 for 255,
        // and 4096 to 4098 for 4094.
        SCOPED_TRACE(empty_rows);
        std::string expected = top;
        std::string empty;
        for (int k = 0; k < empty_rows; ++k)
            empty += "<tr></tr>\n";
        expected.insert(rows_start, empty);
        EXPECT_EQ(page_moved_down(empty_rows), expected);
    }
}

TEST_F(XlsxPreviewTest, UnitsHaveElementRangesAndAreFoundByOffset) {
    const auto processor = open({{sheet_data({string_cell("A1", 0) + string_cell("B1", 1)})},
                                 plain_item("Hello there.xGoodbye") + plain_item("One.\r\nTwo.")});
    const std::uint32_t a1 = processor->units[0].cell_id;
    // The last unit is taken because B1 comes after A1, however many units A1's text was cut into.
    const std::uint32_t b1 = processor->units.back().cell_id;
    // Two units with a gap of one character between them, as a split leaves them.
    // "One.\r\nTwo." reads as "One.\nTwo.".
    processor->units = {{a1, 0, 12}, {a1, 13, 7}, {b1, 0, 4}, {b1, 5, 4}};
    // The ids are built from the cell ids of the opened workbook, so the test doesn't depend on
    // how cells are numbered.
    const std::string k = "c" + hex(a1);
    const std::string m = "c" + hex(b1);
    // A range runs from its start to one past its end, and a start of 0 is left out. The second
    // unit begins at 13 and is 7 long, so it ends at 20.
    EXPECT_EQ(processor->get_unit_element_id(0), k + "~" + k + ":12");
    EXPECT_EQ(processor->get_unit_element_id(1), k + ":13~" + k + ":20");
    EXPECT_EQ(processor->get_unit_element_id(3), m + ":5~" + m + ":9");
    // An index past the last unit or below zero gives an empty id instead of reading outside the
    // list.
    EXPECT_EQ(processor->get_unit_element_id(4), "");
    EXPECT_EQ(processor->get_unit_element_id(-1), "");

    struct Case {
        std::string id;
        std::size_t offset;
        int unit;
    };
    // Units own their start but not their end: offset 11 is still in the first unit, 12 is the
    // gap, 13 to 19 belong to the second, and 20 is past it. The other ids must find nothing: one
    // that no unit has, a wrong prefix, no digits, digits that aren't hexadecimal, nine digits
    // where 32 bits hold eight, and an id that already carries an offset.
    const Case cases[] = {
        {k, 0, 0},  {k, 11, 0}, {k, 12, -1}, {k, 15, 1}, {k, 19, 1}, {k, 20, -1}, {m, 0, 2},     {m, 4, -1},
        {m, 5, 3},  {m, 8, 3},  {m, 9, -1},  {"c0", 0, -1}, {"x" + hex(a1), 0, -1}, {"c", 0, -1}, {"cZZ", 0, -1},
        {"c123456789", 0, -1}, {k + ":1", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " at " + std::to_string(c.offset));
        EXPECT_EQ(processor->find_unit_at(c.id, c.offset), c.unit);
    }
}

TEST_F(XlsxPreviewTest, StorageServesThePageAndItsTwoTemplates) {
    const auto processor = open({{sheet_data({string_cell("A1", 0)})}, plain_item("Text.")});
    // Refers to an object held by the processor, so it can be used only while the processor is
    // alive.
    CPreviewFileSystem& storage = *processor->preview_storage;
    std::vector<std::uint8_t> data;
    // The return value is the content type, and a null pointer means that there is no such file.
    ASSERT_STREQ(storage.read_file(data, "index.html", 0), "text/html");
    EXPECT_EQ(std::string(data.begin(), data.end()), processor->get_preview_html(0));
    for (const std::string_view name : {"xlsx.css", "xlsx.js"}) {
        SCOPED_TRACE(std::string(name));
        std::vector<std::uint8_t> expected;
        // The archive knows the template by its full path, while the storage serves it under the
        // bare name that the page's link and script tags use.
        const std::string_view type = read_preview_resource(expected, "template/preview/" + std::string(name));
        ASSERT_FALSE(type.empty());
        EXPECT_STREQ(storage.read_file(data, name, 0), std::string(type).c_str());
        // The buffer still holds the previous file, so this also shows that reading replaces the
        // contents instead of adding to them.
        EXPECT_EQ(data, expected);
        // Two empty results would be equal as well, so the comparison above needs this to mean
        // anything.
        EXPECT_FALSE(data.empty());
    }
    // Names must match exactly: a shortened name, other letter case, the archive's own path and a
    // path with ".." are each refused.
    for (const std::string_view name : {"", "index.htm", "XLSX.CSS", "template/preview/xlsx.js", "../xlsx.js", "welcome.html"})
        EXPECT_EQ(storage.read_file(data, name, 0), nullptr) << name;
}

// A client's workbook must not be able to put markup or script into the page that holds the
// program's bridge: texts are escaped, and style values are checked or escaped.
TEST_F(XlsxPreviewTest, HostileWorkbookStaysText) {
    XLSX_PARTS parts;
    // The markup is escaped once so that the XML stays well formed; after parsing, the program
    // holds the raw characters, such as a real <script> tag. The cells cover shared, inline and
    // error values as well as a style index with a quote in it.
    parts.sheets = {sheet_data({string_cell("A1", 0) + string_cell("B1", 1) +
                                "<c r=\"C1\" t=\"s\" s=\"1&apos; onclick=&apos;x\"><v>0</v></c>"
                                "<c r=\"D1\" t=\"inlineStr\"><is><t>&lt;script&gt;in()&lt;/script&gt;</t></is></c>"
                                "<c r=\"E1\" t=\"e\"><v>&lt;/td&gt;&lt;script&gt;e()&lt;/script&gt;</v></c>"})};
    // The second string tries the attributes of a text run, namely font name, size and colour, and
    // a CDATA block, whose contents reach the reader without any escapes.
    parts.strings = plain_item("&lt;script&gt;alert(1)&lt;/script&gt;") +
                    rich_item({{"<rFont val=\"x&apos;&gt;&lt;script&gt;f()&lt;/script&gt;\"/><sz val=\"1;}&lt;/style&gt;\"/>"
                                "<color rgb=\"FF0000&apos;&gt;\"/>",
                                "<![CDATA[<script>cdata()</script>]]>"}});
    // These values would end up inside the style element, where closing it early is enough to get
    // out, so each carries a closing tag or an odd quote.
    parts.styles = "<fonts count=\"1\"><font><name val=\"&lt;/style&gt;&lt;script&gt;s()&lt;/script&gt;\"/>"
                   "<sz val=\"11pt;}&lt;/style&gt;\"/></font></fonts>"
                   "<cellXfs count=\"1\"><xf fontId=\"0\"><alignment horizontal=\"left&apos;&gt;&lt;script&gt;\" "
                   "vertical=\"&lt;/style&gt;\"/></xf></cellXfs>";
    const auto processor = open(parts);
    const std::string page = processor->get_preview_html(0);
    // The one match is the page's own tag that loads xlsx.js, and the one closing style tag below
    // belongs to its own style block.
    EXPECT_EQ(count(page, "<script"), 1u);
    EXPECT_EQ(count(page, "</style"), 1u);
    EXPECT_EQ(count(page, "onclick"), 0u);
    // The text has to appear in escaped form; dropping it would satisfy the counts above but lose
    // what the workbook says.
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;cdata()&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;in()&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("<td class='cf0'>&lt;/td&gt;&lt;script&gt;e()"), std::string::npos);
}

TEST_F(XlsxPreviewTest, RealWorkbooksRender) {
    struct Case {
        std::string_view name;
        std::size_t sections;
        std::vector<std::string_view> shown;
    };
    const Case cases[] = {
        {"lo-features.xlsx", 3, {"1,234.50", "2024-03-15", "colspan=2", "中文文本。第二句。", "font-weight:bold"}},
        {"xlsxwriter-rich.xlsx", 2, {"3.25", "6.5", "Line one&#xa;Line two", "font-style:italic"}},
        {"openpyxl-inline.xlsx", 1, {"Inline text is not shared.", "中文"}},
        {"bilingual-lo.xlsx", 1, {"你好，世界。", "1.5"}},
        {"number-formats.xlsx", 1, {"1,234,567.89", "($1,234)", "1-Jan-24", "25:30:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        std::string error;
        // The message isn't compared here: openpyxl-inline.xlsx is expected elsewhere to report an
        // error and give no units, yet its page must still show its cells.
        const auto processor = testing::open_xlsx_file(testing::test_data_dir() / "office/excel" / c.name, error);
        const std::string page = processor->get_preview_html(0);
        // A sheet without cells leaves no section, as the golden page shows, so this need not
        // equal the number of sheets.
        EXPECT_EQ(count(page, "<section class='xlsx'>"), c.sections);
        EXPECT_EQ(count(page, "<script"), 1u);
        for (const std::string_view text : c.shown)
            EXPECT_NE(page.find(text), std::string::npos) << text;
        for (std::size_t unit = 0; unit < processor->units.size(); ++unit) {
            const std::string id = processor->get_unit_element_id(static_cast<int>(unit));
            // Keeps the element's own id: "c1a~c1a:12" and "c1a:13~c1a:20" both become "c1a".
            const std::string element = id.substr(0, id.find_first_of(":~"));
            // The leading space and both quotes make the whole attribute match, so a longer id
            // that begins with the same digits doesn't count.
            EXPECT_NE(page.find(" id='" + element + "'"), std::string::npos) << id;
        }
    }
}

}  // namespace
}  // namespace qelt
