#pragma once
// The rules of the "项目记忆库" page without its window: what a row's cells show, how an edit of a
// cell changes the project memory, how the rows follow deleted records, how the rows sort and
// how find walks them. Rows are positions in the memory's record vector.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task_runner.h"
#include "base/worker_pool.h"
#include "projectview/row_index.h"
#include "search/row_search.h"
#include "textcore/regex_text.h"

namespace qelt {

class CDynamicTMDatabase;
class CProjectFile;

enum MEMORY_VIEW_COLUMN : std::uint32_t {
    MEMORY_COLUMN_NUMBER = 1,
    MEMORY_COLUMN_SOURCE = 2,
    MEMORY_COLUMN_TARGET = 3,
    MEMORY_COLUMN_NOTE = 4,
};

inline constexpr const char* MEMORY_SOURCE_EMPTY = "原文为空。";
inline constexpr const char* MEMORY_TARGET_EMPTY = "译文为空。";

// The text of a record's column: the decoded source or target, or the note; empty for a record
// out of range.
std::string memory_cell_text(const CDynamicTMDatabase& memory, std::size_t record, std::uint32_t column);

// Stores a typed cell into the project memory, trimmed (the source and target also folded as the
// lookups fold them), under the memories' lock, so that lookups on other threads never read a
// half-changed memory. Returns the refusal text, empty when accepted; `changed` tells whether
// the record changed (the memory is then marked modified).
std::string edit_memory_cell(CProjectFile& project, std::size_t record, std::uint32_t column, std::string_view text,
                             bool& changed);

// Deletes the records of the rows from the project memory, in one pass that keeps the order of
// the others, and takes the rows out of the index, every remaining index lowered by the number of
// deleted records before it. Returns the number of records deleted.
std::size_t delete_memory_rows(CProjectFile& project, ROW_INDEX& index, std::vector<std::size_t> rows);

// Empties the project memory (both vocabularies and every record) under the memories' lock and
// marks it and the project modified.
void clear_project_memory(CProjectFile& project);

// The index sorted by the column's decoded text (bytewise), ties by the target codes, then by
// the rows' order in the index. Each text is decoded once, in parallel on the pool; the memory is
// read under its shared lock for the whole sort. None when the task was asked to stop before the
// order was known. `decoded` is told once every text is decoded, before the order is made (tests
// hold the sort there).
std::optional<ROW_INDEX> sorted_memory_rows(CProjectFile& project, const ROW_INDEX& index, std::uint32_t column,
                                            CTaskProgress& progress, CWorkerPool& pool = CWorkerPool::shared(),
                                            const std::function<void()>& decoded = {});

// The project window's find over the rows from `from`, with the field bits of the flags choosing
// source, target and note; the memory is read under its shared lock. The error text is set when
// the expression engine gave up on a row. The step follows the walk and can end it, as
// find_index_row's does.
std::optional<ROW_MATCH> find_memory_row(CProjectFile& project, const ROW_INDEX& index, std::uint32_t flags,
                                         std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                         int from, std::string& error, const READ_STEP& step = {});

}  // namespace qelt
