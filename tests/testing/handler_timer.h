#pragma once
// How long the window thread spends in each event handler, for benchmarks that show no handler
// keeps the thread from painting longer than a frame. Every handler the toolkit calls passes
// through the application object, so the timing lives in an application class that the test and
// benchmark mains install; it collects only while a CHandlerTimer exists.
//
// A handler's own time leaves out what ran inside it on the loop's behalf: handlers it set off (a
// Yield, a ProcessEvent) are timed on their own, and an event loop it runs (a modal dialog, the
// progress window) waits for the user rather than working. Calls queued with CallAfter are timed
// as handlers too (the toolkit runs them past its handler tables).

#include <wx/app.h>

#include <chrono>
#include <functional>
#include <vector>

namespace qelt::testing {

struct TIMED_HANDLER {
    wxEventType event_type = wxEVT_NULL;
    std::chrono::nanoseconds duration{};
    // The window thread's processor time in the same span: on a loaded machine a handler may wait
    // for a processor, which stretches its duration and not this.
    std::chrono::nanoseconds processor_time{};
};

class CHandlerTimer;

class CHandlerTimingApp : public wxApp {
public:
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    int FilterEvent(wxEvent& event) override;
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    void OnEventLoopExit(wxEventLoopBase* loop) override;

private:
    friend class CHandlerTimer;
    // Runs the handler inside a frame of the timer's own.
    void run_timed(wxEventType event_type, const std::function<void()>& handler) const;

    CHandlerTimer* timer_ = nullptr;
};

// Collects the handlers' times from its construction to its end. Needs the running application to
// be a CHandlerTimingApp; one timer at a time.
class CHandlerTimer {
public:
    using CLOCK = std::function<std::chrono::nanoseconds()>;

    // The clocks are the steady clock and the calling thread's processor time unless a test gives
    // ones it moves itself.
    explicit CHandlerTimer(CLOCK clock = {}, CLOCK processor_clock = {});
    ~CHandlerTimer();
    CHandlerTimer(const CHandlerTimer&) = delete;
    CHandlerTimer& operator=(const CHandlerTimer&) = delete;

    // Every handler that returned while the timer existed, in the order they returned.
    const std::vector<TIMED_HANDLER>& handlers() const { return handlers_; }
    // The slowest of them; a zero duration when there was none.
    TIMED_HANDLER longest() const;

private:
    friend class CHandlerTimingApp;
    // A handler running (no loop), or an event loop running inside one; `nested` is the time spent
    // in what ran inside it, which is not its own.
    struct FRAME {
        const wxEventLoopBase* loop = nullptr;
        std::chrono::nanoseconds started{};
        std::chrono::nanoseconds nested{};
        std::chrono::nanoseconds processor_started{};
        std::chrono::nanoseconds processor_nested{};
    };
    void enter(const wxEventLoopBase* loop);
    // Ends the innermost frame; nothing when it is not that handler's or loop's (a loop that began
    // before the timer).
    void leave(const wxEventLoopBase* loop, wxEventType event_type);

    CLOCK clock_;
    CLOCK processor_clock_;
    std::vector<FRAME> frames_;
    std::vector<TIMED_HANDLER> handlers_;
};

}  // namespace qelt::testing
