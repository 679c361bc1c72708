#include "testing/handler_timer.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace qelt::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The timer reads clocks only the handlers move, so a handler's time is what it added to them.
class HandlerTimerTest : public ::testing::Test {
protected:
    // The handlers that took any time, in the order they returned (the toolkit's own, which the
    // clock does not see, left out).
    std::vector<TIMED_HANDLER> working_handlers() const {
        std::vector<TIMED_HANDLER> working;
        std::copy_if(timer.handlers().begin(), timer.handlers().end(), std::back_inserter(working),
                     [](const TIMED_HANDLER& handler) { return handler.duration > nanoseconds{}; });
        return working;
    }

    nanoseconds now{};
    nanoseconds processor_now{};
    CHandlerTimer timer{[this] { return now; }, [this] { return processor_now; }};
    wxEvtHandler target;
};

void expect_handlers(const std::vector<TIMED_HANDLER>& actual, const std::vector<TIMED_HANDLER>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].event_type, expected[i].event_type);
        EXPECT_EQ(actual[i].duration, expected[i].duration);
        EXPECT_EQ(actual[i].processor_time, expected[i].processor_time);
    }
}

// On the clock and in processor time, which leaves out the 21 ms the inner handler waited for a
// processor.
TEST_F(HandlerTimerTest, AHandlerSetOffInsideAnotherIsTimedOnItsOwn) {
    target.Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        now += milliseconds(30);
        processor_now += milliseconds(9);
    });
    target.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        now += milliseconds(2);
        processor_now += milliseconds(2);
        wxCommandEvent inner(wxEVT_MENU);
        target.ProcessEvent(inner);
        now += milliseconds(3);
        processor_now += milliseconds(1);
    });
    wxCommandEvent click(wxEVT_BUTTON);
    target.ProcessEvent(click);

    expect_handlers(working_handlers(), {{wxEVT_MENU, milliseconds(30), milliseconds(9)},
                                         {wxEVT_BUTTON, milliseconds(5), milliseconds(3)}});
    EXPECT_EQ(timer.longest().event_type, wxEVT_MENU);
    EXPECT_EQ(timer.longest().duration, milliseconds(30));
}

// A handler that runs an event loop (a modal dialog, the progress window) waits there; what the
// loop runs meanwhile, queued calls included, is timed apart.
TEST_F(HandlerTimerTest, AnEventLoopInsideAHandlerIsNotItsTime) {
    target.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        now += milliseconds(1);
        wxGUIEventLoop loop;
        target.CallAfter([this, &loop] {
            now += milliseconds(40);
            loop.Exit();
        });
        loop.Run();
        now += milliseconds(2);
    });
    wxCommandEvent click(wxEVT_BUTTON);
    target.ProcessEvent(click);

    expect_handlers(working_handlers(),
                    {{wxEVT_ASYNC_METHOD_CALL, milliseconds(40)}, {wxEVT_BUTTON, milliseconds(3)}});
}

TEST_F(HandlerTimerTest, AThrowingHandlerStillEndsItsFrame) {
    target.Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        now += milliseconds(7);
        throw std::runtime_error("refused");
    });
    target.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { now += milliseconds(4); });
    wxCommandEvent menu(wxEVT_MENU);
    EXPECT_THROW(target.ProcessEvent(menu), std::runtime_error);
    wxCommandEvent click(wxEVT_BUTTON);
    target.ProcessEvent(click);

    expect_handlers(working_handlers(), {{wxEVT_MENU, milliseconds(7)}, {wxEVT_BUTTON, milliseconds(4)}});
}

}  // namespace
}  // namespace qelt::testing
