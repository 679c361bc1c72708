#pragma once
// The process-wide list of main windows, in the order they were made, and the notices that reach
// every one of them. Any thread may send a notice: it is queued to each window, never waited for.

#include <filesystem>
#include <vector>

namespace qelt::app {

class CMainFrame;

// Listed from construction to destruction (the frame does both).
void add_main_window(CMainFrame* frame);
void remove_main_window(CMainFrame* frame);
std::vector<CMainFrame*> main_windows();

// The window whose project view shows the file (the same canonical path; names differ by case on
// this system), or none.
CMainFrame* find_main_window_by_path(const std::filesystem::path& path);

// Queues the notice (3026-3035) with its value to every listed window but `skip`.
void broadcast_to_main_windows(int notice, int value = 0, const CMainFrame* skip = nullptr);

}  // namespace qelt::app
