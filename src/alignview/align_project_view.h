#pragma once
// The project window of alignment projects: the tree under "项目文件" and "项目词典", a work
// area that shows the statistics, the project dictionary or the alignment grid of the selected
// item, the project commands of the main menu and the tree's context menus.

#include <functional>
#include <optional>

#include "align/align_commands.h"
#include "align/align_dialog_rules.h"
#include "alignview/align_work_view.h"
#include "grid/popup_menu.h"
#include "projectview/project_window.h"

class wxMenu;

namespace qelt {

struct BILINGUAL_IMPORT_ANSWERS;

class CAlignProjectView final : public CProjectWindow {
public:
    explicit CAlignProjectView(CProjectFile& project);
    ~CAlignProjectView() override;

    int is_command_enabled(int command) override;
    void on_command(int command) override;
    // The dictionary page's count of rows while it is shown; nothing otherwise.
    std::u16string get_status_text() override;
    std::string find(std::uint32_t options, std::u16string_view pattern,
                     const std::optional<TEXT_REGEX>& expression) override;
    bool end_edit() override;

    CAlignWorkView* work_view() const { return work_view_; }
    ALIGN_COMMAND_STATE command_state() const;

    // "导入文件": a new alignment file from the import dialog into the folder; its node goes under
    // the parent node (the selected item when null) and is selected.
    void import_into_folder(CFolder& folder, CTreeViewData* parent);
    void export_align_file(const CAlignFile& file);
    // Every pair under the folder as a memory file.
    void export_align_file_as_tm(const CFolder& folder);
    // "查找和替换" over the selected file, folder, the project's files or the project dictionary; a
    // hit chosen in the shown file becomes the grid's current row.
    void find_and_replace();
    void on_tree_context_menu(wxPoint point, CTreeViewData& node);

protected:
    wxWindow* create_tabs(wxWindow* parent) override;
    void open_item(CTreeViewData& item) override;

private:
    ALIGN_TREE_SELECTION selection_of(const CTreeViewData* node) const;
    CAlignFile* selected_align_file() const;
    void show_page(CSubPanelControl& page);
    int run_menu(const ALIGN_MENU& items, wxPoint point);
    void show_file_menu(wxPoint point, CTreeViewData& node, CAlignFile& file);
    void show_folder_menu(wxPoint point, CTreeViewData& node, CFolder& folder);
    void delete_file(CTreeViewData& node);
    // The folder a new file of the selected item goes to, and the node it goes under.
    bool import_target(CFolder*& folder, CTreeViewData*& parent);

    CAlignWorkView* work_view_ = nullptr;
};

// Installs the alignment project window as the view of alignment projects (start-up).
void install_align_project_view();

}  // namespace qelt
