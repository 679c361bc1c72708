/*
 * Checks the word list's way out to a CSV file and back. Export writes the rows picked by an index
 * list; import takes the word and translation of the rows read and counts each word afresh over a
 * text source, so exported frequencies and flags do not return. File tests work in a TempDir, and
 * the stopping source shares its CTaskProgress with the import to end it midway.
 */
#include "wordtools/word_list_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/text_file.h"
#include "testing/temp_dir.h"
#include "text/language_support.h"
#include "wordtools/word_list.h"
#include "texts_source.h"

namespace qelt {
namespace {

using testing::read_file_bytes;
using testing::TempDir;
using testing::write_file_bytes;

// The index list picks the rows and sets their order, so {1, 0} leaves out the third record. A
// field with a comma, quote or line break is quoted, its own quotes doubled; the term mark is not
// written.
TEST(WordListCsv, ExportWritesTheShownOrderAfterAByteOrderMark) {
    const std::vector<WORD_FREQ_RECORD> records = {
        {"a,b", "", 3, 0},
        {"report", "报告", 12, WORD_TERM_MARK},
        {"say \"hi\"", "line\nbreak", 1, 0},
    };
    EXPECT_EQ(word_list_csv(records, {1, 0}), "\xEF\xBB\xBF"
                                              "report,报告,12\n"
                                              "\"a,b\",,3\n");
    EXPECT_EQ(word_list_csv(records, {2}), "\xEF\xBB\xBF\"say \"\"hi\"\"\",\"line\nbreak\",1\n");
    EXPECT_EQ(word_list_csv(records, {}), "\xEF\xBB\xBF");
}

TEST(WordListCsv, ExportReplacesTheFileWholeOrNotAtAll) {
    TempDir dir;
    const std::vector<WORD_FREQ_RECORD> records = {{"report", "报告", 12, 0}};
    // Longer than the new contents, so an overwrite in place would leave a tail behind.
    write_file_bytes(dir / "list.csv", "old contents that are longer than the new ones\n");
    EXPECT_EQ(export_word_list(dir / "list.csv", records, {0}), "");
    EXPECT_EQ(read_file_bytes(dir / "list.csv"), "\xEF\xBB\xBFreport,报告,12\n");

    // A missing folder gives a message and is not created.
    EXPECT_NE(export_word_list(dir / "missing" / "list.csv", records, {0}), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The fixed 9 appears in no expected row, so a frequency taken over from the input would show.
std::vector<IMPORT_UNIT> units(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<IMPORT_UNIT> out;
    for (const auto& [word, translation] : rows) out.push_back({"9", translation, word});
    return out;
}

TEST(WordListCsv, ImportRecountsEveryWordInFileOrderAndSkipsBlankWords) {
    const CLanguageSupport& english = *get_language_support(2);
    // "report" counts 3: Report and reports in the first text, report in the second. Both report
    // rows are kept, and the blank word takes its translation with it.
    const CTextsSource texts = sources_only({"Report the reports", "a report", "nothing"});
    std::vector<WORD_FREQ_RECORD> out;
    CTaskProgress progress;
    ASSERT_TRUE(import_word_rows(units({{" zebra ", " 斑马\t"}, {"  ", "空"}, {"report", ""}, {"report", "报告"}}),
                                 texts, english, out, progress));
    // Both match options are on: any case, and the plural as a form of the word.
    const std::vector<WORD_FREQ_RECORD> expected = {
        {"zebra", "斑马", 0, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS},
        {"report", "", 3, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS},
        {"report", "报告", 3, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS},
    };
    EXPECT_EQ(out, expected);
    EXPECT_EQ(progress.position(), 1000u);

    ASSERT_TRUE(import_word_rows(units({{"", "x"}, {" ", ""}}), texts, english, out, progress));
    EXPECT_TRUE(out.empty());
}

TEST(WordListCsv, ExportedListImportsWithItsWordsAndTranslations) {
    TempDir dir;
    const CLanguageSupport& chinese = *get_language_support(1);
    // The exported frequencies 7, 2 and 0 come back as 1, 1 and 0, which is what these two texts
    // hold.
    const CTextsSource texts = sources_only({"报告,报告", "\"引号\""});
    const std::vector<WORD_FREQ_RECORD> records = {
        {"报告,报告", "report, twice", 7, WORD_TERM_MARK},
        {"\"引号\"", "quote \"marks\"", 2, 0},
        {"多行", "line\nbreak", 0, 0},
    };
    ASSERT_EQ(export_word_list(dir / "list.csv", records, {0, 1, 2}), "");
    std::vector<IMPORT_UNIT> rows;
    ASSERT_EQ(read_csv_triples(rows, dir / "list.csv", load_text_file), "");
    std::vector<WORD_FREQ_RECORD> imported;
    CTaskProgress progress;
    ASSERT_TRUE(import_word_rows(rows, texts, chinese, imported, progress));
    // The loop indexes imported by the size of records, so a difference has to end the test here.
    ASSERT_EQ(imported.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(imported[i].word, records[i].word);
        EXPECT_EQ(imported[i].translation, records[i].translation);
        EXPECT_EQ(imported[i].flags, WORD_IGNORE_CASE | WORD_INFLECTED_FORMS) << "term marks are not kept";
    }
    EXPECT_EQ(imported[0].frequency, 1u);
    EXPECT_EQ(imported[1].frequency, 1u);
    EXPECT_EQ(imported[2].frequency, 0u);
}

// A source that asks the import to stop when a given record is read.
class CStoppingSource final : public CWordFreqDataSource {
public:
    CStoppingSource(CTaskProgress& progress, std::uint64_t stop_at) : progress_(progress), stop_at_(stop_at) {}
    std::uint64_t get_record_count() const override { return 1; }
    std::string get_source_text(std::uint64_t) const override {
        if (++reads_ == stop_at_) progress_.request_stop();
        return "word";
    }
    std::string get_target_text(std::uint64_t) const override { return ""; }

private:
    CTaskProgress& progress_;
    const std::uint64_t stop_at_;
    mutable std::uint64_t reads_ = 0;
};

TEST(WordListCsv, StoppedImportSaysSo) {
    const CLanguageSupport& english = *get_language_support(2);
    CTaskProgress progress;
    // Reads are counted over the whole import. With one text, each word costs one read, so
    // stopping at read 2 falls in the second row, which is then not kept.
    const CStoppingSource source(progress, 2);
    std::vector<WORD_FREQ_RECORD> out;
    EXPECT_FALSE(import_word_rows(units({{"word", ""}, {"word", ""}, {"word", ""}}), source, english, out, progress));
    EXPECT_EQ(out.size(), 1u) << "only the row counted before the stop";
}

}  // namespace
}  // namespace qelt
