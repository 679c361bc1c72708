/*
 * Runs a two-entry popup menu and turns the chosen id into a step.
 */
#include "widgets/move_menu.h"

#include "grid/wx_text.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace qelt::widgets {

int ask_move_step(wxWindow& list, const wxContextMenuEvent& event, bool can_move_up, bool can_move_down) {
    wxMenu menu;
    menu.Append(ID_MOVE_UP, grid::utf8_to_wx("上移"))->Enable(can_move_up);
    menu.Append(ID_MOVE_DOWN, grid::utf8_to_wx("下移"))->Enable(can_move_down);
    // The event gives screen coordinates and the popup takes the list's own; wxDefaultPosition is
    // a marker, not a point, so it passes unconverted.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition : list.ScreenToClient(event.GetPosition());
    const int chosen = list.GetPopupMenuSelectionFromUser(menu, at);
    return chosen == ID_MOVE_UP ? -1 : chosen == ID_MOVE_DOWN ? 1 : 0;
}

}  // namespace qelt::widgets
