/*
 * Checks how cell contents, shared strings, merges and sizes are read from a sheet. open_workbook
 * builds a small package in memory around the given XML and opens it, and the tests run the cell
 * functions on the result. A string cell holds only an index, so its text comes from the
 * workbook's shared strings, with line ends and _xHHHH_ escapes resolved. Cell references are
 * written {row, column}, both counted from 1, which is the reverse of the order in "B2".
 */
#include "office/excel/xlsx_cells.h"
#include "office/zip_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt {
namespace {

using testing::CZipBuilder;

// A workbook of one sheet "xl/a.xml" holding `sheet_children`, with shared strings `items`.
struct OPENED_WORKBOOK {
    // The package is opened on the address of these bytes. Declared first, they are destroyed
    // after it, and they must not be changed once it is open.
    std::string bytes;
    CXlsxPackage package;

    const CXlsxWorkbook& workbook() const { return package.workbook; }
    const CXlsxWorksheetPart& sheet() const { return *package.workbook.sheets.at(0); }
};

// Returned by pointer so that the bytes stay at the address the package was opened with; moving a
// short std::string would give its characters a new place.
std::unique_ptr<OPENED_WORKBOOK> open_workbook(std::string_view sheet_children, std::string_view items = {}) {
    const std::string kind = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    CZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types><Override PartName=\"/xl/workbook.xml\" ContentType=\"x\"/></Types>");
    zip.add("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + kind +
                               "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // Targets are relative to the folder of the workbook, so "a.xml" means xl/a.xml. The rId1 here
    // is the one the sheet element names in r:id, and the two must agree for the sheet to be
    // found.
    zip.add("xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId1\" Type=\"" + kind + "worksheet\" Target=\"a.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + kind + "sharedStrings\" Target=\"s.xml\"/></Relationships>");
    zip.add("xl/a.xml", "<worksheet>" + std::string(sheet_children) + "</worksheet>");
    zip.add("xl/s.xml", "<sst>" + std::string(items) + "</sst>");
    auto opened = std::make_unique<OPENED_WORKBOOK>();
    opened->bytes = zip.build();
    open_xlsx_package(opened->package, reinterpret_cast<const std::uint8_t*>(opened->bytes.data()), opened->bytes.size());
    EXPECT_EQ(opened->package.workbook.sheets.size(), 1u);
    return opened;
}

TEST(XlsxCells, CellReferencesAreLettersThenDigits) {
    struct Case {
        const char* text;
        std::optional<XLSX_CELL_REF> expected;
    };
    // Letters count in base 26 without a zero: AA is 26 + 1 = 27, and XFD is 24*676 + 6*26 + 4 =
    // 16384. Row and column may each go up to 2147483647; one more, as in A2147483648 or FXSHRXX1,
    // is rejected instead of wrapping round. Lower case and $ signs are not accepted.
    const Case cases[] = {
        {"A1", XLSX_CELL_REF{1, 1}},
        {"Z9", XLSX_CELL_REF{9, 26}},
        {"AA10", XLSX_CELL_REF{10, 27}},
        {"XFD1048576", XLSX_CELL_REF{1048576, 16384}},
        {"FXSHRXW2147483647", XLSX_CELL_REF{2147483647, 2147483647}},
        {"a1", std::nullopt},
        {"$A$1", std::nullopt},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"A1B", std::nullopt},
        {"A 1", std::nullopt},
        {"", std::nullopt},
        {"A2147483648", std::nullopt},
        {"FXSHRXX1", std::nullopt},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", std::nullopt},
        {"A99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_cell_reference(c.text), c.expected);
    }
}

TEST(XlsxCells, TextsAndStringIndexesOfCells) {
    // Shared strings 1 and 2 differ in xml:space: without "preserve" the blanks after the line
    // break go, with it they stay. The last run of string 2 has no text and adds nothing.
    const auto opened = open_workbook(
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"s\"><v>-1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>9</v></c>"
        "<c r=\"D1\" t=\"s\"><v>1</v></c>"
        "<c r=\"E1\" t=\"s\"><v>2</v></c>"
        "<c r=\"F1\" t=\"s\"><v> 3abc</v></c>"
        "<c r=\"G1\"><v>12.50</v></c>"
        "<c r=\"H1\" t=\"b\"><v>1</v></c>"
        "<c r=\"I1\" t=\"str\"><f>A1</f><v>a &amp; b</v></c>"
        "<c r=\"J1\" t=\"inlineStr\"><is><t>inline</t></is></c>"
        "<c r=\"K1\" t=\"s\"><v></v><v>0</v></c>"
        "<c r=\"L1\" t=\"s\"><v>x</v></c>"
        "<c r=\"M1\" t=\"s\"/>"
        "<c r=\"N1\" t=\"s\"><v>99999999999</v></c>"
        "</row></sheetData>",
        "<si><t>a&amp;b</t></si>"
        "<si><t>first\n   second</t></si>"
        "<si><r><t xml:space=\"preserve\">first\n   </t></r><r><rPr><b/></rPr><t>second</t></r><r><rPr/></r></si>"
        "<si><t><![CDATA[x<y]]></t></si>");
    struct Case {
        const char* cell;
        const char* text;
        int string_index;
        int value_index;
    };
    // Index 9 is returned although the table has only four strings; just the text comes out empty,
    // so users of an index must check its range. " 3abc" reads as 3, while 99999999999 is too
    // large and gives -1. K1 sets the two index functions apart: its first v is empty, so one
    // reports -1, while the other goes on to the 0 in the second, as the text does.
    const Case cases[] = {
        {"A1", "a&b", 0, 0},
        {"B1", "", -1, -1},
        {"C1", "", 9, 9},
        {"D1", "first\nsecond", 1, 1},
        {"E1", "first\n   second", 2, 2},
        {"F1", "x<y", 3, 3},
        {"G1", "12.50", -1, -1},
        {"H1", "1", -1, -1},
        {"I1", "a & b", -1, -1},
        {"J1", "inline", -1, -1},
        {"K1", "a&b", -1, 0},
        {"L1", "", -1, -1},
        {"M1", "", -1, -1},
        {"N1", "", -1, -1},
    };
    const XLSX_CELL_MAP cells = get_cell_map(opened->sheet());
    ASSERT_EQ(cells.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const XLSX_CELL& cell = *cells.at(*parse_cell_reference(c.cell));
        EXPECT_EQ(get_cell_text(opened->workbook(), cell), c.text);
        EXPECT_EQ(get_shared_string_index(cell), c.string_index);
        EXPECT_EQ(get_cell_string_index(cell), c.value_index);
    }
}

TEST(XlsxCells, StringTextIsWhatReadersGetFromIt) {
    struct Case {
        const char* name;
        std::string item;  // one "si"
        std::string text;
    };
    // CR LF and a lone CR become LF as in any XML text, but a CR written as &#xd; stays. An escape
    // needs exactly four hex digits and the closing underscore. The result is not decoded again:
    // _x005F_ gives an underscore, and the _x0041_ it then forms is literal text. The pair D83D,
    // DE00 joins to U+1F600, while half a pair is left as it stands.
    const Case cases[] = {
        {"CR LF", "<si><t>Column\r\n4</t></si>", "Column\n4"},
        {"lone CR", "<si><t>a\rb</t></si>", "a\nb"},
        {"CR written as a reference stays", "<si><t>a&#xd;&#xa;b</t></si>", "a\r\nb"},
        {"CR LF in a rich run", "<si><r><t xml:space=\"preserve\">x\r\n y</t></r></si>", "x\n y"},
        {"CR LF in CDATA", "<si><t><![CDATA[x\r\ny]]></t></si>", "x\ny"},
        {"escaped control character", "<si><t>Data_x001B_[32m1</t></si>", "Data\x1B[32m1"},
        {"escape in lower case", "<si><t>_x001b_</t></si>", "\x1B"},
        {"escaped underscore keeps a literal escape", "<si><t>_x005F_x0041_</t></si>", "_x0041_"},
        {"escape of a letter", "<si><t>_x0041_B</t></si>", "AB"},
        {"escaped surrogate pair", "<si><t>_xD83D__xDE00_</t></si>", "\xF0\x9F\x98\x80"},
        {"lone escaped surrogate stays", "<si><t>_xD83D_!</t></si>", "_xD83D_!"},
        {"not an escape", "<si><t>_x12_ _x00G1_ _x0041</t></si>", "_x12_ _x00G1_ _x0041"},
        {"escape in a rich run", "<si><r><t>a_x0009_b</t></r></si>", "a\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open_workbook("", c.item);
        EXPECT_EQ(get_shared_string_text(opened->workbook().shared_strings, 0), c.text);
    }
}

// Control characters are escaped except tab, LF and CR. An underscore is escaped only where it
// would otherwise read as the start of an escape, so "_x12_" and "under_score" stay unchanged.
TEST(XlsxCells, EscapesWrittenForTextReadBack) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // In the last case the text alone holds no complete escape. But the \x01 after it is written
    // as _x0001_, whose first underscore would complete _xEEEE_, so the encoder has to look at the
    // text as it will be written.
    const Case cases[] = {
        {"plain", "plain"},
        {"Data\x1B[32m1", "Data_x001B_[32m1"},
        {"a\x01" "b\x1F", "a_x0001_b_x001F_"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {"_x0041_", "_x005F_x0041_"},
        {"_x12_ _x", "_x12_ _x"},
        {"under_score", "under_score"},
        {std::string("nul") + '\0', "nul_x0000_"},
        {"_xEEEE\x01", "_x005F_xEEEE_x0001_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(encode_excel_escapes(c.text), c.escaped);
        EXPECT_EQ(decode_excel_escapes(c.escaped), c.text);
    }
}

TEST(XlsxCells, TableHeaderCells) {
    struct Case {
        const char* name;
        std::vector<XLSX_TABLE> tables;
        std::vector<XLSX_CELL_REF> headers;
    };
    // The header is the first row of the range: B2:D5 gives row 2, columns 2 to 4. A range without
    // two corners, or with them in reverse order such as C1:A2, gives no cells.
    const Case cases[] = {
        {"one table", {{"t1", "B2:D5", true}}, {{2, 2}, {2, 3}, {2, 4}}},
        {"two tables", {{"t1", "A1:A3", true}, {"t2", "C7:D9", true}}, {{1, 1}, {7, 3}, {7, 4}}},
        {"no header row", {{"t1", "A1:C3", false}}, {}},
        {"range that does not parse", {{"t1", "A1", true}, {"t2", "A1:", true}, {"t3", "C1:A2", true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No package is needed, because the function gets everything from the list of tables.
        CXlsxWorksheetPart sheet;
        sheet.tables = c.tables;
        EXPECT_EQ(table_header_cells(sheet), c.headers);
    }
}

// The first string has both t and r: its text comes from t alone, yet it does not count as plain.
// In the second, the empty r yields no run, which leaves two. Phonetic text in the third is not
// part of the string, so it has no runs and counts as plain.
TEST(XlsxCells, SharedStringRuns) {
    const auto opened = open_workbook("", "<si><t>plain</t><r><t>ignored</t></r></si>"
                                          "<si><r><t xml:space=\"preserve\">one </t></r><r><rPr><b/></rPr><t>two</t></r><r/></si>"
                                          "<si><rPh><t>phonetic</t></rPh></si>");
    const CXlsxSharedStringsPart& table = opened->workbook().shared_strings;
    std::vector<XLSX_TEXT_RUN> runs;
    ASSERT_EQ(get_shared_string_runs(table, runs, 0), 1u);
    EXPECT_EQ(runs[0].properties, nullptr);
    EXPECT_TRUE(is_plain_shared_string(table, 0) == false) << "an r child makes it rich, even beside a t";
    EXPECT_EQ(get_shared_string_text(table, 0), "plain");

    ASSERT_EQ(get_shared_string_runs(table, runs, 1), 2u);
    EXPECT_EQ(runs[0].properties, nullptr);
    ASSERT_NE(runs[1].properties, nullptr);
    EXPECT_EQ(runs[1].properties->children.front().name, "b");
    EXPECT_EQ(get_shared_string_text(table, 1), "one two");
    EXPECT_FALSE(is_plain_shared_string(table, 1));

    EXPECT_EQ(get_shared_string_runs(table, runs, 2), 0u);
    EXPECT_TRUE(is_plain_shared_string(table, 2));
    EXPECT_EQ(get_shared_string_text(table, 2), "");
    // Just below the first index, just past the last of three, and far beyond. 1 << 40 has only
    // zeros in its low 32 bits, so cutting it to an int would wrongly find string 0.
    for (const std::int64_t outside : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1} << 40}) {
        EXPECT_EQ(get_shared_string_runs(table, runs, outside), 0u);
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(is_plain_shared_string(table, outside));
        EXPECT_EQ(get_shared_string_text(table, outside), "");
    }
}

// A merge is stored under its top left cell with its size as {rows, columns}, so B2:C4 becomes {2,
// 2} with {3, 2}. Of two merges starting at A10 the later one wins. Reversed corners, a single
// reference, lower case and row 0 are dropped, and a second mergeCells element is not read.
TEST(XlsxCells, MergedRangesAndTheCellsTheyCover) {
    const auto opened = open_workbook(
        "<mergeCells><mergeCell ref=\"B2:C4\"/><mergeCell ref=\"E4:D2\"/><mergeCell ref=\"A1\"/>"
        "<mergeCell ref=\"A1:\"/><mergeCell ref=\"F1:F1\"/><mergeCell ref=\"G1:a3\"/><mergeCell/>"
        "<mergeCell ref=\"A10:B10\"/><mergeCell ref=\"A10:A12\"/><mergeCell ref=\"A0:A2147483647\"/></mergeCells>"
        "<mergeCells><mergeCell ref=\"H1:H9\"/></mergeCells>");
    const XLSX_MERGE_MAP merges = get_merged_cells(opened->sheet());
    const XLSX_MERGE_MAP expected = {
        {{2, 2}, {3, 2}},
        {{1, 6}, {1, 1}},
        {{10, 1}, {3, 1}},
    };
    EXPECT_EQ(merges, expected);
    struct Case {
        int row, column;
        bool covered;
    };
    // The top left cell of a merge is not covered, as it is the one that shows the content. D2 at
    // {2, 4} is free because the reversed range E4:D2 was dropped.
    const Case cases[] = {{2, 2, false}, {4, 3, true}, {3, 2, true}, {5, 3, false}, {2, 4, false}, {11, 1, true},
                          {10, 1, false}, {1, 6, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
        EXPECT_EQ(is_covered_by_merge(merges, c.row, c.column), c.covered);
    }
    // The temporary workbook lives until the whole expression is evaluated, long enough for the
    // call to read its sheet.
    EXPECT_TRUE(get_merged_cells(*open_workbook("<sheetData/>")->package.workbook.sheets[0]).empty());
}

// Slot 0 stands for column or row 1, and the size of the vector limits what is filled: columns 3
// to 5 set only slots 2 and 3, and 0 to 1 sets only slot 0. A height counts only with
// customHeight="1" and a readable ht, so "true" is not enough.
TEST(XlsxCells, ColumnWidthsAndRowHeights) {
    const auto opened = open_workbook(
        "<cols><col min=\"3\" max=\"5\" width=\"12.5\"/><col min=\"0\" max=\"1\" width=\"4\"/>"
        "<col min=\"2\" max=\"2\"/><col min=\"x\" max=\"2\" width=\"7\"/><col min=\"2\" max=\"2\" width=\"abc\"/></cols>"
        "<sheetData><row r=\"1\" customHeight=\"1\" ht=\"20.25\"/><row r=\"2\" ht=\"30\"/>"
        "<row r=\"3\" customHeight=\"true\" ht=\"30\"/><row r=\"4\" customHeight=\"1\"/>"
        "<row r=\"9\" customHeight=\"1\" ht=\"40\"/><row r=\"x\" customHeight=\"1\" ht=\"40\"/>"
        "<row r=\"0\" customHeight=\"1\" ht=\"40\"/><row r=\"5\" customHeight=\"1\" ht=\"tall\"/></sheetData>");
    // The starting value stays wherever no usable width is given. Column 2 keeps 8.9 because its
    // entries lack a width, a readable min or a readable number.
    std::vector<double> widths(4, 8.9);
    get_column_widths(opened->sheet(), widths);
    EXPECT_EQ(widths, (std::vector<double>{4, 8.9, 12.5, 12.5}));
    std::vector<std::optional<double>> heights(5);
    get_row_heights(opened->sheet(), heights);
    EXPECT_EQ(heights, (std::vector<std::optional<double>>{20.25, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

// B2 occurs twice and the later cell wins. "b2" and "C" do not parse and are left out, so two
// entries remain. The map is ordered by reference, which puts A1 first although the file lists row
// 2 before row 1.
TEST(XlsxCells, TheCellMapKeepsTheLastCellOfAReference) {
    const auto opened = open_workbook(
        "<sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"B2\"><v>2</v></c><c r=\"b2\"><v>3</v></c></row>"
        "<row r=\"1\"><c r=\"A1\"><v>4</v></c><c r=\"C\"><v>5</v></c></row></sheetData>");
    const XLSX_CELL_MAP cells = get_cell_map(opened->sheet());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.begin()->first, (XLSX_CELL_REF{1, 1}));
    EXPECT_EQ(get_cell_text(opened->workbook(), *cells.at({2, 2})), "2");
}

}  // namespace
}  // namespace qelt
