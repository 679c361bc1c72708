#include "testing/handler_timer.h"

#include <wx/event.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace qelt::testing {

namespace {

CHandlerTimingApp& timing_app() {
    auto* app = dynamic_cast<CHandlerTimingApp*>(wxTheApp);
    if (!app)
        throw std::logic_error("handler timing needs the application to be a CHandlerTimingApp");
    return *app;
}

std::chrono::nanoseconds steady_now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// Handlers all run on the window thread, which is the one that makes the timer.
std::chrono::nanoseconds thread_processor_now() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

void CHandlerTimingApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
    if (!timer_)
        return wxApp::CallEventHandler(handler, functor, event);
    run_timed(event.GetEventType(), [&] { wxApp::CallEventHandler(handler, functor, event); });
}

int CHandlerTimingApp::FilterEvent(wxEvent& event) {
    if (!timer_ || event.GetEventType() != wxEVT_ASYNC_METHOD_CALL)
        return wxApp::FilterEvent(event);
    // The toolkit would run the queued call itself, right after this filter, without passing
    // through CallEventHandler; running it here is the same, and timed.
    auto& call = static_cast<wxAsyncMethodCallEvent&>(event);
    run_timed(wxEVT_ASYNC_METHOD_CALL, [&] { call.Execute(); });
    return Event_Processed;
}

void CHandlerTimingApp::run_timed(wxEventType event_type, const std::function<void()>& handler) const {
    CHandlerTimer* timer = timer_;
    timer->enter(nullptr);
    // The frame ends even when the handler throws, so the frames stay in step with the calls; a
    // timer that ended inside the handler is left alone.
    struct LEAVE {
        const CHandlerTimingApp& app;
        CHandlerTimer* timer;
        wxEventType event_type;
        ~LEAVE() {
            if (app.timer_ == timer)
                timer->leave(nullptr, event_type);
        }
    } leave_on_return{*this, timer, event_type};
    handler();
}

void CHandlerTimingApp::OnEventLoopEnter(wxEventLoopBase* loop) {
    wxApp::OnEventLoopEnter(loop);
    if (timer_ && loop)
        timer_->enter(loop);
}

void CHandlerTimingApp::OnEventLoopExit(wxEventLoopBase* loop) {
    if (timer_ && loop)
        timer_->leave(loop, wxEVT_NULL);
    wxApp::OnEventLoopExit(loop);
}

CHandlerTimer::CHandlerTimer(CLOCK clock, CLOCK processor_clock)
    : clock_(clock ? std::move(clock) : CLOCK(steady_now)),
      processor_clock_(processor_clock ? std::move(processor_clock) : CLOCK(thread_processor_now)) {
    CHandlerTimingApp& app = timing_app();
    if (app.timer_)
        throw std::logic_error("one handler timer at a time");
    app.timer_ = this;
}

CHandlerTimer::~CHandlerTimer() {
    if (auto* app = dynamic_cast<CHandlerTimingApp*>(wxTheApp); app && app->timer_ == this)
        app->timer_ = nullptr;
}

TIMED_HANDLER CHandlerTimer::longest() const {
    const auto slowest = std::max_element(handlers_.begin(), handlers_.end(),
                                          [](const TIMED_HANDLER& a, const TIMED_HANDLER& b) {
                                              return a.duration < b.duration;
                                          });
    return slowest == handlers_.end() ? TIMED_HANDLER{} : *slowest;
}

void CHandlerTimer::enter(const wxEventLoopBase* loop) {
    // The toolkit also reports a loop as entered when it becomes active again after a loop run
    // inside it has ended; that loop has its frame already.
    if (loop && std::any_of(frames_.begin(), frames_.end(), [loop](const FRAME& frame) { return frame.loop == loop; }))
        return;
    frames_.push_back(FRAME{loop, clock_(), {}, processor_clock_(), {}});
}

void CHandlerTimer::leave(const wxEventLoopBase* loop, wxEventType event_type) {
    if (frames_.empty() || frames_.back().loop != loop)
        return;
    const FRAME frame = frames_.back();
    frames_.pop_back();
    const std::chrono::nanoseconds total = clock_() - frame.started;
    const std::chrono::nanoseconds processor_total = processor_clock_() - frame.processor_started;
    if (!loop)
        handlers_.push_back(
            TIMED_HANDLER{event_type, total - frame.nested, processor_total - frame.processor_nested});
    if (!frames_.empty()) {
        frames_.back().nested += total;
        frames_.back().processor_nested += processor_total;
    }
}

}  // namespace qelt::testing
