#pragma once
// The review panel of proofreading and revision projects, beside the side panels: the comment
// with its toolbar on the left, the suggestion and the messages on the right, all of the
// sentence the editor is on. The reviewer writes comments and suggestions, approves sentences
// and leaves messages; the translator reads them, accepts suggestions and answers. The words in
// which the translation and the suggestion differ are marked in both, once typing has paused.

#include <functional>
#include <string>

#include <wx/timer.h>

#include "editor/proofreading_panel.h"
#include "editor/review_comparison.h"
#include "editor/suggestion_panel.h"
#include "projectview/splitter_window.h"

namespace qelt {

class CDataFile;
class CProjectFile;
class CSentenceEditorView;

class CTranslationExtraPanel : public CSplitterWindowImpl {
public:
    CTranslationExtraPanel(wxWindow* parent, CProjectFile& project);
    ~CTranslationExtraPanel() override;

    // Another document: open edits are stored first, then the views are emptied.
    void set_data_file(CDataFile* file);
    // The editor's current sentence (-1 for none): open edits of the previous one are stored
    // first, then this one's comment, suggestion and messages are shown.
    void set_current_sentence(CDataFile* file, int record);
    // Stores the comment and suggestion typed in a proofreading project; always true.
    bool commit_review();
    // A comment and suggestion for the current sentence from elsewhere (a language model's
    // review), shown at once.
    void set_review(const std::string& comment, const std::string& suggestion);
    // The toolbar's commands: add a message; approve (proofreading) or accept the suggestion
    // (revision).
    void add_message();
    void accept_or_approve();
    // The suggestion was typed in (proofreading) or the translation edited (revision): the
    // comparison follows after a pause.
    void on_suggestion_changed();
    void on_target_changed();

    // One tick of the comparison's timer: the comparison runs on the second tick after the last
    // change. Public so that tests drive the timer themselves.
    void on_comparison_tick();
    bool comparison_pending() const { return timer_.IsRunning(); }
    // The timer's period; tests make it long so that only their own ticks count.
    int comparison_tick_ms = 100;

    // Set by the work panel; an empty one is skipped.
    CSentenceEditorView* sentence_view = nullptr;
    std::function<void(int record)> refresh_row;
    // Revision projects: puts the suggestion into the open target editor.
    std::function<void(const std::string& text)> accept_text;

    CTranslationProofreadingPanel& proofreading_panel() const { return *proofreading_; }
    CTranslationSuggestionPanel& suggestion_panel() const { return *suggestion_; }
    const CSuggestionComparison& comparison() const { return comparison_; }
    int current_record() const { return record_; }

private:
    bool has_record() const;
    void show_review();
    void schedule_update();
    void update_differences();
    void after_notes_changed();
    // Typing in the comment or the suggestion makes the document modified at once, as typing in the
    // translation does: saving is offered, and it stores the open edits first.
    void on_typed(bool modified);

    CProjectFile& project_;
    CDataFile* file_ = nullptr;
    int record_ = -1;
    CTranslationProofreadingPanel* proofreading_;
    CTranslationSuggestionPanel* suggestion_;
    CSuggestionComparison comparison_;
    wxTimer timer_;
    int ticks_ = 0;
    // While show_review fills the views, their changes are not the user's.
    bool loading_ = false;
};

}  // namespace qelt
