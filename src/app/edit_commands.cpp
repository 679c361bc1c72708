/*
 * Finds out what the focused window can do with text and applies edit commands to it.
 * get_edit_control_kind is the gate for the other functions: EDIT_NONE, which a null focus also
 * gives, makes them return before they touch the text entry. Past that gate text_entry cannot give
 * null, which is why its result is used unchecked.
 */
#include "app/edit_commands.h"

#include <wx/window.h>
#include <wx/textentry.h>

#include "app/command_ids.h"
#include "grid/edit_target.h"
#include "textcore/utf8.h"

namespace qelt::app {

namespace {

wxTextEntryBase* text_entry(wxWindow* window) {
    return window ? dynamic_cast<wxTextEntryBase*>(window) : nullptr;
}

}  // namespace

EDIT_KIND get_edit_control_kind(wxWindow* window) {
    if (!text_entry(window)) return EDIT_NONE;
    // The control's own answer wins. The cast only carries the number over, so TEXT_CONTROL_KIND
    // has to use the same values as EDIT_KIND.
    if (const auto* target = dynamic_cast<const grid::IEditTarget*>(window)) {
        const grid::TEXT_CONTROL_KIND kind = target->get_edit_kind();
        if (kind != grid::TEXT_CONTROL_KIND::none) return static_cast<EDIT_KIND>(kind);
    }
    // The class name must match exactly: a derived class with its own class info counts as
    // EDIT_PLAIN unless it answers through IEditTarget.
    const wxString name = window->GetClassInfo()->GetClassName();
    if (name == "wxStyledTextCtrl") return EDIT_SCINTILLA;
    if (name == "wxRichTextCtrl") return EDIT_RICH_TEXT;
    return EDIT_PLAIN;
}

EDIT_STATE edit_state_of(wxWindow* focus) {
    const EDIT_KIND kind = get_edit_control_kind(focus);
    if (kind == EDIT_NONE) return {};
    wxTextEntryBase* entry = text_entry(focus);
    long from = 0, to = 0;
    entry->GetSelection(&from, &to);
    return {from != to, entry->CanPaste(), entry->CanUndo(), kind == EDIT_SCINTILLA && entry->CanRedo()};
}

void run_edit_command(wxWindow* focus, int command) {
    const EDIT_KIND kind = get_edit_control_kind(focus);
    if (kind == EDIT_NONE) return;
    wxTextEntryBase* entry = text_entry(focus);
    switch (command) {
        case ID_EDIT_CLEAR: entry->RemoveSelection(); break;
        case ID_EDIT_COPY: entry->Copy(); break;
        case ID_EDIT_CUT: entry->Cut(); break;
        case ID_EDIT_PASTE: entry->Paste(); break;
        case ID_EDIT_UNDO: entry->Undo(); break;
        case ID_EDIT_REDO:
            if (kind != EDIT_PLAIN) entry->Redo();
            break;
        default: break;
    }
}

void type_into(wxWindow* focus, std::u16string_view text) {
    if (get_edit_control_kind(focus) == EDIT_NONE) return;
    text_entry(focus)->WriteText(wxString::FromUTF8(wide_to_utf8(text)));
}

}  // namespace qelt::app
