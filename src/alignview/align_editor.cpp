#include "alignview/align_editor.h"

namespace qelt {

CSentenceAlignView::CAlignEditor::CAlignEditor(CSentenceAlignView& view, wxWindow* body,
                                               const grid::CELL_METRICS& metrics)
    : grid::CScintillaInplaceEditor(body, metrics), view_(view) {}

std::uint32_t CSentenceAlignView::CAlignEditor::column_id() const {
    return binding ? binding->id : 0;
}

void CSentenceAlignView::CAlignEditor::replace_range(int start, int end, const std::string& text) {
    // A change of the text recounts the lines as it is notified.
    SetTargetRange(start, end);
    ReplaceTarget(wxString::FromUTF8(text.data(), text.size()));
    // The file holds the shift at once and shifts have no undo: taken back in the editor alone,
    // the cell would be committed without the text that moved to or from the next row.
    EmptyUndoBuffer();
    modified = true;
}

bool CSentenceAlignView::CAlignEditor::on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && event.AltDown()) {
        // Consumed whether or not the cell splits: Alt+Enter never reaches the grid as Enter.
        split_at_caret();
        return true;
    }
    if (code == WXK_DELETE && !event.HasAnyModifiers() && join_at_end())
        return true;
    return grid::CScintillaInplaceEditor::on_key_down(event);
}

bool CSentenceAlignView::CAlignEditor::split_at_caret() {
    if (GetSelectionStart() != GetSelectionEnd() || row < 0)
        return false;
    const std::optional<std::string> text = get_utf8_text();
    if (!text)
        return false;
    const int caret = GetCurrentPos();
    CAlignGridRows rows = view_.grid_rows();
    if (!rows.split_cell(static_cast<std::size_t>(row), column_id(), *text, static_cast<std::size_t>(caret)))
        return false;
    replace_range(caret, GetTextLength(), {});
    view_.after_cell_split();
    return true;
}

bool CSentenceAlignView::CAlignEditor::join_at_end() {
    const int caret = GetCurrentPos();
    if (GetSelectionStart() != GetSelectionEnd() || caret != GetTextLength() || row < 0)
        return false;
    const std::optional<std::string> text = get_utf8_text();
    if (!text)
        return false;
    CAlignGridRows rows = view_.grid_rows();
    const std::optional<std::string> joined = rows.join_next_cell(static_cast<std::size_t>(row), column_id(), *text);
    if (!joined)
        return false;
    // Only what was pulled up is added, after the caret, which stays where it is: the text before
    // it is neither replaced nor laid out again.
    replace_range(caret, caret, joined->substr(text->size()));
    view_.after_cell_shift();
    return true;
}

}  // namespace qelt
