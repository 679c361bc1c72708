/*
 * Keeps the undo history as snapshots of the whole text with its selection, where step_ is the
 * index of the one shown. Keys and clicks only raise new_step_; the text event that follows then
 * adds a snapshot or overwrites the latest. Loading a cell resets all of this.
 */
#include "wordtoolsview/undoable_cell_editor.h"

#include "grid/wx_text.h"

namespace qelt {

CUndoableCellEditor::CUndoableCellEditor(wxWindow* body, bool multi_line, const grid::CELL_METRICS& metrics)
    : grid::CDefaultGridInplaceEditor(body, multi_line, metrics) {
    // Bound after the base class's handlers, so these run first.
    Bind(wxEVT_KEY_DOWN, &CUndoableCellEditor::on_key_down, this);
    Bind(wxEVT_TEXT, &CUndoableCellEditor::on_text, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_RIGHT_DOWN}) {
        Bind(type, [this](wxMouseEvent& event) {
            new_step_ = true;
            event.Skip();
        });
    }
}

void CUndoableCellEditor::set_wide_text(const grid::CGridColumn& column, const std::optional<std::u16string>& text,
                                        int index) {
    grid::CDefaultGridInplaceEditor::set_wide_text(column, text, index);
    // Reset after the base call, so any snapshot taken while the text was loading is dropped.
    steps_.assign(1, shown_state());
    step_ = 0;
    new_step_ = true;
}

CUndoableCellEditor::STATE CUndoableCellEditor::shown_state() const {
    STATE state{GetValue()};
    GetSelection(&state.from, &state.to);
    return state;
}

void CUndoableCellEditor::push_step(STATE state) {
    // With four snapshots and step_ at 1, this keeps 0 and 1, and the new one becomes 2.
    steps_.resize(step_ + 1);
    steps_.push_back(std::move(state));
    step_ = steps_.size() - 1;
}

void CUndoableCellEditor::Undo() {
    if (CanUndo()) show_step(step_ - 1);
}

void CUndoableCellEditor::Redo() {
    if (CanRedo()) show_step(step_ + 1);
}

void CUndoableCellEditor::show_step(std::size_t step) {
    step_ = step;
    new_step_ = true;
    const STATE& state = steps_[step];
    // ChangeValue sends no text event, so going back records no step; for the same reason
    // text_grown is called by hand below.
    ChangeValue(state.text);
    SetSelection(state.from, state.to);
    modified = state.text != grid::to_wx(loaded_text());
    if (IsMultiLine() && hooks.text_grown) hooks.text_grown();
}

void CUndoableCellEditor::on_key_down(wxKeyEvent& event) {
    new_step_ = true;
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    if (key == 'Z' && modifiers == wxMOD_CONTROL) {
        Undo();
        return;
    }
    if ((key == 'Y' && modifiers == wxMOD_CONTROL) || (key == 'Z' && modifiers == (wxMOD_CONTROL | wxMOD_SHIFT))) {
        Redo();
        return;
    }
    if (key == WXK_ESCAPE && modifiers == wxMOD_NONE) {
        // The base class gives the typing up: the loaded text, all of it selected.
        const wxString loaded = grid::to_wx(loaded_text());
        // Recorded before Skip lets the base class act.
        if (GetValue() != loaded) push_step({loaded, 0, static_cast<long>(loaded.length())});
    }
    event.Skip();
}

void CUndoableCellEditor::on_text(wxCommandEvent& event) {
    event.Skip();
    // Replacing "ab" by "x" first pushes the empty text, then overwrites it with "x". Step 0, the
    // loaded text, is never overwritten here.
    if (!new_step_ && step_ > 0) {
        steps_[step_] = shown_state();
        return;
    }
    new_step_ = false;
    push_step(shown_state());
}

}  // namespace qelt
