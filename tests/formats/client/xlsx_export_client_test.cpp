// Exported workbooks as real spreadsheet readers see them. LibreOffice Calc converts every export
// and its original to flat OpenDocument spreadsheets in one run: every cell that showed a
// translated string shows its translation (bilingual exports: the source, a line break and the
// translation), and the bold and italic runs of the source stay bold and italic. Debian's
// openpyxl loads every export, and its cell values are the expected texts. Workbooks with tables
// keep them, with every column named as its header cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/compression.h"
#include "base/zip_archive.h"
#include "formats/client/flat_document_text.h"
#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/excel/xlsx_cells.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::column_name;
using testing::plain_item;
using testing::sheet_data;
using testing::string_cell;

// The single quotes keep a path with spaces in one piece on a command line.
std::string sheet_quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// (sheet name, cell reference) → what the cell shows.
using CELL_TEXTS = std::map<std::pair<std::string, std::string>, std::string>;

// A converted spreadsheet's cells: their texts, and the texts of their bold and italic spans.
class CShownCells {
public:
    // The whole document is read here, so the accessors below only hand out finished maps. The
    // walk uses sheet_ and row_ as its current position.
    explicit CShownCells(const std::filesystem::path& converted) : document_(converted) { walk_tables(document_.root()); }

    const CELL_TEXTS& texts() const { return texts_; }
    // Has an entry for each cell in texts(), empty when nothing in the cell is bold; italic()
    // works the same way.
    const CELL_TEXTS& bold() const { return bold_; }
    const CELL_TEXTS& italic() const { return italic_; }

private:
    // Descends until it meets a table and then leaves the rows to walk_rows. A table's own content
    // is not searched for further tables.
    void walk_tables(const XML_NODE& node) {
        if (node.name != "table:table") {
            for (const XML_NODE& child : node.children)
                walk_tables(child);
            return;
        }
        const XML_ATTRIBUTE* name = find_xml_attribute(node, "table:name");
        sheet_ = name != nullptr ? decode_xml_string(name->value, true) : "";
        // Row numbers start again in each sheet. walk_rows raises the number before it reads a
        // row, so the first row is 1.
        row_ = 0;
        for (const XML_NODE& child : node.children)
            walk_rows(child);
    }

    void walk_rows(const XML_NODE& node) {
        // Groups and header sections only wrap rows. They are entered without touching row_, so
        // numbering runs on through them as in the sheet.
        if (node.name == "table:table-row-group" || node.name == "table:table-rows" ||
            node.name == "table:table-header-rows") {
            for (const XML_NODE& child : node.children)
                walk_rows(child);
            return;
        }
        if (node.name != "table:table-row")
            return;
        const int repeated = repeat(node, "table:number-rows-repeated");
        // One element can stand for a long run of equal rows, such as the empty rest of a sheet.
        // Only the first two copies are read, and the others are just counted. With row_ at 3 and
        // a repeat of 5, rows 4 and 5 are read and row_ ends at 8, so the next element is row 9.
        for (int k = 0; k < std::min(repeated, 2); ++k) {
            ++row_;
            int column = 0;
            for (const XML_NODE& cell : node.children) {
                // Cells covered by a merged neighbour still take up a column. Passing over them
                // would give the cells to their right the wrong references.
                if (cell.name != "table:table-cell" && cell.name != "table:covered-table-cell")
                    continue;
                const int columns = repeat(cell, "table:number-columns-repeated");
                // Columns are capped like rows. With column at 1 and a repeat of 4, the cell is
                // stored for columns 2 and 3, and the line after the loop moves column on to 5.
                for (int c = 0; c < std::min(columns, 2); ++c)
                    read_cell(cell, ++column);
                column += columns - std::min(columns, 2);
            }
        }
        row_ += repeated - std::min(repeated, 2);
    }

    // How many times a row or cell stands in a row of equals. Flat files leave the attribute out
    // for a single one, so a missing or unreadable count is 1.
    static int repeat(const XML_NODE& node, std::string_view attribute) {
        const XML_ATTRIBUTE* found = find_xml_attribute(node, attribute);
        return found != nullptr ? parse_int32(found->value).value_or(1) : 1;
    }

    // Stores the cell under the current sheet_ and row_, which the callers must have set already.
    void read_cell(const XML_NODE& cell, int column) {
        testing::SHOWN_TEXT shown;
        for (const XML_NODE& paragraph : cell.children) {
            // Only paragraphs directly in the cell are its value. Other children, such as a note
            // attached to the cell, hold paragraphs of their own that must not be mixed in.
            if (paragraph.name != "text:p")
                continue;
            // Each line of a cell is a paragraph of its own, so the breaks are put back between
            // them. This makes a bilingual cell read as source, line break, translation, the form
            // expect_cells builds. The bold and italic texts get no such break.
            if (!shown.text.empty())
                shown.text += '\n';
            document_.read_paragraph(paragraph, shown);
        }
        // Empty cells get no entry, so a lookup can tell that nothing is shown there.
        if (shown.text.empty())
            return;
        // The reference is built with column_name just as in expect_cells, so that the keys of
        // both maps can be compared directly.
        const auto key = std::make_pair(sheet_, column_name(column) + std::to_string(row_));
        texts_[key] = shown.text;
        bold_[key] = shown.bold;
        italic_[key] = shown.italic;
    }

    testing::CFlatDocumentText document_;
    std::string sheet_;
    int row_ = 0;
    CELL_TEXTS texts_;
    CELL_TEXTS bold_;
    CELL_TEXTS italic_;
};

// What each shared-string cell of the original must show after the export: the string's text
// as the export rewrote it, read by the model from the original.
struct EXPORT_CHECK {
    std::filesystem::path exported;
    // Filled only by the test that compares bold and italic runs with the original; the table test
    // leaves it empty.
    std::filesystem::path converted_original;
    std::filesystem::path converted_export;
    CELL_TEXTS expected;  // translated cells only
    // Decides which text expect_cells builds, so it must be set before that call.
    bool bilingual = false;
};

// A cell without an entry reads as an empty string, so callers can compare or search the result
// without checking first that the cell exists.
std::string shown_in(const CELL_TEXTS& texts, const std::pair<std::string, std::string>& cell) {
    const auto found = texts.find(cell);
    return found != texts.end() ? found->second : std::string();
}

// Gives the text that a bold or italic source run is expected to have after translation: "bold"
// becomes "obyq". Digits, blanks, punctuation and the bytes of non-ASCII characters stay as they
// are.
std::string rot13_letters(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const char base = lower ? 'a' : 'A';
        // The remainder wraps the second half of the alphabet: 'n' is 13 places after 'a', 13 + 13
        // = 26 leaves 0, and the result is 'a'.
        out += lower || upper ? static_cast<char>(base + (c - base + 13) % 26) : c;
    }
    return out;
}

// Whole cells are translated, so every shared-string cell of the workbook shows its string's
// translation.
void expect_cells(EXPORT_CHECK& check, const std::filesystem::path& original, const CXlsxFormatProcessor& processor,
                  const std::vector<CTranslationRecord>& records) {
    std::map<int, std::string> translated;  // shared-string index → text the export writes
    // records[i] must be the translation of units[i], so the records have to come from this
    // processor in unchanged order.
    for (std::size_t i = 0; i < processor.units.size(); ++i) {
        const XLSX_CELL* cell = processor.renderer()->find_cell(processor.units[i].cell_id);
        // A failed assertion leaves only this helper, before any expected cell is stored. The
        // callers' check that check.expected is not empty then fails as well.
        ASSERT_NE(cell, nullptr);
        const std::string source = get_cell_text(*processor.workbook(), *cell);
        // Keyed by string rather than by cell, because a unit names one cell while several cells
        // can use the same string.
        translated[get_shared_string_index(*cell)] = check.bilingual ? source + "\n" + records[i].target
                                                                     : records[i].target.str();
    }
    // The original is opened again, apart from the processor, and the cells of all its sheets are
    // looked through. In the generated workbook, B1 and A2 of the first sheet both use string 1
    // and so both expect the same text.
    const std::string bytes = testing::read_file_bytes(original);
    CXlsxPackage package;
    open_xlsx_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    for (const CXlsxWorksheetPart* sheet : package.workbook.sheets)
        for (const auto& [ref, cell] : get_cell_map(*sheet))
            if (const auto found = translated.find(get_shared_string_index(*cell)); found != translated.end())
                check.expected[{sheet->name, column_name(ref.column) + std::to_string(ref.row)}] = found->second;
}

// A sheet of long strings whose shared-strings part the export writes in several deflate blocks.
constexpr int kLongStrings = 2400;

// Puts one string in each row of column A. With a first_index of 2, A1 uses string 2 and A2400
// uses string 2401.
std::string long_strings_sheet(int first_index) {
    std::vector<std::string> rows;
    for (int i = 0; i < kLongStrings; ++i) rows.push_back(string_cell("A" + std::to_string(i + 1), first_index + i));
    return sheet_data(rows);
}

// The items must follow the strings before them in the order that long_strings_sheet counts. The
// row number keeps them distinct although the filling letter repeats every 26 rows. The letters
// alone make 2400 × 160 = 384,000 bytes.
std::string long_string_items() {
    std::string items;
    for (int i = 0; i < kLongStrings; ++i)
        items += plain_item("Row " + std::to_string(i) + " of a sheet whose strings are long enough that the part "
                            "they make is packed in blocks: " + std::string(160, static_cast<char>('a' + i % 26)));
    return items;
}

// The exported package's part, inflated; empty when it cannot be read.
std::vector<std::uint8_t> package_part(const std::filesystem::path& package, std::string_view name) {
    CZipArchive archive;
    std::vector<std::uint8_t> part;
    // Clearing on failure drops a partly read entry, so a size check on the result cannot pass
    // with broken data.
    if (!open_zip_archive(archive, package) || !archive.read_entry_by_name(part, name)) part.clear();
    return part;
}

TEST(XlsxExportClient, LibreOfficeAndOpenpyxlShowEveryTranslation) {
    testing::TempDir work;
    // The generated workbook has three sheets over one string table. String 0 is used on the first
    // and second sheets, string 1 is the rich text with a bold and an italic run, and strings 2 to
    // 2401 fill the third sheet. B2 holds the number 3, so a cell that is no string stands among
    // the others.
    testing::write_file_bytes(
        work.path() / "generated.xlsx",
        testing::make_xlsx({{sheet_data({string_cell("A1", 0) + string_cell("B1", 1),
                                         string_cell("A2", 1) + "<c r=\"B2\"><v>3</v></c>"}),
                             sheet_data({string_cell("C3", 0)}), long_strings_sheet(2)},
                            plain_item("Apple &amp; pear") +
                                "<si><r><t xml:space=\"preserve\">Plain </t></r><r><rPr><b/></rPr><t>bold</t></r><r><rPr>"
                                "<i/></rPr><t xml:space=\"preserve\"> italic</t></r></si>" +
                                long_string_items()}));
    const std::vector<std::filesystem::path> originals = {testing::test_data_dir() / "office/excel/lo-features.xlsx",
                                                          testing::test_data_dir() / "office/excel/xlsxwriter-rich.xlsx",
                                                          work.path() / "generated.xlsx"};
    std::vector<EXPORT_CHECK> checks;
    std::string files;
    for (const std::filesystem::path& original : originals) {
        // Three workbooks in two modes give six exports, each opened and translated afresh.
        for (const int mode : {EXPORT_TRANSLATION, EXPORT_PARAGRAPH_BILINGUAL}) {
            SCOPED_TRACE(original.string() + " mode " + std::to_string(mode));
            std::string error;
            const auto processor = testing::open_xlsx_file(original, error, IMPORT_BY_PARAGRAPH);
            ASSERT_EQ(error, "");
            const std::vector<CTranslationRecord> records = testing::translate_every_unit(*processor);
            // The count taken before the new check is added makes the name unique: the first
            // workbook gives 0-lo-features and 1-lo-features. Without it the second mode would
            // write over the first one's files.
            const std::string name = std::to_string(checks.size()) + "-" + original.stem().string();
            // The reference is valid only until the next emplace_back, so it must not be used
            // beyond this pass of the loop.
            EXPORT_CHECK& check = checks.emplace_back();
            check.bilingual = mode != EXPORT_TRANSLATION;
            check.exported = work.path() / (name + ".xlsx");
            ASSERT_EQ(processor->export_records(check.exported, records, mode), "");
            if (original.filename() == "generated.xlsx") {
                // Proves that the part is large enough to span more than two blocks. If the long
                // strings were made shorter, the test would no longer cover that case, and this
                // line would say so.
                EXPECT_GT(package_part(check.exported, "xl/sharedStrings.xml").size(), 2 * deflate_block_size);
                testing::expect_sound_package(check.exported);
            }
            // All converted files land in one directory, named after their input. The original is
            // therefore copied under a name that differs from the export's.
            const std::filesystem::path copy = work.path() / (name + "-original.xlsx");
            std::filesystem::copy_file(original, copy);
            check.converted_export = work.path() / "converted" / (name + ".fods");
            check.converted_original = work.path() / "converted" / (name + "-original.fods");
            expect_cells(check, original, *processor, records);
            EXPECT_FALSE(check.expected.empty());
            files += " " + sheet_quoted(check.exported) + " " + sheet_quoted(copy);
        }
    }

    // One run for all workbooks, with a profile of its own.
    ASSERT_TRUE(testing::run_libreoffice(
        work.path(), "--convert-to fods --outdir " + sheet_quoted(work.path() / "converted") + files));

    // Count the cells whose original has bold or italic text, so that the checks below cannot pass
    // merely because there was nothing to compare.
    int checked_bold = 0;
    int checked_italic = 0;
    for (const EXPORT_CHECK& check : checks) {
        SCOPED_TRACE(check.exported.string());
        const CShownCells original(check.converted_original);
        const CShownCells exported(check.converted_export);
        for (const auto& [cell, text] : check.expected) {
            SCOPED_TRACE(cell.first + "!" + cell.second);
            // Stops here when the cell is missing, since at() on the next line would throw.
            ASSERT_TRUE(exported.texts().contains(cell));
            EXPECT_EQ(exported.texts().at(cell), text);
            // A bold or italic source run's translation is bold or italic too.
            const std::string bold = shown_in(original.bold(), cell);
            const std::string italic = shown_in(original.italic(), cell);
            checked_bold += !bold.empty();
            checked_italic += !italic.empty();
            if (!bold.empty()) {
                // Searches instead of comparing whole texts, because a bilingual cell can show the
                // bold source next to its bold translation. For the rich string of the generated
                // workbook, the original's "bold" has to turn up as "obyq".
                EXPECT_NE(shown_in(exported.bold(), cell).find(rot13_letters(bold)), std::string::npos) << bold;
            }
            if (!italic.empty()) {
                EXPECT_NE(shown_in(exported.italic(), cell).find(rot13_letters(italic)), std::string::npos) << italic;
            }
        }
    }

    EXPECT_GE(checked_bold, 6) << "every workbook has bold runs, in both modes";
    EXPECT_GE(checked_italic, 6);

    // openpyxl prints every string value as "sheet<TAB>cell<TAB>value" with escaped line breaks.
    const std::filesystem::path script = work.path() / "read.py";
    // Backslashes are doubled before line breaks become \n. In the other order the backslash of
    // each new \n would be doubled too, and the reader below could not tell a line break from a
    // backslash followed by an n.
    testing::write_file_bytes(script, "import sys, openpyxl\n"
                                      "for path in sys.argv[1:]:\n"
                                      "    book = openpyxl.load_workbook(path)\n"
                                      "    print('FILE\\t' + path)\n"
                                      "    for sheet in book.worksheets:\n"
                                      "        for row in sheet.iter_rows():\n"
                                      "            for cell in row:\n"
                                      "                if isinstance(cell.value, str):\n"
                                      "                    print(sheet.title + '\\t' + cell.coordinate + '\\t' + "
                                      "cell.value.replace('\\\\', '\\\\\\\\').replace('\\n', '\\\\n'))\n");
    std::string exports;
    for (const EXPORT_CHECK& check : checks) exports += " " + sheet_quoted(check.exported);
    const std::filesystem::path listing = work.path() / "openpyxl.txt";
    // Error output goes into the listing too, so a failing script shows its Python traceback in
    // the test's message.
    ASSERT_EQ(
        std::system(
            ("/usr/bin/python3 " + sheet_quoted(script) + exports + " > " + sheet_quoted(listing) + " 2>&1").c_str()),
        0)
        << testing::read_file_bytes(listing);
    // Maps the path of an export to its cells, under the same sheet and reference keys as
    // check.expected.
    std::map<std::string, CELL_TEXTS> read;
    std::string current;
    const std::string listing_text = testing::read_file_bytes(listing);
    std::size_t at = 0;
    while (at < listing_text.size()) {
        const std::size_t end = listing_text.find('\n', at);
        const std::string line = listing_text.substr(at, end - at);
        // A last line without a line break is still read, and the loop then ends.
        at = end == std::string::npos ? listing_text.size() : end + 1;
        const std::size_t tab = line.find('\t');
        // Only the first two tabs separate fields. Whatever follows the second belongs to the
        // value, so a tab inside a cell's text survives.
        const std::size_t second = line.find('\t', tab + 1);
        if (line.starts_with("FILE\t")) {
            // Drops "FILE" and its tab, five characters. The path applies to the lines that follow
            // until the next such line.
            current = line.substr(5);
            continue;
        }
        // Lines with fewer than two tabs are not cells, for instance a warning that Python printed
        // into the listing.
        if (second == std::string::npos)
            continue;
        std::string value;
        for (std::size_t k = second + 1; k < line.size(); ++k) {
            // Undoes the script's escapes from left to right, taking both characters of a pair at
            // once. A cell holding a backslash and an n is listed as two backslashes and an n, and
            // comes back as it was, not as a line break.
            if (line[k] == '\\' && k + 1 < line.size()) {
                value += line[k + 1] == 'n' ? '\n' : line[k + 1];
                ++k;
            } else {
                value += line[k];
            }
        }
        read[current][{line.substr(0, tab), line.substr(tab + 1, second - tab - 1)}] = value;
    }
    for (const EXPORT_CHECK& check : checks) {
        SCOPED_TRACE(check.exported.string());
        // The script prints paths as they were passed to it, so the same string finds them here.
        // An export that was not listed gives an empty map, and the assertion below then fails.
        const CELL_TEXTS& values = read[check.exported.string()];
        for (const auto& [cell, text] : check.expected) {
            SCOPED_TRACE(cell.first + "!" + cell.second);
            ASSERT_TRUE(values.contains(cell));
            EXPECT_EQ(values.at(cell), text);
        }
    }
}

// The name of every database range in a converted spreadsheet: LibreOffice Calc reads a table
// of a workbook as one.
void collect_database_ranges(const XML_NODE& node, std::vector<std::string>& names) {
    // Ranges without a name are left out. The others are added in document order, which matters
    // because the caller compares the whole list.
    if (node.name == "table:database-range")
        if (const XML_ATTRIBUTE* name = find_xml_attribute(node, "table:name"))
            names.push_back(decode_xml_string(name->value, true));
    for (const XML_NODE& child : node.children)
        collect_database_ranges(child, names);
}

// A cell's text as LibreOffice shows it in a flat spreadsheet: its lines without carriage returns,
// and no other control character, which such a file cannot hold.
std::string shown_by_libreoffice(std::string_view text) {
    std::string out;
    // The cast keeps the bytes of non-ASCII characters, which are negative where char is signed
    // and would otherwise be dropped as control characters. "a", carriage return, line feed, "b"
    // becomes "a", line feed, "b".
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t')
            out += c;
    return out;
}

// Writes two lowercase digits for each byte, the form that Python's bytes.hex() prints: "Az"
// becomes "417a". The cast to unsigned char keeps both table indexes between 0 and 15.
std::string hex_bytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// Exported workbooks with a table (one written by xlsxwriter with a calculated column and a
// structured reference, one saved again by LibreOffice Calc) open in LibreOffice Calc with the
// table, its header cells and the translations, and openpyxl reads every table column named as
// its header cell.
TEST(XlsxExportClient, WorkbooksWithTablesOpenWithColumnsNamedAsTheirHeaderCells) {
    testing::TempDir work;
    std::vector<EXPORT_CHECK> checks;
    std::string files;
    for (const char* file : {"xlsxwriter-table.xlsx", "lo-table.xlsx"}) {
        SCOPED_TRACE(file);
        const std::filesystem::path original = testing::test_data_dir() / "office/excel" / file;
        std::string error;
        const auto processor = testing::open_xlsx_file(original, error, IMPORT_BY_PARAGRAPH);
        ASSERT_EQ(error, "");
        const std::vector<CTranslationRecord> records = testing::translate_every_unit(*processor);
        EXPORT_CHECK& check = checks.emplace_back();
        // The two file stems differ, so the names of the exports and of their converted files do
        // too.
        check.exported = work.path() / ("table-" + std::filesystem::path(file).stem().string() + ".xlsx");
        ASSERT_EQ(processor->export_records(check.exported, records, EXPORT_TRANSLATION), "");
        check.converted_export = work.path() / "converted" / (check.exported.stem().string() + ".fods");
        // check.bilingual is still false here, which matches EXPORT_TRANSLATION: the expected
        // texts are the translations alone.
        expect_cells(check, original, *processor, records);
        EXPECT_FALSE(check.expected.empty());
        files += " " + quoted(check.exported);
    }
    ASSERT_TRUE(testing::run_libreoffice(work.path(), "--convert-to fods --outdir " + quoted(work.path() / "converted") + files));
    for (const EXPORT_CHECK& check : checks) {
        SCOPED_TRACE(check.exported.string());
        const CShownCells shown(check.converted_export);
        for (const auto& [cell, text] : check.expected) {
            SCOPED_TRACE(cell.first + "!" + cell.second);
            // A translation made only of dropped control characters is expected as an empty text.
            // shown_in returns the same for a cell that CShownCells did not store, so the two
            // agree.
            EXPECT_EQ(shown_in(shown.texts(), cell), shown_by_libreoffice(text));
        }
        // The headers are compared with fixed words and not with check.expected: they must still
        // read as the table's column names after everything else was translated.
        for (const auto& [cell, header] : std::map<std::string, std::string>{{"A1", "Name"}, {"B1", "Price"}, {"C1", "Total"}})
            EXPECT_EQ(shown_in(shown.texts(), {"Prices", cell}), header);
        const testing::CFlatDocumentText converted(check.converted_export);
        std::vector<std::string> ranges;
        collect_database_ranges(converted.root(), ranges);
        // Comparing the whole list fails both when the table is lost and when an additional range
        // appears.
        EXPECT_EQ(ranges, (std::vector<std::string>{"Prices"}));
    }

    // openpyxl prints each table as "path<TAB>table<TAB>column names<TAB>header cells", lists
    // joined by '|', and then each string cell as "path<TAB>cell<TAB>UTF-8 bytes in hexadecimal",
    // carriage returns included. openpyxl 3.0 leaves the workbook escapes of control characters
    // ("_x001B_") as they are written, in the original as in the export.
    const std::filesystem::path script = work.path() / "tables.py";
    // Column names come from the table's definition and headers from the cells in its top row, so
    // the two lists can differ if an export changes only one of them. Cell values are printed in
    // hexadecimal so that their tabs and line breaks cannot split a line of the listing.
    testing::write_file_bytes(script, "import sys, openpyxl\n"
                                      "from openpyxl.utils import range_boundaries\n"
                                      "for path in sys.argv[1:]:\n"
                                      "    book = openpyxl.load_workbook(path)\n"
                                      "    for sheet in book.worksheets:\n"
                                      "        for table in sheet.tables.values():\n"
                                      "            left, top, right, bottom = range_boundaries(table.ref)\n"
                                      "            headers = [str(sheet.cell(row=top, column=c).value) for c in range(left, right + 1)]\n"
                                      "            names = [column.name for column in table.tableColumns]\n"
                                      "            print('\\t'.join([path, table.displayName, '|'.join(names), '|'.join(headers)]))\n"
                                      "        for row in sheet.iter_rows():\n"
                                      "            for cell in row:\n"
                                      "                if isinstance(cell.value, str):\n"
                                      "                    print('\\t'.join([path, cell.coordinate, cell.value.encode().hex()]))\n");
    const std::filesystem::path listing = work.path() / "tables.txt";
    std::string exports;
    for (const EXPORT_CHECK& check : checks)
        exports += " " + quoted(check.exported);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + quoted(script) + exports + " > " + quoted(listing) + " 2>&1").c_str()), 0)
        << testing::read_file_bytes(listing);
    const std::string listed = testing::read_file_bytes(listing);
    for (const EXPORT_CHECK& check : checks) {
        SCOPED_TRACE(check.exported.string());
        // Starts each search with the export's path, so a matching line from the other workbook
        // does not count.
        const std::string path = check.exported.string() + "\t";
        // Both lists must hold the same names in the same order. The closing line break rules out
        // further header cells.
        EXPECT_NE(listed.find(path + "Prices\tName|Price|Total\tName|Price|Total\n"), std::string::npos) << listed;
        // The expected text is escaped first because the listing holds the escapes as written in
        // the workbook. The closing line break makes the value match to its end: without it "41"
        // would also be found in "4142".
        for (const auto& [cell, text] : check.expected)
            EXPECT_NE(listed.find(path + cell.second + "\t" + hex_bytes(encode_excel_escapes(text)) + "\n"),
                      std::string::npos)
                << cell.second << " " << text << "\n" << listed;
    }
}

}  // namespace
}  // namespace qelt
