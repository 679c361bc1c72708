/*
 * Checks counting and extraction against sentence sets small enough to work out by hand. Many
 * tests fill an alignment file through PAIRS, hand its source to a count or an extraction and
 * compare the rows; others check how the sources number, join and skip records, since the counts
 * see texts through that interface. CTaskProgress links test, source and worker: a source can ask
 * for a stop during a read, and the position afterwards tells how far the work came.
 */
#include "wordtools/word_counting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/tm_database.h"
#include "wordtools/hot_words.h"
#include "wordtools/phrase_extraction.h"
#include "wordtools/word_freq_source.h"

namespace qelt {
namespace {

// Sentence pairs of an alignment file, the simplest data source to fill.
struct PAIRS {
    CAlignFile file;
    // Declared after the file because members are initialised in that order. The pairs are pushed
    // later, and the tests rely on the source seeing them.
    CAlignFileWordFreqDataSource source{file};

    explicit PAIRS(const std::vector<std::pair<std::string, std::string>>& pairs) {
        for (const auto& [s, t] : pairs) {
            CSentenceRecord record;
            record.source = s;
            record.target = t;
            file.pairs.push_back(record);
        }
    }
    explicit PAIRS(const std::vector<std::string>& sources) {
        for (const std::string& s : sources) {
            CSentenceRecord record;
            record.source = s;
            file.pairs.push_back(record);
        }
    }
};

// Keeps word and frequency for short expected lists and checks the two fields it drops: a row with
// flags or a translation fails the calling test without ending it.
std::vector<std::pair<std::string, std::uint64_t>> counted(const std::vector<WORD_FREQ_RECORD>& rows) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const WORD_FREQ_RECORD& row : rows) {
        EXPECT_EQ(row.flags, 0u);
        EXPECT_EQ(row.translation, "");
        out.emplace_back(row.word, row.frequency);
    }
    return out;
}

// In the order case 甲 comes three times, 乙 甲 and 甲 丙 twice each. 乙 and 丙 also come twice, as often
// as the longer sequences holding them, so they go, while 甲 comes more often and stays. 乙 甲 丙
// comes once, which is not more than the minimum of 1.
TEST(WordFrequency, FrequentSequencesWithoutTheirParts) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::uint64_t frequency;
        std::uint64_t length;
        bool punctuation_first;
        bool collocations;
        std::vector<std::pair<std::string, std::uint64_t>> expected;
    };
    const Case cases[] = {
        // 甲乙丙 twice is not more than 2, so it does not grow on.
        {"longer sequences need more than the minimum", {"甲乙丙丁", "甲乙丙戊", "甲乙己"}, 2, 2, false, false,
         {{"甲乙", 3}}},
        {"parts as frequent as the whole go", {"甲乙", "甲乙"}, 1, 1, false, false, {{"甲乙", 2}}},
        {"white space between words", {"the cat", "the cat"}, 1, 1, false, false, {{"the cat", 2}}},
        {"minimum length counts words", {"the cat sat", "the cat ran", "a dog"}, 1, 2, false, false,
         {{"the cat", 2}}},
        {"order of first appearance", {"乙 甲", "乙 甲 丙", "甲 丙"}, 1, 1, false, false,
         {{"乙 甲", 2}, {"甲", 3}, {"甲 丙", 2}}},
        {"no punctuation first", {"，甲乙", "，甲乙", "-甲乙"}, 1, 1, false, false, {{"甲乙", 3}}},
        {"punctuation first when allowed", {"，甲乙", "，甲乙"}, 1, 1, true, false, {{"，甲乙", 2}}},
        {"collocations", {"甲乙", "甲乙", "甲丙"}, 1, 1, false, true, {{"甲乙", 2}, {"丙", 1}}},
        {"nothing to count", {"", "  "}, 1, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAIRS pairs(c.texts);
        // The old row shows that a count replaces the contents: added rows would leave one too
        // many.
        std::vector<WORD_FREQ_RECORD> rows = {WORD_FREQ_RECORD{"stale", "", 9, 0}};
        const std::uint64_t count =
            c.collocations ? count_collocations(pairs.source, rows, c.frequency, c.length, c.punctuation_first)
                           : count_word_frequency(pairs.source, rows, c.frequency, c.length, c.punctuation_first);
        EXPECT_EQ(count, rows.size());
        EXPECT_EQ(counted(rows), c.expected);
    }
}

// Texts that ask the count to stop when one of them is read, and tell how many were read.
class CStopAtRecordSource final : public CWordFreqDataSource {
public:
    CStopAtRecordSource(CTaskProgress& progress, std::uint64_t stop_at) : progress_(progress), stop_at_(stop_at) {}
    std::uint64_t get_record_count() const override { return 10; }
    std::string get_source_text(std::uint64_t index) const override {
        // Counted before the stop is asked for, so the stopping read is included.
        ++reads;
        if (index == stop_at_) progress_.request_stop();
        return "same words again";
    }
    std::string get_target_text(std::uint64_t) const override { return ""; }
    mutable std::uint64_t reads = 0;

private:
    CTaskProgress& progress_;
    const std::uint64_t stop_at_;
};

// The stop comes during the read of index 2, so indexes 0 to 2 make 3 reads out of 10. What was
// counted by then is dropped, and the old row goes too.
TEST(WordFrequency, BothCountsStopAfterTheRecordOfTheStopAndGiveNoRows) {
    for (const bool collocations : {false, true}) {
        SCOPED_TRACE(collocations);
        CTaskProgress progress;
        const CStopAtRecordSource source(progress, 2);
        std::vector<WORD_FREQ_RECORD> rows = {{"old", "", 1, 0}};
        const std::uint64_t count = collocations ? count_collocations(source, rows, 2, 1, false, &progress)
                                                 : count_word_frequency(source, rows, 2, 1, false, &progress);
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(source.reads, 3u);
        EXPECT_LT(progress.position(), 500u);
    }
}

TEST(WordFrequency, ACountToTheEndFillsTheBar) {
    CTaskProgress progress;
    // Index 99 lies beyond the 10 records, so no stop is asked for. The parts of the text are as
    // frequent as the whole, which leaves one row.
    const CStopAtRecordSource source(progress, 99);
    std::vector<WORD_FREQ_RECORD> rows;
    EXPECT_EQ(count_word_frequency(source, rows, 2, 1, false, &progress), 1u);
    EXPECT_EQ(rows, (std::vector<WORD_FREQ_RECORD>{{"same words again", "", 10, 0}}));
    EXPECT_EQ(progress.total(), 1000u);
    EXPECT_EQ(progress.position(), 1000u);
}

TEST(WordFrequency, CompareByFrequencyThenBytes) {
    // Equal frequencies go by byte value: B is 0x42, a is 0x61 and b is 0x62.
    std::vector<WORD_FREQ_RECORD> rows = {{"b", "", 2, 0}, {"甲", "", 5, 0}, {"a", "", 2, 0}, {"B", "", 2, 0}};
    std::sort(rows.begin(), rows.end(), compare_by_frequency);
    EXPECT_EQ(counted(rows), (std::vector<std::pair<std::string, std::uint64_t>>{{"甲", 5}, {"B", 2}, {"a", 2}, {"b", 2}}));
}

// Documents with records get a source each, followed by the group of the folder around them:
// alignment file, data file, sub, root. The empty data file gets none. Records are numbered
// through, 0 and 1 in the alignment file and 2 to 4 in the data file, so index 4 is the data
// file's record 2.
TEST(WordFreqSources, FoldersConcatenateTheirDocumentsAndKeepThemAlive) {
    CFolder root(u"root");
    root.add_child(std::make_unique<CDataFile>());
    auto align = std::make_unique<CAlignFile>(u"a");
    align->pairs.resize(2);
    align->pairs[1].source = "second pair";
    root.add_child(std::move(align));
    auto sub = std::make_unique<CFolder>(u"sub");
    auto data = std::make_unique<CDataFile>();
    data->records.resize(3);
    data->records[2].target = "third record";
    sub->add_child(std::move(data));
    root.add_child(std::move(sub));

    WORD_FREQ_SOURCES sources;
    // The group is held by the vector, which has to outlive the returned pointer.
    const CWordFreqDataSource* group = word_freq_make_sources(sources, root);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(group, sources.back().get());
    EXPECT_NE(dynamic_cast<const CAlignFileWordFreqDataSource*>(sources[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const CDataFileWordFreqDataSource*>(sources[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const CGroupWordFreqDataSource*>(sources[2].get()), nullptr);
    EXPECT_EQ(group->get_record_count(), 5u);
    EXPECT_EQ(group->get_source_text(1), "second pair");
    EXPECT_EQ(group->get_target_text(4), "third record");
    EXPECT_EQ(group->get_source_text(5), "");

    // Without a single record there is no group either: callers get a null pointer.
    CFolder empty(u"empty");
    empty.add_child(std::make_unique<CDataFile>());
    WORD_FREQ_SOURCES none;
    EXPECT_EQ(word_freq_make_sources(none, empty), nullptr);
    EXPECT_TRUE(none.empty());
}

// Matches are taken in their order 7, 3, 7, 5: the second 7 is a repeat and 5 translates to white
// space alone, so two remain. The translation is served as source text, which lets a source count
// run over it.
TEST(WordFreqSources, TranslationsOfMatchedSentencesEachOnce) {
    std::vector<std::pair<std::string, std::string>> texts(8, {"s", "t"});
    texts[3].second = "three";
    texts[5].second = " \r\n ";
    texts[7].second = "seven";
    PAIRS pairs(texts);
    const CTargetWordFreqDataSource target(pairs.source, {{7, 0, 1}, {3, 0, 1}, {7, 2, 1}, {5, 0, 1}});
    ASSERT_EQ(target.get_record_count(), 2u);
    EXPECT_EQ(target.get_source_text(0), "seven");
    EXPECT_EQ(target.get_source_text(1), "three");
    EXPECT_EQ(target.get_target_text(0), "");
}

TEST(WordFreqSources, MemoryTextsAreRebuiltFromWordCodes) {
    CDynamicTMDatabase memory;
    ASSERT_TRUE(memory.add_record(1, "The   cat sat.", "猫坐着。", ""));
    const CDynamicTMDatabaseWordFreqDataSource source(memory);
    ASSERT_EQ(source.get_record_count(), 1u);
    EXPECT_EQ(source.get_source_text(0), "The cat sat.");
    EXPECT_EQ(source.get_target_text(0), "猫坐着。");
}

// 甲 and 子 share records 0, 1 and 2, 乙 and 丑 share 0 and 1, so both pairs score 1.0; 丙 and 寅 come
// once, below the minimum of 2. In bytes 乙 starts with E4 and 甲 with E7.
TEST(PhraseExtraction, PairsTheCandidatesThatShareTheirRecords) {
    PAIRS pairs(std::vector<std::pair<std::string, std::string>>{{"甲乙", "子丑"}, {"甲乙", "子丑"}, {"甲丙", "子寅"}});
    EXTRACT_PHRASE_OUTPUT output;
    CTaskProgress progress;
    ASSERT_TRUE(extract_phrases(pairs.source, 2, output, progress));
    ASSERT_EQ(output.results.size(), 2u);
    // Equal scores list in byte order of the source.
    EXPECT_EQ(output.results[0].source_text, "乙");
    EXPECT_EQ(output.results[0].target_text, "丑");
    EXPECT_EQ(output.results[1].source_text, "甲");
    EXPECT_EQ(output.results[1].target_text, "子");
    for (const CExtractPhraseResult& result : output.results) {
        EXPECT_DOUBLE_EQ(result.score, 1.0);
        EXPECT_EQ(result.flags, 0u);
    }
    EXPECT_EQ(progress.position(), 1000u);

    std::vector<PHRASE_CANDIDATE> candidates;
    CStringPool pool;
    ASSERT_EQ(extract_phrase_candidates(pairs.source, pool, candidates, 2, false, progress), 2u);
    EXPECT_EQ(candidates[0].records, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(candidates[1].records, (std::vector<std::uint64_t>{0, 1}));
}

// "new" is in 15 records and 纽约 in 12, while "new york" is in the same 12 as 纽约. "in new york"
// shares them too, so either longer phrase is accepted.
TEST(PhraseExtraction, LongerCandidatesReplaceShorterOnesTheyContain) {
    // "new york" always comes together with its translation; "new" alone also elsewhere.
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 0; i < 12; ++i) texts.emplace_back("in new york", "在纽约");
    for (int i = 0; i < 3; ++i) texts.emplace_back("a new car", "新车");
    PAIRS pairs(texts);
    EXTRACT_PHRASE_OUTPUT output;
    CTaskProgress progress;
    ASSERT_TRUE(extract_phrases(pairs.source, 10, output, progress));
    bool found = false;
    for (const CExtractPhraseResult& result : output.results) {
        EXPECT_NE(result.source_text, "new");
        if (result.source_text == "new york" || result.source_text == "in new york") found = true;
    }
    EXPECT_TRUE(found);
}

TEST(PhraseExtraction, StopsWithoutResultsWhenCancelledOrASideIsEmpty) {
    PAIRS pairs(std::vector<std::pair<std::string, std::string>>{{"甲乙", "子丑"}, {"甲乙", "子丑"}, {"甲丙", "子寅"}});
    EXTRACT_PHRASE_OUTPUT output;
    CTaskProgress stopped;
    stopped.request_stop();
    EXPECT_FALSE(extract_phrases(pairs.source, 2, output, stopped));
    PAIRS untranslated(std::vector<std::pair<std::string, std::string>>{{"甲乙", ""}, {"甲乙", ""}, {"甲丙", ""}});
    CTaskProgress progress;
    EXPECT_FALSE(extract_phrases(untranslated.source, 2, output, progress));
    // With no translations the work ends early, at 100 of the 1000 that a finished extraction
    // reaches.
    EXPECT_EQ(progress.position(), 100u);
}

TEST(PhraseExtraction, RunsAsATaskThatPostsItsEnd) {
    PAIRS pairs(std::vector<std::pair<std::string, std::string>>{{"甲乙", "子丑"}, {"甲乙", "子丑"}, {"甲丙", "子寅"}});
    auto queue = std::make_shared<platform::CMessageQueue>();
    EXTRACT_PHRASE_OUTPUT output;
    bool done = false;
    // Declared after what the task writes to, so it is destroyed first if a failed ASSERT leaves
    // the test early.
    CTaskRunner runner;
    ASSERT_TRUE(runner.start([&](CTaskProgress& progress) { done = extract_phrases(pairs.source, 2, output, progress); },
                             queue));
    const auto message = queue->take(std::chrono::seconds(30));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->message, WM_PROGRESS_DONE);
    // Joining orders the task's writes to done and output before the reads below.
    runner.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(output.results.size(), 2u);
}

TEST(HotWords, CountsTheTranslationsOfTheShownSentences) {
    std::vector<std::pair<std::string, std::string>> texts;
    // 红 comes once in each of rows 0 to 5 and twice in row 7, 8 in all. Counting row 0 again for
    // its second match would give 9.
    for (int i = 0; i < 6; ++i) texts.emplace_back("apple", "苹果 红");
    texts.emplace_back("apple", "");
    texts.emplace_back("pear", "梨 红 红");
    PAIRS pairs(texts);
    std::vector<CSourceMatchSegmentInfo> matches;
    for (std::uint64_t row = 0; row < 8; ++row) matches.push_back({row, 0, 5});
    matches.push_back({0, 0, 5});  // a sentence listed twice counts once
    const WORD_FREQ_RECORD apple{"apple", "", 79, 0};

    std::vector<WORD_FREQ_RECORD> rows;
    EXPECT_EQ(hot_words_for(apple, apple, pairs.source, matches, rows), "");
    EXPECT_EQ(counted(rows),
              (std::vector<std::pair<std::string, std::uint64_t>>{{"红", 8}, {"苹果 红", 6}}));
    // A word met 160 times asks for hot words met at least 8 times.
    EXPECT_EQ(hot_words_for({"apple", "", 160, 0}, {"apple", "", 160, 0}, pairs.source, matches, rows), "");
    EXPECT_EQ(counted(rows), (std::vector<std::pair<std::string, std::uint64_t>>{{"红", 8}}));

    // Another word in the second record gives no message but empties the rows left by the call
    // before.
    EXPECT_EQ(hot_words_for(apple, {"pear", "", 1, 0}, pairs.source, matches, rows), "");
    EXPECT_TRUE(rows.empty());
    // An empty match list gives the message; a listed sentence without a translation, row 6, gives
    // neither message nor rows.
    EXPECT_EQ(hot_words_for(apple, apple, pairs.source, {}, rows), NOT_ENOUGH_TRANSLATIONS);
    EXPECT_EQ(hot_words_for(apple, apple, pairs.source, {{6, 0, 5}}, rows), "");
    EXPECT_TRUE(rows.empty());

    WORD_FREQ_RECORD record = apple;
    // The word is stored trimmed, and the result tells whether the translation changed, so the
    // same word again gives false.
    EXPECT_TRUE(take_hot_word(record, "  红 \t"));
    EXPECT_EQ(record.translation, "红");
    EXPECT_FALSE(take_hot_word(record, "红"));
}

}  // namespace
}  // namespace qelt
