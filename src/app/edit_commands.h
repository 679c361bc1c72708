#pragma once
// The clipboard, undo and delete commands of the main window act on the focused text control;
// what it allows decides which of them the window enables.

#include <string_view>

#include "app/command_table.h"

class wxWindow;

namespace qelt::app {

enum EDIT_KIND : int { EDIT_NONE = 0, EDIT_PLAIN = 16, EDIT_RICH_TEXT = 17, EDIT_SCINTILLA = 18 };

// The kind of text control a window is: what it answers itself (grid::IEditTarget), else from its
// class: the source-style editor, the styled-text box, any other text entry; none for the rest.
EDIT_KIND get_edit_control_kind(wxWindow* window);

EDIT_STATE edit_state_of(wxWindow* focus);

// Runs the edit command on the focused window; nothing for other kinds (and redo in a plain box).
void run_edit_command(wxWindow* focus, int command);

// Types the text into the focused text control as if the user had.
void type_into(wxWindow* focus, std::u16string_view text);

}  // namespace qelt::app
