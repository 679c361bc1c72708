#pragma once
// A long read run on a thread of its own through the step a task gives it, held at a gate at the
// first step where `holds_at` is true: the test looks at the task's bar there, then stops the
// read as 取消 does or lets it run to its end.

#include "base/task_runner.h"
#include "testing/gate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace qelt::testing {

class CHeldRead {
public:
    using HOLDS_AT = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    static bool strictly_inside(std::uint64_t done, std::uint64_t total) { return done > 0 && done < total; }

    CHeldRead(std::function<void(const READ_STEP&)> read, HOLDS_AT holds_at = strictly_inside)
        : holds_at_(std::move(holds_at)) {
        thread_ = std::thread([this, read = std::move(read)] {
            read(held_step());
            at_gate_.open();
        });
    }
    ~CHeldRead() { finish(); }
    CHeldRead(const CHeldRead&) = delete;
    CHeldRead& operator=(const CHeldRead&) = delete;

    // Waits until the read stands at the gate; false when it ended without meeting such a step.
    bool wait_held() {
        at_gate_.wait();
        return held_.load();
    }
    const CTaskProgress& progress() const { return progress_; }
    // Asks the read to stop and waits for it to end.
    void stop() {
        progress_.request_stop();
        finish();
    }
    // Lets the read go on and waits for its end.
    void finish() {
        release_.open();
        if (thread_.joinable()) thread_.join();
    }

private:
    READ_STEP held_step() {
        return [this, task_step = task_read_step(progress_)](std::uint64_t done, std::uint64_t total) {
            const bool goes_on = task_step(done, total);
            // Readers of two threads may both step at once: only the first is held.
            if (!holds_at_(done, total) || held_.exchange(true)) return goes_on;
            at_gate_.open();
            release_.wait();
            return !progress_.stop_requested();
        };
    }

    HOLDS_AT holds_at_;
    CTaskProgress progress_;
    std::atomic<bool> held_ = false;
    CGate at_gate_;
    CGate release_;
    std::thread thread_;
};

}  // namespace qelt::testing
