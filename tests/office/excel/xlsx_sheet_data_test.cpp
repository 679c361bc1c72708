/*
 * Checks how a worksheet's rows and cells become flat records while its XML is parsed, instead of
 * tree nodes. The tests hand XML text to stream_sheet, which hooks a CXlsxSheetDataReader into the
 * document's parse and then collects the records and the reader's error. The describe functions
 * turn records into short strings, so a table of cases can pair XML with an expected line. Cell
 * values are views into the sheet's bytes, so text, tree and records travel together in one
 * STREAMED_SHEET.
 */
#include "office/excel/xlsx_sheet_data.h"

#include "base/inflate_budget.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelt {
namespace {

// A worksheet part parsed with its "sheetData" streamed into records.
struct STREAMED_SHEET {
    std::string bytes;
    CXmlDocument document;
    // Tells only whether the XML was parsed: a sheet with a refused cell still has true here, with
    // the refusal in error.
    bool parsed = false;
    std::vector<XLSX_SHEET_DATA> data;
    std::string error;
};

std::unique_ptr<STREAMED_SHEET> stream_sheet(std::string bytes, CInflateBudget* budget = nullptr) {
    // The sheet lives on the heap and is filled in place, because moving a short std::string can
    // move its characters and would leave the views in the records dangling.
    auto sheet = std::make_unique<STREAMED_SHEET>();
    sheet->bytes = std::move(bytes);
    CXlsxSheetDataReader reader(budget);
    const XML_STREAMED_CONTENT streamed = reader.content();
    // The parse reads the member, as the parameter has been moved from. Reader and parser get the
    // same budget, so tree and records count against one limit, and the records can be taken only
    // after this call has filled them.
    sheet->parsed = sheet->document.parse(sheet->bytes, false, budget, &streamed);
    sheet->data = reader.take_sheet_data();
    sheet->error = reader.error();
    return sheet;
}

std::unique_ptr<STREAMED_SHEET> stream_sheet_data(std::string_view content) {
    return stream_sheet("<worksheet xmlns=\"urn:s\"><sheetData>" + std::string(content) + "</sheetData></worksheet>");
}

char type_letter(XLSX_CELL_TYPE type) {
    switch (type) {
    case XLSX_CELL_TYPE::number: return 'n';
    case XLSX_CELL_TYPE::shared_string: return 's';
    case XLSX_CELL_TYPE::boolean: return 'b';
    case XLSX_CELL_TYPE::date: return 'd';
    case XLSX_CELL_TYPE::inline_string: return 'i';
    case XLSX_CELL_TYPE::text: return 'x';
    case XLSX_CELL_TYPE::other: return 'o';
    }
    return '?';
}

// "row,column|style|type|'value'", each "-" when absent, with "*" when the value stands in the
// cell's first child named "v".
std::string describe_streamed_cell(const XLSX_CELL& cell) {
    std::string text = cell.reference() ? std::to_string(cell.place.row) + "," + std::to_string(cell.place.column) : "-";
    text += "|" + (cell.style_index() ? std::to_string(cell.style) : std::string("-"));
    text += std::string("|") + type_letter(cell.type) + "|";
    // A present value is put in quotes, so the text "-" would read '-' and cannot be taken for a
    // missing value.
    text += cell.value() ? "'" + std::string(*cell.value()) + "'" : "-";
    return text + (cell.value_in_first_v ? "*" : "");
}

// "number:cells" of every row in order, the cells as their places.
std::string describe_sheet_rows(const XLSX_SHEET_DATA& data) {
    std::string text;
    for (const XLSX_ROW& row : data.rows) {
        text += (text.empty() ? "" : " ") + std::string(row.number) + ":";
        for (const XLSX_CELL& cell : data.cells_of(row))
            text += cell.reference() ? std::to_string(cell.place.row) + "," + std::to_string(cell.place.column) + ";" : "-;";
    }
    return text;
}

// What a cell keeps, by its attributes and children, and which cells refuse their sheet.
TEST(XlsxSheetData, CellsKeepTheirPlaceStyleTypeAndValue) {
    struct Case {
        const char* cell;
        const char* expected;  // describe_streamed_cell(), or "refused"
    };
    // Without t a cell is a number, while an empty t gives text. A style that is no number or is
    // 4294967296, one past the 32-bit range, counts as absent, and so does the lower-case
    // reference a1. Entities in a value are not decoded. The value " 2 " loses its trailing space
    // but keeps the leading one, whereas xml:space="preserve" keeps both.
    const Case cases[] = {
        {"<c r=\"A1\"><v>12</v></c>", "1,1|-|n|'12'*"},
        {"<c r=\"B2\" s=\"3\" t=\"s\"><v>0</v></c>", "2,2|3|s|'0'*"},
        {"<c r=\"C1\" s=\"abc\" t=\"b\"><v>1</v></c>", "1,3|-|b|'1'*"},
        {"<c r=\"D1\" s=\"4294967296\" t=\"d\"><v>2024-01-01</v></c>", "1,4|-|d|'2024-01-01'*"},
        {"<c r=\"a1\" t=\"e\"><v>#N/A</v></c>", "-|-|o|'#N/A'*"},
        {"<c r=\"E1\" t=\"str\"><f>A1</f><v>x &amp; y</v></c>", "1,5|-|x|'x &amp; y'*"},
        {"<c r=\"F1\" t=\"\"/>", "1,6|-|x|-"},
        {"<c r=\"F2\" t=\"n\" s=\"7\"></c>", "2,6|7|n|-"},
        {"an empty first \"v\" does not hold the string index",  "1,7|-|s|'1'"},
        {"a text reading \"v\" is the first child named so", "1,8|-|s|'1'"},
        {"<c r=\"I1\"><f>1+1</f><v> 2 </v><x/><v>4</v></c>", "1,9|-|n|' 2'*"},
        {"<c r=\"J1\" t=\"inlineStr\"><f>x</f><v><b/></v><is><t>inline</t></is></c>", "1,10|-|i|'inline'"},
        {"<c r=\"K1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a </t><t>b</t></is></c>", "1,11|-|i|' a '"},
        {"<c r=\"A1\" t=\"inlineStr\"><is><r><t>x</t></r></is></c>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\"><is>t<t>x</t></is></c>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\">is<is><t>x</t></is></c>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\"><is/><is><t>x</t></is></c>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\"/>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t/></is></c>", "refused"},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t>a<!-- note -->b</t></is></c>", "refused"},
        {"<c r=\"A1\"><v><![CDATA[1]]></v></c>", "refused"},
        {"<c r=\"A1\"><v>1<b/></v></c>", "refused"},
        {"<c r=\"A1\" t=\"s\"><v>1</v><v>x<!-- note -->y</v></c>", "refused"},
    };
    // Cases named in words stand for cells that are awkward to write in the table.
    const std::map<std::string, std::string> written = {
        {"an empty first \"v\" does not hold the string index", "<c r=\"G1\" t=\"s\"><v/><v>1</v></c>"},
        {"a text reading \"v\" is the first child named so", "<c r=\"H1\" t=\"s\">v<v>1</v></c>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto named = written.find(c.cell);
        const std::string cell = named != written.end() ? named->second : c.cell;
        // The row is 1 for every cell, yet B2 and F2 must report row 2: a cell's place comes from
        // its own r.
        const auto sheet = stream_sheet_data("<row r=\"1\">" + cell + "</row>");
        ASSERT_TRUE(sheet->parsed);
        ASSERT_EQ(sheet->data.size(), 1u);
        // A refusal comes through the reader's error while the parse succeeds and the record
        // remains, so both are asserted first. An inline string needs a single "is" with one plain
        // "t" in it: runs, stray text, a second "is" or an empty "t" are refused. So is CDATA in a
        // "v", or a comment inside a later "v" that would not supply the value.
        if (std::string_view(c.expected) == "refused") {
            EXPECT_EQ(sheet->error, "Incorrect cell node.");
            continue;
        }
        EXPECT_EQ(sheet->error, "");
        ASSERT_EQ(sheet->data[0].cells.size(), 1u);
        const XLSX_CELL& record = sheet->data[0].cells[0];
        EXPECT_EQ(describe_streamed_cell(record), c.expected);
        // The offset is that of the element's name, from which cell ids count.
        EXPECT_EQ(sheet->bytes.substr(record.offset - 1, 3), "<c ");
        if (const std::optional<std::string_view> value = record.value()) {
            EXPECT_GE(value->data(), sheet->bytes.data()) << "a view into the part";
            EXPECT_LE(value->data() + value->size(), sheet->bytes.data() + sheet->bytes.size());
        }
    }
}

TEST(XlsxSheetData, RowsAreKeptByTheirTextInByteOrder) {
    struct Case {
        const char* name;
        const char* content;
        const char* rows;
    };
    // Numbers sort as text, so 10 comes before 2. When a row's text repeats, the first row stays
    // and the later one's cells are removed, and row 3 after it must still find its own cell. An
    // element inside "v" would refuse a cell that counts, but here the row or the cell has no r,
    // so no error follows.
    const Case cases[] = {
        {"byte order", "<row r=\"1\"/><row r=\"2\"><c r=\"A2\"/></row><row r=\"10\"/>", "1: 10: 2:2,1;"},
        {"rows and cells without r are passed over, whatever they hold",
         "<row><c r=\"A3\"><v><x/></v></c></row><row r=\"4\"><c><v><x/></v></c><c r=\"B4\"/></row>", "4:4,2;"},
        {"a later row of the same text goes with its cells",
         "<row r=\"2\"><c r=\"A2\"/><c r=\"B2\"/></row><row r=\"1\"><c r=\"A1\"/></row><row r=\"2\"><c r=\"C2\"/></row>"
         "<row r=\"3\"><c r=\"A3\"/></row>",
         "1:1,1; 2:2,1;2,2; 3:3,1;"},
        {"only rows and cells at their places count",
         "<x><row r=\"7\"/></x><row r=\"8\"><x><c r=\"A8\"/></x><c r=\"B8\"><c r=\"C8\"/></c></row>", "8:8,2;"},
        {"cells keep their document order", "<row r=\"5\"><c r=\"C5\"/><c r=\"A5\"/><c r=\"zz\"/></row>", "5:5,3;5,1;-;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = stream_sheet_data(c.content);
        ASSERT_TRUE(sheet->parsed);
        ASSERT_EQ(sheet->data.size(), 1u);
        EXPECT_EQ(sheet->error, "");
        EXPECT_EQ(describe_sheet_rows(sheet->data[0]), c.rows);
        // The cells of all rows share one list, so a leftover cell shows as a sum below the list's
        // size.
        std::size_t counted = 0;
        for (const XLSX_ROW& row : sheet->data[0].rows)
            counted += row.cell_count;
        EXPECT_EQ(counted, sheet->data[0].cells.size()) << "no cell of a dropped row stays";
    }
}

TEST(XlsxSheetData, OnlyRowsOfACustomHeightHaveOne) {
    const auto sheet = stream_sheet_data(
        "<row r=\"3\" customHeight=\"1\" ht=\"20.25\"/><row r=\"4\" ht=\"15\"/><row r=\"5\" customHeight=\"true\" "
        "ht=\"15\"/><row r=\"6\" customHeight=\"1\" ht=\"x\"/><row r=\"7\" customHeight=\"1\"/>");
    ASSERT_TRUE(sheet->parsed);
    const XLSX_SHEET_DATA& data = sheet->data.at(0);
    ASSERT_NE(data.find_row("3"), nullptr);
    EXPECT_EQ(data.find_row("3")->custom_height, 20.25);
    // The flag must be exactly 1 and ht must be a number: row 4 lacks the flag, 5 says true, 6 has
    // "x" for its height and 7 has no ht.
    for (const char* number : {"4", "5", "6", "7"}) {
        SCOPED_TRACE(number);
        ASSERT_NE(data.find_row(number), nullptr);
        EXPECT_FALSE(data.find_row(number)->custom_height);
    }
    EXPECT_EQ(data.find_row("8"), nullptr);
}

// Every "sheetData" child of the root is read, in order, and stays in the tree without children.
TEST(XlsxSheetData, EverySheetDataOfTheRootIsStreamed) {
    const auto sheet = stream_sheet(
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"/></row></sheetData><dimension ref=\"A1\"/>"
        "<sheetData/><x><sheetData><row r=\"9\"/></sheetData></x></worksheet>");
    ASSERT_TRUE(sheet->parsed);
    ASSERT_EQ(sheet->data.size(), 2u);
    EXPECT_EQ(describe_sheet_rows(sheet->data[0]), "1:1,1;");
    // An empty sheetData still gets its record, so the records line up with the root's sheetData
    // children.
    EXPECT_EQ(describe_sheet_rows(sheet->data[1]), "");
    const XML_NODE& root = sheet->document.root();
    EXPECT_EQ(sheet->data[0].node, &root.children.front());
    EXPECT_TRUE(root.children.front().children.empty());
    EXPECT_NE(find_xml_path(&root, {"x", "sheetData", "row"}), nullptr) << "a deeper one is a tree";
}

// The records draw on the part's budget: a sheet of many small cells is refused as too large
// when they would pass it, as its tree would have been.
TEST(XlsxSheetData, RecordsPastTheBudgetRefuseThePart) {
    std::string bytes = "<worksheet><sheetData><row r=\"1\">";
    for (int i = 0; i < 100000; ++i)
        bytes += "<c r=\"A1\"/>";
    bytes += "</row></sheetData></worksheet>";
    struct Case {
        std::uint64_t budget;
        bool parses;
    };
    // Over 100000 cells, 1 << 20 leaves about 10 units a cell and 64 << 20 about 671, so the two
    // budgets lie well to either side of what the records take.
    for (const Case& c : {Case{1 << 20, false}, Case{64 << 20, true}}) {
        SCOPED_TRACE(c.budget);
        CInflateBudget budget(0, {0, c.budget, c.budget});
        const auto sheet = stream_sheet(bytes, &budget);
        EXPECT_EQ(sheet->parsed, c.parses);
        // This flag tells a refusal for size from malformed XML, as parsed is false for both.
        EXPECT_EQ(sheet->document.tree_too_large(), !c.parses);
        if (c.parses) {
            EXPECT_EQ(sheet->data.at(0).cells.size(), 100000u);
        }
    }
}

}  // namespace
}  // namespace qelt
