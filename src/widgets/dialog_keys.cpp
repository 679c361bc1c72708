/*
 * Catches Enter at the dialog, before the focused control gets it, and turns it into a click on
 * the default button.
 */
#include "widgets/dialog_keys.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace qelt::widgets {
namespace {

bool enter_belongs_to(const wxWindow* focus) {
    if (dynamic_cast<const wxButton*>(focus) != nullptr) return true;
    const auto* text = dynamic_cast<const wxTextCtrl*>(focus);
    return text != nullptr && text->IsMultiLine();
}

}  // namespace

void confirm_on_enter(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        wxWindow* button = dialog.GetDefaultItem();
        // Enter with a modifier held, or with a missing or disabled default button, keeps its
        // usual effect.
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers() || button == nullptr ||
            !button->IsEnabled() || enter_belongs_to(wxWindow::FindFocus())) {
            event.Skip();
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        // The key event is not skipped on this path, so the focused control does not act on the
        // same Enter.
        button->GetEventHandler()->ProcessEvent(click);
    });
}

wxString with_access_key(const wxString& text, char key) { return text + "(&" + wxString(key) + ")"; }

}  // namespace qelt::widgets
