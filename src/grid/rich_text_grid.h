#pragma once
// A grid whose rich-text columns (RTF cells measured and painted by the rich-text renderer) can
// be edited in place by one shared rich-text editor, which the view supplies; the cell under an
// open editor is left to it, and its row is measured from the editor's content.

#include "grid/grid_editor_ctrl.h"

#include <string>

namespace qelt::grid {

class CRichTextGridCtrl : public CGridEditorCtrl {
public:
    explicit CRichTextGridCtrl(wxWindow* parent);

protected:
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;
    std::optional<CELL_VALUE> special_cell_value(const CGridColumn& column, std::size_t row) override;

private:
    std::string editor_rtf_;
};

}  // namespace qelt::grid
