/*
 * Translates wxWidgets key codes and modifier state into the toolkit-independent values that the
 * grid model's key handling takes.
 */
#include "grid/grid_keys.h"

#include <wx/defs.h>

namespace qelt::grid {

// Numeric keypad variants fold onto the main keys, so the model has one case for both. A key
// without a mapping becomes other, which on_navigation_key answers with false.
GRID_KEY grid_key_of(int key_code) {
    switch (key_code) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return GRID_KEY::up;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return GRID_KEY::down;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return GRID_KEY::page_up;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return GRID_KEY::page_down;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return GRID_KEY::home;
    case WXK_END:
    case WXK_NUMPAD_END:
        return GRID_KEY::end;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return GRID_KEY::left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return GRID_KEY::right;
    case WXK_TAB:
        return GRID_KEY::tab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return GRID_KEY::enter;
    case WXK_ESCAPE:
        return GRID_KEY::escape;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        return GRID_KEY::del;
    case WXK_F2:
        return GRID_KEY::f2;
    default:
        return GRID_KEY::other;
    }
}

// The values are given by position: Shift first, then Control.
KEY_MODIFIERS modifiers_of(const wxKeyboardState& state) {
    return {state.ShiftDown(), state.ControlDown()};
}

}  // namespace qelt::grid
