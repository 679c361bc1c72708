#pragma once
// The two result panes of the engine panels: the single-engine pane (the engines' names beside
// the chosen engine's answer, which the user may select or edit) and the grid with one row per
// engine. Both show what the panel's state holds; errors are drawn in red.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "editor/engine_answers.h"
#include "grid/grid_view_ctrl.h"
#include "grid/scintilla_edit.h"
#include "projectview/splitter_window.h"

class wxListBox;

namespace qelt {

class CSingleEngineView : public CSplitterWindowImpl {
public:
    // `engine_chosen` runs after the user chose another engine in the list; the bar's position is
    // kept under the layout's key.
    CSingleEngineView(wxWindow* parent, IEngineAnswers& answers, const wxFont& result_font, const SPLITTER_LAYOUT& layout,
                      std::function<void()> engine_chosen);

    // The list from the state's engines, the first chosen.
    void fill_engine_list();
    // The stored answer: the text, or the error in red. The editor's undo starts over.
    void show_result();
    // An empty editor; the stored answer stays.
    void clear_result();
    // The editor's selection, or its whole text without one; false while it shows an error.
    bool get_selected_text(std::string& text) const;
    // The editor's whole text, as the user may have changed it.
    std::string editor_text() const;
    bool shows_error() const { return !answers_.chosen_answer().error.empty(); }

    wxListBox& engine_list() const { return *list_; }
    grid::CScintillaEditImpl& result_editor() const { return *editor_; }

private:
    void on_engine_selected();

    IEngineAnswers& answers_;
    std::function<void()> engine_chosen_;
    wxListBox* list_;
    grid::CScintillaEditImpl* editor_;
};

class CMultipleEngineView : public grid::CGridViewCtrl {
public:
    // The header texts of the engine and answer columns.
    struct HEADERS {
        const char16_t* engine;
        const char16_t* answer;
    };
    CMultipleEngineView(wxWindow* parent, IEngineAnswers& answers, const wxFont& result_font, HEADERS headers);

    // Rows from the state's engines, scrolled to the top, none focused.
    void rebuild_rows();
    // Takes the state's rows as they stand now and measures them again.
    void refresh();
    const std::vector<ENGINE_ANSWER_ROW>& shown_rows() const { return rows_; }

    // A double-clicked current row's answer; set by the panel to its copy command.
    std::function<void(const std::string& text)> use_result;

protected:
    void handle_double_click(wxMouseEvent& event) override;
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;

private:
    void on_key_down(wxKeyEvent& event);

    class CDataInterface : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(const std::vector<ENGINE_ANSWER_ROW>& rows) : rows_(rows) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;

    private:
        const std::vector<ENGINE_ANSWER_ROW>& rows_;
    };

    IEngineAnswers& answers_;
    // The copy the window paints from, taken on the window thread.
    std::vector<ENGINE_ANSWER_ROW> rows_;
    CDataInterface data_{rows_};
    grid::CVectorDataSource<std::uint64_t> source_;
};

// The repaints that answers arriving on the engines' workers ask of the two panes: one queued call
// per pane at a time, later answers ride on it. Calls still queued on the owner go with it.
class CPaneRepaints {
public:
    CPaneRepaints(wxEvtHandler& owner, CSingleEngineView& single, CMultipleEngineView& grid)
        : owner_(owner), single_(single), grid_(grid) {}
    // Any thread.
    void request(bool multiple);

private:
    void show(bool multiple);

    wxEvtHandler& owner_;
    CSingleEngineView& single_;
    CMultipleEngineView& grid_;
    std::atomic<bool> single_posted_ = false;
    std::atomic<bool> grid_posted_ = false;
};

}  // namespace qelt
