/*
 * Edits a replacement and its format option in a modal dialog whose controls outlive each
 * question. ask() copies the caller's values into the controls and runs the modal loop; on_ok()
 * passes the edited values to accept_replacement and ends the loop only when that returns true.
 * Both work on the caller's object through parameter_, so on_ok() relies on ask() having set it.
 */
#include "searchview/get_replace_info_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "search/search_review.h"

namespace qelt {

CGetReplaceInfoDlg::CGetReplaceInfoDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxString()) {
    auto* label = new wxStaticText(this, wxID_ANY, grid::utf8_to_wx("替换为(&W):"));
    replacement_ =
        new wxTextCtrl(this, ID_REPLACEMENT_TEXT, wxString(), wxDefaultPosition, wxSize(FromDIP(300), -1));
    format_ = new wxCheckBox(this, ID_REPLACEMENT_FORMAT, grid::utf8_to_wx("使用正则表达式(&E)"));
    auto* ok = new wxButton(this, wxID_OK, grid::utf8_to_wx("确定"));
    auto* cancel = new wxButton(this, wxID_CANCEL, grid::utf8_to_wx("取消"));
    ok->SetDefault();

    const int gap = FromDIP(8);
    auto* field = new wxBoxSizer(wxHORIZONTAL);
    field->Add(label, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    field->Add(replacement_, wxSizerFlags(1).CentreVertical());
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(format_, wxSizerFlags(1).CentreVertical());
    bottom->Add(ok, wxSizerFlags().Border(wxRIGHT, gap / 2));
    bottom->Add(cancel);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(field, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(bottom, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    // The handler does not skip the event, so wxDialog's own OK handling, which would close the
    // dialog at once, never runs and on_ok() alone decides.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_ok(); });
}

int CGetReplaceInfoDlg::ask(const std::string& caption, COMPILED_SEARCH_PARAMETER& parameter) {
    caption_ = caption;
    parameter_ = &parameter;
    SetTitle(grid::utf8_to_wx(caption));
    // ChangeValue, unlike SetValue, sends no text event.
    replacement_->ChangeValue(grid::to_wx(parameter.replacement));
    // A format needs the groups of a regular-expression search.
    const bool regex = (parameter.flags & SEARCH_REGEX) != 0;
    format_->Enable(regex);
    // A format bit left over from a plain-text search shows as unticked, and since the box is
    // disabled then, on_ok() reads false.
    format_->SetValue(regex && (parameter.flags & SEARCH_REPLACE_FORMAT) != 0);
    replacement_->SetFocus();
    CentreOnParent();
    return ShowModal();
}

void CGetReplaceInfoDlg::on_ok() {
    const bool accepted = accept_replacement(*parameter_, grid::from_wx(replacement_->GetValue()), format_->GetValue(),
                                             [this] { return confirm(this, "确认删除匹配部分?", caption_); });
    // When the replacement is not accepted the modal loop goes on, with the typed text still in
    // place.
    if (accepted) EndModal(wxID_OK);
}

}  // namespace qelt
