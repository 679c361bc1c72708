/*
 * Keeps browser pointers, compared but never dereferenced here, behind one mutex that every method
 * takes for its own short step.
 */
#include "browser/browser_list.h"

#include <algorithm>
#include <thread>

namespace qelt::browser {

CBrowserList& CBrowserList::get_instance() {
    static CBrowserList list;
    return list;
}

void CBrowserList::add(const void* browser) {
    std::lock_guard guard(lock_);
    browsers_.push_back(browser);
}

void CBrowserList::remove(const void* browser) {
    std::lock_guard guard(lock_);
    const auto found = std::find(browsers_.begin(), browsers_.end(), browser);
    if (found != browsers_.end()) browsers_.erase(found);
}

std::size_t CBrowserList::size() {
    std::lock_guard guard(lock_);
    return browsers_.size();
}

// size() locks afresh for each check, so remove() can run during the sleeps. The defaults give up
// after 1000 sleeps of 10 ms, about ten seconds.
bool CBrowserList::wait_until_empty(int checks, std::chrono::milliseconds interval) {
    for (int check = 0; check < checks; ++check) {
        if (size() == 0) return true;
        std::this_thread::sleep_for(interval);
    }
    return false;
}

}  // namespace qelt::browser
