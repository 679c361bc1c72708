#pragma once
// Enter confirms a dialog wherever the focus is, except on a button (Enter presses that button)
// and in a text box of several lines (Enter starts a new line). GTK alone would toggle a focused
// check box or open a focused list instead.

#include <wx/string.h>

class wxDialog;

namespace qelt::widgets {

// From now on Enter clicks the dialog's default button (see wxTopLevelWindow::SetDefaultItem).
void confirm_on_enter(wxDialog& dialog);

// The mnemonic form of a label: the text followed by "(&K)", so the text itself stays whole.
wxString with_access_key(const wxString& text, char key);

}  // namespace qelt::widgets
