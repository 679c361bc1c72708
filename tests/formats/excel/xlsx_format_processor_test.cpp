/*
 * Checks how a workbook is read into translation units and how those units are then queried, split
 * and merged. A unit is a cell id with a start and a length in the text of that cell's shared
 * string; the tests print the units as one line of text and compare it, which shows order,
 * position and codes together. Import options choose between sentences and whole cells and between
 * column and row order. Larger workbooks check that the order holds when the work is divided, and
 * the last tests change units directly and through the data file.
 */
#include "formats/excel/xlsx_format_processor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/excel/xlsx_cells.h"
#include "project/data_file.h"

namespace qelt {
namespace {

using testing::make_xlsx;
using testing::plain_item;
using testing::rich_item;
using testing::sheet_data;
using testing::string_cell;
using testing::XLSX_PARTS;

// The reference of the unit's cell.
std::string unit_cell(const CXlsxFormatProcessor& processor, const XLSX_UNIT& unit) {
    // The two fallback marks keep failures apart: "?" for an id that leads to no cell, "-" for a
    // cell whose reference does not parse.
    const XLSX_CELL* cell = processor.renderer()->find_cell(unit.cell_id);
    if (cell == nullptr)
        return "?";
    const std::optional<XLSX_CELL_REF> reference = cell->reference();
    return reference ? testing::column_name(reference->column) + std::to_string(reference->row) : "-";
}

// Every unit as "sheet!cell:start+length text", its codes in braces.
std::string describe_units(const CXlsxFormatProcessor& processor) {
    std::string text;
    for (std::size_t i = 0; i < processor.units.size(); ++i) {
        const XLSX_UNIT& unit = processor.units[i];
        // Sheets count from 0 in the cell id and from 1 in the text. Start and length are UTF-8
        // bytes without the codes: "Hello{s:1} world." has length 12, and "A & B。中文" has 5 + 3 + 6
        // = 14. Without units the result is empty.
        text += (text.empty() ? "" : " | ") + std::to_string(xlsx_sheet_of(unit.cell_id) + 1) + "!" +
                unit_cell(processor, unit) + ":" + std::to_string(unit.start) + "+" + std::to_string(unit.length) + " " +
                testing::coded_unit_text(processor, static_cast<int>(i));
    }
    return text;
}

// Bold and italic alternate so that no two neighbouring runs have the same properties. With 70
// runs there are 69 places where a code could stand, more than the 63 that a unit takes.
std::string many_runs(int count) {
    std::vector<std::pair<std::string, std::string>> runs;
    for (int k = 0; k < count; ++k)
        runs.emplace_back(k % 2 == 0 ? "<b/>" : "<i/>", "x");
    return rich_item(runs);
}

// Every sheet shows string 0 in A1, so however many sheets there are, they share one string.
std::vector<std::string> many_sheets(int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), sheet_data({string_cell("A1", 0)}));
}

// One row of the table for opening. Error and units are both compared in every row: a workbook
// that opens expects an empty error, and one that is refused or has nothing to translate expects
// no units.
struct OpenCase {
    const char* name;
    XLSX_PARTS parts;
    std::uint32_t options;
    bool skip_blanks;  // the splitter starts a sentence after the blanks that follow a stop
    const char* error;
    const char* units;
};

// A string belongs to the first cell that shows it, and later cells give no unit for it. That
// claim holds even if the first cell cannot be used: with the unreadable reference "a1" in front,
// the good cell C5 gives nothing either.
TEST(XlsxFormatProcessor, OpensSharedStringCellsAsUnits) {
    const std::string two_sentences = plain_item("Hello. World.  ");
    // Starts count every character of the string, even those outside units. "One.", CR, LF and
    // "Two." put the second unit at 4 + 2 = 6, and "  Hello  " becomes 2+5. A code marks a change
    // of formatting inside a unit, so a run that opens a unit gets none, and a second plain run
    // after a plain one adds none. With two strings in the table, the indexes 5 and -1 point at
    // nothing and are passed over without an error.
    const OpenCase cases[] = {
        {"a shared string used twice is translated in its first cell",
         {{sheet_data({string_cell("A1", 0), "", "", "", string_cell("C5", 0) + string_cell("D5", 1)})},
          plain_item("Shared.") + plain_item("Other.")},
         0, false, "", "1!A1:0+7 Shared. | 1!D5:0+6 Other."},
        {"a first cell whose reference does not parse keeps the string from every cell",
         {{sheet_data({"<c r=\"a1\" t=\"s\"><v>0</v></c>", "", "", "", string_cell("C5", 0)})}, plain_item("Shared.")},
         0, false, "没有可翻译的内容。", ""},
        {"numbers, formulas and inline strings give nothing",
         {{sheet_data({"<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f><v>2</v></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>Inline.</t></is></c><c r=\"D1\" t=\"str\"><f>\"a\"</f>"
                       "<v>Formula text.</v></c><c r=\"E1\" t=\"b\"><v>1</v></c>"})},
          plain_item("Unused.")},
         0, false, "没有可翻译的内容。", ""},
        {"a whole cell without its surrounding blanks",
         {{sheet_data({string_cell("A1", 0)})}, plain_item("  Hello  ")}, IMPORT_BY_PARAGRAPH, false, "",
         "1!A1:2+5 Hello"},
        {"sentences keep the blanks between them but not those at the end",
         {{sheet_data({string_cell("A1", 0)})}, two_sentences}, 0, true, "", "1!A1:0+7 Hello.  | 1!A1:7+6 World."},
        {"line breaks end a unit without joining it",
         {{sheet_data({string_cell("A1", 0)})}, plain_item("One.&#13;\nTwo.")}, 0, false, "",
         "1!A1:0+4 One. | 1!A1:6+4 Two."},
        {"cells go column by column",
         {{sheet_data({string_cell("A1", 0) + string_cell("B1", 1), string_cell("A2", 2)}),
           sheet_data({string_cell("A1", 3)})},
          plain_item("a1") + plain_item("b1") + plain_item("a2") + plain_item("s2")},
         0, false, "", "1!A1:0+2 a1 | 1!A2:0+2 a2 | 1!B1:0+2 b1 | 2!A1:0+2 s2"},
        {"cells go row by row",
         {{sheet_data({string_cell("A1", 0) + string_cell("B1", 1), string_cell("A2", 2)}),
           sheet_data({string_cell("A1", 3)})},
          plain_item("a1") + plain_item("b1") + plain_item("a2") + plain_item("s2")},
         IMPORT_BY_LINE, false, "", "1!A1:0+2 a1 | 1!B1:0+2 b1 | 1!A2:0+2 a2 | 2!A1:0+2 s2"},
        {"blank strings, missing strings and negative indexes give nothing",
         {{sheet_data({string_cell("A1", 0) + string_cell("B1", 5) + string_cell("C1", -1) + string_cell("D1", 1)})},
          plain_item(" &#10; ") + plain_item("Kept.")},
         0, false, "", "1!D1:0+5 Kept."},
        {"a run with properties starts a code",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"", "Hello"}, {"<b/>", " world."}})}, 0, false, "",
         "1!A1:0+12 Hello{s:1} world."},
        {"a plain run after a formatted one starts a code of its own",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"", "Plain "}, {"<b/>", "bold"}, {"", " plain"}, {"", " again."}})},
         0, false, "", "1!A1:0+23 Plain {s:1}bold{s:2} plain again."},
        {"a run starting a unit gives it no code",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"<i/>", "Four."}, {"<b/>", "Five."}})}, 0, false, "",
         "1!A1:0+5 Four. | 1!A1:5+5 Five."},
        {"a unit holds at most 63 codes",
         {{sheet_data({string_cell("A1", 0)})}, many_runs(70)}, IMPORT_BY_PARAGRAPH, false, "",
         "1!A1:0+70 x{s:1}x{s:2}x{s:3}x{s:4}x{s:5}x{s:6}x{s:7}x{s:8}x{s:9}x{s:10}x{s:11}x{s:12}x{s:13}x{s:14}x{s:15}"
         "x{s:16}x{s:17}x{s:18}x{s:19}x{s:20}x{s:21}x{s:22}x{s:23}x{s:24}x{s:25}x{s:26}x{s:27}x{s:28}x{s:29}x{s:30}"
         "x{s:31}x{s:32}x{s:33}x{s:34}x{s:35}x{s:36}x{s:37}x{s:38}x{s:39}x{s:40}x{s:41}x{s:42}x{s:43}x{s:44}x{s:45}"
         "x{s:46}x{s:47}x{s:48}x{s:49}x{s:50}x{s:51}x{s:52}x{s:53}x{s:54}x{s:55}x{s:56}x{s:57}x{s:58}x{s:59}x{s:60}"
         "x{s:61}x{s:62}x{s:63}xxxxxxx"},
        {"entities and Chinese text", {{sheet_data({string_cell("B2", 0)})}, plain_item("A &amp; B。中文")}, 0, false,
         "", "1!B2:0+14 A & B。中文"},
        {"a workbook without sheets is refused", {{}, plain_item("x")}, 0, false, "不支持的xlsx文件格式。", ""},
    };
    // With this splitter the blank after a stop stays with the sentence before it, so "Hello. "
    // takes 7 characters and "World." starts at 7. It is declared outside the loop and so outlives
    // each processor that is handed its address.
    testing::CFullStopSplitter skipping(true);
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        const auto processor = testing::open_xlsx(folder, make_xlsx(c.parts), error, c.options,
                                                  c.skip_blanks ? &skipping : nullptr);
        // A failed check does not end the row here, so the units are also compared when opening
        // has failed.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(describe_units(*processor), c.units);
    }
}

// The first workbook alone could not show the limit, since its 65 sheets all show the same string.
// The second gives the last sheet a string that no other sheet uses, so its absence can only come
// from the sheet's position.
TEST(XlsxFormatProcessor, SheetsAfterTheSixtyFourthGiveNoUnits) {
    testing::TempDir folder;
    std::string error;
    std::vector<std::string> sheets = many_sheets(65);
    const auto processor = testing::open_xlsx(folder, make_xlsx({sheets, plain_item("a") + plain_item("b")}), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(processor->units.size(), 1u) << "one string, claimed by the first sheet";
    sheets.back() = sheet_data({string_cell("A1", 1)});
    const auto last_only = testing::open_xlsx(folder, make_xlsx({sheets, plain_item("a") + plain_item("b")}), error);
    EXPECT_EQ(last_only->units.size(), 1u) << "the 65th sheet's own string stays out";
    // Sheets count from 0 here, so the one unit left belongs to the first sheet.
    EXPECT_EQ(xlsx_sheet_of(last_only->units[0].cell_id), 0u);
}

// Enough cells on two sheets that cutting them and filling their records run as several tasks
// of the worker pool: the units still follow the cells sheet by sheet (by column, or by row with
// IMPORT_BY_LINE), each cell's sentences in turn, and the records are numbered and filled in
// that order.
TEST(XlsxFormatProcessor, ManyCellsKeepTheirUnitOrderAcrossTasks) {
    // This makes 2 * 1100 * 3 = 6600 cells, and 13200 units when each cell is cut into its two
    // sentences.
    constexpr int kSheets = 2, kRows = 1100, kColumns = 3;
    const auto text_of = [](int string) {
        return "S" + std::to_string(string) + "a.S" + std::to_string(string) + "b.";
    };
    // Gives every cell its own string, numbered by sheet, then row, then column: sheet 1, row 2,
    // column 1 has (1100 + 2) * 3 + 1 = 3307. The loops below append the strings in the same
    // order, and they must, because a cell finds its text by position.
    const auto string_at = [](int sheet, int row, int column) { return (sheet * kRows + row) * kColumns + column; };
    XLSX_PARTS parts;
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        std::vector<std::string> rows;
        for (int row = 0; row < kRows; ++row) {
            std::string cells;
            for (int column = 0; column < kColumns; ++column) {
                // The loops count from 0 but cell references from 1, hence the added ones: row 0,
                // column 0 is A1.
                cells += string_cell(testing::column_name(column + 1) + std::to_string(row + 1),
                                     string_at(sheet, row, column));
                parts.strings += plain_item(text_of(string_at(sheet, row, column)));
            }
            rows.push_back(cells);
        }
        parts.sheets.push_back(sheet_data(rows));
    }
    struct Case {
        const char* name;
        std::uint32_t options;
    };
    // The third row sets no row order, so its whole cells are expected column by column, like the
    // first.
    const Case cases[] = {{"by column", 0}, {"by row", IMPORT_BY_LINE}, {"whole cells", IMPORT_BY_PARAGRAPH}};
    testing::TempDir folder;
    const std::string bytes = make_xlsx(parts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected texts come from the numbering alone, not from the processor, so an error in
        // its order cannot hide in both lists.
        std::vector<std::string> expected;
        for (int sheet = 0; sheet < kSheets; ++sheet) {
            const bool by_row = (c.options & IMPORT_BY_LINE) != 0;
            // The outer loop runs over whatever is kept together: rows when importing by line,
            // columns otherwise.
            for (int outer = 0; outer < (by_row ? kRows : kColumns); ++outer) {
                for (int inner = 0; inner < (by_row ? kColumns : kRows); ++inner) {
                    // string_at takes the row before the column. By column, the inner counter is
                    // the row, so the two counters change places.
                    const std::string text =
                        text_of(by_row ? string_at(sheet, outer, inner) : string_at(sheet, inner, outer));
                    if ((c.options & IMPORT_BY_PARAGRAPH) != 0) {
                        expected.push_back(text);
                    } else {
                        // "S7a.S7b." has its first stop at 3, so stop is 4 and the cell gives
                        // "S7a." and "S7b.", in that order.
                        const std::size_t stop = text.find('.') + 1;
                        expected.push_back(text.substr(0, stop));
                        expected.push_back(text.substr(stop));
                    }
                }
            }
        }
        std::string error;
        const auto processor = testing::open_xlsx(folder, bytes, error, c.options);
        ASSERT_EQ(error, "");
        std::vector<CTranslationRecord> records;
        ASSERT_EQ(processor->get_segments(records), expected.size());
        // The checks in this loop end the test at the first difference; one unit too many or out
        // of place would otherwise be reported again for thousands that follow.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(processor->get_unit_text(static_cast<int>(i)), expected[i]);
            ASSERT_EQ(records[i].source.view(), expected[i]);
            // Ids count from 1, so record 0 has id 1, also when several tasks fill the records.
            ASSERT_EQ(records[i].id, i + 1);
        }
    }
}

TEST(XlsxFormatProcessor, FilesThatAreNoWorkbooks) {
    testing::TempDir folder;
    std::string error;
    std::uint32_t options = 0;
    // The same processor goes through several failed openings in a row, and each must report its
    // own reason.
    CXlsxFormatProcessor processor(nullptr);
    EXPECT_EQ(processor.open_file(folder.path() / "missing.xlsx", options),
              "找不到文件“" + (folder.path() / "missing.xlsx").string() + "”");
    EXPECT_EQ(processor.open_file(folder.path(), options), "这是文件夹，不是文件：“" + folder.path().string() + "”");
    testing::write_file_bytes(folder.path() / "empty.xlsx", "");
    EXPECT_EQ(processor.open_file(folder.path() / "empty.xlsx", options),
              "文件为空：“" + (folder.path() / "empty.xlsx").string() + "”");
    testing::open_xlsx(folder, "not a zip at all", error);
    EXPECT_EQ(error, "不支持的xlsx文件格式。");
    // The archive is sound here, but the cell's value holds an element where text belongs. That is
    // refused with the same message as bytes that are no archive.
    testing::open_xlsx(
        folder, make_xlsx({{"<sheetData><row r=\"1\"><c r=\"A1\"><v><x/></v></c></row></sheetData>"}, ""}), error);
    EXPECT_EQ(error, "不支持的xlsx文件格式。");
    // A workbook whose directory was cut off is damaged, not of another format.
    std::string cut = make_xlsx({{sheet_data({string_cell("A1", 0)})}, plain_item("Text.")});
    // A zip end record without a comment has 22 bytes, so cutting 40 also takes the tail of the
    // directory. The signature and 18 zero bytes added next form a new 22-byte end record that
    // counts no entries, although the data of the parts still stands before it.
    cut.resize(cut.size() - 40);
    cut += "PK\5\6" + std::string(18, '\0');
    testing::open_xlsx(folder, cut, error);
    EXPECT_EQ(error, kPackageDamaged);
    EXPECT_EQ(processor.get_file_filter().description, u"Excel文件(*.xlsx)");
    EXPECT_EQ(processor.get_file_filter().extension, u"xlsx");
}

TEST(XlsxFormatProcessor, UnitQueriesOutOfRange) {
    testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_xlsx(folder, make_xlsx({{sheet_data({string_cell("A1", 0)})}, plain_item("A.")}), error);
    PREVIEW_CHANGE changed;
    // The list starts with an entry so that the check for an empty list means something: the call
    // has to clear it even when the unit does not exist.
    std::vector<TAG_CODE> tags{1};
    // The workbook has one unit, so these are the numbers just before it, just after it and far
    // beyond it.
    for (const int unit : {-1, 1, 1000}) {
        EXPECT_EQ(processor->get_unit_text(unit), "");
        EXPECT_EQ(processor->get_unit_tags(tags, unit), 0u);
        EXPECT_TRUE(tags.empty());
        EXPECT_EQ(processor->get_unit_location(unit), nullptr);
        EXPECT_FALSE(processor->can_merge_units(unit));
        EXPECT_FALSE(processor->merge_units(unit, changed));
        EXPECT_FALSE(processor->can_split_unit(unit, 1));
        EXPECT_FALSE(processor->split_unit(unit, 1, changed));
    }
    // A location is the cell id plus one, passed as a pointer. The added one keeps an id of 0
    // apart from null, which stands for a unit that does not exist.
    EXPECT_EQ(processor->get_unit_location(0),
              reinterpret_cast<const void*>(std::uintptr_t{processor->units[0].cell_id} + 1));
    // The list already holds three records, so get_segments has to fill it from the start, not
    // append, and return the count of units instead of the list's old size.
    std::vector<CTranslationRecord> records(3);
    ASSERT_EQ(processor->get_segments(records), 1u);
    EXPECT_EQ(records[0].id, 1u);
    EXPECT_EQ(records[0].source, "A.");
}

// Cells that are not shared strings give no units; their source text is what they show.
TEST(XlsxFormatProcessor, OtherCellsGiveTheTextTheyShow) {
    testing::TempDir folder;
    std::string error;
    XLSX_PARTS parts{{sheet_data({string_cell("A1", 0) + "<c r=\"B1\" s=\"1\"><v>0.125</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"})},
                     plain_item("A.")};
    // B1 has style index 1, which picks the second entry. Its number format 10 is the built-in
    // percentage with two decimals, so 0.125 shows as 12.50%.
    parts.styles = "<cellXfs><xf/><xf numFmtId=\"10\"/></cellXfs>";
    const auto processor = testing::open_xlsx(folder, make_xlsx(parts), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(processor->units.size(), 1u);
    std::vector<std::string> texts;
    // All cells are visited, not only those with units; of the three, just A1 has one.
    for (const auto& [cell_id, cell] : processor->renderer()->cells()) {
        XLSX_SOURCE_TEXT source;
        processor->get_cell_source_text_with_tags(*cell, source);
        texts.push_back(source.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"A.", "12.50%", "TRUE"}));
}

// One row for a split or a merge. If nothing is to be done, the expected units repeat the ones
// given, because a refused call may not change them.
struct SplitMergeCase {
    const char* name;
    std::vector<XLSX_UNIT> units;  // cell ids are sheet-relative placeholders: 0 is A1, 1 is B1
    bool split;                     // split unit 0 at `position`, or merge unit `position` with the next
    std::size_t position;
    bool done;
    std::vector<XLSX_UNIT> expected;
};

TEST(XlsxFormatProcessor, SplitsAndMergesWithinACell) {
    testing::TempDir folder;
    std::string error;
    // The texts are 11 and 15 characters long; the second is "Hello." with 6, two blanks, and
    // "Again.." with 7. The positions in the table below count on this.
    const auto opened = testing::open_xlsx(
        folder,
        make_xlsx({{sheet_data({string_cell("A1", 0) + string_cell("B1", 1)})}, plain_item("Hello World") +
                                                                                    plain_item("Hello.  Again..")}),
        error, IMPORT_BY_PARAGRAPH);
    ASSERT_EQ(opened->units.size(), 2u);
    // The real ids are read before the first row replaces the units, and they stay valid because
    // all rows work on the same opened workbook.
    const std::uint32_t a1 = opened->units[0].cell_id;
    const std::uint32_t b1 = opened->units[1].cell_id;
    const auto at = [&](std::uint32_t cell, std::uint32_t start, std::uint32_t length) {
        return XLSX_UNIT{cell == 0 ? a1 : b1, start, length};
    };
    // A split position counts from the start of the unit, and blanks at the cut belong to neither
    // half: "Hello World" cut at 5 gives 0+5 and 6+5. Unit 6+9 is "  Again..", so a cut at 2 would
    // leave only blanks in front and is refused. Merging runs from the start of the first unit to
    // the end of the second and takes in the gap: 0+6 and 8+3 become 0+11.
    const SplitMergeCase cases[] = {
        {"split between words", {at(0, 0, 11)}, true, 5, true, {at(0, 0, 5), at(0, 6, 5)}},
        {"split at the start", {at(0, 0, 11)}, true, 0, false, {at(0, 0, 11)}},
        {"split leaving blanks only after", {at(0, 0, 11)}, true, 11, false, {at(0, 0, 11)}},
        {"split leaving blanks only before", {at(1, 6, 9)}, true, 2, false, {at(1, 6, 9)}},
        {"split past the end", {at(0, 0, 11)}, true, 50, false, {at(0, 0, 11)}},
        {"split after two blanks", {at(1, 0, 15)}, true, 8, true, {at(1, 0, 6), at(1, 8, 7)}},
        {"merge with a gap", {at(0, 0, 6), at(0, 8, 3)}, false, 0, true, {at(0, 0, 11)}},
        {"merge across cells", {at(0, 0, 5), at(1, 0, 6)}, false, 0, false, {at(0, 0, 5), at(1, 0, 6)}},
        {"merge of the last unit", {at(0, 0, 5)}, false, 0, false, {at(0, 0, 5)}},
        {"merge of units out of order", {at(0, 6, 5), at(0, 0, 5)}, false, 0, false, {at(0, 6, 5), at(0, 0, 5)}},
    };
    for (const SplitMergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        opened->units = c.units;
        PREVIEW_CHANGE changed;
        if (c.split) {
            // The question comes before the split, since a split that succeeds changes the unit it
            // asks about.
            EXPECT_EQ(opened->can_split_unit(0, c.position), c.done);
            EXPECT_EQ(opened->split_unit(0, c.position, changed), c.done);
        } else {
            // can_merge_units looks only at whether the next unit is in the same cell. For units
            // out of order it says yes, while merge_units still refuses, so the two answers are
            // checked against different values.
            const bool same_cell =
                c.position + 1 < c.units.size() && c.units[c.position].cell_id == c.units[c.position + 1].cell_id;
            EXPECT_EQ(opened->can_merge_units(static_cast<int>(c.position)), same_cell);
            EXPECT_EQ(opened->merge_units(static_cast<int>(c.position), changed), c.done);
        }
        EXPECT_EQ(opened->units, c.expected);
        // Splitting and merging move unit limits only, so the change reported for the preview
        // stays at its default even when the call succeeds.
        EXPECT_EQ(changed, PREVIEW_CHANGE{});
    }
}

TEST(XlsxFormatProcessor, SplitThenMergeGivesTheUnitBackThroughTheDataFile) {
    testing::TempDir folder;
    std::string error;
    auto processor = testing::open_xlsx(
        folder, make_xlsx({{sheet_data({string_cell("A1", 0)})}, rich_item({{"", "One two "}, {"<b/>", "three"}})}),
        error, IMPORT_BY_PARAGRAPH);
    ASSERT_EQ(error, "");
    CDataFile file;
    processor->get_segments(file.records);
    file.set_processor(std::move(processor));
    file.rebuild_id_map();
    PREVIEW_CHANGE changed;
    // The cut at 4 falls behind the blank, which is trimmed off the first half. This leaves "One"
    // and a second unit that starts at 4.
    ASSERT_TRUE(file.split_unit(0, 4, changed));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].source, "One");
    EXPECT_EQ(file.records[1].source, "two three");
    // The bold run starts inside the second unit, so its code goes there, and codes are numbered
    // within their own unit.
    EXPECT_EQ(testing::coded_unit_text(*file.processor, 1), "two {s:1}three");
    ASSERT_TRUE(file.merge_units(0, changed));
    ASSERT_EQ(file.records.size(), 1u);
    // The blank between the halves was in neither record. It comes back because the merged unit
    // covers the cell's text from "One" to "three" again.
    EXPECT_EQ(file.records[0].source, "One two three");
}

}  // namespace
}  // namespace qelt
