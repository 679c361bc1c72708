#pragma once
// The program's plain source-style editors (the proofreading and suggestion panes): a Scintilla
// window that tells its owner when the buffer leaves or reaches its save point and around every
// insertion and deletion, and that the edit commands address as a source-style editor.

#include "grid/edit_target.h"

#include <wx/stc/stc.h>

#include <functional>
#include <string_view>

namespace qelt::grid {

class CScintillaEditImpl : public wxStyledTextCtrl, public IEditTarget {
public:
    CScintillaEditImpl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0);

    TEXT_CONTROL_KIND get_edit_kind() const override { return TEXT_CONTROL_KIND::scintilla; }

    // The set-up of a plain text pane: UTF-8, no margins, two pixels of room above a line and three
    // below, word wrap, the font for every style; not modified.
    void set_up_plain(const wxFont& font);
    // Replaces the whole text as a load rather than an edit: read-only stays as it was, the undo
    // history starts over and the buffer is not modified.
    void load_text(std::string_view text);

    // The buffer differs from its last save point, as the editor last reported it.
    bool buffer_modified = false;
    // Called only when buffer_modified changes.
    std::function<void(bool modified)> on_save_point_changed;
    // sign +1 inserted, -1 deleted; after the change.
    std::function<void(int sign, int position, int length, const char* text)> on_text_changed;
    // sign +1 before an insertion, -1 before a deletion.
    std::function<void(int sign, int position)> on_text_changing;

private:
    void on_save_point(bool modified);
    void on_modified(wxStyledTextEvent& event);
};

}  // namespace qelt::grid
