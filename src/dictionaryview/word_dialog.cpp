/*
 * Lets the user edit one word entry and hands the result back through two entry functions. Each of
 * them fills a WORD_INFO, runs the dialog modally and reads values() afterwards. A button that
 * accepts input goes through check_fields, which replaces the stored values only when all the
 * fields pass, and then ends the dialog with its own id, so the caller can tell which action was
 * chosen. Deletion takes a separate path that asks for confirmation and does not read the fields.
 */
#include "dictionaryview/word_dialog.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "base/pos_tables.h"
#include "grid/wx_text.h"
#include "project/dictionary_database.h"
#include "textcore/case_mapping.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"

namespace qelt {
namespace {

std::string trimmed_utf8(const wxTextCtrl& field) {
    return std::string(trim_spaces(field.GetValue().utf8_string()));
}

// Goes through UTF-16 because the case mapping works on wide text.
std::u16string lower_case(const wxString& text) {
    std::u16string wide = grid::from_wx(text);
    to_lower_wide(wide);
    return wide;
}

// The code of a typed abbreviation, which may lack its final dot; 0 when there is none.
std::uint16_t part_of_speech_code(const std::string& abbreviation) {
    // The text is tried as typed first, then with a dot added: "adj" can match as "adj." although
    // the user left the dot out.
    if (const std::uint16_t code = parse_pos_abbreviation(abbreviation)) return code;
    return parse_pos_abbreviation(abbreviation + ".");
}

wxButton* add_button(wxDialog& dialog, wxSizer& row, int id, const char* label, char access_key) {
    auto* button = new wxButton(&dialog, id, widgets::with_access_key(wxString::FromUTF8(label), access_key));
    row.Add(button, wxSizerFlags().Border(wxLEFT, dialog.FromDIP(8)));
    return button;
}

}  // namespace

CEditWordInfoDlg::CEditWordInfoDlg(wxWindow* parent, WORD_DIALOG_MODE mode, const std::string& title,
                                   const WORD_INFO& info)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(title)), mode_(mode), title_(grid::utf8_to_wx(title)), values_(info) {
    const int gap = FromDIP(8);
    auto* rows = new wxFlexGridSizer(2, wxSize(gap, gap));
    rows->AddGrowableCol(1);
    word_field_ = add_field(*rows, ID_WORD_FIELD, "词语:", info.word);
    translation_field_ = add_field(*rows, ID_TRANSLATION_FIELD, "译文:", info.translation);
    // Code 0 means no part of speech and shows as an empty field; check_fields turns an empty
    // field back into 0.
    const std::string_view abbreviation = info.part_of_speech == 0 ? std::string_view() : get_pos_abbreviation(info.part_of_speech);
    part_of_speech_field_ = add_field(*rows, ID_PART_OF_SPEECH_FIELD, "词性:", std::string(abbreviation));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    if (mode == WORD_DIALOG_FORM) {
        add_button(*this, *buttons, wxID_OK, "确定", 'O')->SetDefault();
        add_button(*this, *buttons, wxID_CANCEL, "取消", 'C');
    } else {
        wxButton* remove = add_button(*this, *buttons, ID_WORD_DELETE, "删除", 'D');
        wxButton* change = add_button(*this, *buttons, ID_WORD_CHANGE, "修改", 'M');
        add_button(*this, *buttons, ID_WORD_ADD, "增加", 'A');
        // A word without an entry has nothing to delete or change, so only adding stays enabled
        // for it.
        remove->Enable(mode == WORD_DIALOG_KNOWN_WORD);
        change->Enable(mode == WORD_DIALOG_KNOWN_WORD);
        // The fixed word can still be selected and copied, and check_fields reads it from the
        // field like any other.
        word_field_->SetEditable(false);
    }

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(rows, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(this), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    SetSizerAndFit(layout);
    // Widens the fitted dialog to at least 420 units, scaled for the display, and keeps the fitted
    // height. It comes before centring, which needs the final size.
    SetSize(wxSize(std::max(GetSize().x, FromDIP(420)), GetSize().y));
    CentreOnParent();

    // Escape closes every mode, also those without a cancel button; with the toolkit's own
    // Escape handling off, "取消" ends the dialog here.
    SetEscapeId(wxID_NONE);
    // This hook sees a key before the focused text field does, so Escape works wherever the focus
    // is.
    Bind(wxEVT_CHAR_HOOK, &CEditWordInfoDlg::on_char_hook, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CEditWordInfoDlg::on_button, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CEditWordInfoDlg::on_button, this, ID_WORD_CHANGE);
    Bind(wxEVT_BUTTON, &CEditWordInfoDlg::on_button, this, ID_WORD_ADD);
    Bind(wxEVT_BUTTON, &CEditWordInfoDlg::on_delete, this, ID_WORD_DELETE);
    // The part-of-speech field needs no Ctrl+L, since check_fields puts its text in lower case
    // anyway.
    for (wxTextCtrl* field : {word_field_, translation_field_})
        field->Bind(wxEVT_KEY_DOWN, &CEditWordInfoDlg::on_field_key, this);
    // The fixed word is known: the translation is what the user came to type.
    wxTextCtrl* first = mode == WORD_DIALOG_FORM ? word_field_ : translation_field_;
    first->SetFocus();
}

wxTextCtrl* CEditWordInfoDlg::add_field(wxSizer& rows, int id, const char* label, const std::string& value) {
    rows.Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), wxSizerFlags().CentreVertical());
    auto* field = new wxTextCtrl(this, id, grid::utf8_to_wx(value));
    rows.Add(field, wxSizerFlags().Expand());
    return field;
}

void CEditWordInfoDlg::on_char_hook(wxKeyEvent& event) {
    // Escape with a modifier held is passed on like the other keys.
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        EndModal(wxID_CANCEL);
        return;
    }
    event.Skip();
}

void CEditWordInfoDlg::on_field_key(wxKeyEvent& event) {
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // A key-down event gives a letter by its capital, so 'L' matches with Shift up. The exact
    // modifier test leaves Ctrl+Shift+L and Ctrl+Alt+L to the control.
    if (field == nullptr || event.GetKeyCode() != 'L' || event.GetModifiers() != wxMOD_CONTROL) {
        event.Skip();
        return;
    }
    // The key is used up even in the fixed word field, whose text stays as it is. ChangeValue sets
    // the text without sending a text-changed event.
    if (field->IsEditable()) field->ChangeValue(grid::to_wx(lower_case(field->GetValue())));
}

void CEditWordInfoDlg::on_button(wxCommandEvent& event) {
    // In modes 1 and 2 Enter does nothing; only the three buttons act.
    if (event.GetId() == wxID_OK && mode_ != WORD_DIALOG_FORM) return;
    // A failed check leaves the dialog open with what was typed, so the user can correct it.
    if (check_fields()) EndModal(event.GetId());
}

void CEditWordInfoDlg::on_delete(wxCommandEvent&) {
    // Cancel is the default button, so a stray Enter does not delete. "No" and "Cancel" both
    // return to the open dialog.
    const int answer = wxMessageBox(wxString::FromUTF8("确认删除所选词语?"), title_,
                                    wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION, this);
    // The fields are not checked here, so values_ still holds what the dialog was opened with,
    // even if the translation was retyped.
    if (answer == wxYES) EndModal(ID_WORD_DELETE);
}

bool CEditWordInfoDlg::check_fields() {
    // Results gather in a local copy, so a refusal at a later field leaves values_ untouched. The
    // first wrong field ends the check, and the user sees one message at a time.
    WORD_INFO checked;
    checked.word = trimmed_utf8(*word_field_);
    if (checked.word.empty()) {
        refuse(*word_field_, "词语未输入。");
        return false;
    }
    checked.translation = trimmed_utf8(*translation_field_);
    if (checked.translation.empty()) {
        refuse(*translation_field_, "译文未输入。");
        return false;
    }
    // Lower case and trimming come before the lookup: " ADJ " becomes "adj", which may then match
    // as "adj.". An abbreviation that still gives 0 is refused, while an empty one is accepted as
    // no part of speech.
    const std::string abbreviation(trim_spaces(wide_to_utf8_replacing(lower_case(part_of_speech_field_->GetValue()))));
    if (!abbreviation.empty()) {
        checked.part_of_speech = part_of_speech_code(abbreviation);
        if (checked.part_of_speech == 0) {
            refuse(*part_of_speech_field_, "不正确的词性代码。");
            return false;
        }
    }
    values_ = std::move(checked);
    return true;
}

void CEditWordInfoDlg::refuse(wxTextCtrl& field, const char* message) {
    wxMessageBox(wxString::FromUTF8(message), title_, wxOK | wxICON_ERROR, this);
    // The focus moves after the message box has closed, so the user can type in the field at once.
    field.SetFocus();
}

int show_word_info_dialog(WORD_INFO& info, const std::string& title, WORD_DIALOG_MODE mode) {
    CEditWordInfoDlg dialog(wxGetActiveWindow(), mode, title, info);
    const int ended = dialog.ShowModal();
    // The results run against the order of the button ids: 1001 gives 3, 1002 gives 2 and 1003
    // gives 1. Any other ending, Escape included, gives 0 and leaves the caller's values alone.
    const int result = ended == ID_WORD_DELETE ? 3 : ended == ID_WORD_CHANGE ? 2 : ended == ID_WORD_ADD ? 1 : 0;
    if (result != 0) info = dialog.values();
    return result;
}

bool edit_record(CDynamicDictionaryDatabase& dictionary, DYNAMIC_DICTIONARY_RECORD& record, const std::string& title) {
    WORD_INFO info;
    dictionary.source_text(info.word, record);
    info.translation = record.translation_value;
    info.part_of_speech = record.part_of_speech;
    CEditWordInfoDlg dialog(wxGetActiveWindow(), WORD_DIALOG_FORM, title, info);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The word is encoded before the record is touched, so a word that yields no ids leaves the
    // record as it was.
    WORD_ID_STRING ids = dictionary.encode_text(dialog.values().word);
    if (ids.empty()) return false;
    record.source_ids = std::move(ids);
    record.translation_value = dialog.values().translation;
    record.part_of_speech = dialog.values().part_of_speech;
    // Comes last, when the ids, the translation and the part of speech all hold their new values.
    record.update_views();
    return true;
}

}  // namespace qelt
