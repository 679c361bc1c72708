/*
 * Edits one source text in a modal dialog and leaves the outcome for the caller in a mode, a text
 * and an accepted flag. OK and the restore button each set the mode and the flag before EndModal,
 * so after wxID_OK the caller asks accepted() first and then mode(). OK can also close with
 * nothing to change: when edited_source gives no value, wxID_OK is returned but accepted() stays
 * false.
 */
#include "projectview/patch_text_dialog.h"

#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "projectview/source_patch.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

namespace qelt {

namespace {

constexpr int STYLE_MARKED = 1;

void prepare_editor(wxStyledTextCtrl& editor, const wxFont& font) {
    editor.SetCodePage(wxSTC_CP_UTF8);
    editor.SetMarginCount(0);
    editor.SetExtraAscent(2);
    editor.SetExtraDescent(3);
    editor.SetWrapMode(wxSTC_WRAP_WORD);
    editor.SetUseHorizontalScrollBar(false);
    // Has to come before the mark colour below, because set_editor_font resets the styles.
    set_editor_font(editor, font);
    editor.StyleSetForeground(STYLE_MARKED, wxColour(255, 0, 0));
}

}  // namespace

void set_editor_font(wxStyledTextCtrl& editor, const wxFont& font) {
    editor.StyleSetFont(wxSTC_STYLE_DEFAULT, const_cast<wxFont&>(font));
    // Copies the default style over the others, so the font must be set before it, and colours
    // given to single styles earlier are lost. Whoever changes the font of a live editor has to
    // set STYLE_MARKED again.
    editor.StyleClearAll();
}

CGetPatchTextDialog::CGetPatchTextDialog(wxWindow* parent, std::string current_text, const wxFont& font, bool patched)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(PATCH_SOURCE_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      current_text_(std::move(current_text)), mode_(patched ? PATCH_MODE::patch : PATCH_MODE::restore) {
    SetName("QELT_PatchTextDialog");
    editor_ = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(460, 160)), wxBORDER_STATIC);
    prepare_editor(*editor_, font);
    editor_->SetText(wxString::FromUTF8(current_text_));
    // Otherwise Undo could step back past the initial text to an empty editor.
    editor_->EmptyUndoBuffer();
    editor_->SetSavePoint();
    // One handler takes both the key-down and the character event, so a caught key can neither act
    // twice nor slip through as text.
    editor_->Bind(wxEVT_KEY_DOWN, &CGetPatchTextDialog::on_editor_key, this);
    editor_->Bind(wxEVT_CHAR, &CGetPatchTextDialog::on_editor_key, this);

    restore_ = new wxButton(this, ID_RESTORE_SOURCE, grid::utf8_to_wx("恢复原文"));
    restore_->Enable(patched);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(restore_, wxSizerFlags().CentreVertical());
    buttons->AddStretchSpacer();
    buttons->Add(widgets::ok_cancel_buttons(*this, true), wxSizerFlags().CentreVertical());

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(editor_, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(10)));
    column->Add(buttons, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    SetSizerAndFit(column);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &CGetPatchTextDialog::on_ok, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CGetPatchTextDialog::on_restore, this, ID_RESTORE_SOURCE);
    // GTK gives the first focusable child the focus once the dialog is shown; the editor takes it
    // after that.
    CallAfter([this] { editor_->SetFocus(); });
}

// Tab and Enter never reach the editor: Tab moves the focus on (Shift+Tab back), Enter confirms.
void CGetPatchTextDialog::on_editor_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (key != WXK_TAB && !enter) {
        event.Skip();
        return;
    }
    // The character event of Tab or Enter is swallowed here: not skipped, so nothing is inserted,
    // and not acted on, since key-down did that.
    if (event.GetEventType() != wxEVT_KEY_DOWN) return;
    if (enter) {
        // Enter is sent as a press of OK, so it passes the same checks in on_ok as a click.
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(this);
        ProcessWindowEvent(press);
        return;
    }
    editor_->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
}

void CGetPatchTextDialog::on_ok(wxCommandEvent&) {
    bool empty = false;
    const std::optional<std::string> edited = edited_source(editor_->GetText().utf8_string(), current_text_, empty);
    // An empty source keeps the dialog open, with the mode and the stored text untouched.
    if (empty) {
        show_error(this, PATCH_EMPTY_SOURCE, PATCH_EMPTY_CAPTION);
        editor_->SetFocus();
        return;
    }
    if (edited) {
        current_text_ = *edited;
        mode_ = PATCH_MODE::patch;
        accepted_ = true;
    }
    EndModal(wxID_OK);
}

void CGetPatchTextDialog::on_restore(wxCommandEvent&) {
    // Declining returns to the editor with its text intact. After a restore, text() still holds
    // the text the dialog was opened with, not the document's own.
    if (!confirm(this, RESTORE_SOURCE_QUESTION, PATCH_SOURCE_CAPTION)) return;
    mode_ = PATCH_MODE::restore;
    accepted_ = true;
    EndModal(wxID_OK);
}

}  // namespace qelt
