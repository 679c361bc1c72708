/*
 * Shows a menu and waits for the choice, turning the toolkit's wxID_NONE into 0 for callers.
 */
#include "grid/popup_menu.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace qelt::grid {

int choose_from_popup_menu(wxWindow& window, wxMenu& menu, wxPoint point) {
    const int chosen = window.GetPopupMenuSelectionFromUser(menu, point);
    return chosen == wxID_NONE ? 0 : chosen;
}

}  // namespace qelt::grid
