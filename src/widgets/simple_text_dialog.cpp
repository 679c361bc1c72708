/*
 * Asks for one line of text and lets a caller's check refuse it. Pressing OK runs on_ok, which
 * trims the entry, passes it to the validator and closes the dialog only when no refusal comes
 * back. get_simple_text wraps this in a modal call and tells whether the confirmed text differs
 * from the one it was given.
 */
#include "widgets/simple_text_dialog.h"

#include "grid/wx_text.h"
#include "project/text_file.h"
#include "widgets/dialog_buttons.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt::widgets {

CGetSimpleTextDlg::CGetSimpleTextDlg(wxWindow* parent, std::u16string_view caption, std::u16string_view label,
                                     std::u16string_view text, SIMPLE_TEXT_VALIDATOR validator)
    : wxDialog(parent, wxID_ANY, grid::to_wx(caption)), validator_(std::move(validator)), text_(text) {
    edit_ = new wxTextCtrl(this, ID_SIMPLE_TEXT_EDIT, grid::to_wx(text), wxDefaultPosition, FromDIP(wxSize(260, -1)));
    const int gap = FromDIP(8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, grid::to_wx(label)), wxSizerFlags().CentreVertical());
    row->Add(edit_, wxSizerFlags(1).Border(wxLEFT, gap));

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(row, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(ok_cancel_buttons(*this, true, true), wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    edit_->SetFocus();

    // The handler does not skip the event, so the dialog's default closing on OK does not run and
    // a refusal can keep it open.
    Bind(wxEVT_BUTTON, &CGetSimpleTextDlg::on_ok, this, wxID_OK);
}

void CGetSimpleTextDlg::on_ok(wxCommandEvent&) {
    // Read afresh from the box on each press, so a rewrite the validator made before refusing is
    // dropped.
    text_ = trim_spaces_w(grid::from_wx(edit_->GetValue()));
    if (validator_) {
        const std::u16string refusal = validator_(text_);
        if (!refusal.empty()) {
            wxMessageBox(grid::to_wx(refusal), GetTitle(), wxOK | wxICON_ERROR, this);
            edit_->SetFocus();
            return;
        }
    }
    EndModal(wxID_OK);
}

SIMPLE_TEXT_RESULT get_simple_text(std::u16string& text, std::u16string_view caption, std::u16string_view label,
                                   SIMPLE_TEXT_VALIDATOR validator) {
    CGetSimpleTextDlg dialog(wxGetActiveWindow(), caption, label, text, std::move(validator));
    if (dialog.ShowModal() != wxID_OK)
        return SIMPLE_TEXT_CANCELLED;
    // Compared before text is overwritten. Trimming counts as a change: " ab " confirmed untouched
    // returns "ab" and SIMPLE_TEXT_CHANGED.
    const SIMPLE_TEXT_RESULT result = dialog.text() == text ? SIMPLE_TEXT_UNCHANGED : SIMPLE_TEXT_CHANGED;
    text = dialog.text();
    return result;
}

}  // namespace qelt::widgets
