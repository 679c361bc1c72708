#pragma once
// The three list pages of the project settings: reference projects, term bases and translation
// memories. Each works on the project's own list: an add, remove or move takes effect at once and
// marks the project modified; neither OK nor Cancel undoes it.

#include "project/project_file.h"
#include "settingsview/reference_checks.h"
#include "settingsview/settings_sheet.h"

#include "base/task_runner.h"
#include "grid/grid_view_ctrl.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxButton;

namespace qelt {

// What differs between the three pages.
struct REFERENCE_PAGE_SETUP {
    std::u16string title;
    REFERENCE_KIND kind;
    std::u16string dialog_caption;  // of the open dialog and the page's message boxes
    std::u16string filter_description;
    std::u16string filter_pattern;
    std::u16string default_extension;
};

template <typename Object>
class CReferenceListPage final : public CSettingsPage {
public:
    // `own_path` (reference projects only): the open project's file, never added to itself.
    CReferenceListPage(wxWindow* parent, CProjectFile& project, std::vector<REFERENCE_ENTRY<Object>>& entries,
                       REFERENCE_PAGE_SETUP setup, std::u16string own_path = {});

    bool changed = false;

    // Adds the chosen files in order; each refused one gets its own message. A file that passed
    // its header check is opened as a task under a progress window; cancelling it adds none of
    // the files. The add button runs the open dialog and then this.
    void add_files(const std::vector<std::filesystem::path>& files);
    // Called on the task's thread before a file is opened, and after every step of its read has
    // moved the bar; tests hold the task there.
    std::function<void(CTaskProgress&)> task_started;
    std::function<void(const CTaskProgress&)> read_stepped;
    void remove_current();
    void move_current(int delta);

    grid::CGridViewCtrl* list() const { return list_; }
    wxButton* button(int index) const { return buttons_[index]; }
    int current_row();

protected:
    void build() override;

private:
    class CRows;
    class CDataInterface;

    void on_add();
    void after_change();
    void update_buttons();
    // The entry of a file that passed its checks; none when it was refused or the add cancelled.
    std::optional<REFERENCE_ENTRY<Object>> open_entry(const std::filesystem::path& file,
                                                      const std::vector<REFERENCE_ENTRY<Object>>& taken,
                                                      bool& cancelled);
    std::unique_ptr<Object> open_object(const std::filesystem::path& file, bool reversed, bool& cancelled);

    CProjectFile& project_;
    std::vector<REFERENCE_ENTRY<Object>>& entries_;
    REFERENCE_PAGE_SETUP setup_;
    std::u16string own_path_;
    grid::CGridViewCtrl* list_ = nullptr;
    std::unique_ptr<grid::CGridDataSource> rows_;
    std::unique_ptr<grid::CDataAcessInterface> data_;
    wxButton* buttons_[4] = {};
};

using CReferenceProjectPage = CReferenceListPage<CReferenceProjectFile>;
using CTermBasePage = CReferenceListPage<CUserDictionaryDatabase>;
using CMemoryPage = CReferenceListPage<CTranslationMemoryDatabase>;

REFERENCE_PAGE_SETUP reference_project_page_setup();
REFERENCE_PAGE_SETUP term_base_page_setup();
REFERENCE_PAGE_SETUP memory_page_setup();

}  // namespace qelt
