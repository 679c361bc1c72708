#include "assistantview/command_list_controls.h"

#include "grid/wx_text.h"
#include "textcore/utf8.h"

#include <wx/msgdlg.h>

namespace qelt {

bool confirm_command_deletion(wxWindow* parent) {
    return wxMessageBox(grid::utf8_to_wx("确认删除当前记录?"), grid::utf8_to_wx("删除记录"),
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING, parent) == wxYES;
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
