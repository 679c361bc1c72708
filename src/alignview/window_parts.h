#pragma once
// Pieces the alignment window's menus and dialogs share: pop-up menus from their item lists, and
// the "确定" and "取消" buttons with their access keys, "确定" the default so that Enter confirms.

#include <wx/dialog.h>
#include <wx/sizer.h>

#include "align/align_commands.h"

class wxMenu;

namespace qelt {

// Appends the items with their access keys; an item that cannot be chosen is greyed (GTK menus
// have no item that refuses without greying).
void append_align_menu(wxMenu& menu, const ALIGN_MENU& items);
// The buttons in a sizer; without a cancel button Escape closes the dialog as its close box does.
wxStdDialogButtonSizer* align_dialog_buttons(wxDialog& dialog, bool with_cancel = true);

}  // namespace qelt
