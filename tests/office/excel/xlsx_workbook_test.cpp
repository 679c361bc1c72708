/*
 * Builds small workbook packages in memory and checks what the model loads from them. Text helpers
 * write the XML, make_workbook zips it, and describe flattens the loaded workbook and the read's
 * result into one line to compare. One table of cases serves two tests: the first compares with
 * fixed lines, the second compares a read on a thread pool with a read of the same bytes part by
 * part. The remaining tests look closer at cell values, at the style lists and at the space set
 * aside for shared strings.
 */
#include "office/excel/xlsx_workbook.h"
#include "base/worker_pool.h"
#include "office/zip_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qelt {
namespace {

using testing::CZipBuilder;

// The kind is the last step of the Type address, such as worksheet or styles. Nothing is escaped
// here, so the arguments must already be fit for an attribute value.
std::string relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view items) { return "<Relationships>" + std::string(items) + "</Relationships>"; }

std::string sheet_entry(std::string_view name, std::string_view id) {
    return "<sheet name=\"" + std::string(name) + "\" sheetId=\"1\" r:id=\"" + std::string(id) + "\"/>";
}

std::string worksheet(std::string_view children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"urn:s\" xmlns:r=\"urn:r\">" + std::string(children) +
           "</worksheet>";
}

// Alone in a worksheet, this shows as [0|1:1] in describe: one item with index 0, and row 1 with
// one cell.
constexpr std::string_view kOneRow = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

// A workbook part "xl/workbook.xml" whose "sheets" holds `sheets`, its relationships, and parts.
struct WORKBOOK_PARTS {
    std::string sheets;
    std::string relationships;  // relationship items of the workbook
    // Pairs of a full path in the package and its content. Relationship targets are mostly
    // relative to xl, so the part xl/a.xml is reached by the target a.xml.
    std::vector<std::pair<std::string, std::string>> parts;
};

std::string make_workbook(const WORKBOOK_PARTS& parts) {
    CZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types><Override PartName=\"/xl/workbook.xml\" ContentType=\"x\"/></Types>");
    // The read starts from these fixed parts: the package relationships lead to xl/workbook.xml,
    // whose own relationships then turn each r:id into a part.
    zip.add("_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml")));
    zip.add("xl/workbook.xml", "<workbook xmlns:r=\"urn:r\"><sheets>" + parts.sheets + "</sheets></workbook>");
    zip.add("xl/_rels/workbook.xml.rels", relationships(parts.relationships));
    for (const auto& [name, content] : parts.parts)
        zip.add(name, content);
    return zip.build();
}

std::string tags_of(const CXlsxWorksheetPart& sheet) {
    std::string tags;
    // Each item adds its index with no separator, so the string can be read back digit by digit
    // only while indexes stay below ten. The expected strings rely on this numbering and change
    // with it.
    for (const XLSX_SHEET_ITEM& item : sheet.items)
        tags += std::to_string(item.index());
    return tags;
}

std::string rows_of(const CXlsxWorksheetPart& sheet) {
    std::string rows;
    // A sheet without a sheet data item and one whose sheetData has no rows both give an empty
    // string; the tags tell them apart, as only the second has a 0.
    if (const XLSX_SHEET_DATA* data = sheet.find_item<XLSX_SHEET_DATA_ITEM>())
        for (const XLSX_ROW& row : data->rows)
            rows += (rows.empty() ? "" : ",") + std::string(row.number) + ":" + std::to_string(row.cell_count);
    return rows;
}

// The loaded workbook in a line: the read's result, every sheet in order with its item tags and
// rows (number:cells), whether styles were read and how many shared strings there are.
std::string describe(bool read, const CXlsxWorkbook& workbook) {
    std::string text = read ? "ok" : "failed";
    for (const CXlsxWorksheetPart* sheet : workbook.sheets)
        text += " " + sheet->name + "[" + tags_of(*sheet) + "|" + rows_of(*sheet) + "]";
    text += workbook.styles.head.root != nullptr ? " styles" : "";
    text += " sst=" + std::to_string(workbook.shared_strings.items.size());
    return text;
}

struct WorkbookCase {
    std::string name;
    WORKBOOK_PARTS parts;
    std::string expected;
};

// Workbooks whose parts the model reads or refuses, each with what it loads.
std::vector<WorkbookCase> workbook_cases() {
    const std::string sheet1 = worksheet(kOneRow);
    const std::string styles = "<styleSheet><fonts><font/></fonts><cellXfs><xf/><xf/></cellXfs></styleSheet>";
    // Two strings, so a table that was read shows sst=2, and sst=0 in a case that supplies this
    // part means the read stopped before it.
    const std::string strings = "<sst count=\"2\"><si><t>a</t></si><si><t>b</t></si></sst>";
    // A failed read keeps what it loaded before the fault: in the case of split runs, sheet A
    // remains, B is missing and the shared strings were never reached. A read that ends without a
    // sheet fails as well, while an unknown id beside a sheet that loads does not matter. Where
    // two sheets share a name, the second part holds only a dimension, so keeping the wrong one
    // would change the line. The last case lacks only sheetId, which is enough to pass the sheet
    // over.
    return {
        {"sheets follow the sheet elements, not the relationship ids",
         {sheet_entry("B", "rId2") + sheet_entry("A", "rId1"),
          relationship("rId1", "worksheet", "worksheets/a.xml") + relationship("rId2", "worksheet", "worksheets/b.xml"),
          {{"xl/worksheets/a.xml", sheet1}, {"xl/worksheets/b.xml", sheet1}}},
         "ok B[0|1:1] A[0|1:1] sst=0"},
        {"a second sheet of the same name is dropped",
         {sheet_entry("A", "rId1") + sheet_entry("A", "rId2"),
          relationship("rId1", "worksheet", "worksheets/a.xml") +
              relationship("rId2", "worksheet", "worksheets/b.xml"),
          {{"xl/worksheets/a.xml", sheet1}, {"xl/worksheets/b.xml", worksheet("<dimension ref=\"A1\"/>")}}},
         "ok A[0|1:1] sst=0"},
        {"a sheet whose id names no relationship is absent",
         {sheet_entry("A", "rId9") + sheet_entry("B", "rId1"), relationship("rId1", "worksheet", "worksheets/a.xml"),
          {{"xl/worksheets/a.xml", sheet1}}},
         "ok B[0|1:1] sst=0"},
        {"absolute worksheet targets load, absolute styles targets do not",
         {sheet_entry("A", "rId1"),
          relationship("rId1", "worksheet", "/xl/worksheets/a.xml") + relationship("rId2", "styles", "/xl/styles.xml"),
          {{"xl/worksheets/a.xml", sheet1}, {"xl/styles.xml", styles}}},
         "ok A[0|1:1] sst=0"},
        {"styles and shared strings beside the sheet",
         {sheet_entry("A", "rId1"),
          relationship("rId1", "worksheet", "worksheets/a.xml") + relationship("rId2", "styles", "styles.xml") +
              relationship("rId3", "sharedStrings", "sharedStrings.xml"),
          {{"xl/worksheets/a.xml", sheet1}, {"xl/styles.xml", styles}, {"xl/sharedStrings.xml", strings}}},
         "ok A[0|1:1] styles sst=2"},
        {"rows are kept by their text in byte order",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
          {{"xl/a.xml", worksheet("<sheetData><row r=\"1\"/><row r=\"2\"><c r=\"A2\"/></row><row r=\"10\"/>"
                                  "<row><c r=\"A3\"/></row><row r=\"2\"/></sheetData>")}}},
         "ok A[0|1:0,10:0,2:1] sst=0"},
        {"cells without r are not in the model",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
          {{"xl/a.xml", worksheet("<sheetData><row r=\"1\"><c><v>5</v></c><c r=\"B1\"/></row></sheetData>")}}},
         "ok A[0|1:1] sst=0"},
        {"childless elements are items, hyperlinks and elements with children are not",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
          {{"xl/a.xml",
            worksheet("<sheetPr><tabColor rgb=\"FF0000\"/></sheetPr><dimension ref=\"A1\"/><sheetViews><sheetView/>"
                      "</sheetViews><sheetFormatPr/><cols><col min=\"1\" max=\"1\" width=\"9\"/></cols>" +
                      std::string(kOneRow) +
                      "<hyperlinks/><autoFilter ref=\"A1\"/><mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"
                      "<conditionalFormatting><cfRule><formula>1</formula></cfRule></conditionalFormatting>"
                      "<extLst><ext/></extLst><other><x/></other><headerFooter><oddHeader>h</oddHeader>"
                      "</headerFooter><drawing r:id=\"rId1\"/>")}}},
         "ok A[4616203566|1:1] sst=0"},
        {"an inline string split into runs fails the read",
         {sheet_entry("A", "rId1") + sheet_entry("B", "rId2"),
          relationship("rId1", "worksheet", "a.xml") + relationship("rId2", "worksheet", "b.xml") +
              relationship("rId3", "sharedStrings", "sharedStrings.xml"),
          {{"xl/a.xml", sheet1},
           {"xl/b.xml", worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>x</t></r></is>"
                                  "</c></row></sheetData>")},
           {"xl/sharedStrings.xml", strings}}},
         "failed A[0|1:1] sst=0"},
        {"an inline string with one text reads",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
          {{"xl/a.xml", worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><f>x</f><is><t>x</t></is>"
                                  "</c></row></sheetData>")}}},
         "ok A[0|1:1] sst=0"},
        {"a value holding CDATA fails the read",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
          {{"xl/a.xml", worksheet("<sheetData><row r=\"1\"><c r=\"A1\"><v><![CDATA[1]]></v></c></row></sheetData>")}}},
         "failed sst=0"},
        {"a missing shared-strings part fails the read after the sheets",
         {sheet_entry("A", "rId1"),
          relationship("rId1", "worksheet", "a.xml") + relationship("rId2", "sharedStrings", "missing.xml"),
          {{"xl/a.xml", sheet1}}},
         "failed A[0|1:1] sst=0"},
        {"a worksheet of another root fails the read",
         {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"), {{"xl/a.xml", "<chartsheet/>"}}},
         "failed sst=0"},
        {"no relationships part loads no sheet",
         {sheet_entry("A", "rId1"), "", {}},
         "failed sst=0"},
        {"sheet elements lacking an attribute are passed over",
         {"<sheet name=\"A\" r:id=\"rId1\"/>", relationship("rId1", "worksheet", "a.xml"), {{"xl/a.xml", sheet1}}},
         "failed sst=0"},
    };
}

TEST(XlsxWorkbook, ReadsSheetsAndRelatedPartsAsTheWorkbookListsThem) {
    for (const WorkbookCase& c : workbook_cases()) {
        SCOPED_TRACE(c.name);
        const std::string bytes = make_workbook(c.parts);
        CXlsxPackage package;
        ASSERT_TRUE(open_ooxml_package(package.package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const bool read = package.load_workbook();
        EXPECT_EQ(describe(read, package.workbook), c.expected);
        // The ordered list and the index by name must hold the same sheets; a dropped duplicate
        // left in the list would make the sizes differ.
        EXPECT_EQ(package.workbook.sheets.size(), package.workbook.sheets_by_name.size());
    }
}

// A package as its reader sees it: the workbook as `describe` puts it (without the read's
// result, which read_xlsx_package does not give) and the package's refusal.
std::string describe_package(const CXlsxPackage& package) {
    // Cuts the first three characters, so "ok A[0|1:1] sst=0" becomes "A[0|1:1] sst=0". This holds
    // only while the word for a good read has two letters and a space follows it.
    return describe(true, package.workbook).substr(3) + " / " + package_refusal(package.package);
}

// Parts read side by side meet their faults in any order, and a sheet that fails may leave the
// related parts read; what such a package loads and reports must still be what reading its parts
// one after another gives, whichever part the pool's threads reach first.
TEST(XlsxWorkbook, PartsReadSideBySideLoadAndReportWhatOneAfterAnotherDoes) {
    const std::string sheet1 = worksheet(kOneRow);
    const std::string strings = "<sst count=\"1\"><si><t>a</t></si></sst>";
    // The rows come to about 133,000 characters, so the cut at 80000 falls roughly 1,800 rows in,
    // and the added "<" opens a tag that never ends. With too few rows the cut would take nothing
    // away, and the fault would then sit after a complete sheet.
    std::string long_rows;
    for (int row = 1; row <= 3000; ++row)
        long_rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>1</v></c></row>";
    // Broken only at its end: the parse meets the fault long after a small part's.
    const std::string broken_late = worksheet("<sheetData>" + long_rows + "</sheetData>").substr(0, 80000) + "<";
    // The closing tag does not match the open sheetData, so this parse fails within a few
    // characters. Used as sheet C with broken_late as sheet A, it makes the later sheet likely to
    // fail first in time.
    const std::string broken_early = "<worksheet><sheetData></worksheet>";
    // This is well-formed XML that only the cell rules refuse, so it stops the read without
    // marking any part as damaged.
    const std::string refused_cell =
        worksheet("<sheetData><row r=\"1\"><c r=\"A1\"><v><![CDATA[1]]></v></c></row></sheetData>");
    // The ids follow the order of the sheets, and two related parts come after them, so a pool has
    // five parts to share out. The theme does not show in describe; the strings show as sst.
    const auto three_sheets = [&](const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& shared) {
        return WORKBOOK_PARTS{
            sheet_entry("A", "rId1") + sheet_entry("B", "rId2") + sheet_entry("C", "rId3"),
            relationship("rId1", "worksheet", "a.xml") + relationship("rId2", "worksheet", "b.xml") +
                relationship("rId3", "worksheet", "c.xml") +
                relationship("rId4", "sharedStrings", "sharedStrings.xml") + relationship("rId5", "theme", "theme.xml"),
            {{"xl/a.xml", a}, {"xl/b.xml", b}, {"xl/c.xml", c}, {"xl/sharedStrings.xml", shared},
             {"xl/theme.xml", "<a:theme xmlns:a=\"urn:a\"/>"}}};
    };
    // Takes a copy of the shared table and adds to it. Here the one-by-one read supplies the
    // expected result, so the fixed lines go unused and the added cases leave theirs empty.
    std::vector<WorkbookCase> cases = workbook_cases();
    const std::string broken_strings = "<sst><si>";
    cases.push_back({"three sound sheets", three_sheets(sheet1, sheet1, sheet1, strings), ""});
    cases.push_back({"the first of two broken sheets is named",
                     three_sheets(broken_late, sheet1, broken_early, strings), ""});
    cases.push_back({"a refused cell leaves the shared strings unread",
                     three_sheets(sheet1, refused_cell, sheet1, strings), ""});
    cases.push_back({"broken shared strings", three_sheets(sheet1, sheet1, sheet1, broken_strings), ""});
    cases.push_back({"a refused cell before broken shared strings",
                     three_sheets(refused_cell, sheet1, sheet1, broken_strings), ""});
    cases.push_back({"a broken sheet after a refused cell",
                     three_sheets(refused_cell, broken_early, sheet1, strings), ""});
    cases.push_back({"a missing sheet part", three_sheets(sheet1, sheet1, "", strings), ""});
    // Element 2 is xl/c.xml, after a and b. Its relationship stays, so sheet C points at a part
    // the package does not have; the empty content given above never gets zipped.
    cases.back().parts.parts.erase(cases.back().parts.parts.begin() + 2);
    CWorkerPool pool(4);
    for (const WorkbookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = make_workbook(c.parts);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        CXlsxPackage one_after_another;
        open_xlsx_package(one_after_another, data, bytes.size());
        const std::unique_ptr<CXlsxPackage> side_by_side = read_xlsx_package(data, bytes.size(), pool);
        EXPECT_EQ(describe_package(*side_by_side), describe_package(one_after_another));
    }
    // What the two broken sheets report, and that the refused cell leaves the strings unread.
    const auto read_side_by_side = [&](const WORKBOOK_PARTS& parts) {
        const std::string bytes = make_workbook(parts);
        return read_xlsx_package(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pool);
    };
    // Sheets A and C are both broken, and C's fault lies much nearer its start, yet the report
    // must name A, the first in workbook order.
    const auto named = read_side_by_side(three_sheets(broken_late, sheet1, broken_early, strings));
    EXPECT_EQ(package_refusal(named->package), damaged_part_message("xl/a.xml"));
    const auto first_only = read_side_by_side(three_sheets(sheet1, refused_cell, sheet1, strings));
    // Sheet B holds the refused cell: A stays, the sound sheet C is left out, no string is kept,
    // and nothing after the slash means there is no refusal text.
    EXPECT_EQ(describe_package(*first_only), "A[0|1:1] sst=0 / ");
}

// A cell's value is its first "v" that holds a text; formulas, other elements and empty values
// before or after it are passed over.
TEST(XlsxWorkbook, CellValueIsTheFirstValueElementWithAText) {
    const std::string bytes = make_workbook(
        {sheet_entry("A", "rId1"), relationship("rId1", "worksheet", "a.xml"),
         {{"xl/a.xml", worksheet("<sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v/><v>2</v><x/><v>3</v></c></row>"
                                 "</sheetData>")}}});
    CXlsxPackage package;
    open_xlsx_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(package.workbook.sheets.size(), 1u);
    const XLSX_SHEET_DATA* data = package.workbook.sheets[0]->find_item<XLSX_SHEET_DATA_ITEM>();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->find_row("1"), nullptr);
    const std::span<const XLSX_CELL> cells = data->cells_of(*data->find_row("1"));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].value(), "2");
    EXPECT_FALSE(cells[0].value_in_first_v) << "the first \"v\" is the empty one";
    // The sheet's element stays in its tree without children; its cells are records.
    EXPECT_TRUE(data->node->children.empty());
}

TEST(XlsxWorkbook, StylesKeepTheirListsAndOnlyTheNamedChildren) {
    const std::string styles =
        "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
        "<fonts><font><b/></font><font/></fonts><fills><fill><patternFill/><gradientFill/></fill></fills>"
        "<borders><border><left/><start/><bottom/><diagonal/></border></borders><cellStyleXfs><xf/></cellStyleXfs>"
        "<cellXfs><xf numFmtId=\"164\"/><xf/><xf/></cellXfs><cellStyles><cellStyle/></cellStyles><dxfs/></styleSheet>";
    const std::string bytes = make_workbook({sheet_entry("A", "rId1"),
                                             relationship("rId1", "worksheet", "a.xml") +
                                                 relationship("rId2", "styles", "styles.xml"),
                                             {{"xl/a.xml", worksheet(kOneRow)}, {"xl/styles.xml", styles}}});
    CXlsxPackage package;
    open_xlsx_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const CXlsxStylesPart& part = package.workbook.styles;
    std::string tags;
    for (const XLSX_STYLE_ITEM& item : part.items)
        tags += std::to_string(item.index());
    // The stylesheet has eight lists but six tags, so two of them get no item. As in tags_of, each
    // digit is an item's index.
    EXPECT_EQ(tags, "501243");
    EXPECT_EQ(part.find_item<XLSX_FONTS_ITEM>()->fonts.size(), 2u);
    EXPECT_EQ(part.find_item<XLSX_FILLS_ITEM>()->fills.at(0).pattern_fills.size(), 1u);
    // Three of the border's four children are kept as sides, so an element under border is not a
    // side merely by standing there.
    EXPECT_EQ(part.find_item<XLSX_BORDERS_ITEM>()->borders.at(0).sides.size(), 3u);
    EXPECT_EQ(part.find_item<XLSX_CELL_XFS_ITEM>()->formats.size(), 3u);

    CXlsxStylesPart other;
    // The root name is matched with case: stylesheet parses as XML but is not styleSheet. The part
    // is filled by hand here, with no package around it, which read_stylesheet allows as long as
    // its document has been parsed.
    ASSERT_TRUE(other.head.document.parse("<stylesheet/>"));
    EXPECT_EQ(read_stylesheet(other), "Incorrect styles.");
}

TEST(XlsxWorkbook, SharedStringCountsReserveNoMoreThanThePartCanHold) {
    struct Case {
        const char* count;
        std::size_t least;  // capacity at least
        std::size_t most;   // capacity at most
    };
    // The count is only a hint. 2147483647 must be cut down to suit a part of 284 characters, here
    // to no more than 64 items. A negative count, a word and 99999999999, which passes 32 bits,
    // set nothing aside. " 7xyz" reads as 7, skipping the space and ignoring the letters.
    const Case cases[] = {
        {"2147483647", 0, 64}, {"-5", 0, 2}, {"abc", 0, 2}, {"99999999999", 0, 2}, {" 7xyz", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CZipBuilder zip;
        // The x between the two si elements is no item, and uniqueCount disagrees with the two
        // that are there, so the table's size has to come from the elements. The trailing spaces
        // lengthen the part without adding items.
        zip.add("s.xml", std::string("<sst count=\"") + c.count + "\" uniqueCount=\"1\"><si><t>a</t></si><x/>"
                                                                   "<si><t>b</t></si></sst>" +
                             std::string(200, ' '));
        const std::string bytes = zip.build();
        CZipArchive archive;
        ASSERT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        CXlsxSharedStringsPart table;
        ASSERT_TRUE(read_shared_strings(table, archive, "s.xml"));
        EXPECT_EQ(table.items.size(), 2u);
        // The table holds two items in each case, so neither bound can be below 2; for the count 7
        // both bounds are 7, an exact reservation.
        EXPECT_GE(table.items.capacity(), std::max<std::size_t>(c.least, 2));
        EXPECT_LE(table.items.capacity(), std::max<std::size_t>(c.most, 2));
        EXPECT_FALSE(read_shared_strings(table, archive, "s.xml")) << "a table is read once";
    }
}

}  // namespace
}  // namespace qelt
