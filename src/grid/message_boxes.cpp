/*
 * Runs each question or message as a modal dialog, turning its UTF-8 text into toolkit strings
 * first, so a call returns only after the user has closed the box.
 */
#include "grid/message_boxes.h"

#include <wx/msgdlg.h>

#include "grid/wx_text.h"

namespace qelt {

int ask(wxWindow* owner, std::string_view question, std::string_view caption) {
    wxMessageDialog dialog(owner, grid::utf8_to_wx(question), grid::utf8_to_wx(caption),
                           wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    return dialog.ShowModal();
}

// No and Cancel both count as a refusal; a caller that must tell them apart needs ask.
bool confirm(wxWindow* owner, std::string_view question, std::string_view caption) {
    return ask(owner, question, caption) == wxID_YES;
}

void show_error(wxWindow* owner, std::string_view text, std::string_view caption) {
    wxMessageDialog dialog(owner, grid::utf8_to_wx(text), grid::utf8_to_wx(caption), wxOK | wxICON_ERROR);
    dialog.ShowModal();
}

void show_information(wxWindow* owner, std::string_view text, std::string_view caption) {
    wxMessageDialog dialog(owner, grid::utf8_to_wx(text), grid::utf8_to_wx(caption), wxOK | wxICON_INFORMATION);
    dialog.ShowModal();
}

}  // namespace qelt
