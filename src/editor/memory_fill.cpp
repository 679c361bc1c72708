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
std::optional<std::string> best_translation(CProjectFile& project, const CDataFile& file, std::size_t index,
                                            CTMSearchTaskManager& memory) {
    std::mutex lock;
    std::vector<CReferenceSentenceRecord> found;
    memory.search(project, file, index, [&](const CReferenceSentenceRecord& match) {
        const std::lock_guard guard(lock);
        found.push_back(match);
    });
    memory.wait_all();
    CMemoryMatchList matches;
    matches.set_current_unit(&file, file.records[index].id);
    matches.add(found);
    if (matches.best() == nullptr)
        return std::nullopt;
    return matches.best()->target;
}

}  // namespace

bool needs_memory_fill(const CTranslationRecord& record) {
    return record.target.empty() && (record.flags & RECORD_TARGET_IS_SOURCE) == 0;
}

MEMORY_FILL_RESULT find_memory_fills(CProjectFile& project, const CDataFile& file, int first_row,
                                     CTMSearchTaskManager& memory, CTaskProgress& progress) {
    MEMORY_FILL_RESULT result;
    const int rows = static_cast<int>(file.records.size());
    const int first = std::max(first_row, 0);
    progress.set_total(static_cast<std::uint64_t>(std::max(rows - first, 0)));
    for (int row = first; row < rows && !progress.stop_requested(); ++row, progress.set_position(row - first)) {
        const CTranslationRecord& record = file.records[static_cast<std::size_t>(row)];
        if (!needs_memory_fill(record))
            continue;
        result.last_row = row;
        std::optional<std::string> translation = best_translation(project, file, static_cast<std::size_t>(row), memory);
        if (!translation)
            break;
        result.fills.emplace_back(row, std::move(*translation));
    }
    return result;
}

std::size_t apply_memory_fills(CSentenceCommit& commit, const MEMORY_FILL_RESULT& result) {
    std::size_t changed = 0;
    for (const auto& [row, translation] : result.fills) {
        if (commit.commit_target(row, TARGET_CONTENT{translation, {}}))
            ++changed;
    }
    return changed;
}

}  // namespace qelt
