/*
 * Checks how a memory's records are divided into task ranges and how one unit of a project file is
 * looked up in the stores around it. The lookup tests build a LOOKUP_PROJECT, put sentences into
 * its memories, start a search and judge what reached the callback. Matches come from task threads
 * in no fixed order, so they go into a locked collector or atomic counters and are compared as
 * multisets or counts. The callbacks refer to locals of the test, so a request has to be waited
 * for or cancelled before those locals go away.
 */
#include "project/tm_search_task_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "project/lookup_test_support.h"
#include "project/project_file.h"
#include "project/translation_record.h"
#include "testing/temp_dir.h"
#include "text/english_support.h"

namespace qelt {
namespace {

using testing::LOOKUP_PROJECT;

// Matches gathered from the task threads.
class CCollector {
public:
    // The callback keeps a pointer to this collector, so the collector must outlive the request it
    // is passed to. Several tasks may call it at once, hence the lock around the append.
    MATCH_CALLBACK callback() {
        return [this](const CReferenceSentenceRecord& match) {
            const std::lock_guard lock(mutex_);
            matches_.push_back(match);
        };
    }
    // Returns a copy made under the lock. It is the complete result only after wait_all(), because
    // running tasks may still append.
    std::vector<CReferenceSentenceRecord> matches() {
        const std::lock_guard lock(mutex_);
        return matches_;
    }

private:
    std::mutex mutex_;
    std::vector<CReferenceSentenceRecord> matches_;
};

// The memory filled with `count` records of the same sentence, keys from 1.
void fill_memory(CDynamicTMDatabase& memory, std::size_t count, std::string_view source) {
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    // The sentence is encoded once, against the memory's own word tables, and the codes are reused
    // for each record. Filling the records directly this way keeps hundreds of thousands of them
    // cheap to set up.
    encode_words(memory.source_words, scratch, codes, source);
    std::vector<WORD_CODE> target;
    encode_words(memory.target_words, scratch, target, "t");
    memory.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Key 0 stays unused: record i gets key i + 1, so `count` records have the keys 1 to
        // `count`.
        memory.records.push_back({static_cast<std::uint32_t>(i + 1), codes, target, {}});
    }
}

TEST(TaskRanges, OneTaskPerThreadAboveTheLeastTaskSize) {
    struct Case {
        std::size_t records;
        std::size_t threads;
        std::size_t chunk;
    };
    // The chunk is the record count divided by the threads, rounded up, but at least 20'000.
    // 1'000'001 records on 2 threads give 500'001; 100'000 on 8 would give 12'500 and are raised
    // to 20'000. Zero threads count as one.
    const Case cases[] = {
        {1'000'000, 2, 500'000}, {1'000'001, 2, 500'001}, {100'000, 2, 50'000}, {100'000, 8, 20'000},
        {30'000, 2, 20'000},     {0, 2, 20'000},          {500'000, 0, 500'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const std::size_t chunk = task_chunk_size(c.records, c.threads, 20'000);
        EXPECT_EQ(chunk, c.chunk);
        // Rounding the chunk up is what keeps this bound: a chunk of 500'000 for 1'000'001 records
        // would need a third range.
        EXPECT_LE(split_task_ranges(c.records, chunk).size(), std::max<std::size_t>(c.threads, 1));
    }
}

TEST(TaskRanges, SplitAtTheChunkSize) {
    using RANGES = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        std::size_t records;
        RANGES ranges;
    };
    // The number of ranges is the record count divided by the chunk size, rounded up, and the last
    // range takes the remainder. 400001 records need 3 ranges of 133333, the last one longer by 2.
    // An empty memory still gives one empty range.
    const Case cases[] = {
        {0, {{0, 0}}},
        {200000, {{0, 200000}}},
        {200001, {{0, 100000}, {100000, 200001}}},
        {400001, {{0, 133333}, {133333, 266666}, {266666, 400001}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        EXPECT_EQ(split_task_ranges(c.records, 200000), c.ranges);
    }
}

TEST(TaskManager, MatchesFromEveryStoreWithTheirOrigins) {
    LOOKUP_PROJECT tree;
    tree.own->records[1].flags |= RECORD_LOCKED;
    // Each target names the memory it was put into, so a match in the result can be traced to its
    // store.
    tree.own->memory.add_record(2, "hello world", "own", "");
    tree.sibling->memory.add_record(1, "hello world", "sibling", "");
    tree.deep->memory.add_record(1, "hello world", "deep", "");
    tree.top->memory.add_record(1, "hello world", "top", "");
    tree.project->memory.add_record(1, "hello world", "project", "");
    CTMSearchTaskManager manager(nullptr);
    CCollector collector;
    manager.search(*tree.project, *tree.own, 1, collector.callback());
    manager.wait_all();
    EXPECT_TRUE(manager.is_finished());

    // (origin, target, store kind) of every match: each editable memory gives an exact and a fuzzy match.
    std::multiset<std::tuple<int, std::string, std::uint32_t>> found;
    for (const CReferenceSentenceRecord& match : collector.matches()) {
        EXPECT_EQ(match.similarity, 1.0);
        EXPECT_EQ(match.source, "hello world");
        found.emplace(match.origin, match.target, match.store->kind);
    }
    // The exact match from the own file ranks 7 above its fuzzy one. The other stores give the
    // same tuple in both passes, so only a multiset shows that neither pass is missing.
    const std::multiset<std::tuple<int, std::string, std::uint32_t>> expected = {
        {1000007, "own", 1}, {1000000, "own", 1}, {500000, "sibling", 1}, {500000, "sibling", 1},
        {100000, "deep", 1}, {100000, "deep", 1}, {10000, "top", 1},      {10000, "top", 1},
        {1000, "project", 3}, {1000, "project", 3}};
    EXPECT_EQ(found, expected);
}

TEST(TaskManager, MatchesFromReferencedMemoriesAndReferenceProjects) {
    LOOKUP_PROJECT tree;
    testing::TempDir folder;
    testing::add_reference_stores(tree, folder.path());
    CTMSearchTaskManager manager(nullptr);
    CCollector collector;
    manager.search(*tree.project, *tree.own, 1, collector.callback());
    manager.wait_all();

    const CReferenceProjectFile& reference = *tree.project->reference_projects[0].object;
    // The address expected for each store kind, to check that a match points at the very object it
    // was found in. at() throws if a match has a kind that is not listed here.
    const std::map<std::uint32_t, const void*> stores = {
        {STORE_REFERENCE_FILE, &reference.root.data_files.at(0)},
        {STORE_STATIC_MEMORY, &tree.project->memories[0].object->database()},
        {STORE_UNORDERED_MEMORY, &reference.memory}};
    // (origin, target, store kind, key): the reference file gives an exact match with its context
    // bonus (same neighbours, locked) and a fuzzy one; the memories give fuzzy matches only.
    std::multiset<std::tuple<int, std::string, std::uint32_t, std::uint32_t>> found;
    for (const CReferenceSentenceRecord& match : collector.matches()) {
        EXPECT_EQ(match.similarity, 1.0);
        EXPECT_EQ(match.source, "hello world");
        EXPECT_EQ(match.store->store, stores.at(match.store->kind));
        found.emplace(match.origin, match.target, match.store->kind, match.key);
    }
    const std::multiset<std::tuple<int, std::string, std::uint32_t, std::uint32_t>> expected = {
        {107, "reference file", 2, 2}, {100, "reference file", 2, 0}, {100, "memory file", 4, 0},
        {10, "reference memory", 5, 0}};
    EXPECT_EQ(found, expected);
}

// Word forms come from the language support once per request: a memory word that is another form
// of a query word scores 7 at its position instead of nothing.
TEST(TaskManager, WordFormsOfTheLanguageSupport) {
    const CEnglishSupport english(testing::bin_dir() / "language" / "english.model");
    struct Case {
        const CLanguageSupport* language;
        double similarity;
    };
    // A query word found at its position scores 8, so four words give at most 32. "children" for
    // "child" scores 7 with the English support, 24 + 7 = 31, and nothing without it, leaving 24.
    // These fractions are exact in binary, so they can be compared with ==.
    const Case cases[] = {{&english, 31.0 / 32.0}, {nullptr, 24.0 / 32.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language != nullptr ? "English" : "no language");
        LOOKUP_PROJECT tree;
        tree.own->records[1].source = "the child went home";
        tree.project->memory.add_record(1, "the children went home", "x", "");
        CTMSearchTaskManager manager(c.language);
        CCollector collector;
        manager.search(*tree.project, *tree.own, 1, collector.callback());
        manager.wait_all();
        const auto matches = collector.matches();
        // The sentences differ, so the exact pass finds nothing and the single match is the fuzzy
        // one.
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].similarity, c.similarity);

        // The set starts with a foreign entry and is reused for the second call. The final
        // comparison with {"house"} holds only if get_word_forms replaces the contents instead of
        // adding to them.
        std::set<std::string> forms{"stale"};
        // Must follow search(), since the forms looked up here are those gathered for the words of
        // the current request.
        manager.get_word_forms(forms, "child");
        EXPECT_EQ(forms.count("children"), c.language != nullptr ? 1u : 0u);
        EXPECT_EQ(forms.count("child"), 1u);
        manager.get_word_forms(forms, "house");  // no word of the query: itself only
        EXPECT_EQ(forms, std::set<std::string>{"house"});
    }
}

TEST(TaskManager, ThresholdIsInclusive) {
    struct Case {
        double rate;
        bool reported;
    };
    // The memory sentence scores exactly 0.5, so a limit of 0.5 must let it through and 0.51 must
    // drop it.
    const Case cases[] = {{0.5, true}, {0.51, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LOOKUP_PROJECT tree;
        tree.project->min_match_rate = c.rate;
        tree.project->memory.add_record(1, "hello there", "x", "");  // scores 8 / (4 x 4)
        CTMSearchTaskManager manager(nullptr);
        CCollector collector;
        manager.search(*tree.project, *tree.own, 1, collector.callback());
        manager.wait_all();
        const auto matches = collector.matches();
        ASSERT_EQ(matches.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(matches[0].similarity, 0.5);
        }
    }
}

TEST(TaskManager, BlankOrMissingSentenceStartsNothing) {
    LOOKUP_PROJECT tree;
    tree.own->records.push_back({0, 4, 0, " \t ", {}, {}, {}, {}});
    tree.project->memory.add_record(1, "hello world", "x", "");
    CTMSearchTaskManager manager(nullptr);
    CCollector collector;
    // Index 3 is the blank unit appended above and index 4 lies past the last unit. Both must
    // leave the manager finished as soon as search() returns, before any wait.
    for (std::size_t index : {3u, 4u}) {
        manager.search(*tree.project, *tree.own, index, collector.callback());
        EXPECT_TRUE(manager.is_finished());
    }
    manager.wait_all();
    EXPECT_TRUE(collector.matches().empty());
}

TEST(TaskManager, SplitMemoryReportsEveryRecordOnce) {
    LOOKUP_PROJECT tree;
    fill_memory(tree.project->memory, 200001, "hello world");
    CTMSearchTaskManager manager(nullptr);
    // One counter for each key, indexed by the key itself: keys run from 1 to 200001, and slot 0
    // must stay at zero. A record skipped or visited twice where two ranges meet would show as a
    // count other than 2.
    std::vector<std::atomic<int>> seen(200002);
    manager.search(*tree.project, *tree.own, 1, [&](const CReferenceSentenceRecord& match) { ++seen[match.key]; });
    manager.wait_all();
    EXPECT_EQ(seen[0], 0);
    // Once by the exact pass and once by the fuzzy pass.
    EXPECT_TRUE(std::all_of(seen.begin() + 1, seen.end(), [](const std::atomic<int>& n) { return n == 2; }));
}

TEST(TaskManager, NothingOfAnEarlierRequestArrivesAfterTheNextOneStarted) {
    LOOKUP_PROJECT tree;
    fill_memory(tree.project->memory, 600000, "hello world");
    // Declared before the manager, so it is destroyed after it.
    CWorkerPool pool(2);
    CTMSearchTaskManager manager(nullptr, pool);
    std::atomic<int> first = 0;
    manager.search(*tree.project, *tree.own, 1, [&](const CReferenceSentenceRecord&) { ++first; });
    std::atomic<int> second = 0;
    manager.search(*tree.project, *tree.own, 1, [&](const CReferenceSentenceRecord&) { ++second; });
    // Read once the second search() has returned. From then on no callback of the first request
    // may run, so the count must still be the same at the end. How many matches arrived before
    // does not matter, which keeps the test independent of timing.
    const int first_when_second_started = first;
    manager.cancel();
    // The same rule for cancel(): when it returns, the callback has run for the last time.
    const int second_when_cancelled = second;
    manager.wait_all();
    EXPECT_EQ(first, first_when_second_started);
    EXPECT_EQ(second, second_when_cancelled);
    EXPECT_TRUE(manager.is_finished());
}

// Units "hello world <id>" with the target "t" appended to the file, ids from `first` to `end` - 1.
void add_hello_units(CDataFile& file, std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t id = first; id < end; ++id) {
        file.records.push_back({0, id, 0, "hello world " + std::to_string(id), "t", {}, {}, {}});
    }
}

// Runs the lookups while another thread commits every unit of the sibling file again and again,
// each round with the target target_of(round).
void lookup_while_committing(LOOKUP_PROJECT& tree, const std::function<std::string(int)>& target_of,
                             const std::function<void(CTMSearchTaskManager&)>& lookups) {
    // Positions of the sibling's units in its record list, not their ids. The list is built before
    // the writer starts, so units have to be added before this function is called.
    std::vector<int> units(tree.sibling->records.size());
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<int>(i);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // The flag is read between rounds only, so a commit in progress is completed before join()
        // returns.
        for (int round = 0; !done; ++round) {
            for (CTranslationRecord& record : tree.sibling->records) record.target = target_of(round);
            tree.project->update_file_memories({{tree.sibling, units}});
        }
    });
    CTMSearchTaskManager manager(nullptr);
    lookups(manager);
    done = true;
    writer.join();
    EXPECT_TRUE(manager.is_finished());
}

TEST(TaskManager, LookupsRunWhileCommitsChangeTheMemories) {
    LOOKUP_PROJECT tree;
    add_hello_units(*tree.sibling, 4, 200);
    lookup_while_committing(
        tree, [](int round) { return "t" + std::to_string(round); },
        [&](CTMSearchTaskManager& manager) {
            std::atomic<int> matches = 0;
            for (int i = 0; i < 50; ++i) {
                // Each search() replaces the request before it, so most rounds start while tasks
                // of the previous one may still be running.
                manager.search(*tree.project, *tree.own, 1, [&](const CReferenceSentenceRecord&) { ++matches; });
            }
            // `matches` is local to this lambda and the manager outlives it, so the last request
            // has to be ended before returning.
            manager.cancel();
        });
}

// A memory large enough for a search index: commits drop and re-add records while lookups build
// and read its index, each under the memories' lock.
TEST(TaskManager, LookupsRunWhileCommitsChangeAnIndexedMemory) {
    LOOKUP_PROJECT tree;
    std::vector<std::string> sources;
    // Exactly the least number of records for which a memory gets an index.
    for (std::size_t i = 0; i < TM_INDEX_MIN_RECORDS; ++i) sources.push_back("hello world number " + std::to_string(i));
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    for (const std::string& source : sources) items.emplace_back(source, "t");
    tree.sibling->memory.add_pairs(std::move(items));
    add_hello_units(*tree.sibling, 2, 50);
    std::atomic<int> matches = 0;
    // An empty target removes the unit's record, a new one adds it back.
    lookup_while_committing(
        tree, [](int round) { return round % 2 == 0 ? "" : "t"; },
        [&](CTMSearchTaskManager& manager) {
            for (int i = 0; i < 20; ++i) {
                manager.search(*tree.project, *tree.own, 1, [&](const CReferenceSentenceRecord&) { ++matches; });
            }
            // Waits instead of cancelling, so that the last request runs to its end and there is
            // something to count.
            manager.wait_all();
        });
    // Only a lower bound can be checked, as the number of matches depends on how lookups and
    // commits interleave.
    EXPECT_GT(matches, 0);
}

}  // namespace
}  // namespace qelt
