/*
 * Asks how the lines of an imported text file are to be split and hands the answers back to the
 * caller. ask_text_separator converts the proposed separator from UTF-8, runs the dialog and
 * writes the answers to its reference parameters only after a confirmed close. Inside the dialog
 * the controls hold the pending answers, and on_ok copies them to the members in one go once the
 * separator field is not empty. A cancelled dialog therefore changes nothing for the caller.
 */
#include "dictionaryview/get_spliter_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

namespace qelt {
namespace {

wxString wx_text(const char* utf8) { return wxString::FromUTF8(utf8); }

// Goes through UTF-8, because wchar_t does not have the width of char16_t on every platform. The
// size is passed along, so the conversion does not stop at a null character in the text.
wxString to_wx(const std::u16string& text) {
    const std::string utf8 = wide_to_utf8_replacing(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::u16string from_wx(const wxString& text) {
    // The buffer must stay in a named variable: the string_view below points into it and is read
    // during the conversion.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return utf8_to_wide_replacing(std::string_view(utf8.data(), utf8.length()));
}

}  // namespace

CGetSpliterDlg::CGetSpliterDlg(wxWindow* parent, const std::u16string& separator, bool last_occurrence)
    : wxDialog(parent, wxID_ANY, wx_text("导入文本文件")), separator_(separator), last_occurrence_(last_occurrence) {
    // wxTE_PROCESS_TAB makes the Tab key reach the field as a key event; without it the dialog
    // would use the key to move the focus and on_field_key would not see it.
    field_ = new wxTextCtrl(this, ID_SEPARATOR_FIELD, to_wx(separator), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_TAB);
    // wxRB_GROUP starts a new group that the next two radio buttons join, so exactly one of the
    // three positions is selected at a time.
    auto* automatic = new wxRadioButton(this, ID_POSITION_AUTOMATIC, widgets::with_access_key(wx_text("自动识别"), 'U'), wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    source_first_ = new wxRadioButton(this, ID_POSITION_SOURCE_FIRST, widgets::with_access_key(wx_text("原文在前"), 'S'));
    translation_first_ = new wxRadioButton(this, ID_POSITION_TRANSLATION_FIRST, widgets::with_access_key(wx_text("译文在前"), 'T'));
    automatic->SetValue(true);
    last_box_ = new wxCheckBox(this, ID_LAST_OCCURRENCE, widgets::with_access_key(wx_text("反向匹配"), 'R'));
    last_box_->SetValue(last_occurrence);
    auto* ok = new wxButton(this, wxID_OK, widgets::with_access_key(wx_text("确定"), 'O'));
    auto* cancel = new wxButton(this, wxID_CANCEL, widgets::with_access_key(wx_text("取消"), 'C'));
    ok->SetDefault();

    const int gap = FromDIP(8);
    auto* separator_row = new wxBoxSizer(wxHORIZONTAL);
    separator_row->Add(new wxStaticText(this, wxID_ANY, wx_text("分隔符:")), wxSizerFlags().CentreVertical());
    separator_row->Add(field_, wxSizerFlags(1).Border(wxLEFT, gap));
    auto* position_row = new wxBoxSizer(wxHORIZONTAL);
    position_row->Add(new wxStaticText(this, wxID_ANY, wx_text("原文位置:")), wxSizerFlags().CentreVertical());
    for (wxRadioButton* button : {automatic, source_first_, translation_first_})
        position_row->Add(button, wxSizerFlags().Border(wxLEFT, gap));
    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    button_row->Add(last_box_, wxSizerFlags().CentreVertical());
    button_row->AddStretchSpacer();
    button_row->Add(ok, wxSizerFlags().Border(wxRIGHT, gap));
    button_row->Add(cancel);

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(separator_row, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(position_row, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(button_row, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);
    CentreOnParent();

    field_->Bind(wxEVT_KEY_DOWN, &CGetSpliterDlg::on_field_key, this);
    Bind(wxEVT_BUTTON, &CGetSpliterDlg::on_ok, this, wxID_OK);
}

// Plain Tab writes a tab character. Tab with Ctrl or Alt, and all other keys, are skipped so that
// the control handles them as usual. Shift+Tab has to call Navigate itself, because the field has
// taken over the Tab key and the dialog no longer moves the focus for it.
void CGetSpliterDlg::on_field_key(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    if (event.ShiftDown())
        field_->Navigate(wxNavigationKeyEvent::IsBackward);
    else
        field_->WriteText("\t");
}

// An empty field keeps the dialog open: the event is not skipped and EndModal is not reached, so
// the user returns to the field. Only emptiness is tested, so a single space or tab is accepted as
// a separator.
void CGetSpliterDlg::on_ok(wxCommandEvent&) {
    if (field_->GetValue().empty()) {
        wxMessageBox(wx_text("请输入分隔符"), wx_text("导入文件"), wxOK | wxICON_ERROR, this);
        field_->SetFocus();
        return;
    }
    separator_ = from_wx(field_->GetValue());
    last_occurrence_ = last_box_->GetValue();
    // The automatic button needs no test of its own, being the case left when neither of the other
    // two is selected.
    position_ = source_first_->GetValue()         ? SOURCE_POSITION::source_first
                : translation_first_->GetValue() ? SOURCE_POSITION::translation_first
                                                 : SOURCE_POSITION::automatic;
    EndModal(wxID_OK);
}

// separator and last_occurrence are both proposal and result, while position is result only: its
// incoming value is not read, and the dialog starts on the automatic choice.
bool ask_text_separator(std::string& separator, bool& last_occurrence, SOURCE_POSITION& position) {
    CGetSpliterDlg dialog(wxGetActiveWindow(), utf8_to_wide_replacing(separator), last_occurrence);
    if (dialog.ShowModal() != wxID_OK) return false;
    separator = wide_to_utf8_replacing(dialog.separator());
    last_occurrence = dialog.last_occurrence();
    position = dialog.position();
    return true;
}

}  // namespace qelt
