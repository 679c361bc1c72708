/*
 * Tests the way from bilingual files or pasted texts to an alignment file. import_bilingual_file
 * picks a reader by extension and fills either pairs or records; import_and_align then turns
 * these, or two plain texts, into sentence records and aligns texts when the options ask for it.
 * Errors go to a sink, which SHOWN collects, so a test can check that a failure was reported once
 * or that nothing was said. Fixed answers take the place of the user's choices. The option tests
 * share remembered settings that outlive a single import.
 */
#include "align/bilingual_import.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "align/align_export.h"
#include "align/alignment_run.h"
#include "base/task_runner.h"
#include "project/project_file.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::TempDir;
using testing::write_file_bytes;

// Keeps each message as "caption: message" in the order of arrival. The sink captures this object
// by pointer, so the object must stay alive and in place while the sink is in use; the views are
// copied into strings because they needn't outlive the call.
struct SHOWN {
    std::vector<std::string> messages;
    IMPORT_ERROR_SINK sink() {
        return [this](std::string_view message, std::string_view caption) {
            messages.push_back(std::string(caption) + ": " + std::string(message));
        };
    }
};

// The numbers are language ids, 2 for the source and 1 for the target; readers() below has to use
// the same two for its CSV direction.
std::unique_ptr<CProjectFile> import_english_chinese_project() { return new_project_file(PROJECT_KIND{}, 2, 1); }

BILINGUAL_FILE_READERS readers() {
    BILINGUAL_FILE_READERS r;
    // Agrees without writing to the two indexes, so the import goes on with whatever languages the
    // caller had put there.
    r.choose_tmx_languages = [](const std::vector<std::u16string>&, int&, int&) { return true; };
    r.csv_direction.source_language = 2;
    r.csv_direction.target_language = 1;
    r.csv_direction.choose_direction = [] { return DIRECTION_CHOICE::source_first; };
    return r;
}

std::vector<std::pair<std::string, std::string>> texts_of(const CAlignFile& file) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const CSentenceRecord& r : file.pairs) texts.emplace_back(r.source, r.target);
    return texts;
}

BILINGUAL_IMPORT_ANSWERS text_answers(std::string source, std::string target, TEXT_IMPORT_OPTIONS options) {
    BILINGUAL_IMPORT_ANSWERS answers;
    answers.source_text = std::move(source);
    answers.target_text = std::move(target);
    answers.options = options;
    return answers;
}

TEST(ImportAndAlign, TextsBecomeOneRecordPerLineOrSentence) {
    const auto project = import_english_chinese_project();
    SHOWN shown;
    // The texts mix \r\n, \n and a lone \r, each of which must end a line, and the source has an
    // empty line in the middle.
    const std::string source = "First line.\r\n\r\nSecond. Third.\n";
    const std::string target = "一。\n二。\r三。\n四。\n五。";
    struct Case {
        const char* name;
        TEXT_IMPORT_OPTIONS options;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // By lines, the empty source line keeps its place and faces 二。, so "Second. Third." stays
    // whole beside 三。. By sentences, the empty line gives no record and the later texts move up.
    // The third option is what differs between the two.
    const Case cases[] = {
        {"lines", {false, false, false, false, false},
         {{"First line.", "一。"}, {"", "二。"}, {"Second. Third.", "三。"}, {"", "四。"}, {"", "五。"}}},
        {"sentences", {false, false, true, false, false},
         {{"First line.", "一。"}, {"Second.", "二。"}, {"Third.", "三。"}, {"", "四。"}, {"", "五。"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = import_and_align(*project, text_answers(source, target, c.options), shown.sink());
        // Texts that were typed in bring no file name, so the file gets the default one.
        EXPECT_EQ(file->get_name(), std::u16string(u"Untitled"));
        EXPECT_EQ(texts_of(*file), c.expected);
        // Each import must store the options it was given, including when they differ from the
        // last ones.
        EXPECT_EQ(remembered_text_import_options(), c.options);
    }
    // Aligned as one region, every text kept.
    const auto aligned =
        import_and_align(*project, text_answers(source, target, {false, false, true, true, true}), shown.sink());
    std::string sources;
    std::string targets;
    // Joining each side makes the check independent of the pairing the aligner chose; empty sides
    // add nothing to the strings.
    for (const auto& [s, t] : texts_of(*aligned)) sources += s, targets += t;
    EXPECT_EQ(sources, "First line.Second.Third.");
    EXPECT_EQ(targets, "一。二。三。四。五。");
    EXPECT_TRUE(shown.messages.empty());
}

// A stopped import gives a null pointer, not a half-aligned file, and shows no message, since
// stopping is no error.
TEST(ImportAndAlign, AStopAskedWhileAligningGivesNoFile) {
    const auto project = import_english_chinese_project();
    SHOWN shown;
    CTaskProgress progress;
    progress.request_stop();
    EXPECT_EQ(import_and_align(*project, text_answers("One.\nTwo.", "一。\n二。", {}), shown.sink(), &progress), nullptr);
    EXPECT_TRUE(shown.messages.empty());
}

TEST(ImportAndAlign, TwentyThousandLinesAreAlignedOneMoreIsRefused) {
    const auto project = import_english_chinese_project();
    // The two counts sit on both sides of the limit for one region. As no row carries a mark, all
    // the lines fall into a single region.
    for (const std::size_t count : {20000u, 20001u}) {
        SCOPED_TRACE(count);
        std::string source;
        std::string target;
        for (std::size_t i = 0; i < count; ++i) {
            source += "Line " + std::to_string(i) + "\n";
            target += "Line " + std::to_string(i) + "\n";
        }
        // The last source line goes missing, so an alignment shows in the last records.
        source.erase(source.rfind("Line"));
        SHOWN shown;
        const auto file = import_and_align(*project, text_answers(source, target, {}), shown.sink());
        if (count == 20000) {
            EXPECT_TRUE(shown.messages.empty());
            EXPECT_EQ(file->pairs.back().source, "");
            EXPECT_EQ(file->pairs.back().target, "Line 19999");
        } else {
            // A refusal still returns a file: one message is shown, and the records stay paired
            // line by line, 20001 of them, with nothing cut off.
            EXPECT_EQ(shown.messages, (std::vector<std::string>{"双语对齐: 句子太多，请拆分后重新对齐。"}));
            EXPECT_EQ(file->pairs.size(), count);
        }
    }
}

TEST(ImportBilingualFile, MemoryFilesGiveRecordsThatAreNeverAligned) {
    const auto project = import_english_chinese_project();
    TempDir dir;
    // The extension is in capitals here as well, so the memory reader must be found regardless of
    // case. An empty string from the writer means success.
    ASSERT_EQ(write_tm_file(*project, dir / "Memory.QPM",
                            {{"One.", "一。", "first note"}, {"Two, three and four.", "二。", ""}}),
              "");
    std::vector<TEXT_PAIR> pairs;
    std::vector<MEMORY_TRIPLE> records;
    SHOWN shown;
    ASSERT_EQ(import_bilingual_file(*project, dir / "Memory.QPM", pairs, records, readers(), shown.sink()),
              IMPORT_PAIRS_READ);
    // A memory file fills records, which have room for a note, and leaves pairs alone; text and
    // table formats use pairs.
    EXPECT_TRUE(pairs.empty());
    // Other tests in the same process may have changed the remembered options, so the comparison
    // uses a copy taken now, not the defaults.
    const TEXT_IMPORT_OPTIONS before = remembered_text_import_options();
    BILINGUAL_IMPORT_ANSWERS answers;
    answers.imported_records = records;
    answers.imported_file_name = u"Memory.QPM";
    // All options are switched on to show that they have no effect on imported records: both
    // records come back in order with their texts and notes, and the options aren't remembered
    // either.
    answers.options = {true, true, true, true, true};
    const auto file = import_and_align(*project, answers, shown.sink());
    EXPECT_EQ(file->get_name(), std::u16string(u"Memory.QPM"));
    ASSERT_EQ(file->pairs.size(), 2u);
    EXPECT_EQ(file->pairs[0].source, "One.");
    EXPECT_EQ(file->pairs[0].note, "first note");
    EXPECT_EQ(file->pairs[1].target, "二。");
    EXPECT_EQ(remembered_text_import_options(), before);
}

TEST(ImportBilingualFile, DispatchesByTheExtensionWhateverItsCase) {
    const auto project = import_english_chinese_project();
    TempDir dir;
    write_file_bytes(dir / "DATA.TXT", "\xEF\xBB\xBFWhole text.\r\n第二行");
    write_file_bytes(dir / "noextension", "text");
    write_file_bytes(dir / "empty.csv", "\r\n");
    write_file_bytes(dir / "empty.tmx",
                     "<?xml version=\"1.0\"?><tmx version=\"1.4\"><header srclang=\"en\"/><body></body></tmx>");
    write_file_bytes(dir / "other.doc", "x");
    struct Case {
        const char* name;
        int result;
        std::vector<std::string> messages;
        std::size_t pairs;
    };
    // A name without an extension ends silently, while a missing file and a file without content
    // each show one message. An unknown extension such as .doc gets the same message as an empty
    // table. In no failing case may a pair be left behind.
    const Case cases[] = {
        {"DATA.TXT", IMPORT_TEXT_READ, {}, 1},
        {"noextension", IMPORT_NOTHING, {}, 0},
        {"missing.txt", IMPORT_NOTHING, {"导入文件: 找不到文件“" + (dir / "missing.txt").string() + "”"}, 0},
        {"empty.csv", IMPORT_NOTHING, {"导入文件: 没有可导入的内容。"}, 0},
        {"empty.tmx", IMPORT_NOTHING, {"导入文件: 没有可导入的内容。"}, 0},
        {"other.doc", IMPORT_NOTHING, {"导入文件: 没有可导入的内容。"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TEXT_PAIR> pairs;
        std::vector<MEMORY_TRIPLE> records;
        SHOWN shown;
        EXPECT_EQ(import_bilingual_file(*project, dir / c.name, pairs, records, readers(), shown.sink()), c.result);
        EXPECT_EQ(shown.messages, c.messages);
        EXPECT_EQ(pairs.size(), c.pairs);
    }
    // The case table counts pairs without looking at them. This second import checks the text
    // itself: the byte order mark is gone, but the \r\n inside is kept, because lines are split
    // later in import_and_align.
    std::vector<TEXT_PAIR> pairs;
    std::vector<MEMORY_TRIPLE> records;
    SHOWN shown;
    import_bilingual_file(*project, dir / "DATA.TXT", pairs, records, readers(), shown.sink());
    EXPECT_EQ(pairs.at(0).first, "Whole text.\r\n第二行");
}

TEST(ImportBilingualFile, RealTmxAndSpreadsheetCsvFiles) {
    const auto project = import_english_chinese_project();
    std::vector<TEXT_PAIR> pairs;
    std::vector<MEMORY_TRIPLE> records;
    SHOWN shown;
    ASSERT_EQ(import_bilingual_file(*project, testing::test_data_dir() / "project/tmx/omegat_level2.tmx", pairs,
                                    records, readers(), shown.sink()),
              IMPORT_PAIRS_READ);
    ASSERT_EQ(pairs.size(), 4u);
    // The ampersand and the euro sign must arrive as plain characters, not as XML escapes or
    // damaged bytes.
    EXPECT_EQ(pairs[0], (TEXT_PAIR{"Fish & chips cost 5 €.", "炸鱼薯条售价 5 欧元。"}));
    BILINGUAL_IMPORT_ANSWERS answers;
    answers.imported_pairs = pairs;
    answers.imported_file_name = u"omegat_level2.tmx";
    const auto file = import_and_align(*project, answers, shown.sink());
    EXPECT_EQ(file->pairs.size(), 4u);
    EXPECT_EQ(file->pairs[2].source, "Open the File menu.");

    // The skip comes after the TMX checks, so they run on machines without LibreOffice too, and
    // just the CSV half is left out.
    if (!testing::libreoffice_installed()) GTEST_SKIP() << "LibreOffice is not installed";
    // A spreadsheet saved as CSV by LibreOffice Calc, one cell holding a line break.
    TempDir dir;
    // The first cell has two paragraphs and a comma, so its CSV field must be quoted and spans two
    // lines. A reader that split at line breaks or commas first would find more than the two rows
    // expected below.
    write_file_bytes(dir / "sheet.fods",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                     "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
                     "<office:spreadsheet><table:table table:name=\"S\">"
                     "<table:table-row><table:table-cell><text:p>Two</text:p><text:p>lines, here</text:p>"
                     "</table:table-cell><table:table-cell><text:p>两行</text:p></table:table-cell></table:table-row>"
                     "<table:table-row><table:table-cell><text:p>Plain cell.</text:p></table:table-cell>"
                     "<table:table-cell><text:p>普通单元格。</text:p></table:table-cell></table:table-row>"
                     "</table:table></office:spreadsheet></office:body></office:document>");
    ASSERT_TRUE(testing::run_libreoffice(dir.path(), "--convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 sheet.fods"));
    // pairs still holds the four TMX pairs, and without clearing them the comparison could mix
    // both files.
    pairs.clear();
    ASSERT_EQ(import_bilingual_file(*project, dir / "sheet.csv", pairs, records, readers(), shown.sink()),
              IMPORT_PAIRS_READ)
        << testing::read_file_bytes(dir / "sheet.csv");
    EXPECT_EQ(pairs, (std::vector<TEXT_PAIR>{{"Two\nlines, here", "两行"}, {"Plain cell.", "普通单元格。"}}));
}

// Text files in the encodings translators meet, each read whole into one source.
TEST(ImportBilingualFile, TextFilesInEveryCommonEncoding) {
    if (std::system("command -v iconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "iconv is not installed";
    const auto project = import_english_chinese_project();
    TempDir dir;
    // Has Chinese, Latin letters and a line break, so a wrongly guessed encoding or a lost break
    // changes the result.
    const std::string text = "第一句。Second line.\n第三行";
    write_file_bytes(dir / "plain.txt", text);
    write_file_bytes(dir / "bom.txt", "\xEF\xBB\xBF" + text);
    const std::string base = "cd '" + dir.path().string() + "' && ";
    // iconv writes no byte order mark for UTF-16LE, so printf puts the bytes FF FE first and the
    // converted text is appended. The && chain makes the exit code nonzero if a step fails.
    ASSERT_EQ(std::system((base + "printf '\\377\\376' >utf16.txt && iconv -f UTF-8 -t UTF-16LE plain.txt >>utf16.txt")
                              .c_str()),
              0);
    // This file has no mark, so its encoding has to be told from the bytes alone, and so has that
    // of plain.txt.
    ASSERT_EQ(std::system((base + "iconv -f UTF-8 -t GB18030 plain.txt >gb.txt").c_str()), 0);
    for (const char* name : {"plain.txt", "bom.txt", "utf16.txt", "gb.txt"}) {
        SCOPED_TRACE(name);
        std::vector<TEXT_PAIR> pairs;
        std::vector<MEMORY_TRIPLE> records;
        SHOWN shown;
        ASSERT_EQ(import_bilingual_file(*project, dir / name, pairs, records, readers(), shown.sink()),
                  IMPORT_TEXT_READ);
        // One expected string serves all four files, which also shows that no byte order mark
        // remains in the text.
        EXPECT_EQ(pairs.at(0).first, text);
    }
}

}  // namespace
}  // namespace qelt
