#pragma once
// The three list pages of the project settings: reference projects, term bases and translation
// memories. Each works on the project's own list: an add, remove or move takes effect at once and
// marks the project modified; neither OK nor Cancel undoes it.

#include "project/project_file.h"
#include "settingsview/reference_checks.h"
#include "settingsview/settings_sheet.h"

#include "grid/grid_view_ctrl.h"

#include <filesystem>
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

    // Adds the chosen files in order; each refused one gets its own message. The add button runs
    // the open dialog and then this.
    void add_files(const std::vector<std::filesystem::path>& files);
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
    bool add_file(const std::filesystem::path& file);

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
