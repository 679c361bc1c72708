/*
 * Shows a plain text editor in a modal dialog and keeps the trimmed text when the user confirms.
 * The OK button and Ctrl+Enter both end in on_ok, the one place that fills text_, so after a
 * cancel text_ is still empty.
 */
#include "editor/add_message_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "textcore/spacing.h"
#include "widgets/dialog_buttons.h"

namespace qelt {

namespace {

constexpr int TYPED_STYLE = 1;
const wxColour TYPED_COLOR(255, 0, 0);

}  // namespace

CAddMessageDialog::CSimpleTextEditor::CSimpleTextEditor(wxWindow* parent)
    : grid::CScintillaEditImpl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC | wxWANTS_CHARS) {
    set_up_plain(grid::interface_font());
    StyleSetForeground(TYPED_STYLE, TYPED_COLOR);
}

CAddMessageDialog::CAddMessageDialog(wxWindow* parent, const std::string& text)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx("添加消息")), editor_(new CSimpleTextEditor(this)) {
    // Set before the size below is worked out, because dialog units are measured with the dialog's
    // font.
    SetFont(grid::interface_font());
    if (!text.empty())
        editor_->SetTextRaw(text.c_str());
    // Without this, the first undo could take away the text the dialog started with.
    editor_->EmptyUndoBuffer();
    editor_->SetMinSize(ConvertDialogToPixels(wxSize(306, 92)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editor_, 1, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(widgets::ok_cancel_buttons(*this, false), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_ok(); }, wxID_OK);
    Bind(wxEVT_CHAR_HOOK, &CAddMessageDialog::on_char_hook, this);
    // The editor takes the keyboard once the dialog is up (GTK gives it to the first button).
    CallAfter([this] { editor_->SetFocus(); });
}

void CAddMessageDialog::on_ok() {
    // The buffer must outlive the view that is trimmed below; text_ then gets its own copy.
    const wxCharBuffer typed = editor_->GetTextRaw();
    text_ = std::string(trim_spaces(std::string_view(typed.data(), static_cast<std::size_t>(editor_->GetTextLength()))));
    EndModal(wxID_OK);
}

void CAddMessageDialog::on_char_hook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Plain Enter falls through to the editor as a line break; only with Ctrl does it confirm.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.ControlDown()) {
        on_ok();
        return;
    }
    event.Skip();
}

}  // namespace qelt
