#pragma once
// The grid in which the translator edits the units of one document: one row per unit with its
// state icon, number, source, translation and note. The current row is always open in three
// source-style editors (the read-only source with its tags, the translation, the note), and
// leaving the row stores what was typed through the commit of the sentence editor core.

#include "editor/bilingual_text_style.h"
#include "editor/review_comparison.h"
#include "editor/sentence_commit.h"
#include "editor/sentence_editor_page.h"
#include "editor/tag_display.h"
#include "editor/tag_keys.h"
#include "grid/scintilla_text_grid.h"

#include <wx/timer.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qelt {

class CDataFile;
class CProjectFile;
struct CTranslationRecord;

// Row-status icons of the state column.
inline constexpr int STATE_ICON_LOCKED = 1;
inline constexpr int STATE_ICON_SAME_AS_SOURCE = 3;
inline constexpr int STATE_ICON_REVISION_KEPT = 5;
inline constexpr int STATE_ICON_REVISION_CHANGED = 6;

// The icon of a unit's state cell (-1 none).
int sentence_state_icon(const CProjectFile& project, const CDataFile& file, int unit);

// Commands of go_to_unit: next or previous row, next or previous untranslated row, next or
// previous reviewed row (proofreading and revision projects).
enum GO_TO_UNIT : int { GO_NEXT = 1, GO_PREVIOUS = -1, GO_NEXT_EMPTY = 2, GO_PREVIOUS_EMPTY = -2,
                        GO_NEXT_REVIEWED = 3, GO_PREVIOUS_REVIEWED = -3 };
// The row a go_to_unit command moves to from the current row; nothing when none qualifies.
std::optional<int> go_to_unit_row(const CProjectFile& project, const CDataFile& file, int current, int command);

class CSentenceEditorView : public grid::CScintillaTextGrid, public CSentenceEditorPage {
public:
    class CDataInterface;
    class CSentenceEditor;
    class CSourceEditor;
    class CTargetEditor;

    CSentenceEditorView(wxWindow* parent, CProjectFile& project);
    ~CSentenceEditorView() override;

    // The page face: the shown document, activation, the commit of the open editors.
    void set_data_file(CDataFile* file) override;
    std::optional<std::size_t> current_row() const override;
    std::size_t shown_rows() const override;
    void set_tag_level(int level) override;
    void reload_rows() override;
    void source_patched(std::size_t row) override;
    void activate() override;
    void deactivate() override;
    bool end_edit() override;

    // The display text of a unit's source with its tags at a level (-1: the view's level).
    bool build_display_text(std::size_t record, std::string& text, std::vector<TAG_SPAN>& spans,
                            int level = -1) const;
    // Makes the row current and opens the target editor on it with the keyboard.
    void select_and_edit(int row);
    void go_to_unit(int command);
    // The current row when it is a unit of the document, else -1.
    int current_record_index() const;
    std::string current_source_text() const;
    void repaint_state_cell(int row);
    // The open target editor's characters with their styles (tags keep the tag bit) for the
    // revision comparison; false while no target editor is open.
    bool get_target_styled_text(STYLED_TEXT& cells) const;
    // Shows the comparison's marks in the target editor in place of the ones it had; marks that
    // start beyond the text are left out, and an empty editor shows none.
    void set_target_marks(const DIFF_MARKS& marks);
    // Loads the source editor again (after the source changed) and measures the row again.
    void reload_source_editor();
    // Opens the editors on a row at a display position, the active one at position.
    void begin_edit(int row, int position, bool open, bool focus);

    CDataFile* data_file() const { return file_; }
    CProjectFile& project() const { return project_; }
    int tag_level() const { return tag_level_; }
    // The tags the source editor shows on the current row.
    const std::vector<TAG_SPAN>& source_tags() const { return source_tags_; }
    CSourceEditor& source_editor() const { return *source_editor_; }
    CTargetEditor& target_editor() const { return *target_editor_; }
    CSentenceEditor& note_editor() const { return *note_editor_; }

    // What the owners bind; an empty one is skipped.
    std::function<void(CTranslationRecord* record, int row)> current_record_changed;
    std::function<void(CTranslationRecord* record, int row, int part)> record_changed;
    std::function<void(CDataFile* file, int row, int event)> file_changed;
    std::function<void(const std::string& text, int editor)> selection_changed;
    std::function<void(const std::string& text)> selection_settled;
    std::function<bool(std::string& text)> get_suggestion;
    // F6 or Ctrl+1 in the target editor: the best memory match goes into it.
    std::function<void()> apply_best_match;
    std::function<bool(const std::u16string& name, const std::vector<std::string>& arguments, int pane)>
        send_preview_message;
    std::function<void(grid::CScintillaInplaceEditor* editor)> target_edited;
    // Alt+Enter in the target editor: fill the following untranslated units from the memory.
    std::function<void()> fill_from_memory;
    // Before the row's unit is merged with the next one (no position) or split at a position of
    // its text without tags.
    std::function<void(int row, std::optional<std::size_t> split_position)> structure_changing;

    // Unit keys of the source editor: Delete at the end merges with the next unit, Alt+Enter
    // splits at the caret (translation projects only); a refusal beeps.
    void merge_at_caret(int caret);
    void split_at_caret(int caret);

private:
    void create_columns();
    void create_editors();
    void apply_editor_styles();
    void bind_editor(CSentenceEditor& editor, int position);
    bool load_cell(grid::CGridInplaceEditor& editor, const grid::CGridColumn& binding, int row);
    bool load_source(int row);
    bool load_target(int row);
    void reset_row_index();
    void on_current_row_changed(int row);
    bool draw_state_cell(wxDC& dc, int row, const wxRect& rect);
    void on_source_selection(const std::string& text);
    void after_structure_change(int row, int event);
    using UNIT_KEY = UNIT_KEY_RESULT (*)(CDataFile& file, int unit, const STYLED_TEXT& cells, std::size_t caret,
                                         PREVIEW_CHANGE& change);
    void run_unit_key(int caret, int event, UNIT_KEY run);
    std::array<CSentenceEditor*, 3> all_editors() const;

    CProjectFile& project_;
    CDataFile* file_ = nullptr;
    grid::CRecordIndexTableDataSource<CTranslationRecord> rows_;
    std::unique_ptr<CDataInterface> data_;
    CSourceEditor* source_editor_ = nullptr;
    CTargetEditor* target_editor_ = nullptr;
    CSentenceEditor* note_editor_ = nullptr;
    CBilingualTextStyle text_style_;
    int tag_level_ = TAG_LEVEL_FORMATTING;
    std::vector<TAG_SPAN> source_tags_;
    const CTranslationRecord* reported_record_ = nullptr;
    int previous_row_ = -1;
    // The source selection waits 500 ms unchanged before the owners look it up.
    std::string pending_selection_;
    long long selection_tick_ = 0;
    wxTimer hint_timer_;
};

// Installs the sentence editor as the page of every sentence editor panel (start-up).
void install_sentence_editor_view();

}  // namespace qelt
