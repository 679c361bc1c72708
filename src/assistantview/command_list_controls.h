#pragma once
// What the two command dialogs (language-model commands and AI assistant commands) share: their
// row of buttons, the question before a command is deleted and the file dialogs' request for a
// command file.

#include "grid/file_dialogs.h"

#include <string>

class wxSizer;
class wxWindow;

namespace qelt {

// The ids of a command dialog's buttons.
struct COMMAND_BUTTON_IDS {
    int add = 0;
    int remove = 0;
    int rename = 0;
    int import_file = 0;
    int export_file = 0;
};

// "新建", "删除", "修改名称", "导入" and "导出", then "确定" (wxID_OK, the default) at the row's end,
// each with its access key.
wxSizer* command_list_buttons(wxWindow& dialog, const COMMAND_BUTTON_IDS& ids);

// "确认删除当前记录?" answered Yes.
bool confirm_command_deletion(wxWindow* parent);
// The open or save dialog's request for files "<kind>(*.<extension>)", captioned `title` (UTF-8).
grid::FILE_DIALOG_REQUEST command_file_request(const std::u16string& kind, const std::u16string& extension,
                                               const char* title);

}  // namespace qelt
