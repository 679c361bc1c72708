#pragma once
// Word completion in the target editor: while the translator types a word, the dictionary
// translations found in the current unit that begin with it are offered in a list.

#include <cstdint>
#include <vector>

#include <wx/stc/stc.h>

#include "editor/dictionary_suggestions.h"

namespace qelt {

class CWorkPanelLookups;

namespace grid {
class CScintillaInplaceEditor;
}

// Where the word ending at `position` starts: moves back over word characters (letters of the
// scripts written with spaces); the position itself when no word character stands there. False
// when the character at the position cannot be read.
bool find_word_start(wxStyledTextCtrl& editor, int& position);

class CTargetCompletion {
public:
    explicit CTargetCompletion(CWorkPanelLookups& lookups) : lookups_(lookups) {}

    // Characters added or deleted, a completion chosen or cancelled.
    void on_notify(grid::CScintillaInplaceEditor& editor, wxStyledTextEvent& event);
    // The target's text changed at this position.
    void on_modified(int position) { last_modified_ = position; }

private:
    void offer(grid::CScintillaInplaceEditor& editor);

    CWorkPanelLookups& lookups_;
    std::vector<COMPLETION_CANDIDATE> candidates_;
    std::uint32_t candidates_id_ = 0;
    int word_start_ = -1;
    int last_modified_ = 0;
};

}  // namespace qelt
