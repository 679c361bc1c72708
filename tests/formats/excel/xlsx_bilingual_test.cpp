// Bilingual workbooks written by python3-openpyxl and saved again by LibreOffice Calc (made by
// tests/data/office/excel/make_fixtures.py), and damaged or empty ones made here.
#include "formats/excel/xlsx_bilingual.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/zip_archive.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/ooxml_package.h"
#include "testing/held_read.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

constexpr LANGUAGE_ID kEnglish = 1;
// Zero is no language here: the direction test passes it for a column whose language was not
// detected.
constexpr LANGUAGE_ID kChinese = 2;

std::filesystem::path fixture(std::string_view name) { return testing::test_data_dir() / "office/excel" / name; }

// A project from English into Chinese whose detector sees the given languages in the columns,
// and a user who answers the question with `choice` (counting how often they were asked).
BILINGUAL_DIRECTION direction(std::pair<LANGUAGE_ID, LANGUAGE_ID> detected, DIRECTION_CHOICE choice, int* asked) {
    BILINGUAL_DIRECTION result;
    result.source_language = kEnglish;
    result.target_language = kChinese;
    // The detector ignores the pairs it is given, so the outcome depends on the case alone and not
    // on the text of the workbook.
    result.detect_languages = [detected](const std::vector<TEXT_PAIR>&) { return detected; };
    // The counter is held by pointer and has to outlive the returned object.
    result.choose_direction = [choice, asked] {
        ++*asked;
        return choice;
    };
    return result;
}

// The third pair keeps its leading blanks, which tells the plain pairs from the trimmed records
// further down. The second holds numbers, which must come back as text.
const std::vector<TEXT_PAIR> kPairs = {
    {"Hello world.", "你好，世界。"}, {"1.5", "2"}, {"  Leading spaces.", "  前面有空格。"}, {"Last row.", "最后一行。"}};

TEST(XlsxBilingualTest, PairsComeFromColumnsAAndBAsShown) {
    for (const std::string_view name : {"bilingual-openpyxl.xlsx", "bilingual-lo.xlsx"}) {
        SCOPED_TRACE(std::string(name));
        // The choice given below is to cancel, so a needless question would fail the read as well
        // as raise this count.
        int asked = 0;
        // The old pair must be gone afterwards: a read replaces the list rather than adding to it.
        std::vector<TEXT_PAIR> pairs{{"old", "pair"}};
        std::string error;
        ASSERT_TRUE(read_bilingual_xlsx_file(pairs, fixture(name),
                                             direction({kEnglish, kChinese}, DIRECTION_CHOICE::cancel, &asked), error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(pairs, kPairs);
        EXPECT_EQ(asked, 0);
    }
}

// A workbook of many rows tells how far its reading got: held at a step among its cells, the bar
// stands in the second half (the file is copied); stopped there, the read fails with no pair;
// let through, it gives the pairs of a read without a step and the bar ends full.
TEST(XlsxBilingualTest, AReadHeldAmongTheCellsStopsOrGivesEveryPair) {
    constexpr int kRows = 5000;
    std::vector<std::string> rows;
    std::string strings;
    for (int i = 0; i < kRows; ++i) {
        const std::string row = std::to_string(i + 1);
        // Cells refer to shared strings by index, two to a row: row 1 uses 0 and 1, row 2 uses 2
        // and 3. The strings must therefore be appended in the same order, source before
        // translation.
        rows.push_back(testing::string_cell("A" + row, 2 * i) + testing::string_cell("B" + row, 2 * i + 1));
        strings += testing::plain_item("Source " + row) + testing::plain_item("译文 " + row);
    }
    const testing::TempDir dir;
    const std::filesystem::path path = dir / "many.xlsx";
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before it is read.
    std::ofstream(path, std::ios::binary) << testing::make_xlsx({{testing::sheet_data(rows)}, strings});
    int asked = 0;
    const BILINGUAL_DIRECTION in_order = direction({kEnglish, kChinese}, DIRECTION_CHOICE::cancel, &asked);
    std::vector<TEXT_PAIR> unheld;
    std::string error;
    // This read without a step is the yardstick for the one that is held and then let through.
    ASSERT_TRUE(read_bilingual_xlsx_file(unheld, path, in_order, error)) << error;
    ASSERT_EQ(unheld.size(), static_cast<std::size_t>(kRows));
    // Both bounds are strict: with a total of 100 the read is held between 51 and 99, never at the
    // halfway mark or at the end. A total of zero does not match either.
    const auto among_the_cells = [](std::uint64_t done, std::uint64_t total) { return 2 * done > total && done < total; };
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let through");
        std::vector<TEXT_PAIR> pairs;
        bool read_ok = !stop;
        // The read writes to variables of this scope through references. They are declared before
        // the held read, so they are destroyed after it.
        testing::CHeldRead read(
            [&](const READ_STEP& step) { read_ok = read_bilingual_xlsx_file(pairs, path, in_order, error, step); },
            among_the_cells);
        // The bar is examined only once the read is known to be held, since otherwise its position
        // could still be moving. The result and the pairs are looked at only after stop() or
        // finish().
        ASSERT_TRUE(read.wait_held());
        const CTaskProgress& bar = read.progress();
        EXPECT_TRUE(among_the_cells(bar.position(), bar.total()));
        if (stop) {
            read.stop();
            EXPECT_FALSE(read_ok);
            EXPECT_TRUE(pairs.empty());
            EXPECT_EQ(error, "已中断读取文件。");
            // A stopped read leaves the bar short of its end instead of filling it.
            EXPECT_LT(bar.position(), bar.total());
        } else {
            read.finish();
            EXPECT_TRUE(read_ok) << error;
            EXPECT_EQ(pairs, unheld);
            EXPECT_EQ(bar.position(), bar.total());
        }
    }
}

TEST(XlsxBilingualTest, RecordsAreTrimmedAndCarryColumnC) {
    for (const std::string_view name : {"bilingual-openpyxl.xlsx", "bilingual-lo.xlsx"}) {
        SCOPED_TRACE(std::string(name));
        int asked = 0;
        std::vector<IMPORT_UNIT> records;
        std::string error;
        ASSERT_TRUE(read_bilingual_xlsx_records(records, fixture(name),
                                                direction({kEnglish, kChinese}, DIRECTION_CHOICE::cancel, &asked),
                                                error));
        // The fields stand in the order note, translation, source, that is columns C, B and A.
        // Rows without a note give an empty one, and the third row has lost its leading blanks on
        // both sides.
        const std::vector<IMPORT_UNIT> expected = {{"first note", "你好，世界。", "Hello world."},
                                                   {"", "2", "1.5"},
                                                   {"", "前面有空格。", "Leading spaces."},
                                                   {"last note", "最后一行。", "Last row."}};
        EXPECT_EQ(records, expected);
    }
}

TEST(XlsxBilingualTest, DirectionIsDetectedSwappedOrAsked) {
    // swapped tells whether column B is expected as the source, and asked how many times the user
    // must be questioned.
    struct Case {
        const char* name;
        std::pair<LANGUAGE_ID, LANGUAGE_ID> detected;
        DIRECTION_CHOICE choice;
        bool read;
        bool swapped;
        int asked;
    };
    // Where the languages are detected the choice is to cancel, so these cases pass only if the
    // question is not put. Where both are 0 the choice alone settles the direction.
    const Case cases[] = {
        {"in project order", {kEnglish, kChinese}, DIRECTION_CHOICE::cancel, true, false, 0},
        {"reversed", {kChinese, kEnglish}, DIRECTION_CHOICE::cancel, true, true, 0},
        {"unclear, source first", {0, 0}, DIRECTION_CHOICE::source_first, true, false, 1},
        {"unclear, target first", {0, 0}, DIRECTION_CHOICE::target_first, true, true, 1},
        {"unclear, cancelled", {0, 0}, DIRECTION_CHOICE::cancel, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        std::vector<TEXT_PAIR> pairs;
        std::string error;
        EXPECT_EQ(read_bilingual_xlsx_file(pairs, fixture("bilingual-openpyxl.xlsx"),
                                           direction(c.detected, c.choice, &asked), error),
                  c.read);
        EXPECT_EQ(error, "");  // a cancelled question shows no message
        EXPECT_EQ(asked, c.asked);
        // A cancelled read has no pairs to compare.
        if (!c.read)
            continue;
        // The size is asserted first because the next line takes the first pair, which is enough
        // to show which column became the source.
        ASSERT_EQ(pairs.size(), kPairs.size());
        EXPECT_EQ(pairs[0].first, c.swapped ? kPairs[0].second : kPairs[0].first);
    }
}

TEST(XlsxBilingualTest, FilesWithoutPairsSayWhy) {
    const testing::TempDir folder;
    // Returns the path so that a case can create its file and name it in one expression. The file
    // is closed before the return.
    const auto write = [&](std::string_view name, std::string_view bytes) {
        const std::filesystem::path path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // Both rows have a source but nothing in column B, so neither makes a pair.
    const std::string column_a_only = testing::make_xlsx(
        {{testing::sheet_data({testing::string_cell("A1", 0), testing::string_cell("A2", 0)})}, testing::plain_item("x")});
    // Column A has a cell with an empty value: numbers in B and C do not make a pair without a
    // source.
    const std::string numbers_in_c = testing::make_xlsx(
        {{testing::sheet_data({"<c r=\"A1\"><v></v></c><c r=\"B1\"><v>2</v></c><c r=\"C1\"><v>3</v></c>"})}, ""});
    // A workbook whose sheet unpacks to a gigabyte.
    std::vector<testing::ZIP_TEST_ENTRY> bomb_entries;
    {
        // The other entries are copied from a sound workbook, so the package still opens as one
        // and only the size of its sheet stands out. The blanks compress so well that the file
        // itself stays small.
        const std::string sound = testing::make_xlsx({{testing::sheet_data({testing::string_cell("A1", 0)})}, testing::plain_item("x")});
        CZipArchive archive;
        // The archive is given a pointer into the string, which is declared first and so outlives
        // it.
        EXPECT_TRUE(open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size()));
        for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(archive.read_entry(bytes, entry));
            bomb_entries.push_back(entry.name == "xl/worksheets/sheet1.xml"
                                       ? testing::deflated_repeat_entry(entry.name, ' ', std::uint64_t{1} << 30)
                                       : testing::deflated_entry(entry.name, std::string(bytes.begin(), bytes.end())));
        }
    }
    // Builds the messages that quote the path. The remaining ones are fixed texts.
    const auto named = [](const char* what, const std::filesystem::path& path) {
        return std::string(what) + "“" + path.string() + "”";
    };
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    const Case cases[] = {
        {folder.path() / "missing.xlsx", named("找不到文件", folder.path() / "missing.xlsx")},
        {write("text.xlsx", "not a workbook"), "无法打开文件。"},
        {write("empty.xlsx", ""), named("文件为空：", folder.path() / "empty.xlsx")},
        {folder.path(), named("这是文件夹，不是文件：", folder.path())},
        {write("bomb.xlsx", testing::make_zip(bomb_entries)), std::string(kPackageTooLarge)},
        {fixture("bilingual-second-sheet.xlsx"), "没有可导入的内容。"},
        {write("column-a.xlsx", column_a_only), "没有可导入的内容。"},
        {write("empty-a.xlsx", numbers_in_c), "没有可导入的内容。"},
    };
    // Each file goes through both readers, which must fail with the same message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        int asked = 0;
        const BILINGUAL_DIRECTION settle = direction({kEnglish, kChinese}, DIRECTION_CHOICE::cancel, &asked);
        // Starts with an entry to show that a failed read empties the list instead of leaving old
        // content to be taken for a result. The records below do the same.
        std::vector<TEXT_PAIR> pairs{{"old", "pair"}};
        std::string error;
        EXPECT_FALSE(read_bilingual_xlsx_file(pairs, c.path, settle, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(pairs.empty());
        std::vector<IMPORT_UNIT> records{{"old", "record", "kept"}};
        EXPECT_FALSE(read_bilingual_xlsx_records(records, c.path, settle, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(records.empty());
    }
}

}  // namespace
}  // namespace qelt
