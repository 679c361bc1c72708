/*
 * Shows the export options and, on OK, asks for the target path before it closes. The constructor
 * fills the controls from the given options and disables those the document kind cannot use. The
 * dialog works on its own copy of the options; last_export_options is separate process-wide state
 * that this class neither reads nor writes. The accessors carry the user's choice only after the
 * dialog has ended with wxID_OK.
 */
#include "projectview/export_option_dialog.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

namespace qelt {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

}  // namespace

EXPORT_OPTIONS& last_export_options() {
    static EXPORT_OPTIONS options{1, 1, {}, {}};
    return options;
}

CGetExportOptionDlg::CGetExportOptionDlg(wxWindow* parent, const EXPORT_OPTIONS& options, std::u16string proposed_name,
                                         FILE_FILTER filter, EXPORT_CHOICES choices)
    : wxDialog(parent, wxID_ANY, ui(EXPORT_FILE_CAPTION)),
      options_(options),
      proposed_name_(std::move(proposed_name)),
      filter_(std::move(filter)) {
    SetName("QELT_ExportOptionDialog");
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui("导出选项"));
    wxWindow* group = box->GetStaticBox();
    keep_source_ = new wxCheckBox(group, 1001, ui("译文为空时保留原文"));
    omit_identical_ = new wxCheckBox(group, 1002, ui("省略相同的对照内容"));
    // The values are set even for boxes that are disabled below. A disabled box keeps its value
    // and on_ok reads it back, so exporting a kind without these choices does not reset them.
    keep_source_->SetValue(options.keep_source_when_empty != 0);
    omit_identical_->SetValue(options.omit_identical != 0);
    keep_source_->Enable(choices.keep_source_when_empty);
    omit_identical_->Enable(choices.omit_identical);
    auto* flags = new wxBoxSizer(wxHORIZONTAL);
    flags->Add(keep_source_, wxSizerFlags(1));
    flags->Add(omit_identical_, wxSizerFlags(1));

    // wxRB_GROUP starts the group and the next two buttons join it by being created after it
    // without the flag, so the creation order matters.
    translated_ = new wxRadioButton(group, 1003, ui("导出译文"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    paragraphs_ = new wxRadioButton(group, 1004, ui("导出段落对照"));
    sentences_ = new wxRadioButton(group, 1005, ui("导出句子对照"));
    // The mode is not taken from the options: the dialog opens on the translated document, the one
    // mode that is never disabled.
    translated_->SetValue(true);
    paragraphs_->Enable(choices.paragraph_bilingual);
    sentences_->Enable(choices.sentence_bilingual);
    auto* modes = new wxBoxSizer(wxHORIZONTAL);
    for (wxRadioButton* mode : {translated_, paragraphs_, sentences_}) modes->Add(mode, wxSizerFlags(1));

    box->Add(flags, wxSizerFlags().Expand().Border(wxALL, FromDIP(6)));
    box->Add(new wxStaticLine(group), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(6)));
    box->Add(modes, wxSizerFlags().Expand().Border(wxALL, FromDIP(6)));

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, ui("确定"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, ui("取消")));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(box, wxSizerFlags().Expand().Border(wxALL, FromDIP(10)));
    column->Add(buttons, wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();
    // The handler does not skip the event, so wxDialog's own OK handling does not run and the
    // dialog stays open until on_ok ends it.
    Bind(wxEVT_BUTTON, &CGetExportOptionDlg::on_ok, this, wxID_OK);
}

// The Save dialog comes from OK; cancelling it returns to this dialog.
void CGetExportOptionDlg::on_ok(wxCommandEvent&) {
    grid::FILE_DIALOG_REQUEST request;
    request.filters.push_back({filter_.description, u"*." + filter_.extension});
    request.default_extension = filter_.extension;
    request.title = grid::from_wx(ui(EXPORT_FILE_CAPTION));
    std::filesystem::path path(proposed_name_);
    // Nothing is stored before this return, so cancelling the Save dialog leaves options, mode and
    // path as they were.
    if (!grid::show_save_file_dialog(request, path)) return;
    path_ = path;
    options_.keep_source_when_empty = keep_source_->GetValue() ? 1 : 0;
    options_.omit_identical = omit_identical_->GetValue() ? 1 : 0;
    mode_ = paragraphs_->GetValue() ? EXPORT_PARAGRAPH_BILINGUAL
            : sentences_->GetValue() ? EXPORT_SENTENCE_BILINGUAL
                                     : EXPORT_TRANSLATION;
    // EndModal ends a ShowModal call, so the dialog has to be shown modally.
    EndModal(wxID_OK);
}

}  // namespace qelt
