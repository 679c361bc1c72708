#pragma once
// Keys pressed through the display (XTest under Xvfb), as the user presses them, for what only
// such keys reach: menu accelerators, default buttons, the keys a dialog hears before its controls,
// Tab moving the focus through a window.

#include "testing/ui.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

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

// Presses Tab through the display up to `presses` times and gives back, after each press, the one
// of `controls` that holds the focus or contains the window that does (null for none); it stops
// early once `stop_at` has the focus. Focus goes to the window under the pointer without a window
// manager, so the pointer is brought over the window (again whenever another window took the
// focus); empty when the window never became active.
inline std::vector<wxWindow*> tab_through_display(wxTopLevelWindow& window, const std::vector<wxWindow*>& controls,
                                                 int presses, const wxWindow* stop_at = nullptr) {
    using namespace std::chrono_literals;
    wxUIActionSimulator keyboard;
    const auto activate = [&] {
        window.Raise();
        keyboard.MouseMove(window.GetScreenRect().GetTopLeft() + wxPoint(4, 4));
        return pump_until([&] { return window.IsActive(); }, 5s);
    };
    std::vector<wxWindow*> reached;
    for (int press = 0; press < presses; ++press) {
        if (!window.IsActive() && !activate()) return {};
        const wxWindow* before = wxWindow::FindFocus();
        keyboard.Char(WXK_TAB);
        pump_until([&] { return wxWindow::FindFocus() != before; }, 2s);
        wxWindow* focus = wxWindow::FindFocus();
        while (focus != nullptr && std::find(controls.begin(), controls.end(), focus) == controls.end())
            focus = focus->GetParent();
        reached.push_back(focus);
        if (focus != nullptr && focus == stop_at) break;
    }
    return reached;
}

}  // namespace qelt::testing
