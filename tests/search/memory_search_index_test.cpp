// The memory search over a project memory large enough for its word index finds exactly what a
// search reading every record finds, whatever changed the memory since the index was built.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/task_runner.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/tm_word_index.h"
#include "search/memory_records.h"
#include "search/memory_search.h"
#include "testing/gate.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using testing::add_data_file;
using testing::add_records;
using testing::TRIPLE;

// Words of skewed frequency, so that the index holds some as columns and some as lists, with
// numbers and punctuation, which memories keep as classed codes the index does not list.
std::vector<TRIPLE> indexed_search_records(std::size_t count, std::uint32_t seed) {
    static const char* const kTargetWords[] = {"猫", "狗", "鸟", "鱼", "马", "牛", "羊", "鸡"};
    std::vector<TRIPLE> records;
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (std::size_t r = 0; r < count; ++r) {
        std::string source = "the";
        std::string target;
        const std::uint32_t words = 3 + next(8);
        for (std::uint32_t w = 0; w < words; ++w) {
            const std::uint32_t rank = next(40) * next(40) / 40;
            source += (rank % 7 == 0 ? " W" : " w") + std::to_string(rank);
            target += kTargetWords[(rank + next(3)) % 8];
        }
        if (next(5) == 0) source += " 2024";
        if (next(3) == 0) source += ",";
        source += next(2) == 0 ? "." : " 17 items";
        records.emplace_back(source + " " + std::to_string(seed) + "-" + std::to_string(r), target, "note " + std::to_string(r));
    }
    return records;
}

struct SearchOutcome {
    std::string message;
    std::vector<TM_SEARCH_MATCH_INFO> hits;
};

struct IndexedSearchCase {
    const char* name;
    std::u16string source;
    std::u16string target;
    bool phrase = false;
};

const IndexedSearchCase kIndexedSearchCases[] = {
    {"two words, a frequent one and a rare one", u"w1 w17", u""},
    {"a word in most records: the hit limit", u"w0", u""},
    {"both sides", u"w3", u"猫 鸟"},
    {"the target alone", u"", u"狗 羊"},
    {"upper and lower case forms", u"w7", u""},
    {"a number, held as a classed code", u"2024 w5", u""},
    {"a number alone", u"17", u""},
    {"a phrase", u"the w1", u"", true},
    {"a word no record holds", u"w1 unicorn", u""},
    {"a word of the records added last", u"w2 9-3", u""},
};

SearchOutcome run_memory_search(CProjectFile& project, const IndexedSearchCase& c) {
    CTMSearch search(project);
    SearchOutcome outcome;
    outcome.message = search.run_search(c.source, c.target, c.phrase);
    outcome.hits = search.hits();
    return outcome;
}

void expect_same_hits(const SearchOutcome& indexed, const SearchOutcome& scanned) {
    EXPECT_EQ(indexed.message, scanned.message);
    ASSERT_EQ(indexed.hits.size(), scanned.hits.size());
    for (std::size_t i = 0; i < indexed.hits.size(); ++i) {
        SCOPED_TRACE(wide_to_utf8(scanned.hits[i].source));
        EXPECT_EQ(indexed.hits[i].source, scanned.hits[i].source);
        EXPECT_EQ(indexed.hits[i].target, scanned.hits[i].target);
        EXPECT_EQ(indexed.hits[i].note, scanned.hits[i].note);
        EXPECT_EQ(indexed.hits[i].source_spans, scanned.hits[i].source_spans);
        EXPECT_EQ(indexed.hits[i].target_spans, scanned.hits[i].target_spans);
    }
}

// A project holding a copy of the memory in a data file, which the search reads record by record.
std::unique_ptr<CProjectFile> project_reading_every_record(const CDynamicTMDatabase& memory) {
    std::unique_ptr<CProjectFile> scanned = new_project_file(PROJECT_TRANSLATION, 2, 1);
    add_data_file(scanned->root, {}).memory.assign(memory);
    return scanned;
}

// A project whose memory is large enough for the word index, and the search of every case over
// a copy of that memory held by a data file, which the search reads record by record.
class IndexedMemorySearchTest : public ::testing::Test {
protected:
    IndexedMemorySearchTest() {
        add_records(project->memory, indexed_search_records(6000, 1));
        project->memory.current_word_index();
    }

    void expect_searches_as_full_scan(const char* state) {
        SCOPED_TRACE(state);
        ASSERT_NE(project->memory.current_word_index(), nullptr);
        const std::unique_ptr<CProjectFile> scanned = project_reading_every_record(project->memory);
        std::size_t hits = 0;
        for (const IndexedSearchCase& c : kIndexedSearchCases) {
            SCOPED_TRACE(c.name);
            const SearchOutcome indexed = run_memory_search(*project, c);
            expect_same_hits(indexed, run_memory_search(*scanned, c));
            hits += indexed.hits.size();
        }
        // The cases find something, so that equality means something.
        EXPECT_GT(hits, 2 * TM_SEARCH_HIT_LIMIT);
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
};

TEST_F(IndexedMemorySearchTest, FindsWhatReadingEveryRecordFindsAfterEveryKindOfChange) {
    expect_searches_as_full_scan("as built");

    const std::shared_ptr<const CTMWordIndex> built = project->memory.current_word_index();
    add_records(project->memory, indexed_search_records(300, 9));
    EXPECT_EQ(project->memory.current_word_index(), built) << "records added at the end keep the index";
    expect_searches_as_full_scan("300 records added");

    add_records(project->memory, indexed_search_records(1500, 5));
    EXPECT_NE(project->memory.current_word_index(), built) << "an eighth added builds it again";
    expect_searches_as_full_scan("1500 more records added");

    std::vector<std::size_t> deleted;
    for (std::size_t i = 10; i < project->memory.records.size(); i += 97) deleted.push_back(i);
    project->memory.delete_records(deleted);
    expect_searches_as_full_scan("records deleted");

    CDynamicTMDatabase::RECORD_EDITS edits;
    edits[3] = {"w1 w17 replaced", "猫鸟"};
    edits[4000] = {"", ""};
    edits[5000] = {"the w3 w1 w17", "狗羊"};
    project->memory.replace_records(edits);
    expect_searches_as_full_scan("records replaced and removed");

    project->memory.clear();
    EXPECT_EQ(project->memory.current_word_index(), nullptr);
    add_records(project->memory, indexed_search_records(5500, 9));
    expect_searches_as_full_scan("cleared and imported");
}

TEST_F(IndexedMemorySearchTest, AnOpenedProjectSearchesWhileItsIndexIsBuilt) {
    testing::TempDir folder;
    const std::filesystem::path path = folder / "large.qpr";
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(project->save(stream));
    ASSERT_EQ(std::fclose(stream), 0);
    std::string error;
    std::unique_ptr<CProjectFile> opened = CProjectFile::load(path, error);
    ASSERT_NE(opened, nullptr) << error;
    const std::unique_ptr<CProjectFile> scanned = project_reading_every_record(project->memory);
    for (const IndexedSearchCase& c : kIndexedSearchCases) {
        SCOPED_TRACE(c.name);
        expect_same_hits(run_memory_search(*opened, c), run_memory_search(*scanned, c));
    }
}

// The build after opening or an import copies the records and builds from the copy without the
// memories' lock. Held there, it leaves the lock to a writer at once and the cache builds no index
// under it; a search meanwhile waits for the build without the lock (one asked to stop returns),
// then finds what reading every record finds. After it, the search has the build's index unless
// the records changed other than at their end.
TEST_F(IndexedMemorySearchTest, AnIndexBuiltToTheSideLeavesTheLockToWritersAndSearchesWaitForIt) {
    struct Case {
        const char* name;
        std::function<void(CDynamicTMDatabase&)> change;
        bool index_taken;
    };
    const Case cases[] = {
        {"nothing changed", [](CDynamicTMDatabase&) {}, true},
        {"records added at the end", [](CDynamicTMDatabase& memory) { add_records(memory, indexed_search_records(300, 9)); },
         true},
        {"records deleted", [](CDynamicTMDatabase& memory) { memory.delete_records({0, 1, 2, 500}); }, false},
        {"cleared and imported",
         [](CDynamicTMDatabase& memory) {
             memory.clear();
             add_records(memory, indexed_search_records(5500, 9));
         },
         false},
    };
    const IndexedSearchCase& two_words = kIndexedSearchCases[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->memory.clear();
        add_records(project->memory, indexed_search_records(6000, 1));
        testing::CGate copied;
        testing::CGate held;
        project->memory_index_copied = [&](std::stop_token) {
            copied.open();
            held.wait();
        };
        project->build_memory_search_index();
        copied.wait();
        EXPECT_EQ(project->memory.current_word_index(), nullptr);
        CTaskProgress stopped;
        stopped.request_stop();
        EXPECT_EQ(CTMSearch(*project).run_search(two_words.source, u"", false, &stopped), "");
        SearchOutcome waited;
        std::thread search([&] { waited = run_memory_search(*project, two_words); });
        ASSERT_TRUE(project->memories_mutex.try_lock());
        c.change(project->memory);
        project->memories_mutex.unlock();
        held.open();
        search.join();
        project->wait_for_memory_search_index();
        const std::shared_ptr<const CTMWordIndex> index = project->memory.current_word_index();
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->record_count() == 6000, c.index_taken);
        expect_same_hits(waited, run_memory_search(*project_reading_every_record(project->memory), two_words));
        EXPECT_FALSE(waited.hits.empty());
        expect_searches_as_full_scan("after the build");
    }
}

// Closing the project while its index is being built stops the build, which then reads nothing
// of the memory and takes nothing into it.
TEST_F(IndexedMemorySearchTest, ClosingTheProjectStopsTheBuildOfItsIndex) {
    project->memory.reset_indexes();
    testing::CGate copied;
    testing::CGate held;
    bool stopped = false;
    project->memory_index_copied = [&](std::stop_token stop) {
        const std::stop_callback closing(stop, [&held] { held.open(); });
        copied.open();
        held.wait();
        stopped = stop.stop_requested();
    };
    project->build_memory_search_index();
    copied.wait();
    project.reset();
    EXPECT_TRUE(stopped);
}

TEST_F(IndexedMemorySearchTest, ACommitHeldAtTheLockIsSeenByTheSearchWaitingForIt) {
    const IndexedSearchCase& two_words = kIndexedSearchCases[0];
    SearchOutcome raced;
    std::thread search;
    {
        // The search starts on a worker while the memory is being changed, and waits at the lock.
        const std::unique_lock lock(project->memories_mutex);
        search = std::thread([&] { raced = run_memory_search(*project, two_words); });
        project->memory.delete_records({0, 1, 2, 500});
        add_records(project->memory, {{"w1 w17 committed", "猫", ""}});
    }
    search.join();
    const std::unique_ptr<CProjectFile> scanned = project_reading_every_record(project->memory);
    expect_same_hits(raced, run_memory_search(*scanned, two_words));
    EXPECT_EQ(wide_to_utf8(raced.hits.back().source), "w1 w17 committed");
}

TEST_F(IndexedMemorySearchTest, SearchesOnTwoWorkersShareOneIndexBuild) {
    project->memory.reset_indexes();
    const IndexedSearchCase& both_sides = kIndexedSearchCases[2];
    SearchOutcome first;
    SearchOutcome second;
    {
        std::jthread one([&] { first = run_memory_search(*project, both_sides); });
        std::jthread two([&] { second = run_memory_search(*project, both_sides); });
    }
    expect_same_hits(first, second);
    EXPECT_FALSE(first.hits.empty());
}

TEST_F(IndexedMemorySearchTest, AStopIsSeenAtTheSameRecordsAsWithoutTheIndex) {
    CTaskProgress stopped;
    stopped.request_stop();
    const std::unique_ptr<CProjectFile> scanned = project_reading_every_record(project->memory);
    CTMSearch indexed(*project);
    CTMSearch read(*scanned);
    EXPECT_EQ(indexed.run_search(u"w1 w17", u"", false, &stopped), read.run_search(u"w1 w17", u"", false, &stopped));
    EXPECT_FALSE(read.hits().empty());
    ASSERT_EQ(indexed.hits().size(), read.hits().size());
    for (std::size_t i = 0; i < read.hits().size(); ++i) EXPECT_EQ(indexed.hits()[i].source, read.hits()[i].source);
}

}  // namespace
}  // namespace qelt
