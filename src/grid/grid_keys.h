#pragma once
// The toolkit's keys as the grid model names them.

#include "grid/grid_model.h"

#include <wx/kbdstate.h>

namespace qelt::grid {

GRID_KEY grid_key_of(int key_code);
KEY_MODIFIERS modifiers_of(const wxKeyboardState& state);

}  // namespace qelt::grid
