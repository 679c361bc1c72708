/*
 * Builds the row of confirm and cancel buttons and makes Enter click the default one. The two
 * parts meet in the dialog's default item, which the key handler looks up at each key press, so it
 * may be set or changed after binding.
 */
#include "widgets/dialog_buttons.h"

#include "grid/wx_text.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace qelt::widgets {
namespace {

// A null focus fails both casts and gives false, so Enter still confirms when no window has the
// focus.
bool enter_belongs_to(const wxWindow* focus) {
    if (dynamic_cast<const wxButton*>(focus) != nullptr) return true;
    const auto* text = dynamic_cast<const wxTextCtrl*>(focus);
    return text != nullptr && text->IsMultiLine();
}

}  // namespace

wxStdDialogButtonSizer* ok_cancel_buttons(wxDialog& dialog, bool ok_default, bool access_keys) {
    const wxString ok_text = grid::utf8_to_wx("确定");
    const wxString cancel_text = grid::utf8_to_wx("取消");
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(&dialog, wxID_OK, access_keys ? with_access_key(ok_text, 'O') : ok_text);
    if (ok_default) ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, access_keys ? with_access_key(cancel_text, 'C') : cancel_text));
    // Puts the added buttons into the platform's order, so it has to follow both `AddButton`
    // calls.
    buttons->Realize();
    return buttons;
}

void confirm_on_enter(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        wxWindow* button = dialog.GetDefaultItem();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers() || button == nullptr ||
            !button->IsEnabled() || enter_belongs_to(wxWindow::FindFocus())) {
            // Passes the key on to its usual handling; without this the dialog would swallow
            // ordinary typing.
            event.Skip();
            return;
        }
        // The click is an ordinary button event, so handlers bound to the button or the dialog run
        // as for a mouse click.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    });
}

wxString with_access_key(const wxString& text, char key) { return text + "(&" + wxString(key) + ")"; }

}  // namespace qelt::widgets
