#pragma once
// The progress window of a task as a window test meets it: shown or not, and cancelled the way the
// user does it.

#include "base/tick_source.h"
#include "testing/dialog_script.h"
#include "testing/window_steps.h"
#include "widgets/progress_dialog.h"

#include <wx/toplevel.h>

#include <functional>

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

}  // namespace qelt::testing
