/*
 * Runs one piece of work at a time per window on a detached thread and brings its text back
 * through a message sink. The thread shares ownership of the sink and the latch, so both outlive
 * the window if need be. The latch opens last, after the work has returned and the answer was
 * posted.
 */
#include "serverview/server_request.h"

#include "widgets/window_message_sink.h"

#include <any>
#include <system_error>
#include <thread>

namespace qelt::serverview {

namespace {

constexpr unsigned request_answer = 1;

}  // namespace

void CRequestLatch::open() {
    {
        const std::lock_guard guard(lock_);
        open_ = true;
    }
    opened_.notify_all();
}

void CRequestLatch::wait() {
    std::unique_lock guard(lock_);
    // The predicate lets a wait that begins after open() return at once.
    opened_.wait(guard, [this] { return open_; });
}

bool CRequestLatch::is_open() {
    const std::lock_guard guard(lock_);
    return open_;
}

void CRequestLatches::add(std::shared_ptr<CRequestLatch> latch) {
    const std::lock_guard guard(lock_);
    // Drops finished requests here, so the list doesn't grow with each one.
    std::erase_if(latches_, [](const auto& kept) { return kept->is_open(); });
    latches_.push_back(std::move(latch));
}

void CRequestLatches::wait_all() {
    std::vector<std::shared_ptr<CRequestLatch>> pending;
    {
        const std::lock_guard guard(lock_);
        // Waits on a copy, so that add() isn't blocked meanwhile; latches added later aren't
        // waited for.
        pending = latches_;
    }
    for (const auto& latch : pending) latch->wait();
}

CServerRequest::CServerRequest(wxEvtHandler& window, std::shared_ptr<CRequestLatches> latches)
    : latches_(std::move(latches)),
      sink_(std::make_shared<widgets::CWindowMessageSink>(window, [this](unsigned, const std::any& payload) {
          // Cleared before the handler runs, otherwise a start() from inside it would be refused.
          busy_ = false;
          // The handler may start the next request, which replaces done_.
          const DONE done = std::move(done_);
          if (done) done(std::any_cast<const std::string&>(payload));
      })) {}

CServerRequest::~CServerRequest() { sink_->detach(); }

bool CServerRequest::start(WORK work, DONE done) {
    if (busy_) return false;
    auto latch = std::make_shared<CRequestLatch>();
    try {
        // Detached: a window that closes must not wait for the server.
        std::thread([work = std::move(work), sink = sink_, latch] {
            std::string error = work();
            sink->post(request_answer, std::move(error));
            latch->open();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    latches_->add(latch);
    latch_ = std::move(latch);
    done_ = std::move(done);
    busy_ = true;
    return true;
}

}  // namespace qelt::serverview
