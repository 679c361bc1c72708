#pragma once
// What the two command dialogs (language-model commands and AI assistant commands) share: the
// question before a command is deleted and the file dialogs' request for a command file.

#include "grid/file_dialogs.h"

#include <string>

class wxWindow;

namespace qelt {

// "确认删除当前记录?" answered Yes.
bool confirm_command_deletion(wxWindow* parent);
// The open or save dialog's request for files "<kind>(*.<extension>)", captioned `title` (UTF-8).
grid::FILE_DIALOG_REQUEST command_file_request(const std::u16string& kind, const std::u16string& extension,
                                               const char* title);

}  // namespace qelt
