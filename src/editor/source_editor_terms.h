#pragma once
// The source editor's side of the current unit's terms: the terms of the parse are coloured in
// the source, and a popup lists the dictionary translations of the word, term or selection the
// mouse rests on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/stc/stc.h>

#include "project/project_term_matcher.h"

namespace qelt {

class CSelectionToolTip;
class CSentenceEditorView;
class CWorkPanelLookups;

class CSourceEditorTerms {
public:
    // The popup window becomes a child of the view; both must outlive this object.
    CSourceEditorTerms(CSentenceEditorView& view, CWorkPanelLookups& lookups);

    // Colours the parse's terms in the source editor; its tags keep their own styles.
    void mark_terms(const CProjectTermMatcher& terms);
    // The source editor's dwell notifications.
    void on_dwell(wxStyledTextEvent& event);
    // The source editor's selection may have changed: a new one is looked up at the mouse at once.
    void on_selection_update();

    CSelectionToolTip& tooltip() const { return *tooltip_; }
    // A right click on a line of the popup: the word dialog over the title (a new word) or over
    // the line's entry when it is one of the project dictionary's, then the change it asks for.
    void define_term(int line);

private:
    void hover_at(const wxPoint& mouse);
    void hover_selection(int position, const wxPoint& anchor);
    void show(std::u16string_view title, const std::vector<std::u16string>& items,
              std::vector<const DICTIONARY_ENTRY*> entries, const wxPoint& anchor);
    void empty_popup();

    CSentenceEditorView& view_;
    CWorkPanelLookups& lookups_;
    CSelectionToolTip* tooltip_;
    std::optional<TERM_SPAN> shown_span_;
    std::string selection_;
    std::string shown_selection_;
    // The entry of each line the popup shows.
    std::vector<const DICTIONARY_ENTRY*> shown_entries_;
};

}  // namespace qelt
