/*
 * Checks editing, deleting, sorting, finding and clearing the rows of a project's memory through a
 * ROW_INDEX, which lists record positions in the order the rows are shown. The tests build a small
 * project from source and target pairs, call one row function and compare the texts the index then
 * leads to. Sorts are also held against a plain stable sort, both on awkward texts and on 30000
 * rows shared out over a worker pool. The last part runs a sort or a phrase search on one thread
 * while another changes the same memory, so the lock on the memories decides what the reader sees.
 */
#include "projectview/memory_view_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "project/phrase_search.h"
#include "project/project_file.h"
#include "project/word_codes.h"
#include "testing/gate.h"

namespace qelt {
namespace {

using PAIRS = std::vector<std::pair<std::string, std::string>>;

// Keys count up from 1 while records are addressed by position from 0, so the first pair has key 1
// and position 0. Notes start empty. Adding records is not meant to count as a change here, so the
// flag is cleared and a test can tell whether its own step set it.
std::unique_ptr<CProjectFile> project_with(const PAIRS& pairs) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::uint32_t key = 1;
    for (const auto& [source, target] : pairs) project->memory.add_record(key++, source, target, "");
    project->memory.modified = false;
    return project;
}

// Reads the sources through the index, so the result shows both the row order and whether the
// entries still point at the right records.
std::vector<std::string> row_sources(const CProjectFile& project, const ROW_INDEX& index) {
    std::vector<std::string> sources;
    for (const std::size_t record : index) sources.push_back(memory_cell_text(project.memory, record, MEMORY_COLUMN_SOURCE));
    return sources;
}

TEST(MemoryViewRows, DeletingRecordsKeepsTheOrderOfTheOthers) {
    const auto project = project_with({{"a one", "一"}, {"b two", "二"}, {"c three", "三"}, {"d four", "四"}, {"e five", "五"}});
    ROW_INDEX index = {4, 2, 0, 3, 1};  // sorted some other way
    EXPECT_EQ(delete_memory_rows(*project, index, {1, 4}), 2u);  // records 2 and 1
    // Deleting records 1 and 2 moves the later ones down, so the surviving entries 4, 0, 3 must be
    // renumbered to 2, 0, 1. With the old numbers the rows would show other records or point past
    // the end.
    EXPECT_EQ(row_sources(*project, index), (std::vector<std::string>{"e five", "a one", "d four"}));
    EXPECT_EQ(row_sources(*project, rows_in_entry_order(project->memory.records.size())),
              (std::vector<std::string>{"a one", "d four", "e five"}));
    EXPECT_TRUE(project->memory.modified);
    // Three records are left, so positions 7 and 9 lie past the end and nothing is deleted.
    EXPECT_EQ(project->memory.delete_records({7, 9}), 0u);
}

TEST(MemoryViewRows, EditsStoreTrimmedFoldedTextOrAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t column;
        std::string typed;
        std::string refusal;
        // True only when the stored text really differs afterwards; a refusal and a retyped equal
        // text both give false.
        bool changed;
        std::string stored;
    };
    const Case cases[] = {
        {"source with spaces around", MEMORY_COLUMN_SOURCE, "  new  source \t", "", true, "new source"},
        {"full-width letters fold", MEMORY_COLUMN_SOURCE, "ｎｅｗ", "", true, "new"},
        {"the same text again", MEMORY_COLUMN_SOURCE, " old source ", "", false, "old source"},
        {"spaces only", MEMORY_COLUMN_SOURCE, "   ", MEMORY_SOURCE_EMPTY, false, "old source"},
        {"empty target", MEMORY_COLUMN_TARGET, "", MEMORY_TARGET_EMPTY, false, "旧译文"},
        {"target", MEMORY_COLUMN_TARGET, " 新译文 ", "", true, "新译文"},
        {"note", MEMORY_COLUMN_NOTE, " 备注 ", "", true, "备注"},
        {"empty note", MEMORY_COLUMN_NOTE, "", "", false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto project = project_with({{"old source", "旧译文"}});
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails the check below.
        bool changed = !test.changed;
        EXPECT_EQ(edit_memory_cell(*project, 0, test.column, test.typed, changed), test.refusal);
        EXPECT_EQ(changed, test.changed);
        // A refused or unchanged edit must not mark the memory as modified.
        EXPECT_EQ(project->memory.modified, test.changed);
        EXPECT_EQ(memory_cell_text(project->memory, 0, test.column), test.stored);
    }
}

TEST(MemoryViewRows, SortsByTextThenByTargetCodes) {
    const auto project = project_with({{"b", "乙"}, {"a", "甲"}, {"same", "丙"}, {"same", "丁"}, {"ab", "甲"}});
    CTaskProgress progress;
    const ROW_INDEX index = rows_in_entry_order(project->memory.records.size());
    const auto by_source = sorted_memory_rows(*project, index, MEMORY_COLUMN_SOURCE, progress);
    ASSERT_TRUE(by_source);
    EXPECT_EQ(row_sources(*project, *by_source), (std::vector<std::string>{"a", "ab", "b", "same", "same"}));
    // A finished sort leaves the progress at the number of rows sorted, here 5.
    EXPECT_EQ(progress.position(), index.size());
    // Equal texts are ordered by the target codes alone, whatever order they came in.
    const auto& records = project->memory.records;
    // Rows 3 and 4 are the two records with the source "same"; their targets differ, so the
    // comparison can be strict.
    EXPECT_LT(records[(*by_source)[3]].target, records[(*by_source)[4]].target);
    // No two records agree in both source and target, so the order is fully determined and
    // reversed input has to give the same result.
    ROW_INDEX reversed(by_source->rbegin(), by_source->rend());
    EXPECT_EQ(*sorted_memory_rows(*project, reversed, MEMORY_COLUMN_SOURCE, progress), *by_source);

    const auto by_target = sorted_memory_rows(*project, index, MEMORY_COLUMN_TARGET, progress);
    ASSERT_TRUE(by_target);
    // The target 甲 occurs twice, under "a" and "ab". Sorting the sorted rows again must leave such
    // a tie in the order it had.
    EXPECT_EQ(*sorted_memory_rows(*project, *by_target, MEMORY_COLUMN_TARGET, progress), *by_target);

    // The stop is requested before the sort begins, and the result is then an empty optional, not
    // a partly sorted index.
    CTaskProgress stopped;
    stopped.request_stop();
    EXPECT_FALSE(sorted_memory_rows(*project, index, MEMORY_COLUMN_SOURCE, stopped));
}

// The order a sort must give, made the plain way: the decoded texts bytewise, then the target
// codes, then the rows' order in the index.
ROW_INDEX plainly_sorted(const CProjectFile& project, ROW_INDEX index, std::uint32_t column) {
    const auto& records = project.memory.records;
    const auto text = [&](ROW_ENTRY entry) { return memory_cell_text(project.memory, entry, column); };
    // An entry past the records has no target, so it gets an empty code list instead of an access
    // out of range.
    const auto target = [&](ROW_ENTRY entry) {
        return entry < records.size() ? records[entry].target : std::vector<WORD_CODE>();
    };
    // Stability supplies the third rule: rows equal in text and target codes keep the order they
    // have in the index.
    std::stable_sort(index.begin(), index.end(), [&](ROW_ENTRY a, ROW_ENTRY b) {
        // The string comparison treats bytes as unsigned, so the UTF-8 bytes of Chinese characters
        // come after the ASCII letters.
        if (const int by_text = text(a).compare(text(b)); by_text != 0) return by_text < 0;
        return target(a) < target(b);
    });
    return index;
}

TEST(MemoryViewRows, SortOrdersTrickyTextsByTheirBytes) {
    struct Case {
        const char* name;
        PAIRS pairs;
        std::vector<std::string> sources;  // as sorted by source
    };
    const Case cases[] = {
        {"equal texts, then targets, then the rows",
         {{"same", "丁"}, {"same", "丙"}, {"same", "丁"}, {"other", "丁"}},
         {"other", "same", "same", "same"}},
        {"letter case", {{"apple", "甲"}, {"Apple", "乙"}, {"APPLE", "丙"}, {"apples", "丁"}},
         {"APPLE", "Apple", "apple", "apples"}},
        {"Chinese after Latin, by UTF-8 bytes", {{"河流", "river"}, {"河", "r"}, {"abc", "x"}, {"桥梁工程", "b"}},
         {"abc", "桥梁工程", "河", "河流"}},
        {"texts around eight bytes",
         {{"abcdefgh", "一"}, {"abcdefghi", "二"}, {"abcdefg", "三"}, {"abcdefgh a", "四"}, {"abcdefgha", "五"}},
         {"abcdefg", "abcdefgh", "abcdefgh a", "abcdefgha", "abcdefghi"}},
        {"spaces between words", {{"ab", "一"}, {"a b", "二"}, {"a", "三"}, {"a bc", "四"}},
         {"a", "a b", "a bc", "ab"}},
        {"codes and tags", {{"{2} x", "一"}, {"{1} x", "二"}, {"<b> x", "三"}, {"x {1}", "四"}},
         {"<b> x", "x {1}", "{1} x", "{2} x"}},
    };
    CWorkerPool pool(3);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto project = project_with(test.pairs);
        // The last row shows an entry past the records: an empty text, first.
        ROW_INDEX index = rows_in_entry_order(project->memory.records.size());
        index.push_back(static_cast<ROW_ENTRY>(index.size()));
        // The second pass turns the same index around, so complete ties arrive in the opposite
        // order and must leave in that order too. The plain sort gets the same index and therefore
        // expects it.
        for (const bool reversed : {false, true}) {
            if (reversed) std::reverse(index.begin(), index.end());
            for (const std::uint32_t column : {MEMORY_COLUMN_SOURCE, MEMORY_COLUMN_TARGET}) {
                CTaskProgress progress;
                const auto sorted = sorted_memory_rows(*project, index, column, progress, pool);
                ASSERT_TRUE(sorted);
                EXPECT_EQ(*sorted, plainly_sorted(*project, index, column));
            }
        }
        CTaskProgress progress;
        // This index holds only real records, because the expected lists have no empty text for
        // the extra entry.
        const auto by_source = sorted_memory_rows(*project, rows_in_entry_order(test.pairs.size()),
                                                  MEMORY_COLUMN_SOURCE, progress, pool);
        ASSERT_TRUE(by_source);
        EXPECT_EQ(row_sources(*project, *by_source), test.sources);
    }
}

// Enough rows for the sort to split them over the pool's threads and merge them, with many texts
// alike in their first bytes.
TEST(MemoryViewRows, SortOfManyRowsMatchesThePlainOrder) {
    PAIRS pairs;
    const char* words[] = {"a", "ab", "abcdefgh", "b", "河", "A"};
    for (int i = 0; i < 30000; ++i) {
        std::string source = words[i % 6];
        // Appends a word for each base-6 digit of i, lowest first. For i = 8 the start is
        // "abcdefgh" and the digits 2 and 1 add " abcdefgh" and " ab". The sources stay distinct
        // but share long beginnings.
        for (int n = i; n > 0; n /= 6) source += std::string(" ") + words[n % 6];
        // Only seven different targets exist, so in the target column most comparisons between
        // rows end in a tie that the index order has to settle, also across the merged parts.
        pairs.emplace_back(source, std::to_string(i % 7));
    }
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    add_imported_units(project->memory, pairs);
    ROW_INDEX index = rows_in_entry_order(project->memory.records.size());
    std::reverse(index.begin(), index.end());
    CWorkerPool pool(3);
    for (const std::uint32_t column : {MEMORY_COLUMN_SOURCE, MEMORY_COLUMN_TARGET}) {
        SCOPED_TRACE(column);
        CTaskProgress progress;
        const auto sorted = sorted_memory_rows(*project, index, column, progress, pool);
        ASSERT_TRUE(sorted);
        EXPECT_EQ(*sorted, plainly_sorted(*project, index, column));
    }
}

// A sort held once its texts are decoded: a stop then gives no order, and a clear of the memory
// waits until the sort is done, which orders the records it read.
TEST(MemoryViewRows, ASortHeldMidwayStopsOrHoldsOffAClear) {
    PAIRS pairs;
    // 7919 and 10000 share no factor, so the numbers are a permutation of 0 to 9999: i = 1 gives
    // 7919 and i = 2 gives 5838. With distinct sources there is exactly one right order.
    for (int i = 0; i < 10000; ++i) pairs.emplace_back("row " + std::to_string(i * 7919 % 10000), "译文");
    const auto project = project_with(pairs);
    const ROW_INDEX index = rows_in_entry_order(project->memory.records.size());
    // Worked out before the threads start, because the second pass clears the records it is
    // computed from.
    const ROW_INDEX expected = plainly_sorted(*project, index, MEMORY_COLUMN_SOURCE);
    CWorkerPool pool(2);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop);
        testing::CGate held;
        std::atomic<bool> at_gate = false;
        CTaskProgress progress;
        std::optional<ROW_INDEX> sorted;
        std::thread sorter([&] {
            // The callback runs inside the sort: it reports that the sort has got this far and
            // then blocks until the gate opens. The main thread waits for that report, so its next
            // step is sure to fall in the middle of the sort.
            sorted = sorted_memory_rows(*project, index, MEMORY_COLUMN_SOURCE, progress, pool, [&] {
                at_gate = true;
                held.wait();
            });
        });
        while (!at_gate) std::this_thread::yield();
        std::thread clearer;
        if (stop) {
            progress.request_stop();
        } else {
            // The held sort owns the memories' lock, so this thread cannot take it. The clear
            // started next has to wait for the same lock.
            EXPECT_FALSE(project->memories_mutex.try_lock());
            clearer = std::thread([&] { clear_project_memory(*project); });
        }
        // The gate opens only after the stop is requested or the clearing thread is started;
        // opened earlier, the sort could finish before either had any effect.
        held.open();
        // The sorting thread writes the result, so it may be read only after this join.
        sorter.join();
        if (stop) {
            EXPECT_FALSE(sorted);
            continue;
        }
        clearer.join();
        ASSERT_TRUE(sorted);
        EXPECT_EQ(*sorted, expected);
        EXPECT_TRUE(project->memory.records.empty());
    }
}

TEST(MemoryViewRows, FindWalksTheRowsInTheirShownOrder) {
    const auto project = project_with({{"the river", "河"}, {"a bridge", "桥"}, {"the bridge", "那座桥"}});
    // Shown from the top, the rows are "the bridge", "the river" and "a bridge", so a row number
    // here differs from the record position.
    const ROW_INDEX index = {2, 0, 1};
    std::string error;
    const auto found = find_memory_row(*project, index, FIND_DOWN | FIND_IN_SOURCE, u"bridge", std::nullopt, 0, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->row, 2);  // row 0 is where the search starts from
    // 河 is the target of record 0, which is shown as row 1; the answer is the row, not the record.
    const auto in_target = find_memory_row(*project, index, FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_TARGET, u"河",
                                           std::nullopt, 0, error);
    ASSERT_TRUE(in_target);
    EXPECT_EQ(in_target->row, 1);
    // The notes are empty, so even a search that wraps around finds nothing, and finding nothing
    // is not an error.
    EXPECT_FALSE(find_memory_row(*project, index, FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_NOTE, u"bridge", std::nullopt,
                                 0, error));
    EXPECT_TRUE(error.empty());
}

// The phrase search reads the project memory on its thread (as the lookups do) while the page
// edits, deletes and clears it: each change takes the memories' lock, so the search sees the
// memory before or after it, never halfway.
TEST(MemoryViewRows, ChangesWhileAPhraseSearchRunsReadWholeRecords) {
    PAIRS pairs;
    for (int i = 0; i < 400; ++i) pairs.emplace_back("the old bridge number " + std::to_string(i), "旧桥" + std::to_string(i));
    const auto project = project_with(pairs);
    std::atomic<bool> done = false;
    std::atomic<int> hits = 0;
    std::atomic<int> searches = 0;
    std::thread searcher([&] {
        CTMPhraseSearchEngine engine(nullptr);
        // Counts a hit only if the source handed over contains the word in full, which a
        // half-changed record might not.
        engine.callback = [&](std::uint32_t, const CSentencePhraseRecord& hit) {
            if (hit.source.find("bridge") != std::string::npos) ++hits;
        };
        while (!done) {
            engine.search(*project, "old bridge", 1);
            ++searches;
        }
    });
    while (searches == 0) std::this_thread::yield();
    bool changed = false;
    // The new texts still contain "old bridge", so searches running during the edits go on
    // matching these records.
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(edit_memory_cell(*project, i, MEMORY_COLUMN_SOURCE, "a new old bridge " + std::to_string(i), changed), "");
    ROW_INDEX index = rows_in_entry_order(project->memory.records.size());
    // The four rows are distinct and within the 400, so each counts as one deletion.
    EXPECT_EQ(delete_memory_rows(*project, index, {1, 5, 9, 200}), 4u);
    clear_project_memory(*project);
    // Set only after the clear, so the searching thread keeps going through the edits, the
    // deletion and the clear.
    done = true;
    searcher.join();
    EXPECT_GT(hits.load(), 0);
    EXPECT_TRUE(project->memory.records.empty());
    EXPECT_TRUE(project->modified);
}

}  // namespace
}  // namespace qelt
