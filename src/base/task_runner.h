#pragma once
// Long work (quality checks, analyses, imports of big files) runs as a task on a thread of its
// own while a window shows its progress and may ask it to stop. The window never waits for the
// task: when the task returns, the runner posts WM_PROGRESS_DONE through the window's message
// sink, and the window then joins the runner and reads the task's results.

#include "platform/message_sink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qelt {

// Posted when a task has returned; the payload is the runner's address (const CTaskRunner*), so a
// window with several runners can tell which one finished.
inline constexpr unsigned WM_PROGRESS_DONE = 2025;

// What a running task shares with the window: a stop request it polls between steps, and a
// position out of a total that the window reads on its timer. Each value is atomic on its own; a
// position read just before it moves only delays the bar by one tick.
class CTaskProgress {
public:
    bool stop_requested() const { return stop_.load(std::memory_order_acquire); }
    void request_stop() { stop_.store(true, std::memory_order_release); }

    std::uint64_t position() const { return position_.load(std::memory_order_relaxed); }
    void set_position(std::uint64_t position) { position_.store(position, std::memory_order_relaxed); }
    std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }
    void set_total(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_ = false;
    std::atomic<std::uint64_t> position_ = 0;
    std::atomic<std::uint64_t> total_ = 0;
};

// Told how far a long read got out of its whole; false asks it to stop. Readers below the windows
// take one, so that the task running them can follow and stop them (and a test can hold them at
// a point of the file).
using READ_STEP = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The step of a read that is the whole of a task: it moves the task's bar and stops the read once
// the task was asked to stop. `stepped` is told after the bar moved (tests hold the read there).
READ_STEP task_read_step(CTaskProgress& progress, std::function<void(const CTaskProgress&)> stepped = {});

// Runs one task on a thread of its own. The thread is always joined: by `join`, or by the
// destructor, which first asks the task to stop.
class CTaskRunner {
public:
    using TASK = std::function<void(CTaskProgress&)>;

    CTaskRunner() = default;
    ~CTaskRunner();
    CTaskRunner(const CTaskRunner&) = delete;
    CTaskRunner& operator=(const CTaskRunner&) = delete;

    // Starts the task; WM_PROGRESS_DONE goes to the sink (when there is one) after it returned.
    // False, and nothing runs, when this runner already ran a task or no thread could be started.
    bool start(TASK task, std::shared_ptr<platform::IMessageSink> sink);

    void request_stop() { progress_.request_stop(); }
    const CTaskProgress& progress() const { return progress_; }

    // Whether the task has returned; the done message may still be on its way.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits until the task has returned; at once when none was started or it was joined before.
    void join();
    // After `join`: the text of what the task threw, empty when it returned normally.
    const std::string& error() const { return error_; }

private:
    void run(const TASK& task, const std::shared_ptr<platform::IMessageSink>& sink);

    CTaskProgress progress_;
    std::atomic<bool> finished_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace qelt
