#pragma once
// The password box of the account dialogs. It never holds the stored password: over a stored one
// it shows a fixed masked placeholder that stands for it while untouched; once the user types
// into it or empties it, it holds what was typed.

#include <wx/textctrl.h>

#include <optional>
#include <string>

namespace qelt::serverview {

class CStoredPasswordField final : public wxTextCtrl {
public:
    CStoredPasswordField(wxWindow* parent, wxWindowID id, bool has_stored);

    // Shows the placeholder again (a stored password exists) or nothing.
    void stand_for_stored(bool has_stored);
    bool stands_for_stored() const { return stands_for_stored_; }
    // The stored password while the placeholder stands for it, else the typed text with every
    // blank and control byte made an underscore (as the server's passwords were set).
    std::string password(const std::optional<std::string>& stored) const;

private:
    void on_text(wxCommandEvent& event);
    void on_focus(wxFocusEvent& event);

    bool stands_for_stored_ = false;
};

}  // namespace qelt::serverview
