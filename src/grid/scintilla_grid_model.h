#pragma once
// The editing rules of grids whose text cells are typed values measured and painted as styled
// text and edited by source-style editors: which editor a cell gets, how a cell's UTF-8 or UTF-16
// value reaches it and goes back in the same form, the row-wide commit of grids that keep every
// editor of the current row open, and the refresh after the records changed underneath.

#include "grid/grid_editor_model.h"

#include <functional>
#include <optional>
#include <string>

namespace qelt::grid {

// What changed under a grid's rows, for refresh().
enum REFRESH_KIND : int {
    REFRESH_REPLACED = 1,  // new records: back to the top, the first row current
    REFRESH_REMOVED = 2,   // fewer records: no current row
    REFRESH_CHANGED = 3,   // the same records changed in place
    REFRESH_EDITING = 4,   // changed in place while an edit may be open: the current cell is kept
};

// The display position a kind-4 refresh reopens when no column was current: the target column.
inline constexpr int DEFAULT_EDIT_POSITION = 3;

class CScintillaTextGridModel : public CGridEditorModel {
public:
    // A view's own editor for a column, else the shared styled-text editor for editable styled
    // columns, else the default editors.
    CGridInplaceEditor* create_editor(const CGridColumn& binding) override;
    // With row_mode, every shown and modified editor of the current row is committed in order;
    // the first refusal stops it. A committed editor is loaded again from what was stored.
    bool end_edit() override;
    // With row_mode, Enter moves down like the Down key and Ctrl+Enter does nothing.
    void on_key_down(GRID_KEY key, KEY_MODIFIERS modifiers) override;

    // Registers an editor the view made itself, so that it moves and commits with the row.
    void add_editor(CGridInplaceEditor* editor) { editors_.push_back(editor); }
    // The display position begin_edit opens as the current cell.
    void set_current_column(int position) { current_column_ = position; }
    // An editor of the current row that took the keyboard becomes the current cell.
    void focus_editor(CGridInplaceEditor& editor) {
        open_editor_ = &editor;
        current_column_ = editor.column;
    }
    // Hides every editor without committing; none is current.
    void close_editors() {
        hide_editors();
        open_editor_ = nullptr;
    }
    // The value a styled cell shows: an open editor's text on the current row, else the column's
    // UTF-8 or UTF-16 value; nothing for another type.
    std::optional<CELL_VALUE> styled_cell_value(const CGridColumn& binding, std::size_t row);
    void refresh(int kind);

    // The view's own editor of a column, or null.
    std::function<CGridInplaceEditor*(const CGridColumn& binding)> own_editor;
    // Makes the shared styled-text editor.
    std::function<CGridInplaceEditor*()> make_styled_editor;
    // Lets the view load a cell itself; false hands the cell's typed value to the editor.
    std::function<bool(CGridInplaceEditor& editor, const CGridColumn& binding, int row)> load_own_cell;

protected:
    void load_special_cell(CGridInplaceEditor& editor, const CGridColumn& binding, int row) override;

private:
    void forget_row_heights();

    CGridInplaceEditor* styled_editor_ = nullptr;
    std::string editor_text_;
};

}  // namespace qelt::grid
