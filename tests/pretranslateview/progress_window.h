#pragma once
// What the run tests do with the progress window of a run they hold: find it once it shows and
// press its "取消".

#include "widgets/progress_dialog.h"

#include <wx/toplevel.h>

namespace qelt::testing {

inline widgets::CProgressDialog* shown_progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<widgets::CProgressDialog*>(window);
        if (dialog != nullptr && dialog->IsShown()) return dialog;
    }
    return nullptr;
}

inline void press_cancel(widgets::CProgressDialog& dialog) {
    wxWindow& button = *dialog.FindWindow(wxID_CANCEL);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
}

}  // namespace qelt::testing
