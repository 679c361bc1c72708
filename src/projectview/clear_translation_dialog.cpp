/*
 * Asks for a note text and a matching mode, and hands both back once the user has confirmed them.
 * MODE_BUTTONS and modes_ run in the same order, so the index of the selected radio button picks
 * its mode from the table. on_ok reads the controls, refuses a missing text, asks for confirmation
 * and then stores the result. mode() and note_text() are therefore meaningful after the dialog has
 * ended with wxID_OK, and hold their defaults until then.
 */
#include "projectview/clear_translation_dialog.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt {

namespace {

struct MODE_BUTTON {
    int id;
    const char* label;
    CLEAR_MODE mode;
};
// An entry's position is its index in modes_ and also decides its row. The two loops over the
// buttons and the size of modes_ spell out the count of five, so a further entry needs those
// changed too.
constexpr MODE_BUTTON MODE_BUTTONS[] = {
    {ID_CLEAR_STARTS_WITH, "开头", CLEAR_MODE::starts_with}, {ID_CLEAR_ENDS_WITH, "结尾", CLEAR_MODE::ends_with},
    {ID_CLEAR_CONTAINS, "包含", CLEAR_MODE::contains},       {ID_CLEAR_EMPTY_NOTE, "空白", CLEAR_MODE::empty_note},
    {ID_CLEAR_ALL, "所有", CLEAR_MODE::all},
};
// The first row holds the comparisons with the text, the second the two without one.
constexpr int FIRST_ROW = 3;

}  // namespace

CClearTranslationDlg::CClearTranslationDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(CLEAR_TRANSLATION_CAPTION)) {
    SetName("QELT_ClearTranslationDialog");
    note_ = new wxTextCtrl(this, ID_CLEAR_NOTE, wxString(), wxDefaultPosition, FromDIP(wxSize(220, -1)));
    auto* note_row = new wxBoxSizer(wxHORIZONTAL);
    note_row->Add(new wxStaticText(this, wxID_ANY, grid::utf8_to_wx("备注:")),
                  wxSizerFlags().CentreVertical().Border(wxRIGHT, FromDIP(6)));
    note_row->Add(note_, wxSizerFlags(1).Expand());

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, grid::utf8_to_wx("匹配选项"));
    wxBoxSizer* rows[2] = {new wxBoxSizer(wxHORIZONTAL), new wxBoxSizer(wxHORIZONTAL)};
    for (int i = 0; i < 5; ++i) {
        // One group: the arrows move among all five buttons.
        modes_[i] = new wxRadioButton(group->GetStaticBox(), MODE_BUTTONS[i].id, grid::utf8_to_wx(MODE_BUTTONS[i].label),
                                      wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        rows[i < FIRST_ROW ? 0 : 1]->Add(modes_[i], wxSizerFlags().Border(wxRIGHT, FromDIP(16)));
    }
    modes_[0]->SetValue(true);
    group->Add(rows[0], wxSizerFlags().Border(wxALL, FromDIP(4)));
    group->Add(rows[1], wxSizerFlags().Border(wxALL, FromDIP(4)));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(note_row, wxSizerFlags().Expand().Border(wxALL, FromDIP(10)));
    column->Add(group, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, FromDIP(10)));
    column->Add(widgets::ok_cancel_buttons(*this, true), wxSizerFlags().Right().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    // Enter confirms also from the choices, which would otherwise take it themselves.
    widgets::confirm_on_enter(*this);
    // Centred after SetSizerAndFit, once the dialog has its final size.
    CentreOnParent();
    note_->SetFocus();
    Bind(wxEVT_BUTTON, &CClearTranslationDlg::on_ok, this, wxID_OK);
}

CLEAR_MODE CClearTranslationDlg::chosen_mode() const {
    for (int i = 0; i < 5; ++i)
        if (modes_[i]->GetValue()) return MODE_BUTTONS[i].mode;
    return CLEAR_MODE::starts_with;
}

// The event is not skipped, so wxDialog's own handling of OK does not run and an early return
// leaves the dialog open.
void CClearTranslationDlg::on_ok(wxCommandEvent&) {
    const CLEAR_MODE mode = chosen_mode();
    std::string text;
    // The other modes skip the field, so note_text() is empty for them even if something was
    // typed.
    if (clear_mode_needs_text(mode)) {
        text = std::string(trim_spaces(wide_to_utf8(grid::from_wx(note_->GetValue()))));
        if (text.empty()) {
            show_error(this, CLEAR_NOTE_MISSING, CLEAR_TRANSLATION_CAPTION);
            note_->SetFocus();
            return;
        }
    }
    if (!confirm(this, clear_confirmation(mode, text), CLEAR_TRANSLATION_CAPTION)) return;
    // Stored after the confirmation, so that a refusal leaves the earlier values alone.
    mode_ = mode;
    note_text_ = std::move(text);
    EndModal(wxID_OK);
}

}  // namespace qelt
