#include "projectview/memory_view_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "project/phrase_search.h"
#include "project/project_file.h"
#include "project/word_codes.h"

namespace qelt {
namespace {

using PAIRS = std::vector<std::pair<std::string, std::string>>;

std::unique_ptr<CProjectFile> project_with(const PAIRS& pairs) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::uint32_t key = 1;
    for (const auto& [source, target] : pairs) project->memory.add_record(key++, source, target, "");
    project->memory.modified = false;
    return project;
}

std::vector<std::string> row_sources(const CProjectFile& project, const std::vector<std::size_t>& index) {
    std::vector<std::string> sources;
    for (const std::size_t record : index) sources.push_back(memory_cell_text(project.memory, record, MEMORY_COLUMN_SOURCE));
    return sources;
}

std::vector<std::size_t> memory_identity(std::size_t count) {
    std::vector<std::size_t> index(count);
    for (std::size_t i = 0; i < count; ++i) index[i] = i;
    return index;
}

TEST(MemoryViewRows, DeletingRecordsKeepsTheOrderOfTheOthers) {
    const auto project = project_with({{"a one", "一"}, {"b two", "二"}, {"c three", "三"}, {"d four", "四"}, {"e five", "五"}});
    std::vector<std::size_t> index = {4, 2, 0, 3, 1};  // sorted some other way
    EXPECT_EQ(delete_memory_rows(*project, index, {1, 4}), 2u);  // records 2 and 1
    EXPECT_EQ(row_sources(*project, index), (std::vector<std::string>{"e five", "a one", "d four"}));
    EXPECT_EQ(row_sources(*project, memory_identity(project->memory.records.size())),
              (std::vector<std::string>{"a one", "d four", "e five"}));
    EXPECT_TRUE(project->memory.modified);
    EXPECT_EQ(project->memory.delete_records({7, 9}), 0u);
}

TEST(MemoryViewRows, EditsStoreTrimmedFoldedTextOrAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t column;
        std::string typed;
        std::string refusal;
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
        bool changed = !test.changed;
        EXPECT_EQ(edit_memory_cell(*project, 0, test.column, test.typed, changed), test.refusal);
        EXPECT_EQ(changed, test.changed);
        EXPECT_EQ(project->memory.modified, test.changed);
        EXPECT_EQ(memory_cell_text(project->memory, 0, test.column), test.stored);
    }
}

TEST(MemoryViewRows, SortsByTextThenByTargetCodes) {
    const auto project = project_with({{"b", "乙"}, {"a", "甲"}, {"same", "丙"}, {"same", "丁"}, {"ab", "甲"}});
    CTaskProgress progress;
    const std::vector<std::size_t> index = memory_identity(project->memory.records.size());
    const auto by_source = sorted_memory_rows(*project, index, MEMORY_COLUMN_SOURCE, progress);
    ASSERT_TRUE(by_source);
    EXPECT_EQ(row_sources(*project, *by_source), (std::vector<std::string>{"a", "ab", "b", "same", "same"}));
    EXPECT_EQ(progress.position(), index.size());
    // Equal texts are ordered by the target codes alone, whatever order they came in.
    const auto& records = project->memory.records;
    EXPECT_LT(records[(*by_source)[3]].target, records[(*by_source)[4]].target);
    std::vector<std::size_t> reversed(by_source->rbegin(), by_source->rend());
    EXPECT_EQ(*sorted_memory_rows(*project, reversed, MEMORY_COLUMN_SOURCE, progress), *by_source);

    const auto by_target = sorted_memory_rows(*project, index, MEMORY_COLUMN_TARGET, progress);
    ASSERT_TRUE(by_target);
    EXPECT_EQ(*sorted_memory_rows(*project, *by_target, MEMORY_COLUMN_TARGET, progress), *by_target);

    CTaskProgress stopped;
    stopped.request_stop();
    EXPECT_FALSE(sorted_memory_rows(*project, index, MEMORY_COLUMN_SOURCE, stopped));
}

TEST(MemoryViewRows, FindWalksTheRowsInTheirShownOrder) {
    const auto project = project_with({{"the river", "河"}, {"a bridge", "桥"}, {"the bridge", "那座桥"}});
    const std::vector<std::size_t> index = {2, 0, 1};
    std::string error;
    const auto found = find_memory_row(*project, index, FIND_DOWN | FIND_IN_SOURCE, u"bridge", std::nullopt, 0, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->row, 2);  // row 0 is where the search starts from
    const auto in_target = find_memory_row(*project, index, FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_TARGET, u"河",
                                           std::nullopt, 0, error);
    ASSERT_TRUE(in_target);
    EXPECT_EQ(in_target->row, 1);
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
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(edit_memory_cell(*project, i, MEMORY_COLUMN_SOURCE, "a new old bridge " + std::to_string(i), changed), "");
    std::vector<std::size_t> index = memory_identity(project->memory.records.size());
    EXPECT_EQ(delete_memory_rows(*project, index, {1, 5, 9, 200}), 4u);
    clear_project_memory(*project);
    done = true;
    searcher.join();
    EXPECT_GT(hits.load(), 0);
    EXPECT_TRUE(project->memory.records.empty());
    EXPECT_TRUE(project->modified);
}

}  // namespace
}  // namespace qelt
