/*
 * Leaves the cell under an open rich-text editor to that editor, both when the cell is painted and
 * when its value is asked for. Both overrides first check that a visible editor sits on exactly
 * this rich-text cell and otherwise fall back to the base grid.
 */
#include "grid/rich_text_grid.h"

#include <wx/settings.h>

namespace qelt::grid {

CRichTextGridCtrl::CRichTextGridCtrl(wxWindow* parent) : CGridEditorCtrl(parent) {}

void CRichTextGridCtrl::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    const CGridInplaceEditor* editor = editor_model().open_editor();
    const CGridColumn* binding = model_->find_column(id);
    if (!editor || !editor->visible || editor->row != static_cast<int>(row) || editor->column != position || !binding ||
        !binding->has(COLUMN_RICH_TEXT)) {
        CGridEditorCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    // The editor paints the cell itself; around it the window colour shows.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // With a transparent pen the fill covers exactly the given size, so the bottom pixel line of
    // the cell stays untouched.
    dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height - 1);
}

std::optional<CELL_VALUE> CRichTextGridCtrl::special_cell_value(const CGridColumn& column, std::size_t row) {
    const CGridInplaceEditor* editor = editor_model().open_editor();
    if (!editor || !editor->visible || editor->binding != &column || editor->row != static_cast<int>(row) ||
        !column.has(COLUMN_RICH_TEXT))
        return CGridEditorCtrl::special_cell_value(column, row);
    std::optional<std::string> rtf = editor->get_utf8_text();
    if (!rtf)
        return CGridEditorCtrl::special_cell_value(column, row);
    // A member holds the text because the local string ends with this call.
    editor_rtf_ = std::move(*rtf);
    return CELL_VALUE{VALUE_NARROW_TEXT, editor_rtf_};
}

}  // namespace qelt::grid
