/*
 * Lets the user edit a source and a target text in two UTF-8 editors, one above the other with a
 * movable bar between them. The dialog works on references to the caller's two strings: the
 * constructor loads them into the editors, and store_texts() writes the editors back, trimmed at
 * the end. Confirming stores first and then checks the stored texts, so a refusal leaves the
 * dialog open with the editors as typed.
 */
#include "alignview/bilingual_editor_dlg.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include "align/align_dialog_rules.h"
#include "alignview/window_parts.h"
#include "grid/wx_text.h"
#include "projectview/project_window.h"

namespace qelt {

namespace {

const wxColour CARET_LINE_COLOR(192, 224, 255);

// GetTextLength() counts bytes, so with the UTF-8 code page 中 counts as 3. Copying the smaller of
// the two lengths keeps the read inside the buffer.
std::string editor_text(wxStyledTextCtrl& editor) {
    const int length = editor.GetTextLength();
    if (length == 0)
        return {};
    const wxCharBuffer buffer = editor.GetTextRaw();
    return std::string(buffer.data(), std::min<std::size_t>(buffer.length(), static_cast<std::size_t>(length)));
}

void set_up_editor(wxStyledTextCtrl& editor, const std::string& text) {
    // The code page comes before the text: SetTextRaw() passes the bytes as they are, and the
    // editor has to read them as UTF-8.
    editor.SetCodePage(wxSTC_CP_UTF8);
    for (int margin = 0; margin < 5; ++margin)
        editor.SetMarginWidth(margin, 0);
    editor.SetExtraAscent(2);
    editor.SetExtraDescent(3);
    editor.SetCaretLineVisible(true);
    editor.SetCaretLineBackground(CARET_LINE_COLOR);
    editor.SetWrapMode(wxSTC_WRAP_WORD);
    editor.SetUseHorizontalScrollBar(false);
    if (!text.empty())
        editor.SetTextRaw(text.c_str());
    // Loading the text counts as an edit; without this the first undo would empty the editor.
    editor.EmptyUndoBuffer();
}

}  // namespace

CBilanguageEditorDlg::CBilanguageEditorDlg(wxWindow* parent, std::string& source, std::string& target)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx("双语编辑"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      source_(source),
      target_(target) {
    SetName("QELT_BilingualEditorDialog");
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    // A minimum above zero keeps the user from dragging the bar until one editor vanishes.
    splitter_->SetMinimumPaneSize(FromDIP(40));
    // The bar keeps its proportion when the dialog is resized.
    splitter_->SetSashGravity(0.5);
    wxWindow* upper = make_pane(splitter_, "原文", source, source_editor_);
    wxWindow* lower = make_pane(splitter_, "译文", target, target_editor_);
    splitter_->SplitHorizontally(upper, lower);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(splitter_, wxSizerFlags(1).Expand());
    column->Add(align_dialog_buttons(*this, false), wxSizerFlags().Right().Border(wxALL, FromDIP(6)));
    SetSizer(column);
    SetSize(FromDIP(wxSize(800, 460)));
    // Halving needs the splitter's real height, so it follows SetSize(): a splitter 400 high gets
    // its bar at 200.
    splitter_->SetSashPosition(splitter_->GetSize().y / 2);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &CBilanguageEditorDlg::on_ok, this, wxID_OK);
    // Escape and the close box cancel; the texts go back even then.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        store_texts();
        EndModal(wxID_CANCEL);
    });
    // With the focus here Enter confirms at once; in an editor it would add a line.
    FindWindow(wxID_OK)->SetFocus();
}

wxWindow* CBilanguageEditorDlg::make_pane(wxWindow* parent, std::string_view title, const std::string& text,
                                          wxStyledTextCtrl*& editor) {
    auto* pane = new wxPanel(parent);
    editor = new wxStyledTextCtrl(pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    set_up_editor(*editor, text);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(pane, wxID_ANY, grid::utf8_to_wx(title)), wxSizerFlags().Border(wxALL, FromDIP(3)));
    column->Add(editor, wxSizerFlags(1).Expand());
    pane->SetSizer(column);
    return pane;
}

void CBilanguageEditorDlg::store_texts() {
    source_ = trim_trailing_blanks(editor_text(*source_editor_));
    target_ = trim_trailing_blanks(editor_text(*target_editor_));
}

void CBilanguageEditorDlg::on_ok(wxCommandEvent&) {
    store_texts();
    if (const std::optional<TEXT_REFUSAL> refusal = bilingual_texts_refusal(source_, target_)) {
        show_error(this, refusal->message, IMPORT_FILE_CAPTION);
        (refusal->side == TEXT_SIDE::source ? source_editor_ : target_editor_)->SetFocus();
        return;
    }
    EndModal(wxID_OK);
}

bool edit_bilingual_texts(wxWindow* parent, std::string& source, std::string& target) {
    CBilanguageEditorDlg dialog(parent, source, target);
    return dialog.ShowModal() == wxID_OK;
}

}  // namespace qelt
