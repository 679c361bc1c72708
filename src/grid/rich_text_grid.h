#pragma once
// A grid whose rich-text columns (RTF cells measured and painted by the rich-text renderer) can
// be edited in place by one shared rich-text editor, which the view supplies; the cell under an
// open editor is left to it.

#include "grid/grid_editor_ctrl.h"

namespace qelt::grid {

class CRichTextGridCtrl : public CGridEditorCtrl {
public:
    explicit CRichTextGridCtrl(wxWindow* parent);

protected:
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;
};

}  // namespace qelt::grid
