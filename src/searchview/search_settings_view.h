#pragma once
// The lower pane of "查找和替换", shown with "更多...": earlier searches of the replace mode, the
// history ("历史记录", newest first) and the frequent records ("常用记录"), each a double-click away.
// The pane works on copies of the process's lists, taken when it is made and handed back when it
// goes.

#include <wx/panel.h>

#include <cstddef>
#include <functional>
#include <string_view>

#include "grid/grid_editor_ctrl.h"
#include "search/search_history_lists.h"

class wxMenu;

namespace qelt {

class CFolderTabCtrl;
class CSearchAndReplaceView;

// Commands of the parameter grid's row menu.
inline constexpr int ID_SEARCH_ADD_TO_FREQUENT = 1001;
inline constexpr int ID_SEARCH_DELETE_ENTRY = 1002;
inline constexpr int ID_SEARCH_CLEAR_LIST = 1003;

// The grid of search parameters: number, patterns, replacement and an editable note.
class CSearchParameterListView : public grid::CGridEditorCtrl {
public:
    explicit CSearchParameterListView(wxWindow* parent);

    // Shows the list, row n for entry n; the list must stay unchanged until the next call.
    void show_list(std::size_t index, const SEARCH_PARAMETER_LIST& list);
    std::size_t shown_list() const { return shown_list_; }
    const SEARCH_PARAMETER* entry_at(int row) const;

    // The row menu for the current row: "设为常用记录" (history lists only), "删除记录", "清除记录".
    std::unique_ptr<wxMenu> row_menu() const;
    // Carries out a command of the row menu.
    void run_menu_command(int id);

    std::function<void(std::size_t list, const SEARCH_PARAMETER& entry)> on_add_to_frequent;
    std::function<bool(std::size_t list, std::size_t position)> on_delete_entry;
    std::function<bool(std::size_t list)> on_clear_list;
    std::function<bool(std::size_t list, std::size_t position, std::u16string_view note)> on_set_note;
    // A double-click on an entry outside its note.
    std::function<void(const SEARCH_PARAMETER& entry)> on_run;

protected:
    void handle_double_click(wxMouseEvent& event) override;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(CSearchParameterListView& view) : view_(view) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<std::u16string> set_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, std::u16string_view text,
                                               bool& changed) override;

    private:
        CSearchParameterListView& view_;
    };

    // Rows rebuilt after the shown list lost entries; no row is current.
    void after_removal(const SEARCH_PARAMETER_LIST& list);

    CDataInterface data_;
    grid::CPointerVectorDataSource<SEARCH_PARAMETER> rows_;
    const SEARCH_PARAMETER_LIST* list_ = nullptr;
    std::size_t shown_list_ = SEARCH_TARGET_HISTORY;
};

class CSearchAndReplaceSettingsView : public wxPanel {
public:
    // Copies the store's lists in and shows the history of the result view's replace mode.
    CSearchAndReplaceSettingsView(wxWindow* parent, CSearchAndReplaceView& results, SEARCH_HISTORY& store);
    // Hands the lists back to the store, an open note committed first.
    ~CSearchAndReplaceSettingsView() override;

    // A search ran (or its replacement was previewed) with the parameter.
    void add_to_history(const SEARCH_PARAMETER& parameter);
    // The replace mode changed: the list of the other mode is shown on the same tab.
    void refresh_list();

    CSearchParameterListView& parameter_grid() const { return *grid_; }
    CFolderTabCtrl& tabs() const { return *tabs_; }
    const CSearchHistoryLists& lists() const { return lists_; }

private:
    std::size_t current_list() const;
    void show_current_list();
    void on_size(wxSizeEvent& event);

    CSearchAndReplaceView& results_;
    CSearchHistoryLists lists_;
    CSearchParameterListView* grid_;
    CFolderTabCtrl* tabs_;
};

}  // namespace qelt
