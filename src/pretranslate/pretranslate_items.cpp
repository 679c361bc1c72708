/*
 * Passes units between threads under one mutex, with signalled_ remembering a push or close that
 * comes while nobody waits.
 */
#include "pretranslate/pretranslate_items.h"

#include <utility>

namespace qelt {

void CMTQueue::push(const std::vector<PRETRANSLATE_ITEM*>& items) {
    if (items.empty()) return;
    {
        const std::lock_guard lock(lock_);
        items_.insert(items_.end(), items.begin(), items.end());
        signalled_ = true;
    }
    woken_.notify_one();
}

void CMTQueue::close() {
    {
        const std::lock_guard lock(lock_);
        closed_ = true;
        signalled_ = true;
    }
    woken_.notify_one();
}

bool CMTQueue::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    // Several pushes before one wait merge into a single wake-up, so the reader has to take the
    // whole queue each time and not one item per wake-up.
    const bool woken = woken_.wait_for(lock, timeout, [this] { return signalled_; });
    signalled_ = false;
    return woken;
}

std::vector<PRETRANSLATE_ITEM*> CMTQueue::take() {
    const std::lock_guard lock(lock_);
    return std::exchange(items_, {});
}

bool CMTQueue::is_closed() const {
    const std::lock_guard lock(lock_);
    return closed_;
}

}  // namespace qelt
