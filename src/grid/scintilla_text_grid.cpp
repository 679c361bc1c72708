/*
 * Connects the grid window to its model and renderers for columns of styled text. Measuring and
 * painting both fetch the column's renderer, load it with the cell's current value and use the
 * same width and wrap rule, so a row is as high as its painted text needs. Where a visible editor
 * covers a cell, only the background is painted. In row mode a click that changes the current cell
 * is passed on to that cell's editor.
 */
#include "grid/scintilla_text_grid.h"

#include "grid/grid_keys.h"

#include <wx/settings.h>

namespace qelt::grid {

CScintillaTextGrid::CScintillaTextGrid(wxWindow* parent)
    : CGridEditorCtrl(parent, std::make_unique<CScintillaTextGridModel>()) {
    text_model().make_styled_editor = [this] { return make_styled_editor(); };
    // The earlier hook is kept by value before it is replaced, since columns without styled text
    // still go through it.
    auto measure_other = model_->hooks.measure_special_cell;
    model_->hooks.measure_special_cell = [this, measure_other](const CGridColumn& binding, std::size_t row,
                                                               int width) -> std::optional<int> {
        if (!binding.has(COLUMN_STYLED_TEXT))
            return measure_other(binding, row, width);
        CScintillaRenderer* renderer = load_renderer(binding, row);
        if (!renderer)
            return 0;
        // The renderer lays text out a little wider than the cell's inner width, as the editor does.
        return renderer->measure_height(width + 3, wrap_of(binding.id) == WRAP_NONE ? 0 : 1);
    };
}

void CScintillaTextGrid::bind_editor(CScintillaInplaceEditor& editor) {
    bind_editor_hooks(editor.hooks);
}

CGridInplaceEditor* CScintillaTextGrid::make_styled_editor() {
    // The body is the parent window and destroys the editor with itself, so the plain pointer
    // handed to the model does not own it.
    auto* editor = new CScintillaInplaceEditor(body_, model_->metrics());
    bind_editor(*editor);
    return editor;
}

CScintillaRenderer* CScintillaTextGrid::load_renderer(const CGridColumn& binding, std::size_t row) {
    // Renderers are looked up by column, so one holds a single cell's text at a time. Use the
    // result before loading another row of that column.
    CScintillaRenderer* renderer = get_renderer ? get_renderer(binding.id) : nullptr;
    if (!renderer)
        return nullptr;
    // Takes the text of an open editor first, so a row grows while its cell is being typed in,
    // before anything is stored.
    const std::optional<CELL_VALUE> value = text_model().styled_cell_value(binding, row);
    if (!value || value->bytes.empty())
        return nullptr;
    if (value->type == VALUE_WIDE_TEXT)
        renderer->set_wide_text(std::u16string_view(reinterpret_cast<const char16_t*>(value->bytes.data()),
                                                    value->bytes.size() / 2));
    else
        renderer->set_text(value->bytes);
    return renderer;
}

void CScintillaTextGrid::handle_char(wxKeyEvent& event) {
    // Every editor of the current row is open already: typing on the body opens none.
    if (text_model().row_mode)
        return;
    CGridEditorCtrl::handle_char(event);
}

void CScintillaTextGrid::handle_left_down(wxMouseEvent& event) {
    CScintillaTextGridModel& model = text_model();
    // Read before the base handler, which may move the current cell. A click that leaves the cell
    // as it was returns below, and the caret is not placed again.
    const int old_row = model.current_row();
    const int old_column = model.current_column();
    CGridEditorCtrl::handle_left_down(event);
    if (!model.row_mode || (model.current_row() == old_row && model.current_column() == old_column))
        return;
    auto* editor = dynamic_cast<CScintillaInplaceEditor*>(model.open_editor());
    // A cell without a Scintilla editor gives null here. The rectangle test keeps a click outside
    // the editor's cell from moving its caret.
    if (editor && editor->cell_rect.contains(event.GetX(), event.GetY()))
        editor->place_caret_at_body_point(event.GetX(), event.GetY());
}

bool CScintillaTextGrid::editor_covers(std::size_t row, int position) const {
    // The cast is needed only because text_model() has no const form; nothing is changed.
    for (const CGridInplaceEditor* editor : const_cast<CScintillaTextGrid*>(this)->text_model().editors())
        if (editor->visible && editor->row == static_cast<int>(row) && editor->column == position)
            return true;
    return false;
}

void CScintillaTextGrid::paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) {
    // A view that returns true has painted the whole cell, and nothing is drawn over it.
    if (draw_cell && draw_cell(dc, static_cast<int>(row), position, id, rect))
        return;
    const CGridColumn* binding = model_->find_column(id);
    if (!binding || !binding->has(COLUMN_STYLED_TEXT)) {
        CGridEditorCtrl::paint_cell(dc, row, position, id, rect);
        return;
    }
    paint_styled_cell(dc, row, position, *binding, rect);
}

void CScintillaTextGrid::paint_styled_cell(wxDC& dc, std::size_t row, int position, const CGridColumn& binding,
                                           const wxRect& rect) {
    CScintillaTextGridModel& model = text_model();
    const bool current_row = static_cast<int>(row) == model.current_row();
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (editor_covers(row, position)) {
        // The editor paints itself; the cell around it keeps the window colour.
        dc.SetBrush(wxBrush(window));
        // One pixel is left at the bottom, so a cell 20 high is filled for 19. The text box below
        // ends at the same edge.
        dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height - 1);
        return;
    }
    const bool current_cell = current_row && position == model.current_column();
    // Only the current cell is filled here. For other cells the colour just goes to the renderer,
    // as the background of its text.
    wxColour back = current_row ? select_color : window;
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (current_cell) {
        back = highlight_color;
        text = highlight_text_color;
        dc.SetBrush(wxBrush(back));
        dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height - 1);
    }
    const CELL_METRICS& metrics = model.metrics();
    // With a margin of 3, a cell 100 wide at x 0 gives a box from 2 to 99, which is 97 wide. That
    // is the inner width of 94 plus the 3 that the height hook adds; if the two differed, text
    // could wrap into more lines than the row was measured for.
    GRID_RECT box{rect.x + metrics.margin_x - 1, rect.y, rect.x + rect.width - metrics.margin_x + 2,
                  rect.y + rect.height - 1};
    // A column squeezed to its margins has no room: at a margin of 3, a width of 3 gives a box of
    // 0.
    if (box.width() <= 0)
        return;
    CScintillaRenderer* renderer = load_renderer(binding, row);
    if (!renderer)
        return;
    // The same rule as in the height hook: each mode other than WRAP_NONE passes 1.
    const int wrap = wrap_of(binding.id) == WRAP_NONE ? 0 : 1;
    if (model.row_mode) {
        // Row mode aligns text to the top rather than centring it; a margin of 2 moves it down by
        // 1.
        box.top += metrics.margin_y - 1;
    } else {
        const int height = renderer->measure_height(box.width(), wrap);
        if (height < box.height()) {
            // Text 14 high in a box of 30 starts 8 lower and the box shrinks to 14. Text as high
            // as the box or higher keeps the whole box and starts at its top.
            box.top += (box.height() - height) / 2;
            box.bottom = box.top + height;
        }
    }
    renderer->set_text_color(text);
    renderer->set_back_color(back);
    renderer->draw(dc, box, wrap);
    // The renderer is used again for other cells, so the current cell's colours must not stay in
    // it.
    renderer->set_text_color(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    renderer->set_back_color(window);
}

}  // namespace qelt::grid
