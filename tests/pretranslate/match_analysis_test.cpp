/*
 * Tests the two analyses that rate the units of data files: by their best match in the translation
 * memory, and by their likeness to the other units. Both read units from a sentence datasource,
 * fill a list of records with the best similarity found, and return false when the progress object
 * carries a stop request. Fast paths are held against slow, plain ones: the bit-parallel common
 * length against a two-row table, the memory analysis against an ordinary lookup of each unit, and
 * a run on several threads against a run on one.
 */
#include "pretranslate/match_analysis.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "base/task_runner.h"
#include "platform/message_sink.h"
#include "project/lookup_test_support.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"

namespace qelt {
namespace {

std::vector<double> similarities(const std::vector<MATCH_ANALYSIS_RECORD>& records) {
    std::vector<double> values;
    for (const MATCH_ANALYSIS_RECORD& record : records) values.push_back(record.similarity);
    return values;
}

// The plain two-row table, as the likeness is defined.
std::size_t table_common_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Entry k of a row is the common length of the part of a read so far and the first k words of
    // b. For a = {1, 2, 3} and b = {1, 3, 5, 7} the rows are 0 1 1 1 1, then the same again, then
    // 0 1 2 2 2, so the result is 2.
    std::vector<std::size_t> old_row(b.size() + 1, 0), new_row(b.size() + 1, 0);
    for (const std::uint32_t x : a) {
        new_row[0] = 0;
        for (std::size_t k = 0; k < b.size(); ++k) {
            new_row[k + 1] = b[k] == x ? old_row[k] + 1 : std::max(old_row[k + 1], new_row[k]);
        }
        std::swap(old_row, new_row);
    }
    // The last swap moved the finished row into old_row. With an empty a the loop never runs and
    // the initial zeros give 0.
    return old_row[b.size()];
}

TEST(WordListLikeness, FollowsTheLengthRuleAndTheCommonLength) {
    struct Case {
        std::vector<std::uint32_t> a, b;
        double likeness;
    };
    // The likeness is the common length over the longer length, provided each list is shorter than
    // twice the other. Three of five words in common give 0.6, and {1, 3} out of four gives 0.5.
    // Two empty lists fail the rule, since 0 < 0 is false, and so never reach a division by zero.
    const Case cases[] = {
        {{1, 2}, {1, 2, 3, 4}, 0.0},     // 4 < 2 * 2 fails
        {{1, 2, 3}, {1, 2, 3, 4, 5}, 0.6},
        {{1, 2, 3}, {1, 3, 5, 7}, 0.5},
        {{1, 2, 3}, {1, 2, 3}, 1.0},
        {{1, 2, 3}, {4, 5, 6}, 0.0},
        {{}, {}, 0.0},
        {{7}, {7}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " / " + ::testing::PrintToString(c.b));
        EXPECT_DOUBLE_EQ(word_list_likeness(c.a, c.b), c.likeness);
        EXPECT_DOUBLE_EQ(word_list_likeness(c.b, c.a), c.likeness);
    }
}

TEST(WordListLikeness, BitParallelLengthsAgreeWithTheTable) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        // Lengths across the 64-word block boundary, small alphabets so that words repeat.
        const std::size_t a_length = random() % 200;
        const std::size_t b_length = random() % 200;
        // An alphabet of one makes all words equal, and a length may be 0, so both extremes can be
        // drawn. Lengths up to 199 need as many as four blocks of 64.
        const std::uint32_t alphabet = 1 + random() % 12;
        std::vector<std::uint32_t> a(a_length), b(b_length);
        for (auto& id : a) id = 1 + random() % alphabet;
        for (auto& id : b) id = 1 + random() % alphabet;
        ASSERT_EQ(common_subsequence_length(a, b), table_common_length(a, b)) << round;
    }
}

TEST(MemoryMatchAnalysis, KeepsTheBestSimilarityOfEachUntranslatedUnit) {
    testing::LOOKUP_PROJECT tree;
    tree.project->memory.add_record(0, "hello world", "你好世界", "");
    tree.own->records[2].target = "done";  // "Outro" is translated and left out
    tree.own->records.push_back(tree.own->records[0]);
    tree.own->records.back().source.clear();  // no text: no record
    const CDataFileSentenceDatasource source({tree.own});
    CTMSearchTaskManager lookup(nullptr);
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    ASSERT_TRUE(analyze_tm_matches(*tree.project, source, lookup, records, progress));
    // The translated unit and the one without text leave no record, while "Intro", which matches
    // nothing, keeps one with similarity 0.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "Intro");
    EXPECT_EQ(records[0].similarity, 0.0);
    EXPECT_EQ(records[0].characters, 5u);
    EXPECT_EQ(records[1].text, "hello world");
    EXPECT_EQ(records[1].similarity, 1.0);
    // The memory analysis leaves the word ids empty; the similarity analysis below fills them.
    EXPECT_TRUE(records[1].word_ids.empty());
    EXPECT_EQ(tm_match_analysis_message(true, records), "");
}

// The analysis raises each unit's bar to its best match so far; its values must be the best of
// every match the plain lookup reports. Random memories large enough to have an index, queries
// that are stored sentences (exact), stored sentences changed, or new.
TEST(MemoryMatchAnalysis, BestSimilaritiesAgreeWithEveryMatchOfThePlainLookup) {
    std::mt19937 random(5);
    const auto sentence = [&] {
        std::string text;
        for (std::size_t w = 0, words = 3 + random() % 13; w < words; ++w) {
            // Squaring u favours the low numbers: u = 0.5 gives 0.25 * 40 = 10, so about half of
            // the words are w0 to w9. Sentences therefore share words often, and partial matches
            // are common.
            const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
            text += (w == 0 ? "w" : " w") + std::to_string(static_cast<int>(u * u * 40));
        }
        return text;
    };
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < TM_INDEX_MIN_RECORDS + 1000; ++i) stored.push_back(sentence());
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    for (const std::string& source : stored) pairs.emplace_back(source, "译文");
    project->memory.add_pairs(std::move(pairs));
    std::vector<std::string> queries;
    for (int i = 0; i < 60; ++i) {
        const std::string& copy = stored[random() % stored.size()];
        queries.push_back(i % 3 == 0 ? copy : i % 3 == 1 ? copy + " w" + std::to_string(random() % 40) : sentence());
    }
    CDataFile& file = testing::add_data_file(project->root, u"queries", queries);
    CWorkerPool pool(2);
    CTMSearchTaskManager lookup(nullptr, pool);
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    ASSERT_TRUE(analyze_tm_matches(*project, CDataFileSentenceDatasource({&file}), lookup, records, progress));
    // No query is translated or empty, so record i belongs to query i.
    ASSERT_EQ(records.size(), queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i) {
        std::mutex lock;
        double best = 0.0;
        lookup.search(*project, file, i, [&](const CReferenceSentenceRecord& match) {
            // Matches may be reported from several pool threads at once, so the maximum is updated
            // under the lock.
            const std::lock_guard guard(lock);
            best = std::max(best, match.similarity);
        });
        // The callback refers to lock and best, which live for one round of the loop, so the
        // search must have ended before best is read and both go away.
        lookup.wait_all();
        EXPECT_EQ(records[i].similarity, best) << queries[i];
    }
}

TEST(MemoryMatchAnalysis, AllTranslatedGivesTheMessage) {
    testing::LOOKUP_PROJECT tree;
    // A unit flagged as its own translation counts as translated even though its target text is
    // not set here.
    for (CTranslationRecord& record : tree.own->records) record.flags |= RECORD_TARGET_IS_SOURCE;
    CTMSearchTaskManager lookup(nullptr);
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    ASSERT_TRUE(analyze_tm_matches(*tree.project, CDataFileSentenceDatasource({tree.own}), lookup, records, progress));
    // The message needs a completed run without records; a stopped run may have none for another
    // reason and gives no message.
    EXPECT_EQ(tm_match_analysis_message(true, records), "没有未翻译的句子。");
    EXPECT_EQ(tm_match_analysis_message(false, records), "");
}

TEST(MemoryMatchAnalysis, RunsAsATaskThatPostsDoneAndStopsOnRequest) {
    testing::LOOKUP_PROJECT tree;
    tree.project->memory.add_record(0, "hello world", "你好世界", "");
    const CDataFileSentenceDatasource source({tree.own});
    CTMSearchTaskManager lookup(nullptr);
    std::vector<MATCH_ANALYSIS_RECORD> records;
    // Starts as true, so that the false expected below can only come from the task.
    bool completed = true;
    auto queue = std::make_shared<platform::CMessageQueue>();
    CTaskRunner runner;
    runner.request_stop();  // the user cancelled before the first unit
    ASSERT_TRUE(runner.start(
        [&](CTaskProgress& progress) { completed = analyze_tm_matches(*tree.project, source, lookup, records, progress); },
        queue));
    const auto done = queue->take(std::chrono::seconds(10));
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->message, WM_PROGRESS_DONE);
    // The task writes completed and records through references, so both are read only after its
    // thread has ended.
    runner.join();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(lookup.is_finished());
}

std::vector<CDataFile*> files_of(CFolder& root, const std::vector<std::vector<std::string>>& sources) {
    std::vector<CDataFile*> files;
    for (const auto& units : sources) files.push_back(&testing::add_data_file(root, u"f", units));
    return files;
}

TEST(SimilarityAnalysis, KeepsEachUnitsBestLikenessToAnyOther) {
    CFolder root;
    const auto files = files_of(root, {{"a b c", "", "a b c"}, {"a c e g", "x y", "   ", "q"}});
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    ASSERT_TRUE(analyze_similarity(CDataFileSentenceDatasource(files), records, progress));
    // Empty and blank units leave no record.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].word_ids, (std::vector<std::uint32_t>{1, 2, 3}));
    // Units are compared across files. The two "a b c" give each other 1.0; "a c e g" shares a and
    // c with them, 2 of 4 words, hence 0.5. "x y" and "q" share no word with another unit.
    EXPECT_EQ(similarities(records), (std::vector<double>{1.0, 1.0, 0.5, 0.0, 0.0}));
    // The spaces of "a c e g" are not counted.
    EXPECT_EQ(records[2].characters, 4u);
    EXPECT_EQ(progress.position(), ANALYSIS_PROGRESS_TOTAL);
}

TEST(SimilarityAnalysis, OneUnitEndsCompletedWithNoLikeness) {
    CFolder root;
    const auto files = files_of(root, {{"alone here"}});
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    ASSERT_TRUE(analyze_similarity(CDataFileSentenceDatasource(files), records, progress));
    // With nothing to compare against, the unit still gets its record, and the run counts as
    // completed.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].similarity, 0.0);
}

TEST(SimilarityAnalysis, StopsBeforeComparing) {
    CFolder root;
    const auto files = files_of(root, {{"a b", "a b"}});
    std::vector<MATCH_ANALYSIS_RECORD> records;
    CTaskProgress progress;
    progress.request_stop();
    EXPECT_FALSE(analyze_similarity(CDataFileSentenceDatasource(files), records, progress));
}

TEST(SimilarityAnalysis, GivesTheSameValuesOnAnyNumberOfThreads) {
    std::mt19937 random(11);
    std::vector<std::string> units;
    for (int i = 0; i < 300; ++i) {
        // Up to 90 words from a vocabulary of 15: units often share words, and the longer ones
        // cross the 64-word block boundary.
        std::string text;
        for (std::size_t w = 0, words = 1 + random() % 90; w < words; ++w) text += "w" + std::to_string(random() % 15) + " ";
        units.push_back(text);
    }
    CFolder root;
    const auto files = files_of(root, {units});
    CWorkerPool pool(4);
    std::vector<MATCH_ANALYSIS_RECORD> alone, shared;
    CTaskProgress first, second;
    // The last argument is the number of threads; both runs use the same pool, so it is the only
    // thing that differs.
    ASSERT_TRUE(analyze_similarity(CDataFileSentenceDatasource(files), alone, first, pool, 1));
    ASSERT_TRUE(analyze_similarity(CDataFileSentenceDatasource(files), shared, second, pool, 4));
    EXPECT_EQ(similarities(alone), similarities(shared));
    // And the values are those of the plain table.
    for (std::size_t i = 0; i < alone.size(); ++i) {
        double best = 0.0;
        for (std::size_t j = 0; j < alone.size(); ++j) {
            const auto& a = alone[i].word_ids;
            const auto& b = alone[j].word_ids;
            // A unit is not compared with itself, which would give 1.0 everywhere. The rest is the
            // length rule: 3 and 5 words are compared, 3 and 6 are not.
            if (i == j || !(a.size() < 2 * b.size() && b.size() < 2 * a.size())) continue;
            const std::size_t common = table_common_length(a, b);
            const std::size_t longer = std::max(a.size(), b.size());
            best = std::max(best, common == longer ? 1.0 : static_cast<double>(common) / static_cast<double>(longer));
        }
        ASSERT_EQ(alone[i].similarity, best) << i;
    }
}

}  // namespace
}  // namespace qelt
