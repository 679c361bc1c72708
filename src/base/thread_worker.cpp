/*
 * Callers only raise counters under one mutex and wake the worker, which compares them with the
 * values it copied when a cycle began to learn what is new and whether its cycle still counts. One
 * condition variable serves both the worker waiting for requests and an owner waiting for idle,
 * hence notify_all. The work and the idle callback run with the mutex released, so they may call
 * request or abandoned themselves.
 */
#include "base/thread_worker.h"

#include <algorithm>
#include <chrono>

namespace qelt {

namespace {

// The tick source need not be the clock the condition variable waits on (tests drive a manual
// one), so a wait looks at the tick count again at least this often.
constexpr TICK recheck_milliseconds = 10;

}  // namespace

CThreadWorker::CThreadWorker(TICK delay, WORK work, IDLE idle, const ITickSource& ticks)
    : delay_(delay), work_(std::move(work)), idle_callback_(std::move(idle)), ticks_(ticks) {
    // Started in the body, once every member is initialised, because run reads them at once.
    thread_ = std::thread([this] { run(); });
}

CThreadWorker::~CThreadWorker() { stop(); }

void CThreadWorker::request() {
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        // Set under the same lock as the counter, so the worker copies a matching pair.
        request_tick_ = ticks_.now();
    }
    wake_.notify_all();
}

void CThreadWorker::retrigger() {
    {
        std::lock_guard lock(mutex_);
        ++retriggers_;
    }
    wake_.notify_all();
}

void CThreadWorker::report_when_idle() {
    {
        std::lock_guard lock(mutex_);
        ++idle_reports_;
    }
    wake_.notify_all();
}

void CThreadWorker::cancel_and_wait_idle() {
    std::unique_lock lock(mutex_);
    // Makes abandoned_locked true for a running cycle, which ends its waits.
    ++retriggers_;
    // A request left waiting would start a cycle in the middle of the owner's change.
    picked_requests_ = requests_;
    wake_.notify_all();
    wake_.wait(lock, [this] { return idle_; });
}

void CThreadWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A second call, such as the destructor's after an explicit stop, finds nothing to join.
    if (thread_.joinable())
        thread_.join();
}

bool CThreadWorker::is_idle() const {
    std::lock_guard lock(mutex_);
    return idle_;
}

std::uint64_t CThreadWorker::work_cycles() const {
    std::lock_guard lock(mutex_);
    return work_cycles_;
}

bool CThreadWorker::abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_locked();
}

bool CThreadWorker::abandoned_locked() const {
    // With request 4 being served, a fifth makes requests_ 5 against picked_requests_ 4, and the
    // cycle is abandoned.
    return stopping_ || retriggers_ != cycle_retriggers_ || requests_ != picked_requests_;
}

bool CThreadWorker::wait_after_request(TICK milliseconds) {
    std::unique_lock lock(mutex_);
    return wait_until(lock, cycle_request_tick_, milliseconds);
}

bool CThreadWorker::wait_until(std::unique_lock<std::mutex>& lock, TICK since, TICK milliseconds) {
    for (;;) {
        if (abandoned_locked())
            return false;
        const TICK passed = ticks_between(since, ticks_.now());
        if (passed >= milliseconds)
            return true;
        // With a delay of 300 and 295 passed this waits 5 ms; with 100 passed, 10 ms.
        const TICK slice = std::min<TICK>(milliseconds - passed, recheck_milliseconds);
        wake_.wait_for(lock, std::chrono::milliseconds(slice));
    }
}

void CThreadWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Retriggers are not tested here: without a cycle there is nothing to abandon, and the
        // next cycle copies their count.
        wake_.wait(lock, [this] {
            return stopping_ || idle_reports_ != reported_ || requests_ != picked_requests_;
        });
        if (stopping_)
            break;
        if (idle_reports_ != reported_) {
            // Copied before unlocking: reports asked for so far share one callback, one asked for
            // during it gets another.
            reported_ = idle_reports_;
            lock.unlock();
            if (idle_callback_)
                idle_callback_();
            lock.lock();
            continue;
        }
        // Taking the newest count folds all waiting requests into one cycle.
        picked_requests_ = requests_;
        cycle_retriggers_ = retriggers_;
        cycle_request_tick_ = request_tick_;
        idle_ = false;
        if (wait_until(lock, cycle_request_tick_, delay_)) {
            ++work_cycles_;
            lock.unlock();
            work_();
            lock.lock();
        }
        idle_ = true;
        wake_.notify_all();
    }
    idle_ = true;
}

}  // namespace qelt
