#pragma once
// A grid whose text columns are measured and painted as styled text by window-less renderers and
// edited by source-style in-place editors. Grids that keep every editor of the current row open
// (row_mode) commit the whole row when the current row changes, take Enter as Down and forward
// a click on a cell to its editor, so the caret lands where the user clicked.

#include "grid/cell_renderers.h"
#include "grid/grid_editor_ctrl.h"
#include "grid/scintilla_grid_model.h"
#include "grid/scintilla_inplace_editor.h"

#include <functional>

namespace qelt::grid {

// Wrap modes of styled cells.
enum CELL_WRAP : int { WRAP_NONE = 0, WRAP_WORD = 1, WRAP_CHAR = 2 };

class CScintillaTextGrid : public CGridEditorCtrl {
public:
    explicit CScintillaTextGrid(wxWindow* parent);

    CScintillaTextGridModel& text_model() { return static_cast<CScintillaTextGridModel&>(*model_); }
    void refresh(int kind) { text_model().refresh(kind); }
    // Gives an editor the grid's key, wheel and growth hooks.
    void bind_editor(CScintillaInplaceEditor& editor);

    // The renderer of a column's cells; none leaves the column's cells empty.
    std::function<CScintillaRenderer*(std::uint32_t column_id)> get_renderer;
    // How a column's cells wrap; by words when unset.
    std::function<int(std::uint32_t column_id)> wrap_mode;

protected:
    void handle_char(wxKeyEvent& event) override;
    void handle_left_down(wxMouseEvent& event) override;
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;

private:
    CGridInplaceEditor* make_styled_editor();
    // The renderer loaded with the cell's text; null when the cell shows nothing.
    CScintillaRenderer* load_renderer(const CGridColumn& binding, std::size_t row);
    int wrap_of(std::uint32_t column_id) const { return wrap_mode ? wrap_mode(column_id) : WRAP_WORD; }
    bool editor_covers(std::size_t row, int position) const;
    void paint_styled_cell(wxDC& dc, std::size_t row, int position, const CGridColumn& binding, const wxRect& rect);
};

}  // namespace qelt::grid
