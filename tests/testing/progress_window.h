#pragma once
// The progress window of a task as a window test meets it: shown or not, and cancelled the way the
// user does it.

#include "widgets/progress_dialog.h"

#include <wx/toplevel.h>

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

}  // namespace qelt::testing
