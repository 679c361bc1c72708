#pragma once
// The menu of a list whose entries the user orders: "上移" and "下移" for the chosen entry.

class wxContextMenuEvent;
class wxWindow;

namespace qelt::widgets {

inline constexpr int ID_MOVE_UP = 1001;
inline constexpr int ID_MOVE_DOWN = 1002;

// Shows the menu where the event asks for it (at the list when it came from the keyboard), each
// entry enabled as told: -1 for "上移", 1 for "下移", 0 when nothing was chosen.
int ask_move_step(wxWindow& list, const wxContextMenuEvent& event, bool can_move_up, bool can_move_down);

}  // namespace qelt::widgets
