#pragma once
// Panels that size themselves from the desktop's settings (bar widths, the height of a tab strip
// from its font) re-read them when those settings change. The toolkit tells every window of a new
// theme with its system-colour notice, but says nothing of a new interface font or screen
// resolution; those are watched here and passed on as the same notice, so one handler serves all.

#include <functional>

class wxWindow;

namespace qelt {

// Calls react when the desktop's theme, interface font or screen resolution changed, after the
// toolkit has taken up the new settings. The notice then goes on to the window's children.
void on_system_settings_changed(wxWindow& window, std::function<void()> react);

}  // namespace qelt
