/*
 * Fills the untranslated units of a file from the project memory and checks what is found, written
 * and reported. The work runs in three steps: memory_fill_units lists the units from a given row,
 * find_memory_fills looks them up and returns its finds without writing them, and
 * apply_memory_fills puts them in through a CSentenceCommit. Finding and writing are apart, so the
 * records can change in between, and a find therefore carries both a row and a record id.
 * CFillProject builds the memory and the file that the steps share, and CChangeLog receives what
 * the commit reports.
 */
#include "editor/memory_fill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "editor/sentence_commit.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "text/english_support.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Keeps the reported rows in the order they come, so a test can compare the whole sequence. It
// must outlive the CSentenceCommit it is given to, so the tests declare it first.
class CChangeLog final : public CSentenceCommitObserver {
public:
    void record_changed(CTranslationRecord&, int row, int part) override { records.emplace_back(row, part); }
    void file_changed(CDataFile&, int row, int kind) override { files.emplace_back(row, kind); }
    std::vector<std::pair<int, int>> records;
    std::vector<std::pair<int, int>> files;
};

struct UNIT {
    std::string source;
    std::string target;
    std::uint32_t flags = 0;
};

// Row n of the file gets record id n + 1, which is why a fill expected at row 2 carries id 3.
struct CFillProject {
    explicit CFillProject(const std::vector<UNIT>& units) {
        project->source_language_support = &english;
        project->memory.add_record(1, "the first sentence of the memory", "记忆库的第一句", "");
        project->memory.add_record(2, "a second sentence about rivers", "关于河流的第二句", "");
        project->memory.add_record(3, "the third one talks about bridges", "第三句谈桥", "");
        auto data = std::make_unique<CDataFile>(u"document");
        std::uint32_t id = 1;
        for (const UNIT& unit : units) {
            CTranslationRecord record;
            record.id = id++;
            record.source = unit.source;
            record.target = unit.target;
            record.flags = unit.flags;
            if (!unit.target.empty())
                record.target_tags = {0x80000000u};  // a tag of the old translation
            data->records.push_back(std::move(record));
        }
        // Taken before the move, which leaves data null. The object itself stays where it is on
        // the heap, so the pointer remains good while the project tree owns it.
        file = data.get();
        project->root.add_child(std::move(data));
    }

    // Declared before project, so it is built first and destroyed last: the project is given its
    // bare address.
    CEnglishSupport english{testing::bin_dir() / "language" / "english.model"};
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile* file = nullptr;
};

// The sixth unit repeats a stored sentence word for word, so its empty target shows that the walk
// ended at the miss instead of passing over it.
TEST(MemoryFill, FillsUntranslatedUnitsUntilTheFirstMiss) {
    CFillProject fixture({
        {"the first sentence of the memory", "已有译文", 0},                // translated: skipped
        {"a second sentence about rivers", "", RECORD_TARGET_IS_SOURCE},  // stands for its source: skipped
        {"the first sentence of the memory", "", 0},                      // filled (exact)
        {"the third one talks about bridge", "", 0},                      // filled (fuzzy)
        {"nothing like this was ever stored", "", 0},                     // the first miss: last looked up
        {"a second sentence about rivers", "", 0},                        // not reached
    });
    CTMSearchTaskManager memory(&fixture.english);
    CTaskProgress progress;
    const MEMORY_FILL_RESULT result =
        find_memory_fills(*fixture.project, *fixture.file, memory_fill_units(*fixture.file, 0), memory, progress);
    using FILLS = std::vector<MEMORY_FILL>;
    // A fill is row, record id and text. Row 2 (id 3) matches exactly, and row 3 (id 4) matches
    // although it says "bridge" where the memory has "bridges".
    EXPECT_EQ(result.fills, (FILLS{{2, 3, "记忆库的第一句"}, {3, 4, "第三句谈桥"}}));
    // The miss counts as looked up, so this is row 4 and not row 3, the last one filled.
    EXPECT_EQ(result.last_row, 4);
    EXPECT_EQ(progress.position(), 4u);
    // Six is the number of rows in the file, not of the four untranslated units, just as the
    // position above matches the row of the miss.
    EXPECT_EQ(progress.total(), 6u);

    CChangeLog log;
    CSentenceCommit commit(*fixture.file, *fixture.project, log);
    EXPECT_EQ(apply_memory_fills(commit, *fixture.file, result), 2u);
    const auto& records = fixture.file->records;
    EXPECT_EQ(records[0].target, "已有译文");
    EXPECT_EQ(records[2].target, "记忆库的第一句");
    EXPECT_TRUE(records[2].target_tags.empty());
    EXPECT_EQ(records[3].target, "第三句谈桥");
    EXPECT_TRUE(records[4].target.empty());
    EXPECT_TRUE(records[5].target.empty());
    EXPECT_TRUE(fixture.file->modified);
    // Reported as edits are, so the file's memory and the views follow.
    using CHANGES = std::vector<std::pair<int, int>>;
    EXPECT_EQ(log.records, (CHANGES{{2, RECORD_PART_TARGET}, {3, RECORD_PART_TARGET}}));
    EXPECT_EQ(log.files, (CHANGES{{2, FILE_CHANGE_TRANSLATION}, {3, FILE_CHANGE_TRANSLATION}}));
}

TEST(MemoryFill, EdgesOfTheWalk) {
    struct Case {
        const char* name;
        std::vector<UNIT> units;
        // In the last case both units match the memory, so a single fill shows that row 0, before
        // this row, was left out.
        int first_row;
        bool stopped;
        std::size_t fills;
        // Row of the last unit looked up, whether found or missed; -1 when none was.
        int last_row;
    };
    const Case cases[] = {
        {"nothing untranslated", {{"a second sentence about rivers", "x", 0}}, 0, false, 0, -1},
        {"an empty file", {}, 0, false, 0, -1},
        {"starting past the end", {{"a second sentence about rivers", "", 0}}, 3, false, 0, -1},
        {"a stop before the first unit", {{"a second sentence about rivers", "", 0}}, 0, true, 0, -1},
        {"from the middle",
         {{"a second sentence about rivers", "", 0}, {"a second sentence about rivers", "", 0}},
         1, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFillProject fixture(c.units);
        CTMSearchTaskManager memory(&fixture.english);
        CTaskProgress progress;
        // Asked for before the walk begins, so even a unit with a sure match is not looked up.
        if (c.stopped)
            progress.request_stop();
        const MEMORY_FILL_RESULT result = find_memory_fills(
            *fixture.project, *fixture.file, memory_fill_units(*fixture.file, c.first_row), memory, progress);
        EXPECT_EQ(result.fills.size(), c.fills);
        EXPECT_EQ(result.last_row, c.last_row);
    }
}

// The translator goes on editing while the walk runs: a translation found for a unit goes in only
// where that unit is still at its row and still untranslated.
TEST(MemoryFill, WhatTheTranslatorChangedMeanwhileStays) {
    struct Case {
        const char* name;
        std::function<void(CDataFile&)> change;
        std::vector<std::string> targets;
    };
    const Case cases[] = {
        {"nothing changed", [](CDataFile&) {}, {"已有译文", "记忆库的第一句", "第三句谈桥"}},
        {"the first unit translated by hand", [](CDataFile& file) { file.records[1].target = "手译"; },
         {"已有译文", "手译", "第三句谈桥"}},
        {"the first unit set to stand for its source",
         [](CDataFile& file) { file.records[1].flags |= RECORD_TARGET_IS_SOURCE; }, {"已有译文", "", "第三句谈桥"}},
        // A merge before them moved every later unit up a row: no row holds its unit any more.
        {"a unit before them merged away", [](CDataFile& file) { file.records.erase(file.records.begin()); },
         {"", ""}},
        {"every unit gone", [](CDataFile& file) { file.records.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFillProject fixture({
            {"a second sentence about rivers", "已有译文", 0},
            {"the first sentence of the memory", "", 0},
            {"the third one talks about bridge", "", 0},
        });
        CTMSearchTaskManager memory(&fixture.english);
        CTaskProgress progress;
        const std::vector<MEMORY_FILL_UNIT> units = memory_fill_units(*fixture.file, 0);
        const MEMORY_FILL_RESULT result = find_memory_fills(*fixture.project, *fixture.file, units, memory, progress);
        // Both finds must exist before the change. Without them, a target left empty below would
        // say nothing about the check made on writing.
        ASSERT_EQ(result.fills.size(), 2u);
        // The finds are row 1 with id 2 and row 2 with id 3. Once the first record is erased, row
        // 1 holds id 3 and row 2 is past the end, so neither is written; after a clear both rows
        // are past the end.
        c.change(*fixture.file);
        CChangeLog log;
        CSentenceCommit commit(*fixture.file, *fixture.project, log);
        apply_memory_fills(commit, *fixture.file, result);
        std::vector<std::string> targets;
        for (const CTranslationRecord& record : fixture.file->records) targets.push_back(record.target);
        EXPECT_EQ(targets, c.targets);
    }
}

}  // namespace
}  // namespace qelt
