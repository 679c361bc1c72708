/*
 * Passes the notifications of a Scintilla window on to its owner as plain callbacks. Save point
 * events keep one modified flag, and modification events are sorted by their type bits into calls
 * before and after a change. A load edits the same control, so the owner's text callbacks run for
 * it too.
 */
#include "grid/scintilla_edit.h"

namespace qelt::grid {

CScintillaEditImpl::CScintillaEditImpl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                       long style)
    : wxStyledTextCtrl(parent, id, position, size, style) {
    Bind(wxEVT_STC_SAVEPOINTREACHED, [this](wxStyledTextEvent& event) {
        event.Skip();
        on_save_point(false);
    });
    Bind(wxEVT_STC_SAVEPOINTLEFT, [this](wxStyledTextEvent& event) {
        event.Skip();
        on_save_point(true);
    });
    Bind(wxEVT_STC_MODIFIED, &CScintillaEditImpl::on_modified, this);
}

void CScintillaEditImpl::set_up_plain(const wxFont& font) {
    SetCodePage(wxSTC_CP_UTF8);
    SetMarginCount(0);
    for (int margin = 0; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
    SetExtraAscent(2);
    SetExtraDescent(3);
    SetWrapMode(wxSTC_WRAP_WORD);
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    // Copies the default style to all the others, so the font has to be set before it.
    StyleClearAll();
    SetSavePoint();
}

void CScintillaEditImpl::load_text(std::string_view text) {
    const bool read_only = GetReadOnly();
    // Scintilla refuses changes to a read-only document, so the old state is lifted here and put
    // back at the end.
    SetReadOnly(false);
    ClearAll();
    if (!text.empty())
        AppendTextRaw(text.data(), static_cast<int>(text.size()));
    // Without this, Undo would take the loaded text out again.
    EmptyUndoBuffer();
    SetSavePoint();
    SetReadOnly(read_only);
}

void CScintillaEditImpl::on_save_point(bool modified) {
    // Scintilla reports the save point as reached even when an unmodified buffer sets it again;
    // only a real change goes on.
    if (buffer_modified == modified)
        return;
    buffer_modified = modified;
    if (on_save_point_changed)
        on_save_point_changed(modified);
}

void CScintillaEditImpl::on_modified(wxStyledTextEvent& event) {
    event.Skip();
    const int type = event.GetModificationType();
    if ((type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) != 0) {
        if (on_text_changed) {
            // The callback's text pointer lives in this local buffer, so it is good only during
            // the call.
            const wxCharBuffer text = event.GetText().utf8_str();
            on_text_changed((type & wxSTC_MOD_INSERTTEXT) != 0 ? 1 : -1, event.GetPosition(), event.GetLength(),
                            text.data());
        }
    } else if ((type & (wxSTC_MOD_BEFOREINSERT | wxSTC_MOD_BEFOREDELETE)) != 0 && on_text_changing) {
        on_text_changing((type & wxSTC_MOD_BEFOREINSERT) != 0 ? 1 : -1, event.GetPosition());
    }
}

}  // namespace qelt::grid
