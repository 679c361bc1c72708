#pragma once
// How a window asks the user to pick an item of a pop-up menu. Windows keep the chooser as a
// member so that their tests can answer in the user's place.

#include <wx/gdicmn.h>

#include <functional>

class wxMenu;
class wxWindow;

namespace qelt::grid {

// Shows the menu at the point (window coordinates) and returns the chosen id, 0 for none.
using MENU_CHOOSER = std::function<int(wxWindow& window, wxMenu& menu, wxPoint point)>;

// The toolkit's pop-up menu.
int choose_from_popup_menu(wxWindow& window, wxMenu& menu, wxPoint point);

}  // namespace qelt::grid
