/*
 * Edits alignment records through a table in which each row holds an index into the file's record
 * list. Shifting texts moves strings between records and leaves flags and table alone, while
 * inserting or deleting records also renumbers the table so that the other rows go on naming the
 * same records. Splitting and joining are built from the blank-cell insertion and the cell
 * removal, followed by storing the texts involved. The public edits check row and column first,
 * because the private cell and shift helpers dereference without checking.
 */
#include "align/align_grid_rows.h"

#include <algorithm>
#include <utility>

#include "textcore/spacing.h"

namespace qelt {

namespace {

bool is_shifting_column(std::uint32_t column) {
    return column == ALIGN_COLUMN_SOURCE || column == ALIGN_COLUMN_TARGET;
}

bool is_text_column(std::uint32_t column) {
    return is_shifting_column(column) || column == ALIGN_COLUMN_NOTE;
}

// Where a record keeps the cell of a text column; null for any other column.
std::string CSentenceRecord::*cell_member(std::uint32_t column) {
    switch (column) {
    case ALIGN_COLUMN_SOURCE: return &CSentenceRecord::source;
    case ALIGN_COLUMN_TARGET: return &CSentenceRecord::target;
    case ALIGN_COLUMN_NOTE: return &CSentenceRecord::note;
    default: return nullptr;
    }
}

}  // namespace

std::string* align_cell_text(CSentenceRecord& record, std::uint32_t column) {
    std::string CSentenceRecord::*const member = cell_member(column);
    return member ? &(record.*member) : nullptr;
}

bool is_blank_cell(std::string_view text) {
    return trim_spaces(text).empty();
}

CSentenceRecord* CAlignGridRows::record(std::size_t row) const {
    // Two checks: the row may lie past the table, and the table may hold an index past the
    // records. The returned pointer goes into the record vector, so inserting or deleting records
    // can invalidate it.
    if (row >= rows_.size() || rows_[row] >= file_.pairs.size())
        return nullptr;
    return &file_.pairs[rows_[row]];
}

std::size_t CAlignGridRows::region_end(std::size_t row) const {
    const std::vector<CSentenceRecord>& records = file_.pairs;
    // The search starts below the row, so the row's own mark does not matter and the result for a
    // valid row is at least row + 1. With six rows and marks on rows 0 and 4, row 1 gives 4 and
    // row 4 gives 6.
    for (std::size_t next = row + 1; next < rows_.size(); ++next) {
        const std::size_t index = rows_[next];
        if (index < records.size() && is_marked(records[index]))
            return next;
    }
    return rows_.size();
}

std::string& CAlignGridRows::cell(std::size_t row, std::uint32_t column) const {
    // Needs a row with a record and a text column; both pointers are dereferenced unchecked.
    return *align_cell_text(*record(row), column);
}

// A region holds up to tens of thousands of rows: each text is moved once, through the row table
// straight into its record, and only the cell that was given up frees its text.
void CAlignGridRows::shift_down(std::size_t first, std::size_t last, std::uint32_t column) {
    std::string CSentenceRecord::*const member = cell_member(column);
    std::vector<CSentenceRecord>& records = file_.pairs;
    // Runs from the bottom up so that each text is moved on before its cell is overwritten. The
    // row `last` must already exist. With first 2 and last 4, row 3 goes to 4, row 2 to 3, and row
    // 2 is cleared.
    for (std::size_t r = last; r > first; --r)
        records[rows_[r]].*member = std::move(records[rows_[r - 1]].*member);
    (records[rows_[first]].*member).clear();
}

void CAlignGridRows::shift_up(std::size_t first, std::size_t last, std::uint32_t column) {
    std::string CSentenceRecord::*const member = cell_member(column);
    std::vector<CSentenceRecord>& records = file_.pairs;
    // Runs from the top down, the reverse of shift_down, for the same reason. `last` is exclusive
    // and must exceed `first`; when the range is a single row, the loop does nothing and that row
    // is just cleared.
    for (std::size_t r = first + 1; r < last; ++r)
        records[rows_[r - 1]].*member = std::move(records[rows_[r]].*member);
    (records[rows_[last - 1]].*member).clear();
}

bool CAlignGridRows::changes_cell_text(std::size_t row, std::uint32_t column, std::string_view text) const {
    CSentenceRecord* edited = record(row);
    const std::string* stored = edited ? align_cell_text(*edited, column) : nullptr;
    // Only the edited text is trimmed. A stored "ab " therefore differs from an edited "ab " and
    // would be replaced by "ab".
    return stored && *stored != trim_spaces(text);
}

bool CAlignGridRows::set_cell_text(std::size_t row, std::uint32_t column, std::string_view text) {
    if (!changes_cell_text(row, column, text))
        return false;
    cell(row, column) = trim_spaces(text);
    set_modified();
    return true;
}

bool CAlignGridRows::insert_blank_cell(std::size_t row, std::uint32_t column) {
    if (!is_shifting_column(column) || !record(row))
        return false;
    const std::size_t end = region_end(row);
    // The blank cells that close the region take the texts pushed down; without any, a new
    // record at the region's end does.
    std::size_t free_row = end;
    // Stops at row + 1 at the latest, so there is a cell below to push into. For rows 2 to 5
    // holding A, B, blank, blank and an insertion at 2, free_row goes from 6 to 4; A and B move to
    // rows 3 and 4, and row 5 is untouched.
    while (free_row - 1 > row && is_blank_cell(cell(free_row - 1, column)))
        --free_row;
    // Reached when the region's last cell holds text or the row is the region's only one. The new
    // record then appears at row `end`, ahead of the marked row that closed the region.
    if (free_row == end)
        insert_empty_row(end);
    shift_down(row, free_row, column);
    set_modified();
    return true;
}

void CAlignGridRows::insert_empty_row(std::size_t at) {
    std::vector<CSentenceRecord>& records = file_.pairs;
    if (at >= rows_.size()) {
        records.emplace_back();
        rows_.push_back(records.size() - 1);
        return;
    }
    // The new record takes over this index, and table entries at or above it go up by one before
    // the new entry is added, which would otherwise be raised too. Table {0,2,3} with `at` 1
    // becomes {0,3,4} and then {0,2,3,4}.
    const std::size_t index = rows_[at];
    records.emplace(records.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t& shown : rows_) {
        if (shown >= index)
            ++shown;
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), index);
}

std::optional<std::string> CAlignGridRows::split_cell(std::size_t row, std::uint32_t column, std::string_view text,
                                                      std::size_t caret) {
    if (caret > text.size())
        return std::nullopt;
    const std::string_view before = text.substr(0, caret);
    const std::string_view after = text.substr(caret);
    // The insertion is tested last, so a refused split changes nothing. `text` must not view a
    // record's string, because the insertion moves those strings while both parts are still read
    // afterwards.
    if (is_blank_cell(before) || is_blank_cell(after) || !insert_blank_cell(row, column))
        return std::nullopt;
    cell(row + 1, column) = trim_spaces(after);
    // The row's part is stored at once as well: the editor commits the same text later, and an
    // editor closed without committing then loses nothing.
    cell(row, column) = trim_spaces(before);
    return std::string(before);
}

bool CAlignGridRows::remove_cell_text(std::size_t row, std::uint32_t column) {
    if (!is_shifting_column(column) || !record(row))
        return false;
    shift_up(row, region_end(row), column);
    set_modified();
    return true;
}

std::optional<std::string> CAlignGridRows::join_next_cell(std::size_t row, std::uint32_t column,
                                                          std::string_view text) {
    const CSentenceRecord* next = record(row + 1);
    if (!is_shifting_column(column) || !record(row) || !next || is_marked(*next))
        return std::nullopt;
    // Taken out before the removal, whose shift overwrites this cell. As the next record is
    // unmarked, both rows share a region end. A blank text adds nothing, yet the texts below still
    // move up.
    const std::string moved_up = std::move(cell(row + 1, column));
    remove_cell_text(row + 1, column);
    std::string joined(text);
    const std::string_view appended = trim_spaces(moved_up);
    if (!appended.empty())
        append_with_space(joined, appended);
    cell(row, column) = trim_spaces(joined);
    return joined;
}

std::optional<std::size_t> CAlignGridRows::move_cell_text(std::size_t row, std::uint32_t column, int direction) {
    if (!is_text_column(column) || (direction != -1 && direction != 1) || !record(row))
        return std::nullopt;
    if (direction < 0 ? row == 0 : row + 1 >= rows_.size())
        return std::nullopt;
    const std::size_t neighbour = direction < 0 ? row - 1 : row + 1;
    if (!record(neighbour) || is_blank_cell(cell(row, column)) || !is_blank_cell(cell(neighbour, column)))
        return std::nullopt;
    // The neighbour is known to be blank, so no text is lost; any blanks it held land in the row.
    std::swap(cell(row, column), cell(neighbour, column));
    set_modified();
    return neighbour;
}

bool CAlignGridRows::set_rows_mark(const std::vector<std::size_t>& selected, ALIGN_FLAGS mark) {
    bool changed = false;
    for (const std::size_t row : selected) {
        // The marking call stands before `|| changed`, so rows after the first change are still
        // marked.
        if (CSentenceRecord* marked = record(row))
            changed = set_align_mark(*marked, mark) || changed;
    }
    if (changed)
        set_modified();
    return changed;
}

bool CAlignGridRows::clear_rows_marks(const std::vector<std::size_t>& selected) {
    bool changed = false;
    for (const std::size_t row : selected) {
        if (CSentenceRecord* marked = record(row))
            changed = clear_align_marks(*marked) || changed;
    }
    if (changed)
        set_modified();
    return changed;
}

void CAlignGridRows::delete_rows(const std::vector<std::size_t>& selected) {
    std::vector<bool> deleted_row(rows_.size(), false);
    std::vector<std::size_t> indices;
    for (const std::size_t row : selected) {
        // Rows without a record and rows selected twice are passed over, so each row adds its
        // index once.
        if (!record(row) || deleted_row[row])
            continue;
        deleted_row[row] = true;
        indices.push_back(rows_[row]);
    }
    if (indices.empty())
        return;
    std::sort(indices.begin(), indices.end());
    file_.delete_records(indices);
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (deleted_row[row])
            continue;
        const std::size_t index = rows_[row];
        // Counts the deleted indices below this one, which needs them sorted. With 1 and 3
        // deleted, a row naming record 4 now names 2. Writing in place works because `kept` never
        // passes `row`.
        const auto below = std::lower_bound(indices.begin(), indices.end(), index) - indices.begin();
        rows_[kept++] = index - static_cast<std::size_t>(below);
    }
    rows_.resize(kept);
    set_modified();
}

}  // namespace qelt
