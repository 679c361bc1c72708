#include "serverview/password_field.h"

#include "grid/wx_text.h"
#include "server/account_protocol.h"
#include "textcore/utf8.h"

namespace qelt::serverview {

namespace {

// Only its length shows; it is never sent or stored.
const wxString placeholder = "********";

}  // namespace

CStoredPasswordField::CStoredPasswordField(wxWindow* parent, wxWindowID id, bool has_stored)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD) {
    stand_for_stored(has_stored);
    Bind(wxEVT_TEXT, &CStoredPasswordField::on_text, this);
    Bind(wxEVT_SET_FOCUS, &CStoredPasswordField::on_focus, this);
}

void CStoredPasswordField::stand_for_stored(bool has_stored) {
    stands_for_stored_ = has_stored;
    // ChangeValue sends no text event, so the placeholder never counts as typed.
    ChangeValue(has_stored ? placeholder : wxString());
}

std::string CStoredPasswordField::password(const std::optional<std::string>& stored) const {
    if (stands_for_stored_) return stored.value_or(std::string());
    return server::replace_blanks(wide_to_utf8(grid::from_wx(GetValue())));
}

void CStoredPasswordField::on_text(wxCommandEvent& event) {
    stands_for_stored_ = false;
    event.Skip();
}

void CStoredPasswordField::on_focus(wxFocusEvent& event) {
    // Typing then replaces the placeholder instead of adding to it. GTK places the caret after
    // the focus event, so the selection waits for the next turn of the loop.
    if (stands_for_stored_) CallAfter([this] {
            if (stands_for_stored_) SelectAll();
        });
    event.Skip();
}

}  // namespace qelt::serverview
