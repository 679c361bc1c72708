
/*
 * Edits the abbreviation lists of several languages through one text control, one language at a
 * time. The control shows the list of the language at index shown_, and shown_set_ keeps the set
 * that text was made from, as the baseline for the next save. Choosing another language stores the
 * text of the one being left before the next list is loaded, and the button, Escape and the close
 * box all store through the same path before the dialog ends. A reset goes round the save, so the
 * text in the control is replaced rather than kept.
 */
#include "dictionaryview/abbreviation_dialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "text/abbreviation_table.h"
#include "widgets/dialog_buttons.h"

namespace qelt {
namespace {

constexpr const char* caption = "缩略语表";
// The languages written with spaces, which have abbreviation lists, in the order shown.
constexpr LANGUAGE_ID listed_languages[] = {2, 3, 6, 7, 8};

wxString ui(const char* text) { return wxString::FromUTF8(text); }

}  // namespace

CAbbrTableEditorDialog::CAbbrTableEditorDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, ui(caption)) {
    list_ = new wxListBox(this, ID_ABBREVIATION_LANGUAGES);
    text_ = new wxTextCtrl(this, ID_ABBREVIATION_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
    auto* ok = new wxButton(this, wxID_OK, widgets::with_access_key(ui("确定"), 'O'));
    auto* reset = new wxButton(this, ID_ABBREVIATION_RESET, widgets::with_access_key(ui("重设"), 'R'));
    if (const grid::CFontCache* fonts = grid::font_cache()) list_->SetFont(fonts->default_font());

    const int gap = FromDIP(8);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(ok);
    buttons->AddStretchSpacer();
    buttons->Add(reset);
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(list_, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(text_, wxSizerFlags(1).Expand().Border(wxTOP | wxBOTTOM, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    list_->SetMinSize(FromDIP(wxSize(140, -1)));
    SetSizer(layout);
    SetSize(FromDIP(wxSize(570, 360)));

    // languages_ runs parallel to the rows of the list box: a language without a name gets neither
    // a row nor an entry, so a row number can index languages_ directly. If language 3 had no
    // name, row 1 would stand for language 6.
    for (const LANGUAGE_ID id : listed_languages) {
        const char16_t* name = get_language_name(id);
        if (name == nullptr) continue;
        list_->Append(grid::to_wx(name));
        languages_.push_back(id);
    }
    // SetSelection sends no wxEVT_LISTBOX, so the first language is loaded by a direct call.
    // shown_ is still -1 here, which keeps select_language from saving the empty control.
    if (!languages_.empty()) {
        list_->SetSelection(0);
        select_language(0);
    }
    CentreOnParent();

    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { select_language(event.GetSelection()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close_with(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_reset(); }, ID_ABBREVIATION_RESET);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close_with(wxID_CANCEL); });
    // Turns off wxDialog's own Escape handling and leaves the key to the hook below, so that
    // Escape also passes through close_with and its save.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) close_with(wxID_CANCEL);
        else event.Skip();
    });
}

// The save must come before shown_ moves, because save_current_language takes the language and the
// baseline from the current state. Choosing the same row again therefore saves too, but does not
// reload the text. An index of -1 or one past languages_ leaves the shown language in place.
void CAbbrTableEditorDialog::select_language(int index) {
    if (shown_ >= 0) save_current_language();
    if (index == shown_ || index < 0 || static_cast<std::size_t>(index) >= languages_.size()) return;
    shown_ = index;
    show_language();
}

void CAbbrTableEditorDialog::show_language() {
    if (shown_ < 0) return;
    const LANGUAGE_ID id = languages_[static_cast<std::size_t>(shown_)];
    if (grid::CFontCache* fonts = grid::font_cache()) text_->SetFont(fonts->get_font(id));
    // A set stored for the language takes precedence over the one from get_language_abbreviations.
    // The else branch clears shown_set_ first, since it still holds the entries of the language
    // shown before.
    if (const std::shared_ptr<const ABBREVIATION_SET> user_set = get_abbreviation_set(id)) {
        shown_set_ = *user_set;
    } else {
        shown_set_.clear();
        get_language_abbreviations(shown_set_, id);
    }
    text_->ChangeValue(grid::to_wx(format_abbreviation_text(shown_set_)));
}

// Needs shown_ >= 0, which the callers check. After a store the baseline is read back, so the next
// save compares the text with the set now in effect.
void CAbbrTableEditorDialog::save_current_language() {
    const LANGUAGE_ID id = languages_[static_cast<std::size_t>(shown_)];
    std::string error;
    if (!store_edited_abbreviations(id, shown_set_, grid::from_wx(text_->GetValue()), error)) return;
    if (const std::shared_ptr<const ABBREVIATION_SET> stored = get_abbreviation_set(id)) shown_set_ = *stored;
    tell_failed_save(error);
}

void CAbbrTableEditorDialog::on_reset() {
    if (shown_ < 0) return;
    if (wxMessageBox(ui("确认重设缩略语表?"), ui(caption), wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION,
                     this) != wxYES)
        return;
    std::string error;
    if (!reset_abbreviations(languages_[static_cast<std::size_t>(shown_)], error)) return;
    tell_failed_save(error);
    // Reloads the text and the baseline together; with the old text left in the control, the next
    // save could store the discarded list again.
    show_language();
}

void CAbbrTableEditorDialog::close_with(int id) {
    if (shown_ >= 0) save_current_language();
    // EndModal is valid only while ShowModal is running; a dialog shown without it is hidden
    // instead and goes on existing.
    if (IsModal()) EndModal(id);
    else Hide();
}

// The list stays in effect for this run even when the file could not be written; the user is
// told, since the next start would otherwise lose it without a word.
void CAbbrTableEditorDialog::tell_failed_save(const std::string& error) {
    if (error.empty()) return;
    wxMessageBox(ui("保存文件出错。") + "\n" + grid::utf8_to_wx(error), ui(caption), wxOK | wxICON_ERROR, this);
}

void show_abbreviation_table_dialog(wxWindow* parent) {
    CAbbrTableEditorDialog dialog(parent);
    dialog.ShowModal();
}

}  // namespace qelt
