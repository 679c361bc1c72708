#pragma once
// The background search of a word or phrase list: it runs the matcher for the current row once the
// selection has stayed put for the quiet period, drops results a newer request overtook, and posts
// WM_MATCHES_READY when new results wait. The thread is always joined, never killed: every wait
// ends on a new request or on stopping, and a running matcher gives up within 4096 rows.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/thread_worker.h"
#include "base/tick_source.h"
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
        : matcher_(std::move(matcher)), sink_(std::move(sink)),
          worker_(static_cast<TICK>(quiet_period.count()), [this] { search(); }, {}, clock_) {}

    CMatchWorker(const CMatchWorker&) = delete;
    CMatchWorker& operator=(const CMatchWorker&) = delete;

    // Asks for the matches of a request. It never waits for the worker: a search for an older
    // request gives up at its next poll and its results are dropped, and the worker then takes up
    // the newest request, so the window thread is not held for the rows between two polls.
    void request(const Request& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = request;
        worker_.request();
    }

    // Stops a running search, drops a request not yet taken up, and waits until the worker no longer
    // reads anything; for callers that are about to change what the matcher reads and ask again
    // afterwards.
    void stop_and_wait_idle() { worker_.cancel_and_wait_idle(); }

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
    void search() {
        const Request request = [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return request_;
        }();
        std::vector<Result> results;
        matcher_(request, results, [this] { return worker_.abandoned(); });
        // Under the lock a newer request cannot slip in between the check and the publishing.
        std::lock_guard<std::mutex> lock(mutex_);
        if (worker_.abandoned()) return;
        published_.swap(results);
        shown_request_ = request;
        if (sink_) sink_->post(WM_MATCHES_READY, {});
    }

    const MATCHER matcher_;
    const std::shared_ptr<platform::IMessageSink> sink_;
    // The quiet period is the user's pause, so it runs on the clock even where a test drives the
    // process's tick source.
    const CSteadyTickSource clock_;

    mutable std::mutex mutex_;
    Request request_{};
    Request shown_request_{};
    std::vector<Result> published_;
    CThreadWorker worker_;  // last: its thread starts once everything it uses exists, and is joined first
};

}  // namespace qelt
