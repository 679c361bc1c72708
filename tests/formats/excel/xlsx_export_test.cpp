/*
 * Exports small workbooks and compares the XML that comes out. Each workbook is built in memory,
 * opened through a temp folder and cut into units; get_segments then gives one record per unit, in
 * the same order, and the targets set on those records are what the export writes. Most checks
 * read the shared-strings part back as raw text, so escapes, attributes and run order must match
 * to the character. Other tests reopen the result as a workbook, compare parts that must stay as
 * they were, or make the export fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/excel/xlsx_cells.h"
#include "project/data_file.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::make_xlsx;
using testing::plain_item;
using testing::rich_item;
using testing::sheet_data;
using testing::string_cell;
using testing::XLSX_PARTS;

// An archive that does not open and an entry that is not there both give the same marker text, so
// a failing comparison prints something readable instead of stopping the test.
std::string entry_text(const std::string& archive_bytes, std::string_view name) {
    CZipArchive archive;
    std::vector<std::uint8_t> data;
    if (!open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(archive_bytes.data()), archive_bytes.size()) ||
        !archive.read_entry_by_name(data, name))
        return "(missing)";
    return {data.begin(), data.end()};
}

// The items of an exported shared-strings part, between the root's tags.
std::string exported_items(const std::filesystem::path& file) {
    const std::string part = entry_text(testing::read_file_bytes(file), "xl/sharedStrings.xml");
    // The search for the closing bracket starts at the root tag, because a declaration before it
    // has a bracket of its own. If the root is not found, the second find starts at npos and gives
    // npos as well.
    const std::size_t open = part.find('>', part.find("<sst"));
    const std::size_t close = part.rfind("</sst>");
    // Without both root tags the whole part is returned, so the failure message shows what was
    // really written. With a root tag closing at 10 and its end tag at 16, the items are the 5
    // characters from 11 on.
    return open == std::string::npos || close == std::string::npos ? part : part.substr(open + 1, close - open - 1);
}

// The opening tag of rebuilt text. Its attribute tells XML readers to keep the blanks at either
// end of the text, which they may otherwise drop.
constexpr char kT[] = "<t xml:space=\"preserve\">";

// One row of the export table. The targets must match the units that the options cut from the
// workbook, one for one, and the items are the whole expected content between the root's tags,
// joined without any separator.
struct ExportCase {
    const char* name;
    XLSX_PARTS parts;
    std::uint32_t options;
    std::vector<std::string> targets;  // per unit, codes in braces; "-" leaves the unit untranslated
    int mode;
    const char* items;
};

TEST(XlsxExport, RewritesTheTranslatedStrings) {
    // Five cells point at string 0 and one, C2, at string 1. Repeated use adds no units, so the
    // case built on this gives two targets for six cells.
    const std::string five_cells =
        sheet_data({string_cell("A1", 0) + string_cell("B1", 0), string_cell("A2", 0) + string_cell("C2", 1),
                    string_cell("B3", 0) + string_cell("C3", 0)});
    // In targets, {s:1} switches to the source's next run. "Grosse{s:1} affaire." thus takes
    // italics, then bold. When the code comes first, as in "{s:1}voiture", the run before it has
    // no text left and is not written, and {b} adds bold to the properties already in force. A
    // bilingual item holds the source, a line feed and the translation; in a rich string that line
    // feed is a run of its own. The rebuilt range reaches from the first run to the last, so
    // phonetic runs in between go, while the phonetic properties after them stay.
    const ExportCase cases[] = {
        {"a plain string becomes the translation", {{sheet_data({string_cell("A1", 0)})}, plain_item("Apple")}, 0,
         {"Pomme"}, EXPORT_TRANSLATION, "<si><t xml:space=\"preserve\">Pomme</t></si>"},
        {"a bilingual plain string keeps its source", {{sheet_data({string_cell("A1", 0)})}, plain_item("Apple")}, 0,
         {"Pomme"}, EXPORT_PARAGRAPH_BILINGUAL, "<si><t xml:space=\"preserve\">Apple&#xa;Pomme</t></si>"},
        {"a translation equal to its source is still doubled", {{sheet_data({string_cell("A1", 0)})}, plain_item("Apple")},
         0, {"Apple"}, EXPORT_SENTENCE_BILINGUAL, "<si><t xml:space=\"preserve\">Apple&#xa;Apple</t></si>"},
        {"an untranslated cell keeps its string",
         {{sheet_data({string_cell("A1", 0) + string_cell("B1", 1)})}, plain_item("Apple") + plain_item("Pear")}, 0,
         {"-", "Poire"}, EXPORT_PARAGRAPH_BILINGUAL,
         "<si><t xml:space=\"preserve\">Apple</t></si><si><t xml:space=\"preserve\">Pear&#xa;Poire</t></si>"},
        {"untranslated sentences, blanks and runs come from the source",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"<b/>", "First one."}, {"", " Second one.  "}})}, 0,
         {"-", "Deuxième."}, EXPORT_TRANSLATION,
         "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">First one.</t></r>"
         "<r><t xml:space=\"preserve\"> Deuxième.  </t></r></si>"},
        {"a bilingual rich string keeps its runs, then a break, then the translated runs",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"<i/>", "Big"}, {"<b/>", " deal."}})}, 0, {"Grosse{s:1} affaire."},
         EXPORT_PARAGRAPH_BILINGUAL,
         "<si><r><rPr><i/></rPr><t xml:space=\"preserve\">Big</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> "
         "deal.</t></r><r><t xml:space=\"preserve\">&#xa;</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\">Grosse</t>"
         "</r><r><rPr><b/></rPr><t xml:space=\"preserve\"> affaire.</t></r></si>"},
        {"codes that move take their runs along",
         {{sheet_data({string_cell("A1", 0)})}, rich_item({{"", "red "}, {"<color rgb=\"FFFF0000\"/>", "car"}})}, 0,
         {"{s:1}voiture {b}rouge{/b}"}, EXPORT_TRANSLATION,
         "<si><r><rPr><color rgb=\"FFFF0000\"/></rPr><t xml:space=\"preserve\">voiture </t></r><r><rPr><color "
         "rgb=\"FFFF0000\"/><b val=\"true\"/></rPr><t xml:space=\"preserve\">rouge</t></r></si>"},
        {"a string shown by five cells is rewritten once", {{five_cells}, plain_item("Same") + plain_item("Other")}, 0,
         {"Pareil", "Autre"}, EXPORT_TRANSLATION,
         "<si><t xml:space=\"preserve\">Pareil</t></si><si><t xml:space=\"preserve\">Autre</t></si>"},
        {"text that needs escaping",
         {{sheet_data({string_cell("A1", 0)})}, plain_item("a &lt; b")}, 0, {"x < y & \"z\"\nw"}, EXPORT_TRANSLATION,
         "<si><t xml:space=\"preserve\">x &lt; y &amp; &quot;z&quot;&#xa;w</t></si>"},
        {"phonetic runs between runs stay inside the rebuilt range",
         {{sheet_data({string_cell("A1", 0)})},
          "<si><r><t>Ab</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh><r><t>c</t></r><phoneticPr fontId=\"1\"/></si>"}, 0,
         {"Z"}, EXPORT_TRANSLATION,
         "<si><r><t xml:space=\"preserve\">Z</t></r><phoneticPr fontId=\"1\"/></si>"},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        const auto processor = testing::open_xlsx(folder, make_xlsx(c.parts), error, c.options);
        ASSERT_EQ(error, "");
        // This has to stop the case on a mismatch, because the loop below uses the record's index
        // to look up its target.
        ASSERT_EQ(processor->units.size(), c.targets.size());
        std::vector<CTranslationRecord> records;
        processor->get_segments(records);
        for (std::size_t i = 0; i < records.size(); ++i)
            if (c.targets[i] != "-")
                testing::set_coded_target(records[i], c.targets[i]);
        const std::filesystem::path exported = folder.path() / "out.xlsx";
        ASSERT_EQ(processor->export_records(exported, records, c.mode), "");
        EXPECT_EQ(exported_items(exported), c.items);
        // The comparison above sees a single part, so the package as a whole gets a check of its
        // own.
        testing::expect_sound_package(exported);
    }
}

// A unit shows a string's text as the spreadsheet shows it, and the export writes what it holds
// so that a reader gets the same characters back.
TEST(XlsxExport, LineEndsAndEscapesComeBackAsReadersReadThem) {
    // Each row checks both directions: the text a unit shows after reading the item, and the item
    // written from the target. For the rich string, the unit and target carry codes in braces.
    struct Case {
        const char* name;
        std::string item;
        std::string unit;
        std::string target;  // "-" leaves the unit untranslated
        int mode;
        std::string items;
    };
    // XML readers turn a raw CR LF or a lone CR into one line feed, but a CR written as a
    // character reference survives and must be written as a reference again. In spreadsheet
    // strings _x001B_ stands for one control character, and _x005F_ for an underscore that starts
    // no escape. If "_x0041_" were exported without that guard, a reader would show "A". The last
    // target is written as two adjacent literals because the A after \x07 would otherwise be read
    // as another hex digit.
    const Case cases[] = {
        {"CR LF is one line feed", plain_item("Column\r\n4"), "Column\n4", "Colonne\n4", EXPORT_TRANSLATION,
         "<si><t xml:space=\"preserve\">Colonne&#xa;4</t></si>"},
        {"lone CR is a line feed too", plain_item("a\rb"), "a\nb", "-", EXPORT_PARAGRAPH_BILINGUAL,
         "<si><t xml:space=\"preserve\">a&#xa;b&#xa;a&#xa;b</t></si>"},
        {"a carriage return written as a reference stays one", plain_item("x&#xd;&#xa;y"), "x\r\ny", "-",
         EXPORT_PARAGRAPH_BILINGUAL, "<si><t xml:space=\"preserve\">x&#xd;&#xa;y&#xa;x&#xd;&#xa;y</t></si>"},
        {"an escaped control character is one character", plain_item("Data_x001B_[32m1"), "Data\x1B[32m1",
         "Donn\x1B[32m1", EXPORT_TRANSLATION, "<si><t xml:space=\"preserve\">Donn_x001B_[32m1</t></si>"},
        {"a literal escape stays literal", plain_item("Keep _x005F_x0041_."), "Keep _x0041_.", "-",
         EXPORT_PARAGRAPH_BILINGUAL,
         "<si><t xml:space=\"preserve\">Keep _x005F_x0041_.&#xa;Keep _x005F_x0041_.</t></si>"},
        {"escapes in rich runs", rich_item({{"<b/>", "a_x0007_"}, {"", "b."}}), "a\x07{s:1}b.", "{s:1}B\x07" "A.",
         EXPORT_TRANSLATION,
         "<si><r><t xml:space=\"preserve\">B_x0007_A.</t></r></si>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        std::string error;
        // Importing by paragraph keeps the cell in one piece. Cut by sentences, "Column\n4" would
        // end a unit at the line feed, and the rows expect exactly one unit.
        const auto processor = testing::open_xlsx(folder, make_xlsx({{sheet_data({string_cell("A1", 0)})}, c.item}),
                                                  error, IMPORT_BY_PARAGRAPH);
        ASSERT_EQ(error, "");
        ASSERT_EQ(processor->units.size(), 1u);
        EXPECT_EQ(testing::coded_unit_text(*processor, 0), c.unit);
        std::vector<CTranslationRecord> records;
        processor->get_segments(records);
        records[0].target = "";
        // For "-" the unit's own text becomes the target. The bilingual rows then write the same
        // characters twice, once as source and once as translation, and both halves must come out
        // escaped alike.
        testing::set_coded_target(records[0], c.target == "-" ? c.unit : c.target);
        const std::filesystem::path exported = folder.path() / "out.xlsx";
        ASSERT_EQ(processor->export_records(exported, records, c.mode), "");
        EXPECT_EQ(exported_items(exported), c.items);
        testing::expect_sound_package(exported);
    }
}

// Cells hold just an index into the shared strings, so rewriting one item changes every cell that
// points at it while the sheet stays untouched. The test proves this by opening the export again
// and reading what the cells show.
TEST(XlsxExport, EveryCellShowingATranslatedStringShowsTheTranslation) {
    testing::TempDir folder;
    std::string error;
    const std::string source = make_xlsx(
        {{sheet_data({string_cell("A1", 0) + string_cell("B1", 0), string_cell("A2", 0) + string_cell("C2", 1),
                      string_cell("B3", 0) + string_cell("C3", 0) + "<c r=\"D3\"><v>7</v></c>"})},
         plain_item("Same") + plain_item("Other")});
    const auto processor = testing::open_xlsx(folder, source, error);
    std::vector<CTranslationRecord> records;
    processor->get_segments(records);
    // The second record keeps its empty target, so C2 must still show "Other".
    records[0].target = "Pareil";
    const std::filesystem::path exported = folder.path() / "out.xlsx";
    ASSERT_EQ(processor->export_records(exported, records, EXPORT_TRANSLATION), "");
    const std::string bytes = testing::read_file_bytes(exported);
    CXlsxPackage package;
    open_xlsx_package(package, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(package.workbook.sheets.size(), 1u);
    std::string shown;
    // The cells come row by row: A1, B1, A2, C2, B3, C3 and D3. The number in D3 checks that a
    // cell without a string passes through the export as well.
    for (const auto& [ref, cell] : get_cell_map(*package.workbook.sheets[0]))
        shown += get_cell_text(package.workbook, *cell) + ";";
    EXPECT_EQ(shown, "Pareil;Pareil;Pareil;Other;Pareil;Pareil;7;");
    // The parts besides the shared strings must be the same text as in the source. For the sheet
    // this means that its string indexes still hold, so items may not be added, dropped or
    // reordered.
    for (const char* entry : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml", "_rels/.rels"})
        EXPECT_EQ(entry_text(bytes, entry), entry_text(source, entry)) << entry;
}

// Enough translated strings that they are rebuilt in several tasks of the worker pool: each item
// still takes the translations of its own units, with the source of its untranslated ones, and
// the untranslated items stay as they were.
TEST(XlsxExport, ManyStringsRebuiltSideBySideEachTakeTheirOwnUnits) {
    constexpr int kStrings = 5000;
    // Two sentences per string, so string n owns units 2n and 2n + 1. The number stands in both
    // sentences, which makes a translation that lands in the wrong item visible.
    const auto source_of = [](int string) {
        return "S" + std::to_string(string) + "a.S" + std::to_string(string) + "b.";
    };
    XLSX_PARTS parts;
    std::vector<std::string> rows;
    for (int string = 0; string < kStrings; ++string) {
        // String n goes to cell A(n + 1), since rows count from 1. With one column in string
        // order, the units come in string order too, and the index arithmetic below relies on
        // that.
        rows.push_back(string_cell("A" + std::to_string(string + 1), string));
        parts.strings += plain_item(source_of(string));
    }
    parts.sheets = {sheet_data(rows)};
    testing::TempDir folder;
    std::string error;
    const auto processor = testing::open_xlsx(folder, make_xlsx(parts), error);
    ASSERT_EQ(error, "");
    std::vector<CTranslationRecord> records;
    ASSERT_EQ(processor->get_segments(records), 2u * kStrings);
    for (std::size_t unit = 0; unit < records.size(); ++unit) {
        // Skipping units 2, 5, 8 and so on gives a pattern that repeats every three strings.
        // String 0 has both sentences translated, string 1 (units 2 and 3) just the second, and
        // string 2 (units 4 and 5) just the first.
        if (unit % 3 == 2)
            continue;
        std::vector<TAG_CODE> codes;
        processor->get_unit_tags(codes, static_cast<int>(unit));
        // The expected items are built later from these records, so the test does not depend on
        // the wording that the helper makes up.
        testing::translate_unit(records[unit], records[unit].source.view(), codes, static_cast<int>(unit));
    }
    const std::filesystem::path exported = folder.path() / "out.xlsx";
    ASSERT_EQ(processor->export_records(exported, records, EXPORT_TRANSLATION), "");
    // The root's tags stand around the items as the source has them, without its declaration.
    const std::string source_part = entry_text(make_xlsx(parts), "xl/sharedStrings.xml");
    const std::string part = entry_text(testing::read_file_bytes(exported), "xl/sharedStrings.xml");
    const std::size_t source_root = source_part.find("<sst");
    // The end of the source's root tag is an absolute position, so the root's start is taken off
    // to get a length. A tag from 55 to 70 has 70 + 1 - 55 = 16 characters.
    EXPECT_EQ(part.substr(0, part.find('>') + 1),
              source_part.substr(source_root, source_part.find('>', source_root) + 1 - source_root));
    EXPECT_TRUE(part.ends_with("</si></sst>"));
    const std::string items = exported_items(exported);
    // The cursor stands at the start of the next item. Each pass compares the text up to the end
    // tag and then steps over its 5 characters. It must finish exactly at the end, or there are
    // more items than strings.
    std::size_t at = 0;
    for (int string = 0; string < kStrings; ++string) {
        SCOPED_TRACE(string);
        const std::size_t end = items.find("</si>", at);
        ASSERT_NE(end, std::string::npos);
        const CTranslationRecord& first = records[2 * static_cast<std::size_t>(string)];
        const CTranslationRecord& second = records[2 * static_cast<std::size_t>(string) + 1];
        const std::string source = source_of(string);
        // The cut falls just behind the first stop: in "S7a.S7b." it is found at 3, so stop is 4
        // and the halves are "S7a." and "S7b.".
        const std::size_t stop = source.find('.') + 1;
        std::string expected = "<si><t>" + source + "</t>";
        if (!first.target.empty() || !second.target.empty())
            expected = std::string("<si>") + kT +
                       (first.target.empty() ? source.substr(0, stop) : std::string(first.target.view())) +
                       (second.target.empty() ? source.substr(stop) : std::string(second.target.view())) + "</t>";
        ASSERT_EQ(items.substr(at, end - at), expected);
        at = end + 5;
    }
    EXPECT_EQ(at, items.size());
}

TEST(XlsxExport, WithoutTranslationsTheWorkbookIsCopiedAndOptionsChangeNothing) {
    testing::TempDir folder;
    std::string error;
    const std::string source = make_xlsx({{sheet_data({string_cell("A1", 0), string_cell("A2", 1)})},
                                          plain_item("Apple") + plain_item("Pear")});
    auto processor = testing::open_xlsx(folder, source, error);
    CDataFile file;
    // The records are taken first, because the local pointer is empty once the processor has moved
    // into the data file.
    processor->get_segments(file.records);
    file.set_processor(std::move(processor));
    const std::filesystem::path untouched = folder.path() / "untouched.xlsx";
    ASSERT_EQ(file.processor->export_file(untouched, {}), "");
    for (const char* entry : {"[Content_Types].xml", "xl/workbook.xml", "xl/sharedStrings.xml"})
        EXPECT_EQ(entry_text(testing::read_file_bytes(untouched), entry), entry_text(source, entry)) << entry;

    file.records[0].target = "Pomme";
    // This record has no target text, only the flag. It is exported as a single "Pear" even in the
    // bilingual modes, unlike a target that repeats its source, which is written twice.
    file.records[1].flags = RECORD_TARGET_IS_SOURCE;
    std::vector<std::string> written;
    for (const int mode : {EXPORT_PARAGRAPH_BILINGUAL, EXPORT_SENTENCE_BILINGUAL}) {
        // Two modes and two settings give four files, numbered by how many were written before. If
        // the options counted, the second setting would put brackets around "Pomme".
        for (const std::uint8_t flags : {0, 1}) {
            EXPORT_OPTIONS options;
            options.keep_source_when_empty = flags;
            options.omit_identical = flags;
            options.translation_prefix = flags ? "[" : "";
            options.translation_suffix = flags ? "]" : "";
            const std::filesystem::path path = folder.path() / ("out" + std::to_string(written.size()) + ".xlsx");
            ASSERT_EQ(file.processor->export_file_ex(path, options, mode), "");
            written.push_back(testing::read_file_bytes(path));
        }
    }
    // Whole archives are compared, not just their strings, so nothing that varies from one export
    // to the next may enter the file.
    for (const std::string& bytes : written)
        EXPECT_EQ(bytes, written.front());
    EXPECT_EQ(exported_items(folder.path() / "out0.xlsx"),
              "<si><t xml:space=\"preserve\">Apple&#xa;Pomme</t></si><si><t xml:space=\"preserve\">Pear</t></si>");
}

TEST(XlsxExport, FailuresLeaveNoFile) {
    testing::TempDir folder;
    std::string error;
    // Opening reports that there is nothing to translate but still hands back a processor.
    // Exporting from it must be refused before a file is created.
    const auto no_strings = testing::open_xlsx(
        folder, make_xlsx({{sheet_data({"<c r=\"A1\"><v>1</v></c>"})}, "", false}), error);
    EXPECT_EQ(error, "没有可翻译的内容。");
    EXPECT_EQ(no_strings->export_records(folder.path() / "a.xlsx", {}, EXPORT_TRANSLATION), "无法导出Excel文件。");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "a.xlsx"));

    const auto processor = testing::open_xlsx(folder, make_xlsx({{sheet_data({string_cell("A1", 0)})}, plain_item("A")}), error);
    // The folder in this path does not exist, so the export gets as far as saving and fails there,
    // with another message than the refusals. An empty record list is no obstacle on the way.
    EXPECT_EQ(processor->export_records(folder.path() / "missing" / "a.xlsx", {}, EXPORT_TRANSLATION), "保存文件出错。");
    // This processor has never opened a file, so it has no workbook to export.
    EXPECT_EQ(CXlsxFormatProcessor(nullptr).export_file(folder.path() / "b.xlsx", {}), "无法导出Excel文件。");
}

TEST(XlsxExport, AnItemWithNothingToReplaceIsLeftAlone) {
    testing::TempDir folder;
    std::string error;
    const std::string source = make_xlsx({{sheet_data({string_cell("A1", 0) + string_cell("B1", 1)})},
                                          plain_item("Apple") + "<si><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"});
    const auto processor = testing::open_xlsx(folder, source, error);
    ASSERT_EQ(processor->units.size(), 1u);
    // A unit of the phonetic item's cell, as a stored state could hold it.
    const std::uint32_t b1 = processor->units[0].cell_id + static_cast<std::uint32_t>(string_cell("A1", 0).size());
    // Confirms that the sum above hits a real cell; otherwise the export would be tested with an
    // unknown id instead of an item without text.
    ASSERT_NE(processor->renderer()->find_cell(b1), nullptr);
    // The item has only phonetic text and gave no unit when opened. The unit forced on it claims
    // one character from position 0, which the item's own text does not have, so the export must
    // succeed and leave the part unchanged.
    processor->units = {{b1, 0, 1}};
    std::vector<CTranslationRecord> records(1);
    records[0].target = "Y";
    ASSERT_EQ(processor->export_records(folder.path() / "out.xlsx", records, EXPORT_TRANSLATION), "");
    EXPECT_EQ(entry_text(testing::read_file_bytes(folder.path() / "out.xlsx"), "xl/sharedStrings.xml"),
              entry_text(source, "xl/sharedStrings.xml"));
}

}  // namespace
}  // namespace qelt
