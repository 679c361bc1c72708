#pragma once
// The word list of the word-frequency window: one row per counted, added or imported word with
// its translation (typed in place) and frequency. F5 marks a word as a term (the row turns bold),
// a header click sorts, the context menu imports and exports the list as CSV. The sentences of the
// current word are searched in the background once the row has stayed current for 200 ms and are
// handed to the match grid above.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "grid/grid_editor_ctrl.h"
#include "grid/popup_menu.h"
#include "wordtools/word_freq_source.h"
#include "wordtoolsview/word_tool_view.h"

namespace qelt {

class CProjectFile;
class CWordMatchView;

inline constexpr int ID_IMPORT_WORD_LIST = 1001;
inline constexpr int ID_EXPORT_WORD_LIST = 1002;

class CWordListView final : public grid::CGridEditorCtrl {
public:
    CWordListView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source,
                  CWordMatchView& matches);

    const std::vector<WORD_FREQ_RECORD>& records() const { return records_; }
    const std::vector<std::size_t>& rows() const { return rows_.index; }
    // The records in their order, shown from the top with the first one current.
    void replace_records(std::vector<WORD_FREQ_RECORD> records);
    // Adds a record as the last row, whatever the order, and makes it current.
    void append_record(WORD_FREQ_RECORD record);
    // The current row's record; null when there is none.
    WORD_FREQ_RECORD* current_record();
    // Stores a translation into the current row's record; true when it changed.
    bool set_current_translation(std::string_view translation);

    // Asks the worker for the sentences of the row's word.
    void request_matches(int row);
    // The request whose sentences the match grid shows.
    WORD_FREQ_RECORD shown_request() const { return worker_->shown_request(); }
    // Sorts by the column of a header click; false when nothing was sorted.
    bool sort_by(std::uint32_t column_id);
    // Toggles the term mark of the current row; false without one.
    bool toggle_term_mark();

    // The list's menu at a point of the screen, and its two commands.
    void on_context_menu(wxPoint screen_point);
    void import_word_list();
    void export_word_list();

    // Called after an import has replaced the records.
    std::function<void()> list_changed;
    // Shows a menu and returns the chosen id (0 for none); tests answer it in place of the user.
    grid::MENU_CHOOSER choose_from_menu = grid::choose_from_popup_menu;
    // Called on the import task's thread before it works; tests hold the task there.
    std::function<void(CTaskProgress& progress)> task_started;

protected:
    void handle_key(wxKeyEvent& event) override;

private:
    class CDataInterface;

    void create_columns();
    bool paint_word_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect);
    void on_matches_ready();

    const CProjectFile& project_;
    const CWordFreqDataSource& source_;
    CWordMatchView& matches_;
    std::vector<WORD_FREQ_RECORD> records_;
    grid::CRecordIndexTableDataSource<WORD_FREQ_RECORD> rows_;
    std::unique_ptr<CDataInterface> data_;
    CWordToolFonts fonts_;
    CListMatchWorker<WORD_FREQ_RECORD, CSourceMatchSegmentInfo> worker_;
};

}  // namespace qelt
