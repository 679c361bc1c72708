// Workbooks written by LibreOffice Calc, python3-xlsxwriter and python3-openpyxl (made by
// tests/data/office/excel/make_fixtures.py): their units and codes are those the generator wrote,
// and an exported translation opens again with the translations as its units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/excel/xlsx_cells.h"
#include "office/xml_text.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

std::filesystem::path real_fixture(std::string_view name) { return testing::test_data_dir() / "office/excel" / name; }

// Unit texts with their codes written out as marks such as {s:1}, so that wording and code
// positions are compared in one string.
std::vector<std::string> coded_texts(const CFileFormatProcessor& processor, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(testing::coded_unit_text(processor, static_cast<int>(i)));
    return texts;
}

struct RealCase {
    const char* file;
    // The exact message expected from opening, empty when the workbook opens normally.
    const char* error;
    std::vector<std::string> units;
};

TEST(XlsxRealWorkbooks, UnitsAndCodesAreWhatTheWriterWrote) {
    // Marks are numbered afresh in each unit: both sentences of the "Sales rose" cell start at
    // {s:1}. The space after a full stop stays with the sentence before it, and a line feed alone
    // doesn't split, so "Line one\nLine two" is one unit.
    const RealCase cases[] = {
        {"lo-features.xlsx",
         "",
         {"Quarterly report", "Sales rose {s:1}sharply{s:2} in {s:3}spring{s:4}. ", "Costs fell {s:1}slightly{s:2}.",
          "E = mc{s:1}2{s:2} holds.", "First line.", "Second line.", "Shared label", "中文文本。第二句。",
          "Notes sheet text.", "Hidden sheet text."}},
        {"xlsxwriter-rich.xlsx",
         "",
         {"Plain shared text.", "Start {s:1}bold part{s:2} then {s:3}italic end.", "Red first. ", "Plain second.",
          "Line one\nLine two", "Second sheet."}},
        {"openpyxl-inline.xlsx", "没有可翻译的内容。", {}},
        // The table's header cells, and another cell showing the same string, are no units. The
    // escaped carriage return of "Column_x000D_\n4" is a carriage return, where sentences end.
        {"xlsxwriter-table.xlsx",
         "",
         {"Apple", "Pear", "Plum", "Data\x1B[32m1 is coloured.", "Column", "4", "Keep _x0041_ as written."}},
        {"lo-table.xlsx", "", {"Apple", "Pear", "Plum", "Data\x1B[32m1 is coloured.", "Column\n4", "Keep _x0041_ as written."}},
        // Converted by LibreOffice Calc from a UTF-8 CSV: the Chinese cells read as written, column by column.
        {"../libreoffice.xlsx", "", {"Name", "Apples", "梨", "Amount", "Note", "red, green", "中文"}},
    };
    testing::CFullStopSplitter splitter(true);
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        // The options are 0 here, so cells are cut into sentences by the splitter; the export
        // tests below pass IMPORT_BY_PARAGRAPH instead.
        const auto processor = testing::open_xlsx_file(real_fixture(c.file), error, 0, &splitter);
        EXPECT_EQ(error, c.error);
        // Runs for the workbook with an error too, which must then have no units at all.
        EXPECT_EQ(coded_texts(*processor, processor->units.size()), c.units);
    }
}

// The texts of a table's header cells and the names of its columns, read from an exported workbook.
struct TABLE_NAMES {
    // One entry for each header cell, empty if the sheet lacks that cell, so that positions still
    // line up with the columns.
    std::vector<std::string> headers;
    std::vector<std::string> columns;
};

std::vector<TABLE_NAMES> table_names(const std::string& bytes) {
    CXlsxPackage package;
    open_xlsx_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::vector<TABLE_NAMES> tables;
    for (const CXlsxWorksheetPart* sheet : package.workbook.sheets) {
        const XLSX_CELL_MAP cells = get_cell_map(*sheet);
        for (const XLSX_TABLE& table : sheet->tables) {
            // The reference stays good only until the next table is added, which is why it is
            // taken anew in each round.
            TABLE_NAMES& names = tables.emplace_back();
            // table_header_cells() takes a whole sheet, so the table is copied into an otherwise
            // empty one to get its header cells alone.
            CXlsxWorksheetPart one_table;
            one_table.tables = {table};
            for (const XLSX_CELL_REF& ref : table_header_cells(one_table))
                names.headers.push_back(cells.contains(ref) ? get_cell_text(package.workbook, *cells.at(ref)) : "");
            OOXML_PART_HEAD head;
            // The names are read from the table's own XML in the exported archive, so they are
            // compared as they were written.
            EXPECT_TRUE(read_part(head, package.package.archive, table.part_name));
            const XML_NODE* columns = find_xml_child(head.document.root(), "tableColumns");
            // The table stays in the result without column names, and the comparison with its
            // headers then fails.
            if (columns == nullptr)
                continue;
            for (const XML_NODE& column : columns->children)
                if (const XML_ATTRIBUTE* name = find_xml_attribute(column, "name"))
                    names.columns.push_back(decode_xml_string(name->value, true));
        }
    }
    return tables;
}

TEST(XlsxRealWorkbooks, TablesStillMatchTheirHeaderCellsOnceTranslated) {
    testing::CFullStopSplitter splitter(true);
    for (const char* file : {"xlsxwriter-table.xlsx", "lo-table.xlsx"}) {
        SCOPED_TRACE(file);
        std::string error;
        const auto processor = testing::open_xlsx_file(real_fixture(file), error, IMPORT_BY_PARAGRAPH, &splitter);
        ASSERT_EQ(error, "");
        // Every unit gets a translation, so a header cell that had wrongly become a unit would
        // come out changed.
        const std::vector<CTranslationRecord> records = testing::translate_every_unit(*processor);
        // Created inside the loop, so each workbook is exported into a folder of its own.
        testing::TempDir folder;
        const std::filesystem::path exported = folder.path() / "out.xlsx";
        // An empty message means that the export succeeded.
        ASSERT_EQ(processor->export_records(exported, records, EXPORT_TRANSLATION), "");
        testing::expect_sound_package(exported);
        const std::vector<TABLE_NAMES> tables = table_names(testing::read_file_bytes(exported));
        // Fatal, because the lines below read the first table.
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].headers, (std::vector<std::string>{"Name", "Price", "Total"}));
        // Excel expects each header cell to hold the same text as its column's name, so the two
        // must agree after the export.
        EXPECT_EQ(tables[0].columns, tables[0].headers);
    }
}

TEST(XlsxRealWorkbooks, ExportsOpenAgainWithTheTranslationsAsUnits) {
    testing::CFullStopSplitter splitter(true);
    for (const char* file : {"lo-features.xlsx", "xlsxwriter-rich.xlsx"}) {
        SCOPED_TRACE(file);
        std::string error;
        const auto processor = testing::open_xlsx_file(real_fixture(file), error, IMPORT_BY_PARAGRAPH, &splitter);
        ASSERT_EQ(error, "");
        const std::vector<CTranslationRecord> records = testing::translate_every_unit(*processor);
        std::vector<std::string> expected;
        // Built from the records' targets and tags before exporting, so the expected texts don't
        // come from the file under test.
        for (const CTranslationRecord& record : records)
            expected.push_back(testing::coded_text(record.target, record.target_tags));
        testing::TempDir folder;
        const std::filesystem::path exported = folder.path() / "out.xlsx";
        ASSERT_EQ(processor->export_records(exported, records, EXPORT_TRANSLATION), "");
        testing::expect_sound_package(exported);
        // Opened with the same options and splitter as the first time; otherwise the texts could
        // be cut differently and the lists wouldn't line up.
        const auto reopened = testing::open_xlsx_file(exported, error, IMPORT_BY_PARAGRAPH, &splitter);
        ASSERT_EQ(error, "");
        // Compares the number of units, their order, their texts and their codes at once.
        EXPECT_EQ(coded_texts(*reopened, reopened->units.size()), expected);
    }
}

}  // namespace
}  // namespace qelt
