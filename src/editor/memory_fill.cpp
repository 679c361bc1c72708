/*
 * Finds translations for a run of units in the memories and writes them into the file in three
 * stages. memory_fill_units takes a snapshot, find_memory_fills walks it one lookup at a time and
 * collects results without changing the file, and apply_memory_fills compares each result with the
 * live records before committing it. Row and id travel together through all stages, so a moved
 * unit is recognised.
 */
#include "editor/memory_fill.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/task_runner.h"
#include "editor/memory_match_list.h"
#include "editor/sentence_commit.h"
#include "project/data_file.h"
#include "project/tm_search_task_manager.h"

namespace qelt {

namespace {

// The best match of one unit, the unit's own memory entry left out.
std::optional<std::string> best_translation(CProjectFile& project, const CDataFile& file, const MEMORY_FILL_UNIT& unit,
                                            CTMSearchTaskManager& memory) {
    // Matches may be reported from several search tasks, so the list is filled under a lock.
    // wait_all must return before the list is read, and before these locals, which the callback
    // holds by reference, go out of scope.
    std::mutex lock;
    std::vector<CReferenceSentenceRecord> found;
    memory.search(project, file, static_cast<std::size_t>(unit.row), [&](const CReferenceSentenceRecord& match) {
        const std::lock_guard guard(lock);
        found.push_back(match);
    });
    memory.wait_all();
    CMemoryMatchList matches;
    matches.set_current_unit(&file, unit.id);
    matches.add(found);
    if (matches.best() == nullptr)
        return std::nullopt;
    return matches.best()->target;
}

}  // namespace

bool needs_memory_fill(const CTranslationRecord& record) {
    // An empty target isn't enough: a unit flagged as having its source for target counts as done.
    return record.target.empty() && (record.flags & RECORD_TARGET_IS_SOURCE) == 0;
}

std::vector<MEMORY_FILL_UNIT> memory_fill_units(const CDataFile& file, int first_row) {
    std::vector<MEMORY_FILL_UNIT> units;
    const int rows = static_cast<int>(file.records.size());
    // A negative first row starts at 0, and one past the end yields no units. Translated units are
    // listed too, so the progress total covers them.
    for (int row = std::max(first_row, 0); row < rows; ++row) {
        const CTranslationRecord& record = file.records[static_cast<std::size_t>(row)];
        units.push_back({row, record.id, needs_memory_fill(record)});
    }
    return units;
}

MEMORY_FILL_RESULT find_memory_fills(CProjectFile& project, const CDataFile& file,
                                     const std::vector<MEMORY_FILL_UNIT>& units, CTMSearchTaskManager& memory,
                                     CTaskProgress& progress) {
    MEMORY_FILL_RESULT result;
    progress.set_total(units.size());
    // The position advances after translated units as well, because continue still runs the loop's
    // step; break skips it.
    for (std::size_t passed = 0; passed < units.size() && !progress.stop_requested();
         ++passed, progress.set_position(passed)) {
        const MEMORY_FILL_UNIT& unit = units[passed];
        if (!unit.untranslated)
            continue;
        // Set before the lookup, so it also names a unit without a match. If rows 4 and 6 are
        // untranslated, 5 is translated and 6 finds nothing, the result holds a fill for 4 and a
        // last row of 6.
        result.last_row = unit.row;
        std::optional<std::string> translation = best_translation(project, file, unit, memory);
        if (!translation)
            break;
        result.fills.push_back({unit.row, unit.id, std::move(*translation)});
    }
    return result;
}

std::size_t apply_memory_fills(CSentenceCommit& commit, const CDataFile& file, const MEMORY_FILL_RESULT& result) {
    std::size_t changed = 0;
    for (const MEMORY_FILL& fill : result.fills) {
        const auto row = static_cast<std::size_t>(fill.row);
        // The size check comes first, since the file may have fewer rows than at the snapshot and
        // the other tests index into it.
        if (row >= file.records.size() || file.records[row].id != fill.id || !needs_memory_fill(file.records[row]))
            continue;
        if (commit.commit_target(fill.row, TARGET_CONTENT{fill.translation, {}}))
            ++changed;
    }
    return changed;
}

}  // namespace qelt
