#pragma once
// Holds a worker thread at a point of its work until the test lets it go, so a test sees the
// work midway without depending on the scheduler.

#include <condition_variable>
#include <mutex>

namespace qelt::testing {

class CGate {
public:
    CGate() = default;
    CGate(const CGate&) = delete;
    CGate& operator=(const CGate&) = delete;
    // A gate left shut would hold its thread for ever.
    ~CGate() { open(); }

    void open() {
        const std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Whether the gate was opened; for a window test that must not block its window thread.
    bool is_open() {
        const std::lock_guard guard(lock_);
        return open_;
    }
    void wait() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace qelt::testing
