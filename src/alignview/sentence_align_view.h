#pragma once
// The grid in which the translator checks the sentence pairs of one alignment file: one row per
// pair with its mark icon, number, source, target and note. Cells are edited in place; Insert,
// Alt+Enter, Delete at the end of a cell and Alt+Up/Down shift one column's texts between rows
// within a region; the row menu marks, deletes, re-splits and re-aligns pairs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "align/align_commands.h"
#include "align/align_grid_rows.h"
#include "align/alignment_run.h"
#include "base/task_runner.h"
#include "editor/bilingual_text_style.h"
#include "grid/popup_menu.h"
#include "grid/scintilla_text_grid.h"
#include "grid/sub_panel.h"
#include "textcore/regex_text.h"

class wxMenu;

namespace qelt {

class CGetAlignOptionsDlg;
class CProjectFile;

class CSentenceAlignView : public grid::CScintillaTextGrid, public CSubPanelImpl {
public:
    class CDataInterface;
    class CAlignEditor;

    CSentenceAlignView(wxWindow* parent, CProjectFile& project);
    ~CSentenceAlignView() override;

    // Shows the file's pairs; an open editor is hidden without storing what it held.
    void set_align_file(CAlignFile* file);
    CAlignFile* align_file() const { return file_; }
    CProjectFile& project() const { return project_; }
    // The rows over the shown file's pairs; only while a file is shown.
    CAlignGridRows grid_rows() { return CAlignGridRows(*file_, rows_.index); }
    const std::vector<std::size_t>& row_table() const { return rows_.index; }

    void activate() override;
    bool end_edit() override;

    // Insert in the body: a blank cell at the current row of the source or target column.
    bool insert_blank_cell();
    // Alt+Up (-1) or Alt+Down (+1) in the body: the current cell's text into the blank neighbour.
    bool move_cell_text(int direction);
    // The row menu at a point of the screen, and its commands.
    void on_context_menu(wxPoint screen_point);
    void run_row_command(int command);
    // Asks the alignment options, checks the regions' sizes and aligns them; true when the pairs
    // changed.
    bool run_align_with_options(const std::vector<ALIGN_REGION>& regions);
    // The find command: the next matching row becomes current. Empty when found or when the open
    // edit was refused, else the message to show.
    std::string search_content(std::uint32_t flags, std::u16string_view pattern,
                               const std::optional<TEXT_REGEX>& expression);

    // After the pairs changed underneath (search and replace): rows again, no current row.
    void reload_rows();
    // Makes the row current and brings it into view.
    void select_row(int row);
    CAlignEditor& editor() const { return *editor_; }

    // Shows a menu and returns the chosen id (0 for none); tests answer it in place of the user.
    grid::MENU_CHOOSER choose_from_menu = grid::choose_from_popup_menu;
    // Called on the thread of an alignment or re-splitting task before it works; tests hold the
    // task there.
    std::function<void(CTaskProgress& progress)> task_started;

protected:
    void handle_key(wxKeyEvent& event) override;

private:
    void create_columns();
    void create_editor();
    // Once the grid shows a file, the windows of its first alignment and the row menu of what it
    // shows are built ahead while the program is idle, one a step: built at the command, they held
    // the window thread most of the first run's cost beyond the aligner.
    void prepare_step(wxIdleEvent& event);
    bool draw_mark_cell(wxDC& dc, int row, const wxRect& rect);
    void on_right_down(wxMouseEvent& event);
    bool close_editor_for_shift();
    // What the grid shows after the cell-shifting keys: heights measured again, body repainted.
    void after_cell_shift();
    // After Alt+Enter: the grid then moves on to the row below, which took the second part.
    void after_cell_split();
    // After a command rebuilt or removed pairs: a fresh row table and no current row.
    void after_rows_rebuilt();
    ROW_MENU_STATE row_menu_state();
    // The row menu of these items, kept while the items stay the same: building its items held the
    // window thread half a millisecond at every menu, and the process's first menu three times that.
    wxMenu& row_menu(const ALIGN_MENU& items);
    std::vector<std::size_t> selected_rows() const;
    void set_mark(ALIGN_FLAGS mark);
    void clear_marks();
    void delete_selected_rows();
    // What a task makes of the pairs it reads: the new list, or none when they stay as they are.
    using PAIRS_CHANGE = std::function<std::optional<std::vector<CSentenceRecord>>(
        const std::vector<CSentenceRecord>& pairs, CTaskProgress& progress)>;
    // Runs the change as a task under the progress window. The task reads the shown pairs where
    // they are, so while it runs no edit may change them (`pairs_in_task_`); its list takes their
    // place when it ran to its end with one and the grid still shows that file. True when the
    // pairs changed.
    bool run_pairs_task(std::string_view caption, PAIRS_CHANGE change);
    void split_sentences();
    void split_current_sentence();
    std::uint32_t current_column_id();

    CProjectFile& project_;
    CAlignFile* file_ = nullptr;
    grid::CRecordIndexTableDataSource<CSentenceRecord> rows_;
    grid::CVectorSelectionManager selection_;
    std::unique_ptr<CDataInterface> data_;
    CAlignEditor* editor_ = nullptr;
    CBilingualTextStyle text_style_;
    // Kept from one alignment task to the next: a task never runs beside another of this view.
    CAlignerMemory aligner_memory_;
    // Built at the first alignment and asked again at each one: building its controls held the
    // window thread several milliseconds a run. A child of the view, destroyed with it.
    CGetAlignOptionsDlg* align_options_ = nullptr;
    int prepared_steps_ = 0;
    std::unique_ptr<wxMenu> row_menu_;
    ALIGN_MENU row_menu_items_;
    // Set while a task reads the pairs: an editor's commit that would change them is refused then.
    // The window takes no input meanwhile, but commits posted before the task started (the grid
    // key the editor posts back, Alt+Enter's move to the row below) are handled inside its loop.
    bool pairs_in_task_ = false;
};

}  // namespace qelt
