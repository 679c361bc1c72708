#pragma once
// The progress window of a task as a window test meets it: shown or not, and cancelled the way the
// user does it.

#include "base/task_runner.h"
#include "base/tick_source.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/window_steps.h"
#include "widgets/progress_dialog.h"

#include <wx/gauge.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qelt::testing {

// The progress window on screen; null while none is shown.
inline widgets::CProgressDialog* shown_progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* progress = dynamic_cast<widgets::CProgressDialog*>(window);
        if (progress != nullptr && progress->IsShown()) return progress;
    }
    return nullptr;
}

// Clicks "取消" of the shown progress window; the caller answers the question that follows.
inline void cancel_shown_progress() {
    widgets::CProgressDialog* progress = shown_progress_dialog();
    if (progress == nullptr) return;
    wxWindow& button = *progress->FindWindow(wxID_CANCEL);
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
}

// Moves the test's clock on until the progress window shows, then interrupts the task as the user
// does (the question answered Yes) and lets the task go on through `release`, which frees what
// held it. `shown` tells afterwards that the window did show.
inline void interrupt_when_progress_shows(CWhen& when, CManualTickSource& clock, CDialogScript& script,
                                          std::function<void()> release, bool& shown) {
    when.then(
        [&clock] {
            clock.advance(widgets::progress_show_delay_ms);
            return shown_progress_dialog() != nullptr;
        },
        [&script, &shown, release = std::move(release)] {
            shown = true;
            script.answer(wxID_YES);
            cancel_shown_progress();
            release();
        });
}

// A file read under the progress window, held at its first step inside the file until the window
// shows, then cancelled there as the user does: what the bar showed, and every step the read
// took, so a test sees that it stopped without reading on to the end.
class CReadCancelledMidFile {
public:
    CReadCancelledMidFile(CWhen& when, CManualTickSource& clock, CDialogScript& script) {
        when.then([this] { return arrived_.is_open(); }, [] {});
        interrupt_when_progress_shows(
            when, clock, script,
            [this] {
                const wxWindow* gauge = shown_progress_dialog()->FindWindow(widgets::ID_PROGRESS_BAR);
                bar = static_cast<const wxGauge*>(gauge)->GetValue();
                release_.open();
            },
            progress_shown);
    }

    // For the page's hook that is told after every step of the read (on the task's thread).
    std::function<void(const CTaskProgress&)> step_hook() {
        return [this](const CTaskProgress& progress) {
            steps.emplace_back(progress.position(), progress.total());
            if (arrived_.is_open() || progress.position() == 0 || progress.position() >= progress.total()) return;
            arrived_.open();
            release_.wait();
        };
    }
    // Whether no step reached the end of the file.
    bool stopped_inside() const {
        for (const auto& [position, total] : steps)
            if (position >= total) return false;
        return !steps.empty();
    }

    bool progress_shown = false;
    int bar = -1;  // in thousandths, as the window showed it
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;

private:
    CGate arrived_;
    CGate release_;
};

}  // namespace qelt::testing
