/*
 * Keeps track of the current cell, places the editors over cells and writes typed values back to
 * the records. Editors are created on first use through hooks and then shared between columns.
 * on_key_down and on_click_cell commit the open editor through end_edit before they move, and a
 * refusal stops them with the editor still open. After a move, begin_edit loads, shows and hides
 * editors for the new cell. In row_mode a move opens the new cell's editor at once and the other
 * editors follow to the new row; otherwise an editor opens on F2, Del, a typed character or a
 * double click.
 */
#include "grid/grid_editor_model.h"

#include "grid/edit_target.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt::grid {

// Places the pick list under its cell, aligned to the right edge and at least as wide as the cell.
// For a cell from 100,140 to 200,160 with text width 150, 3 labels, max_rows 8 and item height 16,
// the list is 48 + 6 high and spans 49,159 to 199,213. In a client area 200 high it flips above
// the cell, to top 86 and bottom 140.
GRID_RECT pick_list_rect(const GRID_RECT& cell, int text_width, std::size_t label_count, std::uint32_t max_rows,
                         int item_height, int client_height) {
    // A list without labels, or with max_rows 0, still gets the height of one row.
    const std::size_t rows = max_rows == 0 || label_count == 0 ? 1 : std::min<std::size_t>(label_count, max_rows);
    const int height = static_cast<int>(rows) * item_height;
    GRID_RECT rect;
    rect.right = cell.right - 1;
    rect.left = cell.right - std::max(cell.width(), text_width) - 1;
    rect.top = cell.bottom - 1;
    rect.bottom = rect.top + height + 6;
    // The list flips only if there is at least as much room above as below; otherwise it stays
    // below and may run past the client area.
    if (rect.bottom > client_height && cell.top >= client_height - cell.bottom) {
        rect.bottom = cell.top;
        rect.top = cell.top - height - 6;
    }
    return rect;
}

const std::u16string& CTypeAhead::type(char16_t c, std::uint64_t now_ms) {
    // A pause of more than 2000 ms starts a new prefix: a at 1000 and b at 2500 give "ab", then c
    // at 4501 gives "c". The subtraction is unsigned, so a clock that steps backwards wraps to a
    // huge pause and clears the prefix too.
    if (now_ms - last_ms_ > 2000)
        prefix_.clear();
    last_ms_ = now_ms;
    // Characters past the 32nd are dropped, but they have already renewed the time, so steady
    // typing keeps the prefix alive.
    if (prefix_.size() < 32)
        prefix_.push_back(c);
    return prefix_;
}

// Returns the shared editor for this kind of column, or null if the column cannot be edited in
// place. A hook that returns null leaves the slot empty, so the next call tries again.
CGridInplaceEditor* CGridEditorModel::create_editor(const CGridColumn& binding) {
    // Rich-text columns must be tested first, because they also satisfy the plain COLUMN_EDITING
    // test below and would get a plain editor.
    if (binding.has_all(COLUMN_EDITING | COLUMN_RICH_TEXT)) {
        if (!rich_text_editor_ && editor_hooks.make_rich_text_editor) {
            rich_text_editor_ = editor_hooks.make_rich_text_editor();
            if (rich_text_editor_)
                editors_.push_back(rich_text_editor_);
        }
        return rich_text_editor_;
    }
    if (!binding.has_all(COLUMN_EDITING) || !editor_hooks.make_editor)
        return nullptr;
    const bool multi_line = binding.has(COLUMN_AUTO_HEIGHT);
    // The slot is a reference to the member, so the assignment below stores the new editor for
    // reuse.
    CGridInplaceEditor*& slot = multi_line ? multi_line_editor_ : single_line_editor_;
    if (!slot) {
        slot = editor_hooks.make_editor(multi_line);
        if (slot)
            editors_.push_back(slot);
    }
    return slot;
}

void CGridEditorModel::load_editor(CGridInplaceEditor& editor, int row, int position) {
    // Parking the editor far outside first means that it stays out of sight if get_cell_rect finds
    // no place for the cell further down.
    editor.move_to_cell({-10000, -10000, -9999, -9999});
    if (row >= 0 && position >= 0) {
        const CGridColumn* binding = get_column(position);
        if (binding && binding->has(COLUMN_NOT_PLAIN_TEXT)) {
            load_special_cell(editor, *binding, row);
        } else if (binding) {
            editor.binding = binding;
            if (editor_hooks.prepare_editor)
                editor_hooks.prepare_editor(editor, *binding);
            const std::size_t r = static_cast<std::size_t>(row);
            // A value-list cell is handed over as a label index without text, any other cell as
            // its text with index -1.
            if (binding->is_value_list())
                editor.set_wide_text(*binding, std::nullopt,
                                     static_cast<int>(binding->get_value_index(data_source(), r)));
            else
                editor.set_wide_text(*binding, binding->get_cell_text(data_source(), r, false), -1);
        }
    }
    // Row and column are recorded even if no text was loaded, since begin_edit and
    // reposition_editors go by them.
    editor.row = row;
    editor.column = position;
    GRID_RECT rect;
    if (row >= 0 && get_cell_rect(rect, static_cast<std::size_t>(row), position)) {
        editor.move_to_cell(rect);
        editor.select_all();
    }
}

// Makes the given cell the one being edited. The editors are first sorted into those to place and
// those to hide, and only then changed. With open false the cell's own editor is hidden and
// open_editor_ becomes null.
void CGridEditorModel::begin_edit(int row, int position, bool open, bool focus) {
    const CGridColumn* binding = get_column(position);
    CGridInplaceEditor* chosen = binding ? create_editor(*binding) : nullptr;
    struct PLACE {
        CGridInplaceEditor* editor;
        int position;
    };
    std::vector<PLACE> places;
    std::vector<CGridInplaceEditor*> hides;
    if (chosen) {
        if (open)
            places.push_back({chosen, position});
        else
            hides.push_back(chosen);
    }
    for (CGridInplaceEditor* editor : editors_) {
        if (editor == chosen)
            continue;
        if (!row_mode) {
            if (editor->visible)
                hides.push_back(editor);
            continue;
        }
        // In row_mode the other editors move along to the new row in their own columns. One
        // already visible on this row is left alone, because reloading would overwrite its
        // contents; one without a valid column, or whose column has width 0, is skipped.
        if ((editor->visible && editor->row == row) || editor->column < 0 || editor->column >= column_count() ||
            header.visible_leaves()[static_cast<std::size_t>(editor->column)]->width == 0)
            continue;
        places.push_back({editor, editor->column});
    }
    // Each editor is loaded and positioned before it is shown, so it does not appear with the
    // previous cell's contents.
    for (const PLACE& place : places) {
        load_editor(*place.editor, row, place.position);
        if (row_mode && !place.editor->visible) {
            place.editor->show(true);
            place.editor->visible = true;
        }
    }
    for (CGridInplaceEditor* editor : hides) {
        editor->show(false);
        editor->visible = false;
    }
    CGridInplaceEditor* new_open = open ? chosen : nullptr;
    if (new_open != open_editor_) {
        open_editor_ = new_open;
        if (new_open && !new_open->visible) {
            new_open->show(true);
            new_open->visible = true;
        }
    }
    if (focus) {
        if (open_editor_) {
            open_editor_->visible = true;
            open_editor_->set_focus();
        } else if (editor_hooks.focus_body) {
            editor_hooks.focus_body();
        }
    }
    if (row >= 0)
        ensure_cell_visible(static_cast<std::size_t>(row), position);
}

// True means the caller may move on, which includes having nothing open to commit. The editor is
// not closed here; that is left to begin_edit or close_editor.
bool CGridEditorModel::end_edit() {
    if (current_row_ < 0 || current_column_ < 0 || !open_editor_)
        return true;
    open_editor_->hide_pick_list();
    const CGridColumn* binding = get_column(current_column_);
    if (!binding)
        return true;
    return commit_editor(*binding, current_row_, *open_editor_);
}

bool CGridEditorModel::commit_editor(const CGridColumn& binding, int row, CGridInplaceEditor& editor) {
    // An untouched editor writes nothing, so just passing through a cell leaves its record alone.
    if (!editor.modified)
        return true;
    // An engaged optional is a refusal even if its text is empty. Columns with only
    // COLUMN_OWN_EDITING store nothing here and count as accepted.
    std::optional<std::u16string> refusal;
    if (binding.has(COLUMN_RICH_TEXT | COLUMN_STYLED_TEXT)) {
        refusal = commit_typed_text(binding, row, editor);
    } else if (!binding.has(COLUMN_OWN_EDITING)) {
        const std::size_t r = static_cast<std::size_t>(row);
        if (binding.is_value_list())
            refusal = binding.set_cell_int(data_source(), r, editor.get_selected_index());
        else
            refusal = binding.set_cell_text(data_source(), r, editor.get_text());
    }
    if (refusal) {
        refuse(editor, *refusal);
        return false;
    }
    // Reached only on acceptance; after a refusal modified stays set, so the next end_edit tries
    // to store the value again.
    editor.modified = false;
    return true;
}

std::optional<std::u16string> CGridEditorModel::commit_typed_text(const CGridColumn& binding, int row,
                                                                CGridInplaceEditor& editor) {
    // An emptied editor stores the empty text; only an editor that cannot be read keeps the row.
    const std::optional<std::string> text = editor.get_utf8_text();
    // A failed read is reported like a refused value, which keeps the editor open and the record
    // unchanged.
    if (!text)
        return utf8_view_to_wide(EDITOR_READ_ERROR);
    const std::size_t r = static_cast<std::size_t>(row);
    if (!editor.wide_value)
        return binding.set_cell_value(data_source(), r, {VALUE_NARROW_TEXT, *text});
    const std::u16string wide = utf8_to_wide_replacing(*text);
    // The length is in bytes without a terminator, so "ab" gives 4. The view points into a local
    // string, so a setter that keeps the value must copy the bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
    return binding.set_cell_value(data_source(), r, {VALUE_WIDE_TEXT, bytes});
}

// Loads rich-text cells only; for styled-text and own-editing columns it returns without touching
// the editor.
void CGridEditorModel::load_special_cell(CGridInplaceEditor& editor, const CGridColumn& binding, int row) {
    if (!binding.has(COLUMN_RICH_TEXT) || !binding.data)
        return;
    const std::optional<CELL_VALUE> value =
        binding.data->get_value(data_source(), static_cast<std::size_t>(row), binding.id);
    if (!value || value->type != VALUE_NARROW_TEXT)
        return;
    editor.binding = &binding;
    // Makes commit_typed_text send the value back as VALUE_NARROW_TEXT, the type it was read as.
    editor.wide_value = false;
    editor.set_text(binding, value->bytes);
}

// An empty refusal shows no box. The focus is set last, because a message box takes it away from
// the editor.
void CGridEditorModel::refuse(CGridInplaceEditor& editor, const std::u16string& refusal) {
    if (!refusal.empty() && editor_hooks.show_refusal)
        editor_hooks.show_refusal(refusal);
    editor.set_focus();
}

void CGridEditorModel::hide_editors() {
    for (CGridInplaceEditor* editor : editors_) {
        if (!editor->visible)
            continue;
        editor->show(false);
        editor->visible = false;
    }
}

// Nothing is committed here, so a caller that wants to keep typed text must call end_edit first.
void CGridEditorModel::close_editor() {
    hide_editors();
    open_editor_ = nullptr;
}

void CGridEditorModel::reposition_editors() {
    for (CGridInplaceEditor* editor : editors_) {
        if (!editor->visible)
            continue;
        GRID_RECT row_rect;
        if (editor->row < 0 || !get_row_rect(row_rect, static_cast<std::size_t>(editor->row)) ||
            editor->column >= column_count()) {
            // Out of view: parked above the client area with its size kept, back when it scrolls in.
            const GRID_RECT& old = editor->cell_rect;
            // An editor at 10,50 to 110,70 is parked at 10,-10020 to 110,-10000.
            editor->move_to_cell({old.left, -10000 - old.height(), old.right, -10000});
            continue;
        }
        GRID_RECT rect;
        // Moving only on a real change spares the editor needless moves while the grid scrolls.
        if (get_cell_rect(rect, static_cast<std::size_t>(editor->row), editor->column) && !(rect == editor->cell_rect))
            editor->move_to_cell(rect);
    }
}

// Columns of width 0 do not count, so Tab and the arrow keys never stop on a cell that cannot be
// seen. The position is used as an index only after get_column has found a binding for it.
bool CGridEditorModel::is_editable_column(int position) {
    const CGridColumn* binding = get_column(position);
    return binding && binding->has_all(COLUMN_EDITING) &&
           header.visible_leaves()[static_cast<std::size_t>(position)]->width != 0;
}

int CGridEditorModel::get_first_editable_column() {
    return get_next_editable_column(-1);
}

int CGridEditorModel::get_last_editable_column() {
    return get_previous_editable_column(column_count());
}

// The search excludes the given position and returns -1 when nothing is left. With columns 1 and 3
// editable, 3 leads to 1, and 1 leads to -1.
int CGridEditorModel::get_previous_editable_column(int position) {
    for (int p = std::min(position, column_count()) - 1; p >= 0; --p)
        if (is_editable_column(p))
            return p;
    return -1;
}

int CGridEditorModel::get_next_editable_column(int position) {
    for (int p = std::max(position, -1) + 1; p < column_count(); ++p)
        if (is_editable_column(p))
            return p;
    return -1;
}

// With a selection manager the row change goes through select_row, so that the selection is
// handled along with the current row.
void CGridEditorModel::set_current_cell_row(int row) {
    if (selection_)
        select_row(row, false, false, false);
    else
        set_current_row(row, false, true, true);
}

void CGridEditorModel::on_key_down(GRID_KEY key, KEY_MODIFIERS modifiers) {
    if (current_row_ < 0 || current_column_ < 0) {
        on_navigation_key(key, modifiers);
        return;
    }
    // A refused value keeps the editor and drops the key.
    if (!end_edit())
        return;
    // The old cell decides at the end whether begin_edit is needed. Del and F2 leave the cell as
    // it is and call begin_edit themselves, so it does not run twice.
    const int old_row = current_row_;
    const int old_column = current_column_;
    const int last_row = static_cast<int>(row_count()) - 1;
    switch (key) {
    case GRID_KEY::tab:
    case GRID_KEY::enter:
        // Tab wraps between rows. With columns 1 and 3 editable, Tab goes from row 2, column 3 to
        // row 3, column 1, and Shift+Tab goes back. The column is set before the row, so that
        // everything set_current_cell_row triggers sees the final cell. At the grid's ends nothing
        // changes.
        if (key == GRID_KEY::tab && modifiers.shift) {
            const int previous = get_previous_editable_column(current_column_);
            if (previous >= 0) {
                current_column_ = previous;
                redraw_rows(current_row_, -1);
            } else if (current_row_ > 0) {
                current_column_ = get_last_editable_column();
                set_current_cell_row(current_row_ - 1);
            }
        } else {
            const int next = get_next_editable_column(current_column_);
            if (next >= 0) {
                current_column_ = next;
                redraw_rows(current_row_, -1);
            } else if (current_row_ < last_row) {
                current_column_ = get_first_editable_column();
                set_current_cell_row(current_row_ + 1);
            }
        }
        break;
    // Unlike Tab, the arrows stay in the row and stop at its first or last editable column.
    case GRID_KEY::left:
        if (const int previous = get_previous_editable_column(current_column_); previous >= 0)
            current_column_ = previous;
        break;
    case GRID_KEY::right:
        if (const int next = get_next_editable_column(current_column_); next >= 0)
            current_column_ = next;
        break;
    case GRID_KEY::del:
    case GRID_KEY::f2:
        if (!modifiers.ctrl && !modifiers.shift && !open_editor_) {
            begin_edit(current_row_, current_column_, true, true);
            // Del is passed on only after begin_edit has loaded the cell, so it acts on the cell's
            // own text; F2 just opens the editor.
            if (key == GRID_KEY::del && open_editor_)
                open_editor_->post_delete();
        }
        break;
    default:
        on_navigation_key(key, modifiers);
        break;
    }
    if (current_row_ != old_row || current_column_ != old_column)
        begin_edit(current_row_, current_column_, row_mode, true);
}

void CGridEditorModel::on_char(char32_t code) {
    // Control characters below 0x20 do not open an editor, and neither does typing while one is
    // already open.
    if (open_editor_ || code < 0x20 || current_row_ < 0 || current_column_ < 0)
        return;
    begin_edit(current_row_, current_column_, true, true);
    // The character follows the loading, which would otherwise overwrite it. The test covers
    // columns for which begin_edit found no editor.
    if (open_editor_)
        open_editor_->post_char(code);
}

void CGridEditorModel::on_click_cell(GRID_POINT point, KEY_MODIFIERS modifiers) {
    const int row = row_from_point(point);
    if (row < 0)
        return;
    int position = column_from_x(point.x);
    if (!end_edit())
        return;
    // A click on a column without COLUMN_ACTIVE has committed the open editor by now, but changes
    // neither the current cell nor the selection.
    if (const CGridColumn* binding = get_column(position); binding && !binding->has(COLUMN_ACTIVE))
        return;
    // A Ctrl+click on another row of a multi-selection grid is about rows, so the current column
    // stays.
    const bool keep_column = selection_ && modifiers.ctrl && row != current_row_;
    if (keep_column)
        position = current_column_;
    else if (position < 0)
        position = get_first_editable_column();
    else if (position >= column_count())
        position = get_last_editable_column();
    const int old_row = current_row_;
    const int old_column = current_column_;
    current_column_ = position;
    if (selection_)
        on_row_press(point, modifiers);
    else
        set_current_row(row, false, true, true);
    // When the row stays the same, the highlight has only moved between two of its cells, so the
    // row is redrawn here.
    if (current_row_ == old_row && current_column_ != old_column)
        redraw_rows(current_row_, -1);
    if (current_row_ != old_row || current_column_ != old_column)
        begin_edit(current_row_, current_column_, row_mode, true);
}

void CGridEditorModel::on_lbutton_dblclk(GRID_POINT point) {
    const int row = row_from_point(point);
    // Only the cell that is already current opens, so a double click on a column that a single
    // click cannot make current does nothing.
    if (row < 0 || row != current_row_ || column_from_x(point.x) != current_column_)
        return;
    begin_edit(row, current_column_, true, true);
}

void CGridEditorModel::on_set_focus() {
    if (open_editor_)
        open_editor_->set_focus();
}

// Returns true only if the height really changed. A row without a cached height counts as changed.
bool CGridEditorModel::remeasure_row(int row) {
    if (row < 0 || uniform_rows_ || static_cast<std::size_t>(row) >= row_count())
        return false;
    const std::size_t r = static_cast<std::size_t>(row);
    const int height = measure_row_height(r);
    const std::optional<std::size_t> cached = row_heights_.find(r);
    if (cached && static_cast<int>(*cached) == height)
        return false;
    // The new height is stored first, because repositioning the editors and updating the scroll
    // bars build on the row heights.
    row_heights_.put(r, static_cast<std::size_t>(height));
    call(hooks.invalidate_body);
    reposition_editors();
    update_scroll_bars();
    return true;
}

void CGridEditorModel::on_sections_reordering() {
    // A position loses its meaning once sections move, but the binding still identifies the
    // column. This relies on the binding objects keeping their addresses during the move.
    current_binding_ = get_column(current_column_);
}

void CGridEditorModel::on_sections_reordered() {
    if (current_binding_)
        current_column_ = get_column_index(current_binding_);
    // Visible editors follow their binding in the same way: an editor on column 2 that was dragged
    // to the front gets column 0. The move on screen comes afterwards, since it uses the updated
    // columns.
    for (CGridInplaceEditor* editor : editors_) {
        if (!editor->visible || !editor->binding)
            continue;
        if (const int position = get_column_index(editor->binding); position >= 0)
            editor->column = position;
    }
    reposition_editors();
}

std::optional<std::u16string> CGridEditorModel::get_cell_display_text(const CGridColumn& binding,
                                                                      std::size_t row) {
    // Outside row_mode, a visible editor on the current row supplies its uncommitted text, so that
    // the display text matches what is being typed. Bindings are compared by address, so the
    // caller must pass the same object that the editor was loaded with.
    if (!row_mode && current_row_ >= 0 && static_cast<std::size_t>(current_row_) == row) {
        for (const CGridInplaceEditor* editor : editors_)
            if (editor->visible && editor->row == current_row_ && editor->binding == &binding)
                return editor->get_text();
    }
    return CGridModel::get_cell_display_text(binding, row);
}

}  // namespace qelt::grid
