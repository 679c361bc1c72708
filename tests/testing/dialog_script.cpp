/*
 * Queues steps and plays one for each modal dialog that wxWidgets announces through Enter. A step
 * that returns an id ends the dialog unshown; one that returns wxID_NONE has first posted its
 * clicks with CallAfter, which run once the dialog's own loop is turning.
 */
#include "testing/dialog_script.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace qelt::testing {

void CDialogScript::answer(int id, std::filesystem::path path) {
    then([id, path = std::move(path)](wxDialog& dialog) {
        // With an empty path the file dialog keeps the path it already has.
        if (auto* files = dynamic_cast<wxFileDialog*>(&dialog); files && !path.empty())
            files->SetPath(wxString::FromUTF8(path.string()));
        return id;
    });
}

void CDialogScript::press(int button_id, std::function<void(wxDialog&)> before) {
    then([this, button_id, before = std::move(before)](wxDialog& dialog) {
        // The posted call holds this script and the dialog by address, so both must still exist
        // when it runs.
        dialog.CallAfter([this, &dialog, button_id, before] {
            if (before) before(dialog);
            wxCommandEvent click(wxEVT_BUTTON, button_id);
            wxWindow* button = dialog.FindWindow(button_id);
            click.SetEventObject(button ? button : &dialog);
            (button ? button : &dialog)->GetEventHandler()->ProcessEvent(click);
            // A handler that accepted the click has already ended the modal state, so only a
            // refused click is counted.
            if (dialog.IsModal()) {
                ++stayed_open;
                dialog.EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    });
}

void CDialogScript::press_in_turn(std::vector<int> button_ids) {
    then([button_ids = std::move(button_ids)](wxDialog& dialog) {
        dialog.CallAfter([&dialog, button_ids] {
            // A click that opens another modal dialog returns only when that one closes, so its
            // step is used up before the next click.
            for (const int id : button_ids) {
                wxWindow* button = dialog.FindWindow(id);
                wxCommandEvent click(wxEVT_BUTTON, id);
                click.SetEventObject(button ? button : &dialog);
                (button ? button : &dialog)->GetEventHandler()->ProcessEvent(click);
            }
            if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    });
}

int CDialogScript::Enter(wxDialog* dialog) {
    std::string text = dialog->GetTitle().utf8_string() + "|";
    // The desktop's file chooser keeps its caption as the dialog's message.
    if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) text = files->GetMessage().utf8_string() + "|";
    if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) text += message->GetMessage().utf8_string();
    asked.push_back(text);
    if (steps_.empty()) return wxID_CANCEL;
    STEP step = std::move(steps_.front());
    // The step leaves the queue before it runs, so a dialog opened meanwhile gets the following
    // one.
    steps_.pop_front();
    return step(*dialog);
}

}  // namespace qelt::testing
