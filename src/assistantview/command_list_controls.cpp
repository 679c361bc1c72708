/*
 * Builds the shared pieces of the command dialogs: the button row, the question before a deletion,
 * and the file dialogs' request. Nothing is kept between calls; the caller passes its own ids and
 * texts and handles the buttons' events itself.
 */
#include "assistantview/command_list_controls.h"

#include "grid/wx_text.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace qelt {

wxSizer* command_list_buttons(wxWindow& dialog, const COMMAND_BUTTON_IDS& ids) {
    struct BUTTON {
        int id;
        const char* label;
        char key;
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int gap = dialog.FromDIP(6);
    for (const BUTTON& button : {BUTTON{ids.add, "新建", 'N'}, BUTTON{ids.remove, "删除", 'D'},
                                 BUTTON{ids.rename, "修改名称", 'R'}, BUTTON{ids.import_file, "导入", 'I'},
                                 BUTTON{ids.export_file, "导出", 'E'}})
        row->Add(new wxButton(&dialog, button.id, widgets::with_access_key(grid::utf8_to_wx(button.label), button.key)),
                 wxSizerFlags().Border(wxRIGHT, gap));
    row->AddStretchSpacer();
    auto* ok = new wxButton(&dialog, wxID_OK, widgets::with_access_key(grid::utf8_to_wx("确定"), 'O'));
    ok->SetDefault();
    row->Add(ok);
    return row;
}

// Cancel is the preselected answer, so a stray Enter deletes nothing. No, Cancel and closing the
// box all give false.
bool confirm_command_deletion(wxWindow* parent) {
    return wxMessageBox(grid::utf8_to_wx("确认删除当前记录?"), grid::utf8_to_wx("删除记录"),
                        wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING, parent) == wxYES;
}

grid::FILE_DIALOG_REQUEST command_file_request(const std::u16string& kind, const std::u16string& extension,
                                               const char* title) {
    grid::FILE_DIALOG_REQUEST request;
    // For kind "大语言模型指令" and extension "llmi" the filter reads "大语言模型指令(*.llmi)" with the pattern
    // "*.llmi", while default_extension stays "llmi" without a dot.
    request.filters = {{kind + u"(*." + extension + u")", u"*." + extension}};
    request.default_extension = extension;
    request.title = utf8_to_wide_replacing(title);
    return request;
}

}  // namespace qelt
