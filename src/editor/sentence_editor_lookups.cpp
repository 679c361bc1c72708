/*
 * Connects the sentence editor, the lookups and the side panels by filling their callback slots,
 * and puts matches, terms and machine results into the target editor. Some slots are assigned
 * outright while others wrap the handler already there, so bind_sentence_editor_lookups has to run
 * first, then bind_machine_translation, then bind_language_model. A unit change then reaches the
 * lookups before a side page is cleared, and the lookups hand the unit's text to the translation
 * panels. The handlers hold plain references to the view, the lookups and the panels, so these
 * must live as long as the bindings.
 */
#include "editor/sentence_editor_lookups.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/toplevel.h>

#include "base/settings_store.h"
#include "base/task_runner.h"
#include "editor/llm_panel.h"
#include "editor/machine_translation_panel.h"
#include "editor/memory_fill.h"
#include "editor/memory_match_content.h"
#include "editor/memory_match_view.h"
#include "editor/sentence_commit.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/source_editor_terms.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/tag_display.h"
#include "editor/target_completion.h"
#include "editor/term_insertion.h"
#include "editor/term_panel.h"
#include "editor/work_panel_lookups.h"
#include "mt/term_placeholders.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "textcore/spacing.h"
#include "widgets/progress_dialog.h"

namespace qelt {

namespace {

// The caption of the window the fill from memory runs under.
constexpr std::u16string_view MEMORY_FILL_CAPTION = u"从记忆库填充译文";

// The fill of untranslated units. Once the lookups stand still the walk runs as a task under a
// progress window, which keeps the translator from editing meanwhile; what it found is committed
// on the window thread after it returned. An interrupted walk keeps what it found up to then: each
// found unit is whole, as if the units had been filled one by one and the translator stopped there.
class CMemoryFill final : public std::enable_shared_from_this<CMemoryFill> {
public:
    CMemoryFill(CSentenceEditorView& view, CWorkPanelLookups& lookups) : view_(view), lookups_(lookups) {}

    // Starts a fill unless one is waiting or running. end_edit is tested last, so the open edit is
    // only ended when a fill can follow, and a refusal there stops the start. Without a current
    // row the index is negative and the units are taken from row 0 on.
    void start() {
        CDataFile* file = view_.data_file();
        if (file == nullptr || waiting_ || running_ || !view_.end_edit())
            return;
        // Set before stop is called: should the callback come at once, run must already find the
        // flag, or it would give up.
        waiting_ = true;
        // The units are taken now: the lookups may take a while to stand still.
        lookups_.stop([fill = weak_from_this(), file, units = memory_fill_units(*file, std::max(view_.current_record_index(), 0))] {
            // The callback holds only a weak reference, so a fill whose bindings were taken back
            // while it waited is gone and nothing runs.
            if (const auto alive = fill.lock())
                alive->run(*file, units);
        });
    }
    // Before the shown document changes or goes: a fill still waiting for the lookups does not
    // start. One that runs cannot meet this, since its window holds every other window still.
    void end() { waiting_ = false; }

private:
    // Takes over once the lookups stand still. Clearing waiting_ in the same step as testing it
    // makes end() enough to cancel a waiting fill.
    void run(CDataFile& file, const std::vector<MEMORY_FILL_UNIT>& units) {
        // Rows and ids belong to the document the units were taken from.
        if (!std::exchange(waiting_, false) || view_.data_file() != &file)
            return;
        const auto self = shared_from_this();
        running_ = true;
        MEMORY_FILL_RESULT result;
        // The task writes into result and reads file and units by reference, which holds because
        // this call returns only after the walk.
        widgets::run_with_progress(wxGetTopLevelParent(&view_), MEMORY_FILL_CAPTION, [&](CTaskProgress& progress) {
            CTMSearchTaskManager memory(view_.project().source_language_support);
            result = find_memory_fills(view_.project(), file, units, memory, progress);
        });
        running_ = false;
        apply(file, result);
    }

    // Commits the found units through the same row commit as a typed translation, so the view's
    // callbacks hear of each stored change. The document is compared once more, since the rows in
    // the result mean nothing in another one.
    void apply(CDataFile& file, const MEMORY_FILL_RESULT& result) {
        if (view_.data_file() != &file)
            return;
        CCommitCallbacks reports(view_.record_changed, view_.file_changed);
        CSentenceCommit commit(file, view_.project(), reports);
        if (apply_memory_fills(commit, file, result) != 0)
            view_.refresh_rows();
        // Remembered before select_and_edit can move the editor. Started on row 4 with a last row
        // of 9, the editor moves and the move restarts the lookups; with a last row of -1 it stays
        // on 4, and the call below restarts them.
        const int started_on = view_.current_record_index();
        if (result.last_row >= 0)
            view_.select_and_edit(result.last_row);
        // The lookups stood still for the walk: moving to another unit starts them again, staying
        // on the unit does not, so they start here.
        const int row = view_.current_record_index();
        if (row >= 0 && row == started_on)
            lookups_.on_current_unit_changed(&file.records[static_cast<std::size_t>(row)], row);
    }

    CSentenceEditorView& view_;
    CWorkPanelLookups& lookups_;
    // True from start until run picks the fill up or end cancels it.
    bool waiting_ = false;
    // True while the progress window is up; start refuses a second fill meanwhile.
    bool running_ = false;
};

// The terms marked in the source, its dictionary popup and the target's word completion.
void bind_dictionary_help(CSentenceEditorView& view, CWorkPanelLookups& lookups) {
    // The handlers below share this object, which lives until the last of them is replaced.
    auto source_terms = std::make_shared<CSourceEditorTerms>(view, lookups);
    lookups.editor.mark_terms = [source_terms](const CProjectTermMatcher& terms) { source_terms->mark_terms(terms); };
    auto& source = view.source_editor();
    source.on_dwell = [source_terms](grid::CScintillaInplaceEditor*, wxStyledTextEvent& event) {
        source_terms->on_dwell(event);
    };
    // The capture copies the handler in place before the assignment overwrites it, so the view's
    // own update still runs, and runs first.
    source.on_update_ui = [view_update = source.on_update_ui, source_terms](grid::CScintillaInplaceEditor* editor,
                                                                             wxStyledTextEvent& event) {
        if (view_update)
            view_update(editor, event);
        source_terms->on_selection_update();
    };
    auto completion = std::make_shared<CTargetCompletion>(lookups);
    auto& target = view.target_editor();
    target.on_autocompletion = [completion](grid::CScintillaInplaceEditor* editor, wxStyledTextEvent& event) {
        completion->on_notify(*editor, event);
    };
    // Here the completion hears of the change before the view's own handler does.
    target.on_text_changed = [view_change = target.on_text_changed, completion](grid::CScintillaInplaceEditor* editor,
                                                                                 wxStyledTextEvent& event) {
        completion->on_modified(event.GetPosition());
        if (view_change)
            view_change(editor, event);
    };
}

// What a side page shows of the unit that was left goes when the editor moves while it is shown.
void clear_page_on_move(CSentenceEditorView& view, CTabbedAuxLeftPanel& side, int tab, std::function<void()> clear) {
    // The present handler is moved into the new one, so each call adds a layer: with both side
    // pages bound, a move runs the lookups' handler, then the machine translation check, then the
    // language model check. Assigning the slot outright afterwards would drop all these layers.
    view.current_record_changed = [&side, tab, clear = std::move(clear), reported = std::move(view.current_record_changed)](
                                      CTranslationRecord* record, int row) {
        if (reported)
            reported(record, row);
        if (side.selected_tab() == tab)
            clear();
    };
}

}  // namespace

void apply_memory_match(CSentenceEditorView& view, const CReferenceSentenceRecord& match, bool replace) {
    auto& target = view.target_editor();
    if (!target.IsShown())
        return;
    const MATCH_CONTENT content = memory_match_content(view.project(), view.data_file(), view.current_record_index(), match, replace);
    // Without codes the match goes in as plain text. Otherwise the display text and its spans are
    // built together and must be handed over together, since the spans describe that very text.
    if (content.codes.empty()) {
        target.set_editor_text(content.text, 0);
        return;
    }
    std::vector<TAG_SPAN> spans;
    const std::string display = build_tagged_display_text(content.text, content.codes, TAG_LEVEL_ALL, spans);
    target.set_tagged_text(display, spans);
}

// The selection is removed first, so the neighbours read afterwards are the characters the new
// text will really stand between. A neighbour of 0 means the caret is at that end of the text.
void insert_into_target(CSentenceEditorView& view, std::string_view text) {
    auto& target = view.target_editor();
    if (text.empty() || !target.IsShown())
        return;
    target.BeginUndoAction();
    if (target.GetSelectionStart() != target.GetSelectionEnd())
        target.ReplaceSelection(wxString());
    const int caret = target.GetCurrentPos();
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    // Positions count bytes, so the step back has to go by whole characters: behind a leading "é"
    // the caret is at 2 and PositionBefore gives 0, where 2 - 1 would land inside the letter.
    if (caret > 0)
        editor_character_at(target, target.PositionBefore(caret), before);
    if (caret < target.GetLength())
        editor_character_at(target, caret, after);
    target.AddText(wxString::FromUTF8(spaced_insertion(text, before, after)));
    target.EndUndoAction();
}

// Unlike insert_into_target this accepts an empty text, which leaves the editor empty.
void replace_target_text(CSentenceEditorView& view, std::string_view text) {
    auto& target = view.target_editor();
    if (!target.IsShown())
        return;
    target.BeginUndoAction();
    target.ClearAll();
    // The raw call takes UTF-8 bytes and their count, so the text needs neither conversion nor a
    // terminating zero.
    target.AddTextRaw(text.data(), static_cast<int>(text.size()));
    target.EndUndoAction();
    target.GotoPos(0);
}

void bind_machine_translation(CSentenceEditorView& view, CWorkPanelLookups& lookups, CTabbedAuxLeftPanel& side) {
    CMachineTranslationPanel& panel = side.machine_translation();
    CMachineTranslationPanel::TARGET_CALLBACKS callbacks;
    // In other project kinds the two callbacks stay empty, so the panel has no way to change the
    // target.
    if (view.project().kind == PROJECT_TRANSLATION || view.project().kind == PROJECT_REVISION) {
        callbacks.copy_to_target = [&view](const std::string& text) { replace_target_text(view, text); };
        callbacks.add_text = [&view](const std::string& text) { insert_into_target(view, text); };
    }
    callbacks.navigate = [&view](int step) { view.go_to_unit(step); };
    panel.set_callbacks(std::move(callbacks));
    clear_page_on_move(view, side, CTabbedAuxLeftPanel::MACHINE_TRANSLATION_TAB, [&panel] { panel.view().clear(); });
    // Assigned outright, so a handler bound earlier is lost.
    lookups.machine_translation = [&lookups, &panel](const std::string& text) {
        CMachineTranslationView& mt_view = panel.view();
        // Emptied first, so that placeholders of the previous unit cannot remain when the terms
        // are not ready. The preparation has to precede set_source_sentence, which hands over the
        // new sentence.
        mt_view.state().tagged_text() = {};
        if (const CProjectTermMatcher* terms = lookups.ready_terms())
            mt::prepare_mt_source(mt_view.state().tagged_text(), *terms, text);
        mt_view.set_source_sentence(text);
    };
}

// Wraps the lookups' machine translation handler, so it belongs after bind_machine_translation;
// without that binding the wrapped handler is empty and is skipped.
void bind_language_model(CSentenceEditorView& view, CWorkPanelLookups& lookups, CTabbedAuxLeftPanel& side,
                         SET_REVIEW set_review) {
    CLLMPanel& panel = side.language_model();
    CLLMPanel::HOST_CALLBACKS callbacks;
    if (view.project().kind == PROJECT_TRANSLATION || view.project().kind == PROJECT_REVISION)
        callbacks.apply_text = [&view](const std::string& text) { replace_target_text(view, text); };
    if (view.project().kind == PROJECT_PROOFREADING)
        callbacks.apply_texts = std::move(set_review);
    callbacks.navigate = [&view](int step) { view.go_to_unit(step); };
    panel.set_callbacks(std::move(callbacks));
    clear_page_on_move(view, side, CTabbedAuxLeftPanel::LANGUAGE_MODEL_TAB, [&panel] { panel.view().clear_results(); });
    // The prompt may list the unit's terms: the command runs once they are known.
    lookups.machine_translation = [&panel, translate = std::move(lookups.machine_translation)](const std::string& text) {
        if (translate)
            translate(text);
        panel.view().run_command(false, false);
    };
    // The answer is only asked for while the language model page is selected; on another page the
    // result is false and text is left alone.
    view.get_suggestion = [&side, &panel](std::string& text) {
        return side.selected_tab() == CTabbedAuxLeftPanel::LANGUAGE_MODEL_TAB && panel.view().get_translation(text);
    };
}

void bind_selection_hand_over(CSentenceEditorView& view, CTermPanel& terms, CTabbedAuxLeftPanel& left,
                              CTabbedAuxRightPanel& right) {
    view.selection_changed = [&terms](const std::string& text, int editor) {
        const std::string_view trimmed = trim_spaces(text);
        // A selection of nothing but spaces keeps what the term field already holds.
        if (!trimmed.empty()) terms.editor().set_text(trimmed, editor);
    };
    view.selection_settled = [&left, &right](const std::string& text) {
        // An owned copy, because the last call below moves it away; search_phrase therefore has to
        // stay last.
        std::string trimmed(trim_spaces(text));
        const bool translate = program_setting("translation_selection", true);
        if (trimmed.empty()) {
            left.machine_translation().view().set_selected_text({});
            return;
        }
        // The setting governs only the translation: the dictionary and the phrase search get the
        // selection either way.
        if (translate) left.machine_translation().view().set_selected_text(trimmed);
        right.look_up_in_dictionary(trimmed);
        right.search_phrase(std::move(trimmed));
    };
}

// Fills the slots of the view, the lookups, the match list and the term panel, and first stores in
// unbind how to undo it. The two editor handlers are copied there before bind_dictionary_help
// wraps them, so unbinding puts back the unwrapped ones.
void bind_sentence_editor_lookups(CSentenceEditorView& view, CWorkPanelLookups& lookups,
                                  CTranslationMemoryView& matches, CTermPanel& terms) {
    // The editors' own handlers, which the dictionary help chains in front of.
    lookups.editor.unbind = [&view, &lookups, &matches, &terms, source_update = view.source_editor().on_update_ui,
                             target_change = view.target_editor().on_text_changed] {
        // Emptying the slot also drops the layers that clear_page_on_move has put around it.
        view.current_record_changed = {};
        view.record_changed = {};
        view.selection_changed = {};
        view.selection_settled = {};
        view.apply_best_match = {};
        view.get_suggestion = {};
        // This slot and end_unit_work hold the fill between them, so emptying both lets it go.
        view.fill_from_memory = {};
        lookups.editor.end_unit_work = {};
        matches.activation_callback = {};
        terms.list().activation_callback = {};
        terms.editor().add_callback = {};
        view.source_editor().on_dwell = {};
        view.source_editor().on_update_ui = source_update;
        view.target_editor().on_autocompletion = {};
        view.target_editor().on_text_changed = target_change;
    };
    view.current_record_changed = [&lookups](CTranslationRecord* record, int row) {
        lookups.on_current_unit_changed(record, row);
    };
    view.record_changed = [&lookups](CTranslationRecord*, int row, int part) { lookups.on_unit_changed(row, part); };
    view.apply_best_match = [&matches] { matches.apply_first_match(); };
    matches.activation_callback = [&view](const CReferenceSentenceRecord* match, bool replace) {
        apply_memory_match(view, *match, replace);
    };
    terms.list().activation_callback = [&view](std::u16string_view text) {
        insert_into_target(view, term_insertion_text(text));
    };
    terms.editor().add_callback = [&lookups](std::string_view word, std::string_view translation, bool is_term,
                                              std::uint16_t part_of_speech) {
        return lookups.add_term(word, translation, is_term, part_of_speech);
    };
    lookups.editor.has_current_row = [&view] { return view.current_record_index() >= 0; };
    lookups.editor.target_length = [&view] { return static_cast<std::size_t>(view.target_editor().GetLength()); };
    lookups.editor.replace_target_text = [&view](const std::string& text) {
        if (view.target_editor().IsShown())
            view.target_editor().set_editor_text(text, 0);
    };
    // Has to be owned by a shared pointer, since start takes a weak reference from the object
    // itself.
    auto fill = std::make_shared<CMemoryFill>(view, lookups);
    view.fill_from_memory = [fill] { fill->start(); };
    lookups.editor.end_unit_work = [fill] { fill->end(); };
    // Stays behind the setting of unbind, which would otherwise save the wrapped handlers as the
    // editors' own.
    bind_dictionary_help(view, lookups);
}

}  // namespace qelt
