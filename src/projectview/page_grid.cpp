/*
 * Connects the grid's cell editing, selection and row menu to the page that derives from it. Cell
 * texts pass through CCellAccess, which converts between the grid's UTF-16 and the page's UTF-8
 * and answers the number column itself. Right clicks and menu keys both end in the page's
 * show_row_menu, which can use run_row_menu to place the menu and get the choice. Before a page is
 * first shown, repeated calls of prepare_step paint it out of sight, a band at a time.
 */
#include "projectview/page_grid.h"

#include <algorithm>

#include "textcore/utf8.h"

namespace qelt {

namespace {

// Modifiers must match exactly: Ctrl+Shift+F10 is not a menu key, nor is the menu key with a
// modifier held.
bool is_menu_key(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    return (code == WXK_WINDOWS_MENU && !event.HasAnyModifiers()) ||
           (code == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
}

}  // namespace

std::optional<std::u16string> CPageGridCtrl::CCellAccess::get_text(const grid::CGridDataSource&, std::size_t row,
                                                                   std::uint32_t column_id, bool) {
    if (row >= page_.model().row_count()) return std::nullopt;
    // The number comes from the row's place, not its record, so row 0 shows 1 and the numbers stay
    // in sequence after a sort.
    if (column_id == NUMBER_COLUMN) return utf8_to_wide_replacing(std::to_string(row + 1));
    const std::string text = page_.cell_text(row, column_id);
    if (text.empty()) return std::nullopt;
    return utf8_to_wide_replacing(text);
}

std::optional<std::u16string> CPageGridCtrl::CCellAccess::set_text(const grid::CGridDataSource&, std::size_t row,
                                                                   std::uint32_t column_id, std::u16string_view text,
                                                                   bool& changed) {
    changed = false;
    // Nothing is stored and no refusal is given; `changed` stays false.
    if (row >= page_.model().row_count() || column_id == NUMBER_COLUMN) return std::nullopt;
    const std::string refusal = page_.store_cell(row, column_id, wide_to_utf8_replacing(text), changed);
    if (refusal.empty()) return std::nullopt;
    return utf8_to_wide_replacing(refusal);
}

std::unique_ptr<grid::CDataAcessInterface> CPageGridCtrl::cell_access() {
    return std::make_unique<grid::CDataAcessInterfaceProxy>(&cell_access_);
}

CPageGridCtrl::CPageGridCtrl(wxWindow* parent) : grid::CGridEditorCtrl(parent) {
    model().set_selection(&selection_);
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { show_row_menu(event.GetPosition()); });
    body().Bind(wxEVT_RIGHT_UP, &CPageGridCtrl::on_right_up, this);
    set_page_window(this);
}

void CPageGridCtrl::refresh(bool from_top) {
    grid::CGridModel& grid = model();
    const std::size_t rows = grid.row_count();
    if (from_top) {
        grid.set_top_row(0);
        grid.set_current_row(rows == 0 ? -1 : 0, false, false, false);
    } else {
        // Rows may have gone since the last refresh: with 10 rows left, a top row of 40 becomes 9.
        grid.set_top_row(std::min(grid.top_row(), rows == 0 ? 0 : rows - 1));
        grid.set_current_row(-1, false, false, false);
    }
    selection_.clear();
    refresh_rows();
}

// A right click first commits the open edit, then takes the row under the mouse into the
// selection as a plain click would, and opens the menu there.
void CPageGridCtrl::on_right_up(wxMouseEvent& event) {
    // An edit that cannot be ended stops the click here, so neither the selection nor the menu
    // changes under it.
    if (!end_edit()) return;
    body().SetFocus();
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    // A click on a selected row leaves the selection as it is, so the menu can act on several
    // rows.
    if (row >= 0 && !selection_.is_selected(static_cast<std::size_t>(row)))
        editor_model().on_click_cell({event.GetX(), event.GetY()}, {});
    show_row_menu(body().ClientToScreen(event.GetPosition()));
}

int CPageGridCtrl::run_row_menu(wxMenu& menu, wxPoint point) {
    if (point == wxDefaultPosition) {
        grid::GRID_RECT rect;
        const int row = model().current_row();
        // Without a current row, or when its rectangle cannot be had, the menu opens near the top
        // left corner of the body.
        const wxPoint at = row >= 0 && model().get_row_rect(rect, static_cast<std::size_t>(row))
                               ? wxPoint(rect.left + 20, rect.bottom)
                               : wxPoint(20, 20);
        point = body().ClientToScreen(at);
    }
    return choose_from_menu(*this, menu, ScreenToClient(point));
}

void CPageGridCtrl::handle_key(wxKeyEvent& event) {
    // While an editor is open the key goes on to the base class, and no row menu appears.
    if (is_menu_key(event) && !editor_model().open_editor()) {
        show_row_menu(wxDefaultPosition);
        return;
    }
    grid::CGridEditorCtrl::handle_key(event);
}

void CPageGridCtrl::activate() { model().set_current_row(-1, false, false, true); }

// Leaving the page drops what was typed but not committed.
void CPageGridCtrl::deactivate() { editor_model().close_editor(); }

bool CPageGridCtrl::end_edit() { return editor_model().end_edit(); }

bool CPageGridCtrl::prepare_step() {
    // A band of rows holds a part of a screen's glyphs new to the process: a few milliseconds of
    // the toolkit's work, where a whole screen of them was a frame's time.
    constexpr int BAND_HEIGHT = 160;
    const int height = body().GetClientSize().y;
    // The counter is never reset, so a page is prepared once. For a body 400 high, step 0 paints
    // the header and steps 1 to 3 paint bands at 0, 160 and 320, the last only 80 high and
    // returning false.
    const int step = prepared_steps_++;
    if (step == 0) {
        header().paint_unseen();
        return height > 0;
    }
    const int top = (step - 1) * BAND_HEIGHT;
    if (top >= height) return false;
    paint_rows_unseen(wxRect(0, top, body().GetClientSize().x, std::min(BAND_HEIGHT, height - top)));
    return top + BAND_HEIGHT < height;
}

}  // namespace qelt
