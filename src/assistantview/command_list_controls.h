#pragma once
// What the two command dialogs (language-model commands and AI assistant commands) share: the
// question before a command is deleted, the list's menu that moves a command, and the file
// dialogs' request for a command file.

#include "grid/file_dialogs.h"

#include <string>

class wxContextMenuEvent;
class wxListBox;
class wxWindow;

namespace qelt {

inline constexpr int ID_MOVE_UP = 1001;
inline constexpr int ID_MOVE_DOWN = 1002;

// "确认删除当前记录?" answered Yes.
bool confirm_command_deletion(wxWindow* parent);
// The list's menu "上移" and "下移" where the event asks for it: -1 up, 1 down, 0 for nothing.
int ask_move_step(wxListBox& names, const wxContextMenuEvent& event, bool can_move_up, bool can_move_down);
// The open or save dialog's request for files "<kind>(*.<extension>)", captioned `title` (UTF-8).
grid::FILE_DIALOG_REQUEST command_file_request(const std::u16string& kind, const std::u16string& extension,
                                               const char* title);

}  // namespace qelt
