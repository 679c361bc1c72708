/*
 * Pins how a folder is counted and how the counts become table rows. The tests build folders in
 * memory from data files and align files, collect one row per direct child, and compare the rows
 * or the HTML made from them. Counting has two steps, copying the texts and then counting the
 * copy, and collect_folder_statistics is also checked as one call. The table adds a totals row,
 * and its last cell shows progress for translation projects and a count of pairs for alignment
 * projects.
 */
#include "projectview/folder_statistics.h"

#include "base/task_runner.h"
#include "project/align_file.h"
#include "project/data_file.h"

#include <gtest/gtest.h>

#include <memory>

namespace qelt {
namespace {

CTranslationRecord unit(std::string source, std::string target, std::uint32_t flags = 0) {
    CTranslationRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    record.flags = flags;
    return record;
}

std::unique_ptr<CDataFile> data_file(std::u16string name, std::vector<CTranslationRecord> records) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    file->records = std::move(records);
    return file;
}

std::unique_ptr<CAlignFile> align_file(std::u16string name, std::vector<std::pair<std::string, std::string>> texts) {
    auto file = std::make_unique<CAlignFile>(std::move(name));
    for (auto& [source, target] : texts) {
        CSentenceRecord& pair = file->pairs.emplace_back();
        pair.source = source;
        pair.target = target;
    }
    return file;
}

// Arguments follow the record's field order: four source counts, four target counts, then the
// translated figure. The name is left empty, so rows have to go through without_name before they
// are compared.
STATISTIC_RECORD counts(std::uint64_t source_characters, std::uint64_t source_words, std::uint64_t source_cjk,
                        std::uint64_t source_sentences, std::uint64_t target_characters, std::uint64_t target_words,
                        std::uint64_t target_cjk, std::uint64_t target_sentences, std::uint64_t translated) {
    return {u"", source_characters, source_words, source_cjk, source_sentences, target_characters, target_words,
            target_cjk, target_sentences, translated};
}

STATISTIC_RECORD without_name(STATISTIC_RECORD row) {
    row.name.clear();
    return row;
}

// The one row of a folder that holds only the document.
STATISTIC_RECORD count_alone(std::unique_ptr<CBaseFile> document) {
    CFolder folder;
    folder.add_child(std::move(document));
    const std::vector<STATISTIC_RECORD> rows = collect_folder_statistics(folder);
    // An ASSERT macro cannot be used in a function that returns a value, so this check does not
    // stop the function. The fallback on the next line keeps front() from being called on an empty
    // vector.
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? STATISTIC_RECORD() : rows.front();
}

TEST(FolderStatistics, CountsTranslationUnitsByTheirState) {
    struct Case {
        const char* what;
        CTranslationRecord record;
        STATISTIC_RECORD expected;
    };
    // Characters leave out blanks: "Hello world" has 10 in 2 words. A CJK character counts as a
    // character and as a word, so "你好世界" gives 4, 4 and 4. The final number repeats the source
    // characters once the unit is translated. An empty source still counts as a sentence, and so
    // does the target of a translated unit. The malformed literal is split after \xFF because the
    // hex escape would otherwise take in the c and d.
    const Case cases[] = {
        {"translated", unit("Hello world", "你好世界"), counts(10, 2, 0, 1, 4, 4, 4, 1, 10)},
        {"untranslated counts the source only", unit("Hello world", ""), counts(10, 2, 0, 1, 0, 0, 0, 0, 0)},
        {"source as translation counts it on both sides", unit("你好", "", RECORD_TARGET_IS_SOURCE),
         counts(2, 2, 2, 1, 2, 2, 2, 1, 2)},
        {"empty source under the flag adds a sentence only", unit("", "", RECORD_TARGET_IS_SOURCE),
         counts(0, 0, 0, 1, 0, 0, 0, 1, 0)},
        {"empty source with a translation", unit("", "x"), counts(0, 0, 0, 1, 1, 1, 0, 1, 0)},
        {"decoding stops at a malformed byte", unit("ab\xFF" "cd", ""), counts(2, 1, 0, 1, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(without_name(count_alone(data_file(u"a", {c.record}))), c.expected);
    }
}

TEST(FolderStatistics, AlignFilesCountPairsThatHaveBothTexts) {
    const STATISTIC_RECORD row =
        count_alone(align_file(u"pairs", {{"one two", "一二"}, {"three", ""}, {"", "四"}, {"", ""}}));
    EXPECT_EQ(row.name, u"pairs");
    // Each side is counted on its own: 6 + 5 = 11 source characters in two non-empty sentences, 2
    // + 1 = 3 on the target side. In an align file the last field holds the number of pairs with
    // both texts, here 1, not a sum of characters.
    EXPECT_EQ(without_name(row), counts(11, 3, 0, 2, 3, 3, 3, 2, 1));
}

TEST(FolderStatistics, SubFolderIsOneRowOfItsSumsAndTotalsEqualTheRows) {
    CFolder root;
    root.add_child(data_file(u"first", {unit("a b", "甲"), unit("c", "")}));
    auto sub = std::make_unique<CFolder>(u"sub");
    sub->add_child(data_file(u"second", {unit("d e f", "乙丙")}));
    auto deeper = std::make_unique<CFolder>(u"deeper");
    deeper->add_child(data_file(u"third", {unit("g", "")}));
    sub->add_child(std::move(deeper));
    root.add_child(std::move(sub));

    const std::vector<STATISTIC_RECORD> rows = collect_folder_statistics(root);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, u"first");
    EXPECT_EQ(rows[1].name, u"sub");
    // The row sums the nested folder too: "d e f" and "g" give 3 + 1 = 4 characters and words. Of
    // these, 3 count as translated, because "g" has no target.
    EXPECT_EQ(without_name(rows[1]), counts(4, 4, 0, 2, 2, 2, 2, 1, 3));

    const std::string html = statistics_table_html(rows, u"项目文件", PROJECT_TRANSLATION);
    // Cells come in source and target pairs: words, characters, CJK characters, sentences. The
    // first document adds 3 source characters, 2 of them translated, so the totals are 5 of 7 and
    // 71%.
    EXPECT_NE(html.find("<tr class='total'><td style='text-align: left;' class='split'>项目文件</td><td>7</td>"
                        "<td class='split'>3</td><td>7</td><td class='split'>3</td><td>0</td><td class='split'>3</td>"
                        "<td>4</td><td class='split'>2</td><td class='last'>71%</td></tr>"),
              std::string::npos)
        << html;
}

TEST(FolderStatistics, EmptyFolderGivesAZeroTotalsRowWithoutProgress) {
    const CFolder empty;
    // With no source characters there is nothing to divide by, so the progress cell stays empty.
    EXPECT_EQ(statistics_table_html(collect_folder_statistics(empty), u"项目文件", PROJECT_TRANSLATION),
              "<tr class='total'><td style='text-align: left;' class='split'>项目文件</td><td>0</td><td class='split'>0</td>"
              "<td>0</td><td class='split'>0</td><td>0</td><td class='split'>0</td><td>0</td><td class='split'>0</td>"
              "<td class='last'></td></tr>");
}

TEST(FolderStatistics, ProgressCellDropsFractions) {
    struct Case {
        std::uint64_t source_characters;
        std::uint64_t translated;
        const char* cell;
    };
    // Any translated amount shows a percentage, even 9 of 1000, which is cut to 0%. Nothing
    // translated leaves the cell empty, so "0%" and blank mean different things.
    const Case cases[] = {{1000, 9, "0%"}, {1000, 10, "1%"}, {3, 2, "66%"}, {5, 5, "100%"}, {5, 0, ""}, {0, 0, ""}};
    for (const Case& c : cases) {
        // Packs both numbers into one trace value: 1000 and 9 show as 1000009.
        SCOPED_TRACE(c.source_characters * 1000 + c.translated);
        STATISTIC_RECORD row;
        row.source_characters = c.source_characters;
        row.translated_source_characters = c.translated;
        const std::string html = statistics_table_html({row}, u"t", PROJECT_TRANSLATION);
        // The totals of a single row show the same percentage, so the search includes the start of
        // the totals row to make sure the document's own cell is matched.
        EXPECT_NE(html.find(std::string("<td class='last'>") + c.cell + "</td></tr><tr class='total'>"), std::string::npos)
            << html;
    }
}

TEST(FolderStatistics, NamesAreEscaped) {
    STATISTIC_RECORD row;
    row.name = u"a<b>&\"c'\nd";
    const std::string html = statistics_table_html({row}, u"<总计>", PROJECT_ALIGNMENT);
    // A line break in a name becomes a br element, after the five special characters are turned
    // into entities. The title of the totals row is escaped the same way.
    EXPECT_NE(html.find("class='split'>a&lt;b&gt;&amp;&quot;c&apos;<br/>d</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("class='split'>&lt;总计&gt;</td>"), std::string::npos) << html;
}

TEST(FolderStatistics, RowsOfATranslationFolderArePinned) {
    CFolder folder;
    folder.add_child(data_file(u"报告.docx", {unit("Hello world", "你好世界"), unit("Good morning", "")}));
    // Source characters are 10 + 11 = 21, of which the 10 of the first unit are translated: 47.6,
    // cut to 47%. With one document, the totals repeat its row.
    EXPECT_EQ(statistics_table_html(collect_folder_statistics(folder), u"项目文件", PROJECT_TRANSLATION),
              "<tr><td style='text-align: left;' class='split'>报告.docx</td><td>4</td><td class='split'>4</td>"
              "<td>21</td><td class='split'>4</td><td>0</td><td class='split'>4</td><td>2</td><td class='split'>1</td>"
              "<td class='last'>47%</td></tr>"
              "<tr class='total'><td style='text-align: left;' class='split'>项目文件</td><td>4</td><td class='split'>4</td>"
              "<td>21</td><td class='split'>4</td><td>0</td><td class='split'>4</td><td>2</td><td class='split'>1</td>"
              "<td class='last'>47%</td></tr>");
}

TEST(FolderStatistics, RowsOfAnAlignmentFolderArePinned) {
    CFolder folder;
    folder.add_child(align_file(u"pair", {{"one two", "一二"}, {"three", ""}}));
    // Alignment rows have no CJK cells. They run words 3 and 2, characters 11 and 2, sentences 2
    // and 1, and end with the number of complete pairs instead of a percentage.
    EXPECT_EQ(statistics_table_html(collect_folder_statistics(folder), u"sum", PROJECT_ALIGNMENT),
              "<tr><td style='text-align: left;' class='split'>pair</td><td>3</td><td class='split'>2</td><td>11</td>"
              "<td class='split'>2</td><td>2</td><td>1</td><td class='last'>1</td></tr>"
              "<tr class='total'><td style='text-align: left;' class='split'>sum</td><td>3</td><td class='split'>2</td>"
              "<td>11</td><td class='split'>2</td><td>2</td><td>1</td><td class='last'>1</td></tr>");
}

// The count reads the copy: documents changed after it was taken do not change the rows, and a
// stop request ends the count with the rows counted before it.
TEST(FolderStatistics, CountingReadsTheCopyAndStopsWhenAsked) {
    CFolder folder;
    folder.add_child(data_file(u"a", {unit("one two", "")}));
    folder.add_child(data_file(u"b", {unit("three", "")}));
    const std::vector<STATISTIC_ROW_TEXTS> texts = copy_folder_texts(folder);
    // The children are held as base files; the cast is valid because data_file made this one.
    // Emptying it after the copy would turn its row to zeros if the count still read the folder.
    static_cast<CDataFile&>(*folder.children[0]).records.clear();

    CTaskProgress progress;
    const std::vector<STATISTIC_RECORD> rows = count_folder_texts(texts, &progress);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source_words, 2u);
    // Progress moves by one for each row counted and ends at the total, here 2 of 2.
    EXPECT_EQ(progress.position(), 2u);
    EXPECT_EQ(progress.total(), 2u);

    CTaskProgress stopped;
    // The stop is requested before the count starts, so not even the first row is counted.
    stopped.request_stop();
    EXPECT_TRUE(count_folder_texts(texts, &stopped).empty());
}

TEST(FolderStatistics, PageFollowsTheProjectKind) {
    EXPECT_EQ(statistics_page_url(PROJECT_TRANSLATION), "client://qelt/template/statistics_data_file.html");
    EXPECT_EQ(statistics_page_url(PROJECT_ALIGNMENT), "client://qelt/template/statistics_align_file.html");
    // Proofreading and revision projects have no statistics page and get an empty address, which a
    // caller has to check before loading it.
    EXPECT_EQ(statistics_page_url(PROJECT_PROOFREADING), "");
    EXPECT_EQ(statistics_page_url(PROJECT_REVISION), "");
}

}  // namespace
}  // namespace qelt
