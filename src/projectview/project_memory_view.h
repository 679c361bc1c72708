#pragma once
// The "项目记忆库" page of the project window: every record of the project's own memory as an
// editable row with its number, source, target and note. A click on the source or target title
// sorts the rows; the row menu deletes the selected records or clears the memory, each after a
// question. Edits change the memory at once; the project window saves it with the project.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/task_runner.h"
#include "grid/grid_editor_ctrl.h"
#include "grid/popup_menu.h"
#include "grid/sub_panel.h"
#include "project/tm_database.h"
#include "textcore/regex_text.h"

namespace qelt {

class CProjectFile;

inline constexpr const char* PROJECT_MEMORY_CAPTION = "项目记忆库";

class CProjectTranslationMemoryView : public grid::CGridEditorCtrl, public CSubPanelImpl {
public:
    enum MENU_ID : int { ID_DELETE_RECORDS = 1001, ID_CLEAR_MEMORY = 2001 };
    // How the rows are shown again after a change (see refresh).
    enum REFRESH_KIND : int { REFRESH_FROM_TOP = 1, REFRESH_KEEP_TOP = 2, REFRESH_REPAINT = 3 };

    CProjectTranslationMemoryView(wxWindow* parent, CProjectFile& project);

    // One row per record, in the memory's order; after an import, a clear, or when the page opens.
    void reset_rows();
    // From the top with row 0 current, keeping the top row without a current row, or only a
    // repaint; the first two empty the selection.
    void refresh(int kind);
    // The project window's find from the current row; the found row opens for editing. Empty when
    // found (or when the open edit was refused), else the text for the user.
    std::string search_content(std::uint32_t flags, std::u16string_view pattern,
                               const std::optional<TEXT_REGEX>& expression);
    // Sorts the rows by the source or target column; false when the sort did not happen (a
    // refused edit, another column, or a cancel).
    bool sort_by(std::uint32_t column);
    // The row menu's commands, each asking first.
    void delete_selected_records();
    void clear_memory();
    void show_row_menu(wxPoint point);

    void activate() override;
    void deactivate() override;
    bool end_edit() override;

    std::size_t record_of_row(std::size_t row) const { return rows_.index.at(row); }
    std::size_t row_count() const { return rows_.index.size(); }

    grid::MENU_CHOOSER choose_from_menu = grid::choose_from_popup_menu;
    // Called on the task's thread as a sort or find begins (tests hold it there).
    std::function<void(CTaskProgress&)> task_started;

protected:
    void handle_key(wxKeyEvent& event) override;

private:
    class CDataInterface : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(CProjectTranslationMemoryView& view) : view_(view) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<std::u16string> set_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, std::u16string_view text,
                                               bool& changed) override;

    private:
        CProjectTranslationMemoryView& view_;
    };

    void create_columns();
    void on_right_up(wxMouseEvent& event);
    // Runs the work as a task under the progress window; false when it was cancelled.
    bool run_task(const CTaskRunner::TASK& task);

    CProjectFile& project_;
    CDataInterface data_{*this};
    grid::CRecordIndexTableDataSource<CDynamicTMDatabase::CSentenceRecord> rows_;
    grid::CVectorSelectionManager selection_;
};

}  // namespace qelt
