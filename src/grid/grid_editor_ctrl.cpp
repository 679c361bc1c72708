/*
 * Connects the editing rules of CGridEditorModel to a wxWidgets grid window. The constructor gives
 * the model callbacks for making editors, showing refusals and moving the focus, while window
 * events go the other way, translated into the model's key, character and mouse calls. In-place
 * editors get hooks of their own, so a key pressed in an editor and a key pressed on the grid both
 * end in run_key. Painting asks the model for the current cell and highlights it.
 */
#include "grid/grid_editor_ctrl.h"

#include "grid/wx_text.h"

#include <wx/msgdlg.h>

namespace qelt::grid {

CGridEditorCtrl::CGridEditorCtrl(wxWindow* parent) : CGridEditorCtrl(parent, std::make_unique<CGridEditorModel>()) {}

// Both constructors accept only a CGridEditorModel, which is what makes the unchecked downcast in
// editor_model() valid.
CGridEditorCtrl::CGridEditorCtrl(wxWindow* parent, std::unique_ptr<CGridEditorModel> model)
    : CGridViewCtrl(parent, std::move(model)) {
    GRID_EDITOR_HOOKS& hooks = editor_model().editor_hooks;
    hooks.make_editor = [this](bool multi_line) { return make_editor(multi_line); };
    hooks.show_refusal = [this](const std::u16string& text) { show_refusal(text); };
    hooks.focus_body = [this] { body_->SetFocus(); };
    hooks.prepare_editor = [this](CGridInplaceEditor& editor, const CGridColumn& binding) {
        take_column_font(editor, binding.id);
    };
    // These two work as a pair: the first remembers the current column's binding while its
    // position still holds, the second looks up where that binding ended up.
    header_->on_sections_moving = [this] { editor_model().on_sections_reordering(); };
    header_->on_sections_moved = [this] { editor_model().on_sections_reordered(); };
    // Focus that lands on the outer control is passed straight on, to the open editor if there is
    // one, so that typing continues there.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
        if (editor_model().open_editor())
            editor_model().on_set_focus();
        else
            body_->SetFocus();
    });
}

CGridInplaceEditor* CGridEditorCtrl::make_editor(bool multi_line) {
    // The model keeps the raw pointer returned here and reuses the editor for later cells.
    auto* editor = new CDefaultGridInplaceEditor(body_, multi_line, model_->metrics());
    bind_editor_hooks(editor->hooks);
    return editor;
}

void CGridEditorCtrl::bind_editor_hooks(INPLACE_EDITOR_HOOKS& hooks) {
    hooks.post_key = [this](GRID_KEY key, KEY_MODIFIERS modifiers) { run_key(key, modifiers); };
    hooks.post_wheel = [this](int delta, KEY_MODIFIERS modifiers) { model_->on_mouse_wheel(delta, modifiers); };
    hooks.ensure_visible = [this](int row, int column) {
        if (row >= 0)
            model_->ensure_cell_visible(static_cast<std::size_t>(row), column);
    };
    hooks.text_grown = [this] { editor_model().on_editor_resize(); };
}

// An editor types in the font its cell is painted in.
void CGridEditorCtrl::take_column_font(CGridInplaceEditor& editor, std::uint32_t id) {
    // The editor interface need not be a window, hence the cast; an editor that is none keeps its
    // own font.
    auto* window = dynamic_cast<wxWindow*>(&editor);
    const wxFont& font = cell_font(id);
    if (window && window->GetFont() != font)
        window->SetFont(font);
}

void CGridEditorCtrl::show_refusal(const std::u16string& text) {
    wxMessageBox(to_wx(text), to_wx(caption), wxOK | wxICON_ERROR, this);
}

void CGridEditorCtrl::handle_key(wxKeyEvent& event) {
    const GRID_KEY key = grid_key_of(event.GetKeyCode());
    // Skipping leaves the key to wxWidgets. For a key-down event that is also what lets the
    // character event follow, which handle_char depends on.
    if (key == GRID_KEY::other || key == GRID_KEY::escape) {
        event.Skip();
        return;
    }
    run_key(key, modifiers_of(event));
}

// A Tab that moved to no cell and left no editor open (a refused value keeps its editor) was
// past the grid's end.
void CGridEditorCtrl::run_key(GRID_KEY key, KEY_MODIFIERS modifiers) {
    // The position is read before the key runs, because an unchanged row and column afterwards is
    // how a Tab without a target cell is recognised.
    CGridEditorModel& model = editor_model();
    const int row = model.current_row();
    const int column = model.current_column();
    model.on_key_down(key, modifiers);
    if (tab_leaves_at_ends && key == GRID_KEY::tab && !modifiers.ctrl && model.current_row() == row &&
        model.current_column() == column && model.open_editor() == nullptr)
        leave_by_tab(modifiers.shift);
}

void CGridEditorCtrl::handle_char(wxKeyEvent& event) {
    const wxChar code = event.GetUnicodeKey();
    if (code == WXK_NONE || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    editor_model().on_char(static_cast<char32_t>(code));
}

void CGridEditorCtrl::handle_left_down(wxMouseEvent& event) {
    editor_model().on_click_cell({event.GetX(), event.GetY()}, modifiers_of(event));
}

void CGridEditorCtrl::handle_double_click(wxMouseEvent& event) {
    editor_model().on_lbutton_dblclk({event.GetX(), event.GetY()});
}

void CGridEditorCtrl::handle_set_focus() {
    editor_model().on_set_focus();
}

void CGridEditorCtrl::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    CGridEditorModel& model = editor_model();
    // The model's row is signed and negative without a current cell, so then no painted row
    // matches.
    const bool current = static_cast<int>(row) == model.current_row() && position == model.current_column();
    if (!current) {
        CGridViewCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    // The current cell shows in the highlight colours while no editor covers it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(highlight_color));
    dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height - 1);
    // The same dc goes on to paint other cells, so the text colour is put back afterwards.
    const wxColour previous = dc.GetTextForeground();
    dc.SetTextForeground(highlight_text_color);
    CGridViewCtrl::paint_cell(dc, row, position, id, rect);
    dc.SetTextForeground(previous);
}

}  // namespace qelt::grid
