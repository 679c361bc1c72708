#pragma once
// The sentence editor's side of the lookups: unit changes and commits go to the lookups, a memory
// match (double-click, F6) or a term (double-click in the term list) goes into the target editor,
// an exact match may fill an empty target by itself, and Alt+Enter fills the following
// untranslated units from the memories on a task of its own, then through the row commit.

#include <memory>
#include <string_view>

#include "project/memory_lookup.h"

namespace qelt {

class CSentenceEditorView;
class CTabbedAuxLeftPanel;
class CTabbedAuxRightPanel;
class CTaskRunner;
class CTermPanel;
class CTranslationMemoryView;
class CWorkPanelLookups;

// Puts the match into the target editor: its text, or its codes as tag markers when they apply
// (nothing while the target editor is hidden).
void apply_memory_match(CSentenceEditorView& view, const CReferenceSentenceRecord& match, bool replace);
// Inserts text at the target editor's caret, replacing the selection, with the spaces its
// neighbours ask for; one undo step.
void insert_into_target(CSentenceEditorView& view, std::string_view text);

// Replaces the target editor's text as one undo step (nothing while it is hidden).
void replace_target_text(CSentenceEditorView& view, std::string_view text);

// The machine-translation panel of the side panel: it gets each unit's text, its terms prepared as
// placeholders, once the lookups know them (the shown results are cleared on the move while its
// page is shown), and copies, adds and moves through the editor. Copy and add only where the
// project's translations may change.
void bind_machine_translation(CSentenceEditorView& view, CWorkPanelLookups& lookups, CTabbedAuxLeftPanel& side);

// The language-model panel of the side panel: it runs its command on each unit once the lookups
// know the unit's terms (the shown answers are cleared on the move while its page is shown), the
// translation comes from it by F7 while its page is shown, "拷贝" and a double-click replace the
// translation in translation and revision projects, and it moves the editor. In proofreading
// projects "拷贝" hands the answer and its translation to `set_review` (the review panel's comment
// and suggestion).
using SET_REVIEW = std::function<void(const std::string& comment, const std::string& suggestion)>;
void bind_language_model(CSentenceEditorView& view, CWorkPanelLookups& lookups, CTabbedAuxLeftPanel& side,
                         SET_REVIEW set_review = {});

// Where the editor's selections go: a selection in the source or the target fills the term
// bar's word or translation field at once; a source selection that has settled is searched as a
// phrase and, with the setting "translation_selection" (on unless "0"), machine-translated; an
// emptied one sends the whole sentence to machine translation again.
void bind_selection_hand_over(CSentenceEditorView& view, CTermPanel& terms, CTabbedAuxLeftPanel& left,
                              CTabbedAuxRightPanel& right);

// Binds the editor, the lookups and the views of one work panel. The lookups take the binding
// back as they go, which must be before the windows do.
void bind_sentence_editor_lookups(CSentenceEditorView& view, CWorkPanelLookups& lookups,
                                  CTranslationMemoryView& matches, CTermPanel& terms);

}  // namespace qelt
