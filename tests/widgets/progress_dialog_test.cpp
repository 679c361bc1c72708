#include "widgets/progress_dialog.h"

#include "base/tick_source.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/ui.h"
#include "testing/window_steps.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qelt::widgets {
namespace {

using namespace std::chrono_literals;
using testing::CGate;
using testing::press_escape;

void click(wxWindow& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

wxWindow& cancel_button(wxDialog& dialog) { return *dialog.FindWindow(wxID_CANCEL); }

constexpr const char* interrupt_question = "提示|确认中断当前操作？";

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override { set_tick_source(&clock); }
    void TearDown() override {
        set_tick_source(nullptr);
        gate.open();
    }

    // Past the delay: the next tick of the dialog's timer shows it.
    std::function<bool()> shown_after_delay(CProgressDialog& dialog) {
        return [this, &dialog] {
            clock.advance(progress_show_delay_ms);
            return dialog.IsShown();
        };
    }

    CManualTickSource clock{1000};
    CGate gate;
    testing::CWhen when;
    testing::CDialogScript script;
};

TEST_F(ProgressDialogTest, TaskThatReturnsBeforeTheDelayShowsNoWindow) {
    CProgressDialog dialog(nullptr, u"批量翻译");
    bool shown = false;
    when.then([&] { return dialog.IsShown(); }, [&] { shown = true; });
    int steps = 0;
    EXPECT_EQ(dialog.run([&](CTaskProgress& progress) {
                  progress.set_total(3);
                  for (; steps < 3; ++steps) progress.set_position(steps + 1);
              }),
              wxID_OK);
    EXPECT_FALSE(shown);
    // Not even built: a short task costs the handler that started it no window.
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(dialog.state(), CProgressDialog::STATE::ended);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(ProgressDialogTest, WindowShowsAfterTheDelayWithTheCaptionTheBarMovesAndCancelHasItsAccessKey) {
    CProgressDialog dialog(nullptr, u"大模型批量翻译");
    std::atomic<int> position = 0;
    int shown_bar = -1;
    std::vector<std::string> without_access_key;
    std::size_t buttons = 0;
    // The bar exists once the window is built.
    wxGauge* bar = nullptr;
    when.then(shown_after_delay(dialog), [&] {
        bar = dynamic_cast<wxGauge*>(dialog.FindWindow(ID_PROGRESS_BAR));
        position = 250;
    });
    when.then([&] { return bar == nullptr || bar->GetValue() == 250; },
              [&] {
                  shown_bar = bar != nullptr ? bar->GetValue() : -1;
                  testing::save_screenshot(dialog, "progress_dialog");
                  testing::collect_labels_without_access_key(dialog, without_access_key, buttons);
                  gate.open();
              });
    EXPECT_EQ(dialog.run([&](CTaskProgress& progress) {
                  progress.set_total(1000);
                  while (position.load() == 0) std::this_thread::sleep_for(1ms);
                  progress.set_position(position);
                  gate.wait();
              }),
              wxID_OK);
    EXPECT_EQ(shown_bar, 250);
    EXPECT_EQ(buttons, 1u);
    EXPECT_EQ(without_access_key, std::vector<std::string>{});
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "大模型批量翻译");
    EXPECT_FALSE(dialog.IsShown());
}

// The window is built, hidden, one tick before it shows, so that building it and showing it never
// hold the same tick of the window thread; a task that ends in between shows no window.
TEST_F(ProgressDialogTest, WindowIsBuiltHiddenOneTickBeforeItShows) {
    for (const bool ends_before_showing : {false, true}) {
        SCOPED_TRACE(ends_before_showing ? "ends before showing" : "shows");
        CGate task_gate;
        CProgressDialog dialog(nullptr, u"导入记忆库");
        bool moved = false;
        bool hidden_when_built = false;
        // A window never built lets the test go on, to fail below rather than hang.
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        when.then(
            [&] {
                if (!std::exchange(moved, true)) clock.advance(progress_show_delay_ms - progress_tick_ms);
                return dialog.GetHandle() != nullptr || std::chrono::steady_clock::now() > give_up;
            },
            [&] {
                hidden_when_built = dialog.GetHandle() != nullptr && !dialog.IsShown();
                if (ends_before_showing || !hidden_when_built) {
                    task_gate.open();
                    return;
                }
                clock.advance(progress_tick_ms);
                when.then([&] { return dialog.IsShown(); }, [&] { task_gate.open(); });
            });
        bool shown = false;
        dialog.Bind(wxEVT_SHOW, [&shown](wxShowEvent& event) {
            shown = shown || event.IsShown();
            event.Skip();
        });
        EXPECT_EQ(dialog.run([&](CTaskProgress&) { task_gate.wait(); }), wxID_OK);
        EXPECT_TRUE(hidden_when_built);
        EXPECT_EQ(shown, !ends_before_showing);
    }
}

TEST_F(ProgressDialogTest, InterruptionAnsweredNoLetsTheTaskFinish) {
    for (const int answer : {wxID_NO, wxID_CANCEL}) {
        SCOPED_TRACE(answer);
        CGate task_gate;
        script.answer(answer);
        CProgressDialog dialog(nullptr, u"分析");
        when.then(shown_after_delay(dialog), [&] {
            click(cancel_button(dialog));
            EXPECT_EQ(dialog.state(), CProgressDialog::STATE::running);
            task_gate.open();
        });
        bool stop_seen = true;
        EXPECT_EQ(dialog.run([&](CTaskProgress& progress) {
                      task_gate.wait();
                      stop_seen = progress.stop_requested();
                  }),
                  wxID_OK);
        EXPECT_FALSE(stop_seen);
    }
    EXPECT_EQ(script.asked, (std::vector<std::string>{interrupt_question, interrupt_question}));
}

TEST_F(ProgressDialogTest, InterruptionConfirmedStopsTheTaskAndKeepsItsResults) {
    script.answer(wxID_YES);
    CProgressDialog dialog(nullptr, u"分析");
    std::vector<int> results;
    std::atomic<bool> first_done = false;
    bool cancel_enabled_while_stopping = true;
    when.then([&] { return first_done && shown_after_delay(dialog)(); },
              [&] {
                  click(cancel_button(dialog));
                  cancel_enabled_while_stopping = cancel_button(dialog).IsEnabled();
                  // A second press while the task stops asks nothing.
                  click(cancel_button(dialog));
              });
    EXPECT_EQ(dialog.run([&](CTaskProgress& progress) {
                  results.push_back(1);
                  first_done = true;
                  while (!progress.stop_requested()) std::this_thread::sleep_for(1ms);
              }),
              wxID_CANCEL);
    EXPECT_FALSE(cancel_enabled_while_stopping);
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(script.asked, std::vector<std::string>{interrupt_question});
}

TEST_F(ProgressDialogTest, TaskEndingWhileTheQuestionIsOpenEndsWithCancelWhateverTheAnswer) {
    for (const int answer : {wxID_YES, wxID_NO, wxID_CANCEL}) {
        SCOPED_TRACE(answer);
        CGate task_gate;
        CProgressDialog dialog(nullptr, u"分析");
        script.then([&](wxDialog&) {
            task_gate.open();
            EXPECT_TRUE(testing::pump_until(
                [&] { return dialog.state() == CProgressDialog::STATE::finished_while_asking; }));
            return answer;
        });
        when.then(shown_after_delay(dialog), [&] { click(cancel_button(dialog)); });
        bool finished = false;
        EXPECT_EQ(dialog.run([&](CTaskProgress&) {
                      task_gate.wait();
                      finished = true;
                  }),
                  wxID_CANCEL);
        EXPECT_TRUE(finished);
    }
}

TEST_F(ProgressDialogTest, EscapeAndTheCloseBoxAskTheSameQuestion) {
    script.answer(wxID_NO);
    script.answer(wxID_NO);
    CProgressDialog dialog(nullptr, u"分析");
    when.then(shown_after_delay(dialog), [&] {
        press_escape(dialog);
        dialog.Close();
        gate.open();
    });
    EXPECT_EQ(dialog.run([&](CTaskProgress&) { gate.wait(); }), wxID_OK);
    EXPECT_EQ(script.asked, (std::vector<std::string>{interrupt_question, interrupt_question}));
}

TEST_F(ProgressDialogTest, DoneMessagesOfOtherRunnersAndLateOnesAreIgnored) {
    CProgressDialog dialog(nullptr, u"分析");
    const CTaskRunner stranger;
    // Shown, so that there is a "取消" to click after the end.
    when.then(shown_after_delay(dialog), [&] {
        // Another runner's done message does not end this dialog.
        dialog.message_sink()->post(WM_PROGRESS_DONE, &stranger);
        testing::pump_events();
        EXPECT_EQ(dialog.state(), CProgressDialog::STATE::running);
        gate.open();
    });
    EXPECT_EQ(dialog.run([&](CTaskProgress&) { gate.wait(); }), wxID_OK);

    // After the end, a done message and a cancel change nothing.
    dialog.message_sink()->post(WM_PROGRESS_DONE, static_cast<const CTaskRunner*>(nullptr));
    click(cancel_button(dialog));
    testing::pump_events();
    EXPECT_EQ(dialog.state(), CProgressDialog::STATE::ended);
    EXPECT_TRUE(script.asked.empty());
    // A dialog runs one task.
    EXPECT_EQ(dialog.run([](CTaskProgress&) { FAIL() << "a second task ran"; }), wxID_CANCEL);
}

TEST_F(ProgressDialogTest, MessagesPostedAfterTheDialogIsGoneAreDropped) {
    std::shared_ptr<platform::IMessageSink> sink;
    {
        CProgressDialog dialog(nullptr, u"分析");
        sink = dialog.message_sink();
        EXPECT_EQ(dialog.run([](CTaskProgress&) {}), wxID_OK);
        sink->post(WM_PROGRESS_DONE, static_cast<const CTaskRunner*>(nullptr));
    }
    sink->post(WM_PROGRESS_DONE, static_cast<const CTaskRunner*>(nullptr));
    testing::pump_events();
}

// The progress windows among the top-level windows, shown or not, once pending deletions ran.
std::vector<CProgressDialog*> progress_windows() {
    testing::pump_events();
    std::vector<CProgressDialog*> windows;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<CProgressDialog*>(window); progress && !progress->IsBeingDeleted())
            windows.push_back(progress);
    }
    return windows;
}

CProgressDialog* shown_progress_window() {
    for (CProgressDialog* window : progress_windows())
        if (window->IsShown()) return window;
    return nullptr;
}

// What a task's progress window showed.
struct SHOWING {
    CProgressDialog* window = nullptr;
    std::string title;
    bool cancel_enabled = false;
    wxPoint centre;
};

SHOWING showing_of(CProgressDialog& window) {
    return {&window, window.GetTitle().utf8_string(), cancel_button(window).IsEnabled(),
            window.GetScreenRect().GetPosition() + window.GetSize() / 2};
}

// Moves the clock past the delay until a progress window shows, then runs the step with it.
void when_a_window_shows(testing::CWhen& when, CManualTickSource& clock, std::function<void(CProgressDialog&)> step) {
    when.then(
        [&clock] {
            clock.advance(progress_show_delay_ms);
            return shown_progress_window() != nullptr;
        },
        [step = std::move(step)] { step(*shown_progress_window()); });
}

// The window `run_with_progress` keeps is shown again for the next task, whatever its owner: titled
// and centred over that owner, "取消" usable again after the task before was interrupted, and still
// there when the owner of the task before has closed.
TEST_F(ProgressDialogTest, TheNextTaskShowsTheKeptWindowOverItsOwnOwner) {
    auto* left = new wxFrame(nullptr, wxID_ANY, "left", wxPoint(20, 20), wxSize(400, 300));
    auto* right = new wxFrame(nullptr, wxID_ANY, "right", wxPoint(700, 500), wxSize(500, 400));
    left->Show();
    right->Show();
    ASSERT_TRUE(testing::pump_until([&] { return left->IsShownOnScreen() && right->IsShownOnScreen(); }));
    // Runs a task until its window shows, then interrupts it (the question answered Yes) or lets it end.
    const auto run_task = [&](wxWindow* owner, std::u16string_view caption, bool interrupt) {
        SHOWING seen;
        CGate task_gate;
        when_a_window_shows(when, clock, [&](CProgressDialog& window) {
            seen = showing_of(window);
            if (interrupt) {
                script.answer(wxID_YES);
                click(cancel_button(window));
            }
            task_gate.open();
        });
        const int result = run_with_progress(owner, caption, [&](CTaskProgress& progress) {
            task_gate.wait();
            while (interrupt && !progress.stop_requested()) std::this_thread::sleep_for(1ms);
        });
        EXPECT_EQ(result, interrupt ? wxID_CANCEL : wxID_OK);
        return seen;
    };
    const auto centre_of = [](const wxWindow& window) {
        return window.GetScreenRect().GetPosition() + window.GetSize() / 2;
    };
    const wxPoint left_centre = centre_of(*left);
    const wxPoint right_centre = centre_of(*right);

    const SHOWING first = run_task(left, u"导入记忆库", true);
    const SHOWING second = run_task(right, u"质量检查", false);
    left->Destroy();
    testing::pump_events();
    const SHOWING third = run_task(right, u"分析", false);

    const std::vector<CProgressDialog*> kept = progress_windows();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(first.window, kept[0]);
    EXPECT_EQ(second.window, kept[0]);
    EXPECT_EQ(third.window, kept[0]);
    EXPECT_EQ(first.title, "导入记忆库");
    EXPECT_EQ(second.title, "质量检查");
    EXPECT_EQ(third.title, "分析");
    EXPECT_TRUE(first.cancel_enabled);
    EXPECT_TRUE(second.cancel_enabled);
    const auto near = [](wxPoint a, wxPoint b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
    EXPECT_TRUE(near(first.centre, left_centre));
    EXPECT_TRUE(near(second.centre, right_centre));
    EXPECT_EQ(script.asked, std::vector<std::string>{interrupt_question});
    // Hidden between tasks, it keeps nothing above any window.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(kept[0]->GetHandle())), nullptr);
    EXPECT_FALSE(kept[0]->IsShown());
    right->Destroy();
    testing::pump_events();
}

// Over an owner at or past an edge of the screen the window is moved wholly onto the screen's work
// area, also when the owner's centre, over which it would go, lies on no display at all.
TEST_F(ProgressDialogTest, TheWindowStaysOnTheScreenOverAnOwnerAtItsEdge) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize owner_size(500, 400);
    struct Case {
        const char* name;
        wxPoint position;
        bool centred;
    };
    const Case cases[] = {
        {"in the middle", area.GetPosition() + (area.GetSize() - owner_size) / 2, true},
        {"at the bottom right, its centre on the screen", area.GetBottomRight() - wxPoint(300, 250), false},
        {"its centre past the right edge", wxPoint(area.GetRight() - 100, area.y + 100), false},
        {"its centre above and left of the screen", area.GetPosition() - wxPoint(400, 350), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", c.position, owner_size);
        owner->Show();
        ASSERT_TRUE(testing::pump_until([&] { return owner->IsShownOnScreen(); }));
        wxRect shown_at;
        CGate task_gate;
        when_a_window_shows(when, clock, [&](CProgressDialog& window) {
            shown_at = window.GetScreenRect();
            task_gate.open();
        });
        EXPECT_EQ(run_with_progress(owner, u"分析", [&](CTaskProgress&) { task_gate.wait(); }), wxID_OK);
        EXPECT_FALSE(shown_at.IsEmpty());
        EXPECT_TRUE(area.Contains(shown_at)) << shown_at.x << "," << shown_at.y << " " << shown_at.width << "x"
                                             << shown_at.height;
        if (c.centred) {
            const wxPoint owner_centre = owner->GetScreenRect().GetPosition() + owner_size / 2;
            const wxPoint centre = shown_at.GetPosition() + shown_at.GetSize() / 2;
            EXPECT_LE(std::abs(centre.x - owner_centre.x), 1);
            EXPECT_LE(std::abs(centre.y - owner_centre.y), 1);
        }
        owner->Destroy();
        testing::pump_events();
    }
}

// Hidden between tasks, the kept window lets the program end as before: the main loop ends by
// itself when the last frame closes.
TEST_F(ProgressDialogTest, TheKeptWindowLetsTheProgramEndWhenTheLastFrameCloses) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    CGate task_gate;
    when_a_window_shows(when, clock, [&](CProgressDialog&) { task_gate.open(); });
    EXPECT_EQ(run_with_progress(frame, u"分析", [&](CTaskProgress&) { task_gate.wait(); }), wxID_OK);
    ASSERT_EQ(progress_windows().size(), 1u);

    bool ended_by_itself = true;
    wxTimer limit;
    limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ended_by_itself = false;
        wxTheApp->ExitMainLoop();
    });
    limit.StartOnce(10000);
    wxTheApp->CallAfter([frame] { frame->Close(); });
    wxTheApp->OnRun();
    limit.Stop();
    EXPECT_TRUE(ended_by_itself);
}

// A task run while another's window is in use (from a message the window thread handles meanwhile)
// shows a window of its own; one of the two is kept afterwards.
TEST_F(ProgressDialogTest, ATaskRunWhileTheKeptWindowIsInUseGetsAWindowOfItsOwn) {
    CGate outer_gate;
    std::vector<CProgressDialog*> shown;
    const auto note_shown = [&] {
        clock.advance(progress_show_delay_ms);
        for (CProgressDialog* window : progress_windows()) {
            if (!window->IsShown() || std::find(shown.begin(), shown.end(), window) != shown.end()) continue;
            shown.push_back(window);
            return true;
        }
        return false;
    };
    int inner_result = -1;
    CGate inner_gate;
    when.then(note_shown, [&] {
        when.then(note_shown, [&] { inner_gate.open(); });
        wxTheApp->CallAfter([&] {
            inner_result = run_with_progress(nullptr, u"分析", [&](CTaskProgress&) { inner_gate.wait(); });
            outer_gate.open();
        });
    });
    EXPECT_EQ(run_with_progress(nullptr, u"分析", [&](CTaskProgress&) { outer_gate.wait(); }), wxID_OK);
    EXPECT_EQ(inner_result, wxID_OK);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(progress_windows().size(), 1u);
}

// A window readied while idle is the one the first task shows, titled and centred over that task's
// owner; readying adds none while a window is kept or while a task runs.
TEST_F(ProgressDialogTest, AWindowReadiedWhileIdleIsTheOneTheFirstTaskShows) {
    for (CProgressDialog* window : progress_windows()) window->Destroy();
    ASSERT_TRUE(progress_windows().empty());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(300, 200), wxSize(500, 400));
    frame->Show();
    ASSERT_TRUE(testing::pump_until([&] { return frame->IsShownOnScreen(); }));

    prepare_progress_window();
    const std::vector<CProgressDialog*> readied = progress_windows();
    ASSERT_EQ(readied.size(), 1u);
    EXPECT_FALSE(readied[0]->IsShown());
    EXPECT_TRUE(gtk_widget_get_realized(readied[0]->GetHandle()));
    prepare_progress_window();
    EXPECT_EQ(progress_windows().size(), 1u);

    SHOWING seen;
    std::size_t windows_while_running = 0;
    CGate task_gate;
    when_a_window_shows(when, clock, [&](CProgressDialog& window) {
        seen = showing_of(window);
        prepare_progress_window();
        windows_while_running = progress_windows().size();
        task_gate.open();
    });
    EXPECT_EQ(run_with_progress(frame, u"分析", [&](CTaskProgress&) { task_gate.wait(); }), wxID_OK);
    EXPECT_EQ(seen.window, readied[0]);
    EXPECT_EQ(seen.title, "分析");
    EXPECT_TRUE(seen.cancel_enabled);
    const wxPoint frame_centre = frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
    EXPECT_LE(std::abs(seen.centre.x - frame_centre.x), 1);
    EXPECT_LE(std::abs(seen.centre.y - frame_centre.y), 1);
    EXPECT_EQ(windows_while_running, 1u);
    EXPECT_EQ(progress_windows(), readied);
    EXPECT_FALSE(readied[0]->IsShown());
    frame->Destroy();
    testing::pump_events();
}

// A button and a text field in a window, counting the clicks and keys that reach them.
struct INPUT_PROBE {
    explicit INPUT_PROBE(wxWindow& window)
        : button(new wxButton(&window, wxID_ANY, "probe")), field(new wxTextCtrl(&window, wxID_ANY)) {
        // Top left, where the progress window, centred over its owner, does not cover them.
        auto* layout = new wxBoxSizer(wxVERTICAL);
        layout->Add(button);
        layout->Add(field);
        window.SetSizer(layout);
        window.Layout();
        button->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++presses;
            event.Skip();
        });
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++clicks; });
        field->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            ++keys;
            event.Skip();
        });
    }
    int seen() const { return presses + clicks + keys; }

    wxButton* button;
    wxTextCtrl* field;
    int presses = 0;
    int clicks = 0;
    int keys = 0;
};

// Once the display has answered, the events of all input given before are in the queue, and the
// pump hands them out.
void settle_display() {
    gdk_display_sync(gdk_display_get_default());
    testing::pump_events();
}

void point_at(wxUIActionSimulator& display, const wxWindow& target) {
    display.MouseMove(target.GetScreenRect().GetPosition() + target.GetSize() / 2);
}

void click_through_display(wxWindow& target) {
    wxUIActionSimulator display;
    point_at(display, target);
    display.MouseClick();
    settle_display();
}

// A click on the probe's button and a key typed into its field, through the display as the user
// gives them, all handled on return.
void give_input(INPUT_PROBE& probe) {
    click_through_display(*probe.button);
    // The click, where it arrived, took the focus to the button.
    probe.field->SetFocus();
    wxUIActionSimulator display;
    point_at(display, *probe.field);
    display.Char('x');
    settle_display();
}

// Gives input through the window until `done` holds; false when it never did. Other tests' windows
// share the display and may lie over this one for a moment, so it is given again.
bool given_until(wxTopLevelWindow& window, const std::function<void()>& give, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        window.Raise();
        give();
        if (testing::pump_until(done, 2s)) return true;
    }
    return false;
}

// Whether a click and a key given through the display reach the probe.
bool takes_input(wxTopLevelWindow& window, INPUT_PROBE& probe) {
    const INPUT_PROBE before = probe;
    return given_until(window, [&] { give_input(probe); }, [&] {
        return probe.presses > before.presses && probe.clicks > before.clicks && probe.keys > before.keys;
    });
}

// Real clicks and keys, before the progress window shows and while it does, reach neither the
// task's owner nor any other window, while the progress window takes them; the owner takes them
// again once the task has returned. Under a modal owner, the window below it stays without input
// after the task too.
TEST_F(ProgressDialogTest, OtherWindowsTakeNoInputWhileTheTaskRuns) {
    for (const bool modal_owner : {false, true}) {
        SCOPED_TRACE(modal_owner ? "modal owner" : "frame");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(40, 40), wxSize(640, 480));
        INPUT_PROBE frame_probe(*frame);
        frame->Show();
        wxDialog* owner = nullptr;
        std::optional<INPUT_PROBE> owner_probe;
        if (modal_owner) {
            owner = new wxDialog(frame, wxID_ANY, "owner", wxPoint(80, 80), wxSize(480, 360));
            owner_probe.emplace(*owner);
        }
        wxTopLevelWindow& top = owner ? static_cast<wxTopLevelWindow&>(*owner) : *frame;
        INPUT_PROBE& top_probe = owner ? *owner_probe : frame_probe;
        const auto run_task = [&] {
            EXPECT_TRUE(takes_input(top, top_probe));
            const int seen_before = frame_probe.seen() + top_probe.seen();
            std::vector<int> seen_during;
            const auto probe_during = [&] {
                give_input(top_probe);
                give_input(frame_probe);
                seen_during.push_back(frame_probe.seen() + top_probe.seen() - seen_before);
            };
            CGate task_gate;
            CProgressDialog dialog(&top, u"分析");
            when.then([] { return true; }, probe_during);
            bool cancel_took_click = false;
            when.then(shown_after_delay(dialog), [&] {
                probe_during();
                script.answer(wxID_NO);
                cancel_took_click = given_until(dialog, [&] { click_through_display(cancel_button(dialog)); },
                                                [&] { return !script.asked.empty(); });
                task_gate.open();
            });
            EXPECT_EQ(dialog.run([&](CTaskProgress&) { task_gate.wait(); }), wxID_OK);
            EXPECT_EQ(seen_during, (std::vector<int>{0, 0}));
            EXPECT_TRUE(cancel_took_click);
            EXPECT_TRUE(takes_input(top, top_probe));
            if (!owner) return;
            const int frame_seen = frame_probe.seen();
            give_input(frame_probe);
            EXPECT_EQ(frame_probe.seen(), frame_seen) << "the window under the modal owner";
        };
        if (owner) {
            script.then([&](wxDialog&) {
                owner->CallAfter([&] {
                    run_task();
                    owner->EndModal(wxID_OK);
                });
                return wxID_NONE;
            });
            owner->ShowModal();
            owner->Destroy();
        } else {
            testing::pump_until([&] { return frame->IsShownOnScreen(); });
            run_task();
        }
        frame->Destroy();
        testing::pump_events();
    }
}

// A task run from a modal dialog, shown or not, leaves the dialog holding the grab that keeps the
// windows under it from input; a modal window that closed during the task gets no grab back.
TEST_F(ProgressDialogTest, AModalOwnerStaysModalAfterTheTask) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    auto* owner = new wxDialog(frame, wxID_ANY, "owner");
    GtkWidget* owner_widget = static_cast<GtkWidget*>(owner->GetHandle());
    struct Case {
        const char* name;
        bool shows;
        bool modal_window_closes;
    };
    const Case cases[] = {
        {"ends before the window shows", false, false},
        {"under the window", true, false},
        {"another modal window closes meanwhile", false, true},
    };
    bool grabbed_before = false;
    std::vector<bool> grabbed_after;
    std::vector<bool> owner_grab_shadowed_during;
    std::vector<bool> closed_window_grabbed;
    script.then([&](wxDialog&) {
        owner->CallAfter([&] {
            grabbed_before = gtk_widget_has_grab(owner_widget) != FALSE;
            for (const Case& c : cases) {
                CGate task_gate;
                // A modal window over the owner, as the toolkit opens one, closing during the task.
                wxDialog* closing = nullptr;
                if (c.modal_window_closes) {
                    closing = new wxDialog(owner, wxID_ANY, "closing");
                    gtk_window_set_modal(GTK_WINDOW(closing->GetHandle()), TRUE);
                    closing->Show();
                }
                CProgressDialog dialog(owner, u"分析");
                when.then(c.shows ? shown_after_delay(dialog) : std::function<bool()>([] { return true; }), [&] {
                    owner_grab_shadowed_during.push_back(gtk_grab_get_current() != owner_widget);
                    if (closing) closing->Hide();
                    task_gate.open();
                });
                EXPECT_EQ(dialog.run([&](CTaskProgress&) { task_gate.wait(); }), wxID_OK) << c.name;
                grabbed_after.push_back(gtk_widget_has_grab(owner_widget) != FALSE &&
                                        gtk_grab_get_current() == owner_widget);
                if (closing) {
                    closed_window_grabbed.push_back(gtk_widget_has_grab(static_cast<GtkWidget*>(closing->GetHandle())));
                    closing->Destroy();
                }
            }
            owner->EndModal(wxID_OK);
        });
        return wxID_NONE;
    });
    owner->ShowModal();
    EXPECT_TRUE(grabbed_before);
    EXPECT_EQ(owner_grab_shadowed_during, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(grabbed_after, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(closed_window_grabbed, std::vector<bool>{false});
    owner->Destroy();
    frame->Destroy();
    testing::pump_events();
}

TEST(ProgressPerMille, ScalesThePositionToTheBar) {
    struct Case {
        std::uint64_t position, total;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 10, 0},
        {1, 3, 333},
        {2, 3, 666},
        {3, 3, 1000},
        {7, 3, 1000},  // a position past the total fills the bar, no more
        {UINT64_MAX / 2, UINT64_MAX, 499},
        {UINT64_MAX, UINT64_MAX, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.total));
        EXPECT_EQ(progress_per_mille(c.position, c.total), c.expected);
    }
}

}  // namespace
}  // namespace qelt::widgets
