/*
 * Shows one of the project's reference lists in a grid and lets the user add, remove and reorder
 * its entries, with one template serving reference projects, term bases and memories. Adding runs
 * from on_add through add_files to open_entry, which skips listed files, checks the header and has
 * open_object load the rest behind a progress window. Edits work directly on the project's vector,
 * which the grid reads through CRows, and end in after_change. The vector must be changed first,
 * and the current row and the grid brought in line after it.
 */
#include "settingsview/reference_list_page.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "project/reference_project.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace qelt {
namespace {

enum REFERENCE_COLUMN : std::uint32_t { COLUMN_NAME = 1, COLUMN_COUNT = 2 };

// Overload resolution prefers this plain function for a memory; the other object types take the
// empty template below, as check_reference_header allows the reverse direction for memories only.
void reverse_if_needed(CTranslationMemoryDatabase& memory, bool reversed) {
    if (reversed)
        memory.database().swap_direction();
}
template <typename Object>
void reverse_if_needed(Object&, bool) {}

}  // namespace

// The kind must fit the Object type of the page that gets the setup: it picks the header check,
// and Object then loads the same file.
REFERENCE_PAGE_SETUP reference_project_page_setup() {
    return {u"项目引用", REFERENCE_KIND::project, u"项目引用", u"项目文件(*.qpr)", u"*.QPR", u"QPR"};
}
REFERENCE_PAGE_SETUP term_base_page_setup() {
    return {u"词典设置", REFERENCE_KIND::term_base, u"添加词典", u"词典文件(*.qpd)", u"*.QPD", u"QPD"};
}
REFERENCE_PAGE_SETUP memory_page_setup() {
    return {u"记忆库设置", REFERENCE_KIND::memory, u"添加记忆库", u"记忆库文件(*.qpm)", u"*.QPM", u"QPM"};
}

// Rows are the project's entries by position, so the list never holds pointers into the vector.
template <typename Object>
class CReferenceListPage<Object>::CRows final : public grid::CGridDataSource {
public:
    explicit CRows(std::vector<REFERENCE_ENTRY<Object>>& entries) : entries_(entries) {}
    // The pointer goes straight into the vector, so it holds only until the next insert or erase;
    // a row past the end gives null.
    void* get_record(std::size_t row) const override { return row < entries_.size() ? &entries_[row] : nullptr; }
    std::size_t get_count() const override { return entries_.size(); }

private:
    std::vector<REFERENCE_ENTRY<Object>>& entries_;
};

template <typename Object>
class CReferenceListPage<Object>::CDataInterface final : public grid::CDataAcessInterface {
public:
    std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record, bool) override {
        if (!record)
            return std::nullopt;
        const auto& entry = *static_cast<const REFERENCE_ENTRY<Object>*>(record);
        if (column_id == COLUMN_NAME)
            return reference_display_name(entry.path);
        if (column_id == COLUMN_COUNT && entry.object)
            return utf8_view_to_wide(std::to_string(reference_record_count(*entry.object)));
        return std::nullopt;
    }
};

// The base class is initialised first, so setup.title is read before setup is moved into setup_.
template <typename Object>
CReferenceListPage<Object>::CReferenceListPage(wxWindow* parent, CProjectFile& project,
                                               std::vector<REFERENCE_ENTRY<Object>>& entries,
                                               REFERENCE_PAGE_SETUP setup, std::u16string own_path)
    : CSettingsPage(parent, setup.title), project_(project), entries_(entries), setup_(std::move(setup)),
      own_path_(std::move(own_path)) {}

template <typename Object>
void CReferenceListPage<Object>::build() {
    // The grid gets plain pointers to both, so the page keeps them as members.
    rows_ = std::make_unique<CRows>(entries_);
    data_ = std::make_unique<CDataInterface>();
    list_ = new grid::CGridViewCtrl(this);
    let_page_size_grid(*list_);
    list_->SetWindowStyle(list_->GetWindowStyle() | wxBORDER_SIMPLE);
    list_->add_sections({grid::CHeaderSection(u"名称", COLUMN_NAME, 500, grid::SECTION_FILL),
                         grid::CHeaderSection(u"记录数", COLUMN_COUNT, 100)});
    list_->set_columns({grid::CGridColumn(COLUMN_NAME, grid::COLUMN_ACTIVE,
                                          std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get())),
                        grid::CGridColumn(COLUMN_COUNT, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_RIGHT,
                                          std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()))});
    list_->model().set_data_source(rows_.get());
    list_->model().hooks.current_row_changed = [this](int) { update_buttons(); };
    list_->refresh_rows();

    // The position here is the button's index in buttons_, on which the bindings below and
    // update_buttons rely.
    const char* captions[] = {"添加(&A)", "删除(&D)", "上移(&U)", "下移(&N)"};
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new wxButton(this, wxID_ANY, ui_text(captions[i]));
        column->Add(buttons_[i], wxSizerFlags().Expand().Border(wxBOTTOM, FromDIP(6)));
    }
    buttons_[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_add(); });
    buttons_[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { remove_current(); });
    buttons_[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { move_current(-1); });
    buttons_[3]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { move_current(1); });
    const int m = menu_bar_height(*this);
    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->Add(column, wxSizerFlags().Border(wxALL, m));
    SetSizer(layout);
    update_buttons();
}

template <typename Object>
int CReferenceListPage<Object>::current_row() {
    const int row = list_->model().current_row();
    // The model's row can be none or beyond the vector; both come back as -1. With 3 entries, 2 is
    // the last row accepted.
    return row >= 0 && static_cast<std::size_t>(row) < entries_.size() ? row : -1;
}

template <typename Object>
void CReferenceListPage<Object>::update_buttons() {
    const int row = current_row();
    const int count = static_cast<int>(entries_.size());
    // With 3 entries and row 0, delete and down are on and up is off; with row -1 all three are
    // off.
    buttons_[1]->Enable(row >= 0);
    buttons_[2]->Enable(row > 0);
    buttons_[3]->Enable(row >= 0 && row + 1 < count);
}

template <typename Object>
void CReferenceListPage<Object>::on_add() {
    const grid::FILE_DIALOG_REQUEST request{
        {{setup_.filter_description, setup_.filter_pattern}}, setup_.default_extension, setup_.dialog_caption, {}};
    std::filesystem::path folder;
    std::vector<std::filesystem::path> names;
    if (grid::show_open_files_dialog(request, folder, names) <= 0)
        return;
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& name : names)
        files.push_back(folder / name);
    add_files(files);
}

// A big memory or project takes seconds to read, so the object is built as a task; the sheet stays
// painted, the bar follows the read and a cancel stops it.
template <typename Object>
std::unique_ptr<Object> CReferenceListPage<Object>::open_object(const std::filesystem::path& file, bool reversed,
                                                                bool& cancelled) {
    std::unique_ptr<Object> object;
    const std::function<void(CTaskProgress&)> started = task_started;
    const std::function<void(const CTaskProgress&)> stepped = read_stepped;
    const int outcome = widgets::run_with_progress(this, setup_.dialog_caption, [&](CTaskProgress& progress) {
        if (started)
            started(progress);
        // A stop before the read leaves object null; open_entry tests cancelled before it tests
        // object, so no error box appears.
        if (progress.stop_requested())
            return;
        object = std::make_unique<Object>(file, task_read_step(progress, stepped));
        // The swap needs a loaded memory and is part of the task, so the entry reaches the list
        // already in the project's direction.
        if (object->is_loaded())
            reverse_if_needed(*object, reversed);
    });
    // Any outcome but wxID_OK counts as a cancel, even if the object was finished by then.
    cancelled = outcome != wxID_OK;
    return object;
}

// The checks go from cheap to costly: path comparison, header, full load. A listed file or an
// error gives no entry but leaves cancelled false, so add_files carries on with the next file.
template <typename Object>
std::optional<REFERENCE_ENTRY<Object>> CReferenceListPage<Object>::open_entry(
    const std::filesystem::path& file, const std::vector<REFERENCE_ENTRY<Object>>& taken, bool& cancelled) {
    const std::u16string path = utf8_view_to_wide(file.string());
    std::vector<std::u16string_view> listed;
    if (!own_path_.empty())
        listed.push_back(own_path_);
    // taken is included because files of this batch are not in entries_ yet, so one chosen twice
    // is caught too.
    for (const std::vector<REFERENCE_ENTRY<Object>>* list : {&std::as_const(entries_), &taken})
        for (const REFERENCE_ENTRY<Object>& entry : *list)
            listed.push_back(entry.path);
    if (is_listed_path(path, listed))
        return std::nullopt;
    const std::string caption = wide_to_utf8(setup_.dialog_caption);
    const REFERENCE_CHECK check =
        check_reference_file(setup_.kind, file, project_.source_language, project_.target_language);
    if (!check.error.empty()) {
        show_settings_error(this, check.error, caption);
        return std::nullopt;
    }
    std::unique_ptr<Object> object = open_object(file, check.reversed, cancelled);
    if (cancelled)
        return std::nullopt;
    if (!object || !object->is_loaded()) {
        show_settings_error(this, reference_message(reference_open_error, file), caption);
        return std::nullopt;
    }
    return REFERENCE_ENTRY<Object>{path, program_relative_path(path), std::move(object)};
}

template <typename Object>
void CReferenceListPage<Object>::add_files(const std::vector<std::filesystem::path>& files) {
    std::vector<REFERENCE_ENTRY<Object>> taken;
    for (const std::filesystem::path& file : files) {
        bool cancelled = false;
        std::optional<REFERENCE_ENTRY<Object>> entry = open_entry(file, taken, cancelled);
        // A cancel drops the whole batch: if the third of three files is cancelled, the two opened
        // before it are not added either. A file that merely fails is left out alone.
        if (cancelled)
            return;
        if (entry)
            taken.push_back(std::move(*entry));
    }
    if (taken.empty())
        return;
    std::move(taken.begin(), taken.end(), std::back_inserter(entries_));
    list_->model().set_current_row(-1, false, true, false);
    list_->model().set_current_row(0, false, true, false);
    after_change();
}

template <typename Object>
void CReferenceListPage<Object>::after_change() {
    changed = true;
    // sheet_marks_project_modified leaves the list pages out, so the project must be marked here.
    project_.modified = true;
    list_->refresh_rows();
    update_buttons();
}

template <typename Object>
void CReferenceListPage<Object>::remove_current() {
    const int row = current_row();
    if (row < 0)
        return;
    entries_.erase(entries_.begin() + row);
    // After row 0 is removed the same number stands for another entry, so the selection is cleared
    // before it is set again.
    list_->model().set_current_row(-1, false, true, false);
    list_->model().set_current_row(entries_.empty() ? -1 : 0, false, true, false);
    after_change();
}

template <typename Object>
void CReferenceListPage<Object>::move_current(int delta) {
    const int row = current_row();
    const int target = row + delta;
    // row is tested by itself because moving down without a selection gives -1 + 1 = 0, which can
    // be a valid target.
    if (row < 0 || target < 0 || target >= static_cast<int>(entries_.size()))
        return;
    std::swap(entries_[static_cast<std::size_t>(row)], entries_[static_cast<std::size_t>(target)]);
    // The current row follows the moved entry, so repeated clicks carry it on.
    list_->model().set_current_row(target, false, true, true);
    after_change();
}

// The member bodies are only in this file, so each object type needs its instantiation here for
// other files to link.
template class CReferenceListPage<CReferenceProjectFile>;
template class CReferenceListPage<CUserDictionaryDatabase>;
template class CReferenceListPage<CTranslationMemoryDatabase>;

}  // namespace qelt
