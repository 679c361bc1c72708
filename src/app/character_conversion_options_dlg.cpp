/*
 * Lets the user choose how a document's translations change between half and full width, then runs
 * the conversion. convert_character_width shows the dialog modally; pressing "确定" makes
 * TransferDataFromWindow copy the controls into class_mask_ and to_full_, and the command reads
 * those two after ShowModal has returned. The class boxes start unticked, so a dialog confirmed at
 * once converts nothing.
 */
#include "app/character_conversion_options_dlg.h"

#include "app/main_frame.h"
#include "project/data_file_width.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace qelt::app {

namespace {

wxString wx_text(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

CCharacterConversionOptionsDlg::CCharacterConversionOptionsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wx_text("全角/半角转换")) {
    // wxRB_GROUP opens a new radio group and the next button, lacking the flag, joins it, so one
    // direction is chosen at a time. Only this button is kept as a member, because its state alone
    // settles the direction.
    half_to_full_ = new wxRadioButton(this, ID_HALF_TO_FULL, wx_text("半角转换为全角"), wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    auto* full_to_half = new wxRadioButton(this, ID_FULL_TO_HALF, wx_text("全角转换为半角"));
    half_to_full_->SetValue(true);

    auto* options = new wxStaticBoxSizer(wxHORIZONTAL, this, wx_text("选项"));
    letters_ = new wxCheckBox(options->GetStaticBox(), ID_CONVERT_LETTERS, wx_text("字母"));
    digits_ = new wxCheckBox(options->GetStaticBox(), ID_CONVERT_DIGITS, wx_text("数字"));
    symbols_ = new wxCheckBox(options->GetStaticBox(), ID_CONVERT_SYMBOLS, wx_text("符号"));

    auto* ok = new wxButton(this, wxID_OK, wx_text("确定"));
    auto* cancel = new wxButton(this, wxID_CANCEL, wx_text("取消"));
    ok->SetDefault();

    const int gap = FromDIP(10);
    auto* directions = new wxBoxSizer(wxHORIZONTAL);
    directions->Add(half_to_full_, wxSizerFlags(1));
    directions->Add(full_to_half, wxSizerFlags(1));
    for (wxCheckBox* box : {letters_, digits_, symbols_})
        options->Add(box, wxSizerFlags(1).Border(wxALL, gap / 2));
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(directions, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(options, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(buttons, wxSizerFlags().Right().Border(wxALL, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
}

// The default wxID_OK handling of wxDialog calls this after validation and ends the dialog only on
// true. The mask is built up from zero: ticking letters and digits gives WIDTH_MASK_LETTERS |
// WIDTH_MASK_DIGITS.
bool CCharacterConversionOptionsDlg::TransferDataFromWindow() {
    WIDTH_CLASS_MASK mask = 0;
    if (letters_->GetValue())
        mask |= WIDTH_MASK_LETTERS;
    if (digits_->GetValue())
        mask |= WIDTH_MASK_DIGITS;
    if (symbols_->GetValue())
        mask |= WIDTH_MASK_SYMBOLS;
    class_mask_ = mask;
    to_full_ = half_to_full_->GetValue();
    return true;
}

bool convert_character_width(CDataFile& file, wxWindow* parent) {
    CCharacterConversionOptionsDlg dialog(parent);
    // Confirming without a ticked class is treated like cancelling, so the document is not
    // touched.
    if (dialog.ShowModal() != wxID_OK || dialog.class_mask() == 0)
        return false;
    const WIDTH_CONVERSION_COUNTS counts =
        convert_data_file_widths(file, dialog.converts_to_fullwidth(), dialog.class_mask());
    if (counts.skipped > 0)
        wxMessageBox(wx_text(width_conversion_skipped_message(counts.skipped).c_str()), wx_text(kProgramName),
                     wxOK | wxICON_WARNING, parent);
    return counts.changed > 0;
}

}  // namespace qelt::app
