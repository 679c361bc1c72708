/*
 * Offers completions for the word being typed, taken from the dictionary terms that the lookups
 * hold ready. on_notify refreshes the candidates and passes typing and deleting on to offer, which
 * finds the word's start and shows, narrows or closes the list. The search begins at the position
 * stored by on_modified, so that call has to come before the notification for the same change.
 */
#include "editor/target_completion.h"

#include <string>

#include "base/settings_store.h"
#include "editor/sentence_editors.h"
#include "editor/work_panel_lookups.h"
#include "grid/scintilla_inplace_editor.h"
#include "textcore/character_tables.h"

namespace qelt {

namespace {

// The range check comes first because the code indexes char_flags.
bool is_word_character(std::uint32_t code) {
    return code < UNIT_TABLE_SIZE && (char_flags[code] & CHAR_SPACED_LETTER) != 0;
}

}  // namespace

// In "say hel" with position 6 on the "l", the walk stops at 4, behind the space. An unreadable
// character further back ends the word there instead of failing the call.
bool find_word_start(wxStyledTextCtrl& editor, int& position) {
    if (position < 1) {
        position = 0;
        return true;
    }
    std::uint32_t code = 0;
    if (!editor_character_at(editor, position, code))
        return false;
    if (!is_word_character(code))
        return true;
    while (position > 0) {
        const int before = editor.PositionBefore(position);
        if (!editor_character_at(editor, before, code) || !is_word_character(code))
            break;
        position = before;
    }
    return true;
}

void CTargetCompletion::on_notify(grid::CScintillaInplaceEditor& editor, wxStyledTextEvent& event) {
    if (!program_setting("auto_completion", true))
        return;
    std::uint32_t id = 0;
    const CProjectTermMatcher* terms = lookups_.ready_terms(&id);
    if (terms == nullptr)
        return;
    // The candidates are rebuilt when the id of the ready terms changes, not on each keystroke.
    if (id != candidates_id_) {
        candidates_ = build_completion_candidates(terms->matches);
        candidates_id_ = id;
    }
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_STC_AUTOCOMP_SELECTION || type == wxEVT_STC_AUTOCOMP_CANCELLED) {
        word_start_ = -1;
        return;
    }
    if ((type == wxEVT_STC_CHARADDED || type == wxEVT_STC_AUTOCOMP_CHAR_DELETED) && !candidates_.empty())
        offer(editor);
}

void CTargetCompletion::offer(grid::CScintillaInplaceEditor& editor) {
    const int caret = editor.GetCurrentPos();
    const bool shown = editor.AutoCompActive();
    // An open list whose word start is unknown or no longer before the caret has no prefix to
    // match.
    if (shown && (word_start_ < 0 || word_start_ >= caret)) {
        editor.AutoCompCancel();
        return;
    }
    if (!shown) {
        int start = last_modified_;
        if (!find_word_start(editor, start))
            return;
        word_start_ = start;
    }
    const auto matching = [&] {
        return word_start_ < caret
                   ? completion_list(candidates_, editor.GetTextRange(word_start_, caret).utf8_string())
                   : std::string();
    };
    std::string list = matching();
    if (list.empty() && shown) {
        // The list may belong to a word the caret has left: look from the last change once more.
        int start = last_modified_;
        if (find_word_start(editor, start) && start != word_start_) {
            word_start_ = start;
            list = matching();
        }
    }
    // The first argument is the length already typed, in bytes: caret 7 and word start 4 give 3.
    if (!list.empty())
        editor.AutoCompShow(caret - word_start_, wxString::FromUTF8(list));
    else if (shown)
        editor.AutoCompCancel();
}

}  // namespace qelt
