#include "base/task_runner.h"

#include <exception>
#include <system_error>
#include <utility>

namespace qelt {

CTaskRunner::~CTaskRunner() {
    request_stop();
    join();
}

bool CTaskRunner::start(TASK task, std::shared_ptr<platform::IMessageSink> sink) {
    if (thread_.joinable() || finished()) return false;
    try {
        thread_ = std::thread([this, task = std::move(task), sink = std::move(sink)] { run(task, sink); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CTaskRunner::run(const TASK& task, const std::shared_ptr<platform::IMessageSink>& sink) {
    // An exception must not end the process from a thread nobody watches; the window learns of it
    // from `error` after the done message, as it learns of every other outcome.
    try {
        task(progress_);
    } catch (const std::exception& failure) {
        error_ = failure.what();
    } catch (...) {
        error_ = "未知错误。";
    }
    finished_.store(true, std::memory_order_release);
    if (sink) sink->post(WM_PROGRESS_DONE, static_cast<const CTaskRunner*>(this));
}

void CTaskRunner::join() {
    if (thread_.joinable()) thread_.join();
}

READ_STEP task_read_step(CTaskProgress& progress, std::function<void(const CTaskProgress&)> stepped) {
    return [&progress, stepped = std::move(stepped)](std::uint64_t done, std::uint64_t total) {
        progress.set_total(total);
        progress.set_position(done);
        if (stepped)
            stepped(progress);
        return !progress.stop_requested();
    };
}

}  // namespace qelt
