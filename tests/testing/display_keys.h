#pragma once
// Keys pressed through the display (XTest under Xvfb), as the user presses them, for what only
// such keys reach: menu accelerators, default buttons, the keys a dialog hears before its controls.

#include "testing/ui.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

namespace qelt::testing {

// Presses the key with `focus` holding the focus until `done` holds; false when it never did.
// The display is shared with other tests' windows, which may take the input focus at any moment,
// so the key goes only while the window is active, and goes again when what it does is not seen.
inline bool press_through_display(wxTopLevelWindow& window, wxWindow& focus, int key, int modifiers,
                                  const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    wxUIActionSimulator keyboard;
    for (int attempt = 0; attempt < 5; ++attempt) {
        window.Raise();
        focus.SetFocus();
        if (!pump_until([&] { return window.IsActive(); }, 5s))
            continue;
        keyboard.Char(key, modifiers);
        if (pump_until(done, 5s))
            return true;
    }
    return false;
}

}  // namespace qelt::testing
