/*
 * Decides which editor a grid cell gets, loads the cell's typed value into it and commits it back.
 * Styled columns share one editor made on first use, while a view may supply its own editors and
 * loading through the callbacks. With row_mode, the list of editors is walked to commit the
 * current row as a whole. A refresh hides the open editors before it moves the current row, except
 * for a plain change in place, which leaves both alone.
 */
#include "grid/scintilla_grid_model.h"


namespace qelt::grid {

CGridInplaceEditor* CScintillaTextGridModel::create_editor(const CGridColumn& binding) {
    if (own_editor)
        if (CGridInplaceEditor* editor = own_editor(binding))
            return editor;
    if (!binding.has_all(COLUMN_EDITING | COLUMN_STYLED_TEXT))
        return CGridEditorModel::create_editor(binding);
    // Made at the first need and listed once. A factory that returned null is asked again next
    // time. A view's own editor, returned above, is not listed here but through add_editor.
    if (!styled_editor_ && make_styled_editor) {
        styled_editor_ = make_styled_editor();
        if (styled_editor_)
            editors_.push_back(styled_editor_);
    }
    return styled_editor_;
}

void CScintillaTextGridModel::load_special_cell(CGridInplaceEditor& editor, const CGridColumn& binding, int row) {
    if (!binding.has(COLUMN_STYLED_TEXT)) {
        CGridEditorModel::load_special_cell(editor, binding, row);
        return;
    }
    // Set before the view's loader runs, because styled_cell_value finds an open editor by the
    // address of its binding.
    editor.binding = &binding;
    if (load_own_cell && load_own_cell(editor, binding, row))
        return;
    if (!binding.data)
        return;
    const std::optional<CELL_VALUE> value =
        binding.data->get_value(data_source(), static_cast<std::size_t>(row), binding.id);
    if (!value || (value->type != VALUE_NARROW_TEXT && value->type != VALUE_WIDE_TEXT))
        return;
    // Has to come before set_text, which reads this flag to tell UTF-16 bytes from UTF-8.
    editor.wide_value = value->type == VALUE_WIDE_TEXT;
    editor.set_text(binding, value->bytes);
}

bool CScintillaTextGridModel::end_edit() {
    if (!row_mode)
        return CGridEditorModel::end_edit();
    if (current_row_ < 0)
        return true;
    // A refusal leaves the editors before it committed and those after it untouched, so a row can
    // be stored in part. Unmodified editors are passed over and write nothing.
    for (CGridInplaceEditor* editor : editors_) {
        if (editor == open_editor_)
            editor->hide_pick_list();
        if (!editor->visible || editor->row != current_row_ || !editor->modified)
            continue;
        const CGridColumn* binding = get_column(editor->column);
        if (!binding)
            continue;
        if (!commit_editor(*binding, current_row_, *editor))
            return false;
        // The record may keep another form of the text (a capital, a space, the source itself).
        load_special_cell(*editor, *binding, current_row_);
    }
    return true;
}

void CScintillaTextGridModel::on_key_down(GRID_KEY key, KEY_MODIFIERS modifiers) {
    if (row_mode && key == GRID_KEY::enter) {
        if (modifiers.ctrl)
            return;
        key = GRID_KEY::down;
    }
    CGridEditorModel::on_key_down(key, modifiers);
}

std::optional<CELL_VALUE> CScintillaTextGridModel::styled_cell_value(const CGridColumn& binding, std::size_t row) {
    if (current_row_ >= 0 && static_cast<std::size_t>(current_row_) == row) {
        for (const CGridInplaceEditor* editor : editors_) {
            // Bindings are compared by address, so the caller must pass the same column object the
            // editor was loaded with.
            if (!editor->visible || editor->row != current_row_ || editor->binding != &binding)
                continue;
            std::optional<std::string> text = editor->get_utf8_text();
            if (!text)
                return std::nullopt;
            editor_text_ = std::move(*text);
            // Narrow even for a UTF-16 column, since an editor gives its text as UTF-8.
            return CELL_VALUE{VALUE_NARROW_TEXT, editor_text_};
        }
    }
    if (!binding.data)
        return std::nullopt;
    std::optional<CELL_VALUE> value = binding.data->get_value(data_source(), row, binding.id);
    if (!value || (value->type != VALUE_NARROW_TEXT && value->type != VALUE_WIDE_TEXT))
        return std::nullopt;
    return value;
}

void CScintillaTextGridModel::forget_row_heights() {
    // Uniform rows keep their stored height, as it does not depend on the records' text.
    if (!uniform_rows_)
        row_heights_.clear();
}

void CScintillaTextGridModel::refresh(int kind) {
    forget_row_heights();
    const std::size_t count = row_count();
    switch (kind) {
    case REFRESH_REPLACED:
        // Editors open over records that are gone would commit into whatever took their place.
        hide_editors();
        set_vertical_scroll_pos(0);
        set_current_row(count > 0 ? 0 : -1, false, true, false);
        break;
    case REFRESH_REMOVED:
        hide_editors();
        // With top row 12 and 5 records left, the view scrolls to row 4; with none left, to 0.
        if (top_row_ >= count)
            set_vertical_scroll_pos(count > 0 ? count - 1 : 0);
        set_current_row(-1, false, true, false);
        break;
    case REFRESH_EDITING: {
        // Row and position are read before the current row is cleared, as they decide what is
        // reopened.
        const int row = current_row_;
        const int position = current_column_ < 0 ? DEFAULT_EDIT_POSITION : current_column_;
        hide_editors();
        // Cleared without telling the view: the same row comes back below.
        auto report = std::move(hooks.current_row_changed);
        set_current_row(-1, false, false, false);
        hooks.current_row_changed = std::move(report);
        update_scroll_bars();
        call(hooks.invalidate_body);
        // Row 7 with only 5 records left fails this test, and no row stays current. The hook is
        // back by now, so selecting the row again can be reported.
        if (row >= 0 && static_cast<std::size_t>(row) < count) {
            set_current_row(row, false, false, true);
            begin_edit(row, position, true, true);
        }
        return;
    }
    default:
        break;
    }
    // Records changed in place keep the selection; the editing refresh has already returned and
    // keeps it too.
    if (kind != REFRESH_CHANGED && selection_)
        selection_->clear();
    update_scroll_bars();
    call(hooks.invalidate_body);
}

}  // namespace qelt::grid
