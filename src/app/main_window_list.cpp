/*
 * Keeps the frames as raw pointers in insertion order behind one mutex that each function here
 * takes. The list owns nothing, so a frame must be removed before it is freed.
 */
#include "app/main_window_list.h"

#include <algorithm>
#include <mutex>

#include "app/main_frame.h"
#include "project/project_file.h"

namespace qelt::app {

namespace {

std::mutex list_lock;
std::vector<CMainFrame*> listed;

}  // namespace

void add_main_window(CMainFrame* frame) {
    std::lock_guard guard(list_lock);
    if (std::ranges::find(listed, frame) == listed.end()) listed.push_back(frame);
}

void remove_main_window(CMainFrame* frame) {
    std::lock_guard guard(list_lock);
    std::erase(listed, frame);
}

// The copy lets the caller iterate while windows come and go, but does not keep the frames alive.
std::vector<CMainFrame*> main_windows() {
    std::lock_guard guard(list_lock);
    return listed;
}

CMainFrame* find_main_window_by_path(const std::filesystem::path& path) {
    const std::filesystem::path wanted = canonicalize_path(path);
    std::lock_guard guard(list_lock);
    for (CMainFrame* frame : listed) {
        const CView* view = frame->view();
        if (view && !view->path().empty() && canonicalize_path(view->path()) == wanted) return frame;
    }
    return nullptr;
}

void broadcast_to_main_windows(int notice, int value, const CMainFrame* skip) {
    std::lock_guard guard(list_lock);
    for (CMainFrame* frame : listed) {
        if (frame == skip) continue;
        // CallAfter only queues, so on_notice runs outside this call and may use the list itself;
        // called directly, it would deadlock on the non-recursive mutex.
        frame->CallAfter([frame, notice, value] { frame->on_notice(notice, value); });
    }
}

}  // namespace qelt::app
