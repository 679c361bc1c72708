#pragma once
// The background search of a word or phrase list: it runs the matcher for the current row once the
// selection has stayed put for the quiet period, drops results a newer request overtook, and posts
// WM_MATCHES_READY when new results wait. The thread is always joined, never killed: every wait
// ends on a new request or on stopping, and a running matcher gives up within 4096 rows.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_sink.h"

namespace qelt {

inline constexpr unsigned WM_MATCHES_READY = 2025;

template <typename Request, typename Result>
class CMatchWorker {
public:
    using MATCHER = std::function<std::uint64_t(const Request& request, std::vector<Result>& results,
                                                const std::function<bool()>& changed)>;

    CMatchWorker(MATCHER matcher, std::shared_ptr<platform::IMessageSink> sink,
                 std::chrono::milliseconds quiet_period = std::chrono::milliseconds(200))
        : matcher_(std::move(matcher)), sink_(std::move(sink)), quiet_period_(quiet_period),
          thread_([this] { run(); }) {}

    ~CMatchWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            changed_ = true;
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    CMatchWorker(const CMatchWorker&) = delete;
    CMatchWorker& operator=(const CMatchWorker&) = delete;

    // Asks for the matches of a request. It never waits for the worker: a search for an older
    // request gives up at its next poll and its results are dropped, and the worker then takes up
    // the newest request, so the window thread is not held for the rows between two polls.
    void request(const Request& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_ = true;
        request_ = request;
        work_ = true;
        wake_.notify_all();
    }

    // Stops a running search, drops a request not yet taken up, and waits until the worker no longer
    // reads anything; for callers that are about to change what the matcher reads and ask again
    // afterwards. A request left waiting would start a search in the middle of the change.
    void stop_and_wait_idle() {
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = false;
        changed_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return idle_; });
    }

    // The results published last (taken when WM_MATCHES_READY arrives) and their request.
    std::vector<Result> published_results() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return published_;
    }
    Request shown_request() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_request_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || work_; });
            if (stopping_) return;
            work_ = false;
            idle_ = false;
            changed_ = false;
            // A newer request within the quiet period replaces this one.
            if (!wake_.wait_for(lock, quiet_period_, [this] { return changed_.load() || stopping_; })) search(lock);
            idle_ = true;
            wake_.notify_all();
        }
    }

    void search(std::unique_lock<std::mutex>& lock) {
        const Request request = request_;
        std::vector<Result> results;
        lock.unlock();
        matcher_(request, results, [this] { return changed_.load(); });
        lock.lock();
        if (changed_) return;
        published_.swap(results);
        shown_request_ = request;
        if (sink_) sink_->post(WM_MATCHES_READY, {});
    }

    const MATCHER matcher_;
    const std::shared_ptr<platform::IMessageSink> sink_;
    const std::chrono::milliseconds quiet_period_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool work_ = false;
    bool idle_ = true;
    std::atomic<bool> changed_ = false;
    Request request_{};
    Request shown_request_{};
    std::vector<Result> published_;
    std::thread thread_;
};

}  // namespace qelt
