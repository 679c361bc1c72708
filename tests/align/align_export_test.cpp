/*
 * Exports aligned sentence pairs to real files in a temporary directory and compares the bytes or
 * reads the files back. The text and CSV exports take one alignment file, a filter and an order
 * switch, and return an empty string on success. The memory path runs in stages: pairs are
 * collected from a folder tree, folded and sorted, written, and imported again. The last test has
 * LibreOffice convert a CSV file, to show that the quoting holds for a real spreadsheet reader.
 */
#include "align/align_export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "align/align_marks.h"
#include "base/task_runner.h"
#include "project/data_file.h"
#include "project/file_imports.h"
#include "project/project_file.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;

CSentenceRecord record(std::string source, std::string target, std::uint32_t flags = 0, std::string note = {}) {
    CSentenceRecord r;
    r.source = std::move(source);
    r.target = std::move(target);
    r.flags = flags;
    r.note = std::move(note);
    return r;
}

// Returned as an owning pointer so that a test can either export the file directly or hand it over
// to a folder.
std::unique_ptr<CAlignFile> file_of(std::vector<CSentenceRecord> records) {
    auto file = std::make_unique<CAlignFile>(u"pairs");
    file->pairs = std::move(records);
    return file;
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(AlignExport, ExactBytesOfTheTextAndCsvFiles) {
    const auto file = file_of({
        record(" Zebra. ", "斑马。\t", 0, "  "),
        record("Apple, red", "苹果\"红\"", ALIGN_CONFIRMED, "note"),
        record("", ""),
        record("\r\n", " "),
        record("", "", 0, "only a note"),
        record("Only source", ""),
        record("Same", "Same"),
        record("Apple, red", "苹果\"红\"", 0, "other note"),
        record("Bad", "错", ALIGN_ERROR),
        record("Line\nbreak", "换行", ALIGN_CONFIRMED | ALIGN_ERROR),
    });
    struct Case {
        const char* name;
        bool csv;
        // The first member limits the export to confirmed pairs, the second leaves out errors. The
        // "Line\nbreak" pair carries both marks: {false, true} drops it, but {true, true} keeps
        // it.
        EXPORT_FILTER filter;
        bool keep_order;
        std::string expected;
    };
    // In file order the three blank pairs shrink to one "\t" line, and both "Apple, red" pairs
    // stay. Sorting drops pairs with a blank side, the pair with equal sides and the second
    // "Apple, red", so the first note wins. In CSV a comma, quote or line break puts the field in
    // quotes and inner quotes are doubled.
    const Case cases[] = {
        {"text in file order", false, {false, true}, true,
         kBom + "Zebra.\t斑马。\r\n" "Apple, red\t苹果\"红\"\tnote\r\n" "\t\r\n" "Only source\t\r\n" "Same\tSame\r\n"
             "Apple, red\t苹果\"红\"\tother note\r\n"},
        {"text sorted", false, {false, true}, false,
         kBom + "Apple, red\t苹果\"红\"\tnote\r\n" "Zebra.\t斑马。\r\n"},
        {"csv sorted with errors", true, {false, false}, false,
         kBom + "\"Apple, red\",\"苹果\"\"红\"\"\",note\r\n" "Bad,错\r\n" "\"Line\nbreak\",换行\r\n" "Zebra.,斑马。\r\n"},
        {"csv confirmed only keeps confirmed errors", true, {true, true}, true,
         kBom + "\"Apple, red\",\"苹果\"\"红\"\"\",note\r\n" "\"Line\nbreak\",换行\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so each export must fully replace the file left by the one
        // before.
        const auto path = dir / "out.txt";
        const std::string error = c.csv ? export_csv_file(path, *file, c.filter, c.keep_order)
                                        : export_txt_file(path, *file, c.filter, c.keep_order);
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_file_bytes(path), c.expected);
    }
}

TEST(AlignExport, AFailedSaveReportsAndLeavesNoFile) {
    TempDir dir;
    const auto file = file_of({record("a", "b")});
    // The parent directory does not exist; the export must report that and not create it.
    EXPECT_EQ(export_txt_file(dir / "missing" / "out.txt", *file, {}, true), SAVE_FILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

std::unique_ptr<CProjectFile> english_chinese_project() { return new_project_file(PROJECT_KIND{}, 2, 1); }

TEST(AlignExport, MemoryFileOfAFolderReadsBackWithoutRepeatsOrFoldedTwins) {
    auto project = english_chinese_project();
    CFolder folder(u"f");
    // The second pair repeats the first in full-width letters. Equal sides, a blank source and an
    // error mark are further reasons for a pair to be missing at the end.
    folder.add_child(file_of({
        record("Hello world.", "你好世界。", ALIGN_CONFIRMED, "n1"),
        record("Ｈｅｌｌｏ world.", "你好世界。"),
        record("Same", "Same"),
        record("Unconfirmed.", "未确认。"),
        record("   ", "空。"),
        record("Error.", "错误。", ALIGN_ERROR),
    }));
    // This pair sits in a data file one folder deeper, so it is found only if collecting descends
    // into subfolders and reads document records as well.
    auto sub = std::make_unique<CFolder>(u"sub");
    auto data = std::make_unique<CDataFile>();
    CTranslationRecord translated;
    translated.flags = ALIGN_CONFIRMED;
    translated.source = "From a document.";
    translated.target = "来自文档。";
    data->records.push_back(translated);
    sub->add_child(std::move(data));
    folder.add_child(std::move(sub));

    std::vector<MEMORY_TRIPLE> triples;
    // Confirmed only: "Hello world." and the pair from the document.
    EXPECT_EQ(collect_tm_pairs(folder, {true, true}, triples), 2u);
    triples.clear();
    EXPECT_EQ(collect_tm_pairs(folder, {false, true}, triples), 5u);
    fold_and_sort_tm_triples(triples);

    TempDir dir;
    EXPECT_EQ(write_tm_file(*project, dir / "pairs.qpm", triples), "");
    std::vector<MEMORY_TRIPLE> read_back;
    EXPECT_EQ(import_tm_file(*project, dir / "pairs.qpm", read_back), "");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [source, target, note] : read_back) pairs.emplace_back(source, target);
    // Sorted here so that the comparison does not depend on the order in which the import returns
    // the pairs.
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                         {"From a document.", "来自文档。"},
                         {"Hello world.", "你好世界。"},
                         {"Unconfirmed.", "未确认。"},
                     }));
    EXPECT_EQ(write_tm_file(*project, dir / "no" / "pairs.qpm", triples), SAVE_TM_FILE_ERROR);

    // Once the task is asked to stop nothing is written, and a file already there stays.
    CTaskProgress stopped;
    // A stopped write returns the same empty string as a finished one, so a caller cannot tell
    // them apart by the result.
    stopped.request_stop();
    const std::string written = read_file_bytes(dir / "pairs.qpm");
    EXPECT_EQ(write_tm_file(*project, dir / "pairs.qpm", {{"New.", "新。", ""}}, &stopped), "");
    EXPECT_EQ(read_file_bytes(dir / "pairs.qpm"), written);
    EXPECT_EQ(write_tm_file(*project, dir / "other.qpm", triples, &stopped), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "other.qpm"));
}

// The CSV export as a spreadsheet program reads it: each pair in two cells of one row.
TEST(AlignExport, CsvOpensInASpreadsheetWithEachPairInTwoCells) {
    if (!testing::libreoffice_installed()) GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    const auto file = file_of({record("Apple, red", "苹果\"红\""), record("Two\nlines", "两行"), record("Plain", "普通")});
    ASSERT_EQ(export_csv_file(dir / "pairs.csv", *file, {}, true), "");
    ASSERT_TRUE(testing::run_libreoffice(dir.path(), "--infilter=CSV:44,34,76 --convert-to xlsx pairs.csv"));
    // Prints the cells row by row with "|" between them. A comma taken as a separator would add a
    // part, and an empty cell would print as None.
    const std::string read = "/usr/bin/python3 -c \"import openpyxl,sys;ws=openpyxl.load_workbook(sys.argv[1]).active;"
                             "print('|'.join(str(c.value) for r in ws.iter_rows() for c in r))\" '" +
                             (dir / "pairs.xlsx").string() + "' >cells.txt";
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + read).c_str()), 0);
    EXPECT_EQ(read_file_bytes(dir / "cells.txt"), "Apple, red|苹果\"红\"|Two\nlines|两行|Plain|普通\n");
}

}  // namespace
}  // namespace qelt
