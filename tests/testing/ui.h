#pragma once
// Helpers of the window tests: run the toolkit's pending work and save what a window shows.

#include <filesystem>

class wxWindow;

namespace qelt::testing {

// Lets the toolkit handle everything that is pending (paints, sizes, posted events).
void pump_events();

// Saves what the window shows as a PNG file into the build folder's "screenshots" and returns
// its path; empty on failure.
std::filesystem::path save_screenshot(wxWindow& window, const char* name);

}  // namespace qelt::testing
