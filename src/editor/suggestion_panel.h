#pragma once
// The right side of the review panel: the suggested translation of the current sentence above
// the thread of messages between reviewer and translator.

#include <string_view>
#include <vector>

#include "editor/review_marks.h"
#include "grid/scintilla_edit.h"
#include "project/data_file.h"
#include "projectview/splitter_window.h"

namespace qelt {

class CTranslationSuggestionPanel : public CSplitterWindowImpl {
public:
    // The suggestion, in the target language's font, with the comparison's marks.
    class CSuggestionTranslationView : public grid::CScintillaEditImpl {
    public:
        CSuggestionTranslationView(wxWindow* parent, const wxFont& font);
        // Replaces the text as a load: no undo, not modified, read-only as before.
        void set_text(std::string_view text);
        void apply_marks(const DIFF_MARKS& marks) { apply_diff_marks(*this, marks); }
    };

    // The messages of a sentence, read-only: the reviewer's in navy, the translator's in green,
    // a blank line between two.
    class CRevisionHistoryView : public grid::CScintillaEditImpl {
    public:
        explicit CRevisionHistoryView(wxWindow* parent);
        // Shows the thread, ending on its newest message.
        void set_messages(const std::vector<REVIEW_MESSAGE>& messages);
    };

    CTranslationSuggestionPanel(wxWindow* parent, const wxFont& target_font);

    CSuggestionTranslationView& suggestion_view() const { return *suggestion_; }
    CRevisionHistoryView& history_view() const { return *history_; }

private:
    CSuggestionTranslationView* suggestion_;
    CRevisionHistoryView* history_;
};

}  // namespace qelt
