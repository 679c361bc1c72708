#pragma once
// The menu of a row in the group dialogs' grids: a right click makes the row under the pointer
// current first; the menu key opens it below the current row.

#include "grid/grid_view_ctrl.h"
#include "grid/popup_menu.h"

#include <functional>

namespace qelt::serverview {

// Calls `open` with the menu's point in the view's coordinates on a right click over the body and
// on the desktop's context-menu request.
void bind_row_menu(grid::CGridViewCtrl& view, std::function<void(wxPoint point)> open);

// The menu key and Shift+F10 ask the view for its menu, as the desktop's context-menu request
// does; false for any other key.
bool open_menu_by_key(grid::CGridViewCtrl& view, const wxKeyEvent& event);

// Where the keyboard's menu opens: below the current row, else near the body's top left corner
// (view coordinates).
wxPoint keyboard_menu_point(grid::CGridViewCtrl& view);

}  // namespace qelt::serverview
