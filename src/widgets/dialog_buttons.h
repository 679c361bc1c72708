#pragma once
// The buttons and keys every dialog of the program shares: "确定" and "取消" in the desktop's
// order, access keys that leave a label's text whole, and Enter that confirms wherever the focus
// is, except on a button (Enter presses that button) and in a text box of several lines (Enter
// starts a new line). GTK alone would toggle a focused check box or open a focused list instead.

#include <wx/string.h>

class wxDialog;
class wxStdDialogButtonSizer;

namespace qelt::widgets {

// "确定" (wxID_OK, the default button when asked) and "取消" (wxID_CANCEL) of the dialog.
wxStdDialogButtonSizer* ok_cancel_buttons(wxDialog& dialog, bool ok_default, bool access_keys = false);

// From now on Enter clicks the dialog's default button (see wxTopLevelWindow::SetDefaultItem).
void confirm_on_enter(wxDialog& dialog);

// The mnemonic form of a label: the text followed by "(&K)", so the text itself stays whole.
wxString with_access_key(const wxString& text, char key);

}  // namespace qelt::widgets
