#pragma once
// Helpers of the window tests: run the toolkit's pending work and save what a window shows.

#include <wx/event.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

class wxWindow;

namespace qelt::testing {

// Lets the toolkit handle everything that is pending (paints, sizes, posted events).
void pump_events();
// Lets the toolkit run until the condition holds (work of other threads reaching the windows);
// false when it still does not after the limit.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Hands a key press, a typed character or a mouse event to a window as the toolkit would, then
// lets the toolkit handle what it posted.
void send_key(wxWindow& target, int key_code, bool shift = false, bool ctrl = false, bool alt = false);
// The key press alone, handled at once; benchmarks time it without the pumping.
void deliver_key(wxWindow& target, int key_code, bool shift = false, bool ctrl = false, bool alt = false);
void send_char(wxWindow& target, wxChar code);
// A key as the window's dialog or frame sees it before the focused control does (Escape, Enter),
// with the modifiers held.
void send_char_hook(wxWindow& target, int key_code, bool shift = false, bool ctrl = false, bool alt = false);
// Types the text as from a keyboard: each character comes after a key press the target does not use.
void type_text(wxWindow& target, std::u16string_view text);
// Handled at once; the caller pumps (a press and its release go together).
void send_mouse(wxWindow& target, wxEventType type, int x, int y, int wheel = 0, bool left_held = false);

// Saves what the window shows as a PNG file into the build folder's "screenshots" and returns
// its path; empty on failure.
std::filesystem::path save_screenshot(wxWindow& window, const char* name);

}  // namespace qelt::testing
