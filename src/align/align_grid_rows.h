#pragma once
// The rows of the alignment grid over the records of an alignment file, without a window: row r
// shows the record the row table names. The keyboard edits that shift one column's texts between
// rows stop at the next marked record, so a pair the translator fixed stays as it is; marks and
// notes never move with them. Row deletion and the mark commands of the row menu keep the row
// table in step with the records. Every edit that changes a record marks the file modified.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/align_marks.h"
#include "project/align_file.h"

namespace qelt {

// Column ids of the alignment grid.
enum ALIGN_COLUMN : std::uint32_t {
    ALIGN_COLUMN_MARK = 1,
    ALIGN_COLUMN_NUMBER = 2,
    ALIGN_COLUMN_SOURCE = 3,
    ALIGN_COLUMN_TARGET = 4,
    ALIGN_COLUMN_NOTE = 5,
};

// The record's text in a text column; null for any other column.
std::string* align_cell_text(CSentenceRecord& record, std::uint32_t column);
// Empty once space, tab, CR and LF are trimmed from both ends.
bool is_blank_cell(std::string_view text);

class CAlignGridRows {
public:
    // The table is the grid's own: row r shows file.pairs[rows[r]].
    CAlignGridRows(CAlignFile& file, std::vector<std::size_t>& rows) : file_(file), rows_(rows) {}

    std::size_t count() const { return rows_.size(); }
    // Null for a row out of range or one whose index names no record.
    CSentenceRecord* record(std::size_t row) const;
    // The first row after `row` whose record is marked, else count().
    std::size_t region_end(std::size_t row) const;

    // Whether an edited text of a text column, trimmed of space, tab, CR and LF, differs from the
    // stored text.
    bool changes_cell_text(std::size_t row, std::uint32_t column, std::string_view text) const;
    // Stores such a text; true when it differed. The marks stay as they are.
    bool set_cell_text(std::size_t row, std::uint32_t column, std::string_view text);

    // Insert: a blank cell at the row in the source or target column; the column's texts below it
    // move down one row as far as the region's end, into the blank cells the region ends with or,
    // when there are none, into a new empty record at the region's end. False when nothing moved.
    bool insert_blank_cell(std::size_t row, std::uint32_t column);
    // Alt+Enter in a cell whose text (as edited) has a non-blank character on each side of the
    // caret (a byte offset): the part after the caret, trimmed, goes into a blank cell opened
    // below; the row keeps the part before it. Returns that part, untrimmed, for the editor.
    std::optional<std::string> split_cell(std::size_t row, std::uint32_t column, std::string_view text,
                                          std::size_t caret);
    // Takes the cell's text away; the texts below it move up one row as far as the region's end,
    // whose last cell is left empty.
    bool remove_cell_text(std::size_t row, std::uint32_t column);
    // Delete at the end of a cell: the next row's text of the column, unless its record is
    // marked, joins the text (as edited) and the texts below move up. Returns the joined text,
    // which starts with the text as edited.
    std::optional<std::string> join_next_cell(std::size_t row, std::uint32_t column, std::string_view text);
    // Alt+Up (-1) or Alt+Down (+1): a non-blank cell of a text column changes places with the
    // blank cell next to it, whatever the marks. Returns the row the text moved to.
    std::optional<std::size_t> move_cell_text(std::size_t row, std::uint32_t column, int direction);

    // Makes the mark the only one of each selected row's record; true when a record changed.
    bool set_rows_mark(const std::vector<std::size_t>& selected, ALIGN_FLAGS mark);
    // Clears the marks of each selected row's record; true when a record changed.
    bool clear_rows_marks(const std::vector<std::size_t>& selected);
    // Deletes the records of the selected rows; the remaining rows keep their order and show the
    // same records as before.
    void delete_rows(const std::vector<std::size_t>& selected);

private:
    std::string& cell(std::size_t row, std::uint32_t column) const;
    // The column's texts of rows first..last-1 move down one row, the last of them into row
    // last, whose text they replace; row first is left empty.
    void shift_down(std::size_t first, std::size_t last, std::uint32_t column);
    // The text of row first goes; those of rows first+1..last-1 move up one row, and row last-1
    // is left empty.
    void shift_up(std::size_t first, std::size_t last, std::uint32_t column);
    // A new empty record shown at row `at`, before the record that row showed (at the end when at
    // is count()).
    void insert_empty_row(std::size_t at);
    void set_modified() { file_.modified = true; }

    CAlignFile& file_;
    std::vector<std::size_t>& rows_;
};

}  // namespace qelt
