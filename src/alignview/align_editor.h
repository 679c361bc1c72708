#pragma once
// The in-place editor of the alignment grid's text cells. Besides typing (with undo) it carries
// two of the cell-shifting keys: Alt+Enter splits the cell at the caret into the row below, and
// Delete at the end of the text pulls the next row's text up into it.

#include "alignview/sentence_align_view.h"
#include "grid/scintilla_inplace_editor.h"

namespace qelt {

class CSentenceAlignView::CAlignEditor final : public grid::CScintillaInplaceEditor {
public:
    CAlignEditor(CSentenceAlignView& view, wxWindow* body, const grid::CELL_METRICS& metrics);

    // The column the editor edits (a column id), 0 while it edits none.
    std::uint32_t column_id() const;
    // Replaces a range of the text for a shift the file already holds: the editor's undo history
    // starts again after it.
    void replace_range(int start, int end, const std::string& text);

protected:
    bool on_key_down(wxKeyEvent& event) override;

private:
    bool split_at_caret();
    bool join_at_end();

    CSentenceAlignView& view_;
};

}  // namespace qelt
