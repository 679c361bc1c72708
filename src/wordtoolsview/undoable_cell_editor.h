#pragma once
// The cell editor of the word tools' lists: the grid's text box with an undo history of its own,
// as GTK's entry keeps none. Each key or click that changes the text is one step (a typed
// character that replaces a selection is one step, though GTK reports a removal and an insertion),
// and Escape's return to the loaded text is one too; Ctrl+Z undoes a step, Ctrl+Y and
// Ctrl+Shift+Z redo it. Loading a cell starts the history over.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "grid/inplace_editors.h"

namespace qelt {

class CUndoableCellEditor final : public grid::CDefaultGridInplaceEditor {
public:
    CUndoableCellEditor(wxWindow* body, bool multi_line, const grid::CELL_METRICS& metrics);

    void set_wide_text(const grid::CGridColumn& column, const std::optional<std::u16string>& text, int index) override;

    void Undo() override;
    void Redo() override;
    bool CanUndo() const override { return step_ > 0; }
    bool CanRedo() const override { return step_ + 1 < steps_.size(); }

private:
    struct STATE {
        wxString text;
        long from = 0;
        long to = 0;
    };

    STATE shown_state() const;
    // Makes the state the newest step, dropping the steps undone before it.
    void push_step(STATE state);
    void show_step(std::size_t step);
    void on_key_down(wxKeyEvent& event);
    void on_text(wxCommandEvent& event);

    std::vector<STATE> steps_;
    std::size_t step_ = 0;
    // Set by a key or a click: the next change starts a step of its own instead of joining the last.
    bool new_step_ = true;
};

}  // namespace qelt
