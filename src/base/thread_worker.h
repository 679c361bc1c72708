#pragma once
// A window's debounced background thread: requests that come faster than the delay cost one work
// cycle, for the last of them. The work runs on the worker's own thread and may wait, but every
// wait ends as soon as the work is abandoned or the worker stops, so stopping never has to kill
// the thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/tick_source.h"

namespace qelt {

class CThreadWorker {
public:
    // Runs one work cycle on the worker thread.
    using WORK = std::function<void()>;
    // Runs on the worker thread, between cycles, when an idle report was asked for.
    using IDLE = std::function<void()>;

    CThreadWorker(TICK delay, WORK work, IDLE idle = {}, const ITickSource& ticks = tick_source());
    // Abandons the current cycle and joins the thread.
    ~CThreadWorker();
    CThreadWorker(const CThreadWorker&) = delete;
    CThreadWorker& operator=(const CThreadWorker&) = delete;

    // Asks for a work cycle once `delay` has passed after this request with no newer request
    // and no retrigger; a newer request abandons the one before.
    void request();
    // Abandons the cycle that waits or works now; a cycle not yet begun is not affected.
    void retrigger();
    // Asks for the idle callback once no cycle runs any more (a running cycle ends first).
    void report_when_idle();
    // Abandons the running cycle, drops a request not yet picked up, and returns once no cycle
    // runs: for an owner about to change what the work reads, which asks again afterwards.
    void cancel_and_wait_idle();
    // Ends the thread: the running cycle is abandoned and the thread joined.
    void stop();

    // Whether no cycle is running (a request may still wait to be picked up).
    bool is_idle() const;
    // Cycles whose work ran, for owners that count them.
    std::uint64_t work_cycles() const;

    // For the work on the worker thread: waits until the tick count is `milliseconds` past the
    // request the cycle serves and returns true, or returns false at once when the cycle is
    // abandoned. Counting from the request keeps a chain of waits from drifting.
    bool wait_after_request(TICK milliseconds);
    // Whether the running cycle has been abandoned.
    bool abandoned() const;

private:
    void run();
    bool abandoned_locked() const;
    // Waits until `milliseconds` have passed since the tick `since`; false when abandoned.
    bool wait_until(std::unique_lock<std::mutex>& lock, TICK since, TICK milliseconds);

    const TICK delay_;
    const WORK work_;
    const IDLE idle_callback_;
    const ITickSource& ticks_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t requests_ = 0;          // requests made
    std::uint64_t picked_requests_ = 0;   // the request the running (or last) cycle serves
    std::uint64_t retriggers_ = 0;
    std::uint64_t cycle_retriggers_ = 0;  // retriggers_ when the running cycle began
    std::uint64_t idle_reports_ = 0;      // reports asked for
    std::uint64_t reported_ = 0;          // reports given
    TICK request_tick_ = 0;
    TICK cycle_request_tick_ = 0;
    bool stopping_ = false;
    bool idle_ = true;
    std::uint64_t work_cycles_ = 0;
    std::thread thread_;
};

}  // namespace qelt
