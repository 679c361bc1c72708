/*
 * Opens a grid's row menu from mouse or keyboard through one callback. A right click calls it
 * directly, while the menu keys become a context-menu event on the view, whose handler picks the
 * point. Points measured in the body pass through screen coordinates to become view coordinates.
 */
#include "serverview/row_menu.h"

namespace qelt::serverview {

void bind_row_menu(grid::CGridViewCtrl& view, std::function<void(wxPoint point)> open) {
    view.body().Bind(wxEVT_RIGHT_UP, [&view, open](wxMouseEvent& event) {
        view.body().SetFocus();
        grid::CGridModel& model = view.model();
        const int row = model.row_from_point({event.GetX(), event.GetY()});
        // A negative row, or the one already current, leaves the current row alone; the menu opens
        // all the same.
        if (row >= 0 && row != model.current_row()) model.set_current_row(row, false, true, true);
        open(view.ScreenToClient(view.body().ClientToScreen(event.GetPosition())));
    });
    view.Bind(wxEVT_CONTEXT_MENU, [&view, open](wxContextMenuEvent& event) {
        const wxPoint at = event.GetPosition();
        // wxDefaultPosition marks a request without a pointer, as open_menu_by_key sends it.
        open(at == wxDefaultPosition ? keyboard_menu_point(view) : view.ScreenToClient(at));
    });
}

bool open_menu_by_key(grid::CGridViewCtrl& view, const wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key != WXK_MENU && !(key == WXK_F10 && event.ShiftDown())) return false;
    wxContextMenuEvent request(wxEVT_CONTEXT_MENU, view.GetId(), wxDefaultPosition);
    request.SetEventObject(&view);
    view.ProcessWindowEvent(request);
    return true;
}

wxPoint keyboard_menu_point(grid::CGridViewCtrl& view) {
    grid::GRID_RECT rect;
    const int row = view.model().current_row();
    // A row rectangle with left 0 and bottom 40 gives the body point (20, 40).
    const wxPoint at = row >= 0 && view.model().get_row_rect(rect, static_cast<std::size_t>(row))
                           ? wxPoint(rect.left + 20, rect.bottom)
                           : wxPoint(20, 20);
    return view.ScreenToClient(view.body().ClientToScreen(at));
}

}  // namespace qelt::serverview
