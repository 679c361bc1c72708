#include "assistantview/command_list_controls.h"

#include "grid/wx_text.h"
#include "textcore/utf8.h"

#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace qelt {

bool confirm_command_deletion(wxWindow* parent) {
    return wxMessageBox(grid::utf8_to_wx("确认删除当前记录?"), grid::utf8_to_wx("删除记录"),
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING, parent) == wxYES;
}

int ask_move_step(wxListBox& names, const wxContextMenuEvent& event, bool can_move_up, bool can_move_down) {
    wxMenu menu;
    menu.Append(ID_MOVE_UP, grid::utf8_to_wx("上移"))->Enable(can_move_up);
    menu.Append(ID_MOVE_DOWN, grid::utf8_to_wx("下移"))->Enable(can_move_down);
    // From the keyboard the menu comes at the list rather than at a mouse position.
    const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition : names.ScreenToClient(event.GetPosition());
    const int chosen = names.GetPopupMenuSelectionFromUser(menu, at);
    return chosen == ID_MOVE_UP ? -1 : chosen == ID_MOVE_DOWN ? 1 : 0;
}

grid::FILE_DIALOG_REQUEST command_file_request(const std::u16string& kind, const std::u16string& extension,
                                               const char* title) {
    grid::FILE_DIALOG_REQUEST request;
    request.filters = {{kind + u"(*." + extension + u")", u"*." + extension}};
    request.default_extension = extension;
    request.title = utf8_to_wide_replacing(title);
    return request;
}

}  // namespace qelt
