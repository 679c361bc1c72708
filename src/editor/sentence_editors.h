#pragma once
// The three editors of the sentence editor's current row: a plain one for the note, the
// read-only source with its tags, and the translation with protected tags and the tag keys.

#include "editor/sentence_editor_view.h"
#include "editor/tag_display.h"
#include "grid/scintilla_inplace_editor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

// The character starting at an editor position; false when it is not 1 to 15 bytes long or does
// not decode.
bool editor_character_at(wxStyledTextCtrl& editor, int position, std::uint32_t& code);

class CSentenceEditorView::CSentenceEditor : public grid::CScintillaInplaceEditor {
public:
    CSentenceEditor(CSentenceEditorView& view, wxWindow* body);

    // The caret goes to the start with nothing selected.
    void select_all() override;
    // Replaces the text as an edit the program made for the user (one undo step): the text
    // counts as modified.
    void set_editor_text(const std::string& text, int caret = -1);
    // The display text with each tag span in its protected style, as one undo step.
    void set_tagged_text(std::string_view text, const std::vector<TAG_SPAN>& spans);
    // Loads the display text of a record: a fresh undo history, not modified.
    void load_tagged_text(std::string_view text, const std::vector<TAG_SPAN>& spans);
    void set_styled_text(const STYLED_TEXT& cells);
    // The styled content of [start, end) (the end limited to the text); tag styles keep their
    // low bits, every other style reads 0.
    STYLED_TEXT get_styled_cells(int start = 0, int end = -1) const;
    // The text without tag text.
    std::string get_untagged_text(int start = 0, int end = -1) const;
    // The selected text without tag text.
    std::string get_selected_untagged_text() const;

protected:
    bool on_key_down(wxKeyEvent& event) override;
    // Runs a key of this editor's own; true when it was used.
    virtual bool on_own_key(wxKeyEvent&) { return false; }
    // Whether the caret's display line is the first or the last of the text.
    bool caret_on_first_line();
    bool caret_on_last_line();

    CSentenceEditorView& view_;
};

class CSentenceEditorView::CSourceEditor : public CSentenceEditorView::CSentenceEditor {
public:
    CSourceEditor(CSentenceEditorView& view, wxWindow* body);
    void load_source(std::string_view text, const std::vector<TAG_SPAN>& spans);

protected:
    bool on_own_key(wxKeyEvent& event) override;
};

class CSentenceEditorView::CTargetEditor : public CSentenceEditorView::CSentenceEditor {
public:
    CTargetEditor(CSentenceEditorView& view, wxWindow* body);

    // The plain text and a code for each protected tag whose name parses.
    TARGET_CONTENT get_text_and_tags() const;
    // Ctrl+T: a selection holding a tag becomes plain text, else its "{name}" texts become tags.
    void toggle_selection_tags();
    // F5: the first tag of the source that the translation lacks, at the caret.
    bool insert_missing_tag();
    // F8: the source with every tag.
    void copy_source();
    // Cutting, pasting or clearing a selection takes its tags along.
    void Cut() override;
    void Paste() override;
    void Clear() override;

protected:
    bool on_own_key(wxKeyEvent& event) override;

private:
    void unprotect_selection();
    // Undo and redo put text back without its styles: its tag texts become protected tags again.
    void restore_tag_styles(int start, int end);
    void replace_cells(const STYLED_TEXT& cells, int caret);
};

}  // namespace qelt
