/*
 * Runs the window of an alignment project: the selected tree node is classified, and its kind
 * decides which page is shown, how a command acts and which context menu opens. selection_of is
 * the shared classifier behind opening, searching, commands and menus. Main menu commands and
 * context menus meet in the same import and export methods. These, like find and replace, first
 * call end_edit and stop when it returns false, so they do not run over an unfinished cell edit.
 * Import and memory export work under a progress dialog and show their errors after it has
 * returned.
 */
#include "alignview/align_project_view.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>

#include "align/align_export.h"
#include "align/bilingual_import.h"
#include "alignview/align_option_dialogs.h"
#include "alignview/import_bilingual_dlg.h"
#include "alignview/window_parts.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "projectview/project_dialogs.h"
#include "search/row_search.h"
#include "searchview/search_and_replace_dlg.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "wordtoolsview/phrase_dialog.h"
#include "wordtoolsview/word_freq_dialog.h"

namespace qelt {

namespace {

constexpr std::string_view PROJECT_FILES = "项目文件";

}  // namespace

CAlignProjectView::CAlignProjectView(CProjectFile& project) : CProjectWindow(project) {
}

CAlignProjectView::~CAlignProjectView() {
    // Called while this object is still whole: once the base destructor runs, virtual calls no
    // longer reach the overrides of this class.
    destroy_window();
}

wxWindow* CAlignProjectView::create_tabs(wxWindow* parent) {
    list_files_and_dictionary();
    // work_view_ is null until this point, which is why get_status_text and end_edit test it. The
    // dictionary page belongs to the work view, so it can be attached only after this.
    work_view_ = new CAlignWorkView(parent, project());
    attach_dictionary_view(work_view_->dictionary_page());
    tree()->on_context_menu = [this](wxPoint point, CTreeViewData& node) { on_tree_context_menu(point, node); };
    return work_view_;
}

ALIGN_TREE_SELECTION CAlignProjectView::selection_of(const CTreeViewData* node) const {
    if (!node)
        return ALIGN_TREE_SELECTION::none;
    // A node without a file is one of the fixed top items. They are told apart by address alone:
    // the first top item stands for the project files, and another node without a file counts as
    // the dictionary. Changing the order of the top items would swap the two meanings.
    if (!node->file)
        return node == &top_items().front() ? ALIGN_TREE_SELECTION::project_files
                                            : ALIGN_TREE_SELECTION::project_dictionary;
    if (node->file->kind == NODE_FOLDER)
        return ALIGN_TREE_SELECTION::folder;
    return node->file->kind == NODE_ALIGN_FILE ? ALIGN_TREE_SELECTION::align_file : ALIGN_TREE_SELECTION::none;
}

CAlignFile* CAlignProjectView::selected_align_file() const {
    CTreeViewData* node = selected_item();
    // The downcast rests on selection_of, which answers align_file only for a node whose file has
    // the kind NODE_ALIGN_FILE; a null selection gives none and so a null result.
    return selection_of(node) == ALIGN_TREE_SELECTION::align_file ? static_cast<CAlignFile*>(node->file) : nullptr;
}

ALIGN_COMMAND_STATE CAlignProjectView::command_state() const {
    // Each flag is filled in only for the kind of selection it describes and otherwise keeps its
    // default.
    ALIGN_COMMAND_STATE state;
    const CTreeViewData* node = selected_item();
    state.selection = selection_of(node);
    if (state.selection == ALIGN_TREE_SELECTION::folder)
        state.folder_has_children = !static_cast<const CFolder&>(*node->file).children.empty();
    if (state.selection == ALIGN_TREE_SELECTION::align_file)
        state.file_has_parent = node->file->parent != nullptr;
    return state;
}

int CAlignProjectView::is_command_enabled(int command) {
    // No value means that the command is not one of the alignment commands and the base window
    // decides; a value of false is a definite refusal and does not fall through to the base.
    const std::optional<bool> enabled = align_command_enabled(command, command_state());
    return enabled ? int{*enabled} : CProjectWindow::is_command_enabled(command);
}

// Accelerators reach here without the menu's enabling: what the menu refuses never runs.
void CAlignProjectView::on_command(int command) {
    const std::optional<bool> enabled = align_command_enabled(command, command_state());
    if (!enabled) {
        CProjectWindow::on_command(command);
        return;
    }
    if (!*enabled)
        return;
    CTreeViewData* node = selected_item();
    switch (command) {
    case ALIGN_CMD_IMPORT_FILE: {
        CFolder* folder = nullptr;
        CTreeViewData* parent = nullptr;
        if (import_target(folder, parent))
            import_into_folder(*folder, parent);
        return;
    }
    case ALIGN_CMD_EXPORT_FILE:
        // A single file is written as text or CSV, while a folder or the whole project is gathered
        // into one memory file.
        if (CAlignFile* file = selected_align_file())
            export_align_file(*file);
        else if (selection_of(node) == ALIGN_TREE_SELECTION::folder)
            export_align_file_as_tm(static_cast<CFolder&>(*node->file));
        else if (selection_of(node) == ALIGN_TREE_SELECTION::project_files)
            export_align_file_as_tm(project().root);
        return;
    case ALIGN_CMD_FIND_REPLACE: find_and_replace(); return;
    case ALIGN_CMD_WORD_FREQUENCY:
    case ALIGN_CMD_PHRASE_EXTRACTION: {
        if (!end_edit())
            return;
        // The project files node carries no file of its own, so the root folder stands in for it.
        // Any other selection that gets here must have a file, since the pointer is dereferenced.
        const CBaseFile& item =
            selection_of(node) == ALIGN_TREE_SELECTION::project_files ? project().root : *node->file;
        if (command == ALIGN_CMD_PHRASE_EXTRACTION)
            extract_phrases(owner(), project(), item);
        else
            show_word_frequency(owner(), project(), item);
        return;
    }
    default: return;
    }
}

void CAlignProjectView::find_and_replace() {
    if (!end_edit())
        return;
    CTreeViewData* node = selected_item();
    CSentenceAlignView& grid = work_view_->align_view();
    // Stays -1 unless the dialog reports a record, so a negative value means there is no row to go
    // to.
    int record = -1;
    switch (selection_of(node)) {
    case ALIGN_TREE_SELECTION::align_file: {
        auto& file = static_cast<CAlignFile&>(*node->file);
        const bool changed = CSearchAndReplaceDlg::run_for_align_file(owner(), project(), file, &record);
        // The record number refers to this file's rows, so it is of use only if the grid shows the
        // same file; with another file in the grid, neither the reload nor the selection applies.
        if (grid.align_file() != &file)
            return;
        // Reloading comes before selecting, so that the row is chosen among the rows as they are
        // after the replacement.
        if (changed)
            grid.reload_rows();
        if (record >= 0)
            grid.select_row(record);
        return;
    }
    case ALIGN_TREE_SELECTION::folder:
    case ALIGN_TREE_SELECTION::project_files:
        CSearchAndReplaceDlg::run_for_project_files(owner(), project(), node->file ? *node->file : project().root);
        // The shown file may be one of those changed.
        if (grid.align_file())
            grid.reload_rows();
        return;
    case ALIGN_TREE_SELECTION::project_dictionary: {
        const bool changed = CSearchAndReplaceDlg::run_for_dictionary(owner(), project(), &record);
        show_dictionary_after_replace(changed, record);
        return;
    }
    case ALIGN_TREE_SELECTION::none: return;
    }
}

bool CAlignProjectView::import_target(CFolder*& folder, CTreeViewData*& parent) {
    CTreeViewData* node = selected_item();
    switch (selection_of(node)) {
    case ALIGN_TREE_SELECTION::align_file:
        // With a file selected, the import lands beside it: the target is the folder that holds
        // the file and the tree node above it. Both are needed, so the method fails if either is
        // null, and the caller must then ignore the two outputs.
        folder = node->file->parent;
        parent = node->parent;
        return folder && parent;
    case ALIGN_TREE_SELECTION::folder:
        folder = static_cast<CFolder*>(node->file);
        parent = node;
        return true;
    case ALIGN_TREE_SELECTION::project_files:
        folder = &project().root;
        parent = node;
        return true;
    default: return false;
    }
}

void CAlignProjectView::show_page(CSubPanelControl& page) {
    work_view_->set_active_panel(&page);
}

std::u16string CAlignProjectView::get_status_text() {
    // The text belongs to the dictionary page, so it is empty while another page is in front or
    // before the tabs exist.
    if (!work_view_ || work_view_->active_panel() != &work_view_->dictionary_page())
        return {};
    return utf8_view_to_wide(work_view_->dictionary_page().status_text());
}

void CAlignProjectView::open_item(CTreeViewData& item) {
    switch (selection_of(&item)) {
    case ALIGN_TREE_SELECTION::project_dictionary:
        // Chosen again, the page shows its entries anew without switching.
        work_view_->dictionary_page().reset_rows();
        show_page(work_view_->dictionary_page());
        return;
    case ALIGN_TREE_SELECTION::align_file: {
        CSentenceAlignView& grid = work_view_->align_view();
        auto* file = static_cast<CAlignFile*>(item.file);
        // With the grid already in front there is no page switch, so the steps are done here by
        // hand. The edit is ended first, while the grid still holds the file that the edited cell
        // belongs to; only then is the file exchanged.
        if (work_view_->active_panel() == &grid) {
            grid.end_edit();
            grid.set_align_file(file);
            grid.activate();
            return;
        }
        // The file is set before the page comes to the front, so the grid does not appear with the
        // previous file.
        grid.set_align_file(file);
        show_page(grid);
        return;
    }
    case ALIGN_TREE_SELECTION::folder:
    case ALIGN_TREE_SELECTION::project_files:
        // A null folder stands for the whole project, because the project files node has no file.
        work_view_->statistics_page().show_statistics(item.file ? static_cast<CFolder*>(item.file) : nullptr);
        show_page(work_view_->statistics_page());
        return;
    default: show_page(work_view_->statistics_page()); return;
    }
}

bool CAlignProjectView::end_edit() {
    CSubPanelControl* active = work_view_ ? work_view_->active_panel() : nullptr;
    // With no active page there is nothing to finish and the answer is true. False means that the
    // page could not end its edit, and callers give up their command.
    return !active || active->end_edit();
}

std::string CAlignProjectView::find(std::uint32_t options, std::u16string_view pattern,
                                    const std::optional<TEXT_REGEX>& expression) {
    // The selection and the page in front must agree: a dictionary node searches only while the
    // dictionary page is shown, a file node only while the grid is. For any other pairing, such as
    // a folder with its statistics, the result is an empty string.
    if (selection_of(selected_item()) == ALIGN_TREE_SELECTION::project_dictionary &&
        work_view_->active_panel() == &work_view_->dictionary_page())
        return work_view_->dictionary_page().search_content(options, pattern, expression);
    if (!selected_align_file() || work_view_->active_panel() != &work_view_->align_view())
        return {};
    return work_view_->align_view().search_content(options, pattern, expression);
}

// --- import and export ---

void CAlignProjectView::import_into_folder(CFolder& folder, CTreeViewData* parent) {
    // The fallback node is taken before the dialog and the task run, so the new node goes under
    // what was selected when the import began.
    if (!parent)
        parent = selected_item();
    if (!parent || !end_edit())
        return;
    BILINGUAL_IMPORT_ANSWERS answers;
    // The dialog starts from the remembered text options, and its answers then drive the import.
    answers.options = remembered_text_import_options();
    if (!run_import_dialog(owner(), project(), answers))
        return;
    // Splitting and aligning the texts is a task; its messages wait for the window thread.
    std::unique_ptr<CAlignFile> file;
    // The task only collects its messages here. Both texts are copied into strings, because the
    // views handed to the sink need not outlive the call.
    std::vector<std::pair<std::string, std::string>> messages;
    const int result = widgets::run_with_progress(owner(), u"导入文件", [&](CTaskProgress& progress) {
        const IMPORT_ERROR_SINK keep_message = [&messages](std::string_view message, std::string_view caption) {
            messages.emplace_back(message, caption);
        };
        file = import_and_align(project(), answers, keep_message, &progress);
    });
    // Messages are shown before the result is tested, so a failed or cancelled import still tells
    // what it met.
    for (const auto& [message, caption] : messages)
        show_error(owner(), message, caption);
    // Both tests are needed: the task can end normally without producing a file, and a file may
    // exist although the progress dialog did not end with OK.
    if (result != wxID_OK || !file)
        return;
    // Ownership of the file passes to add_document, so file must not be used afterwards; without a
    // node in return the selection stays as it is.
    if (const CTreeViewData* node = add_document(folder, *parent, std::move(file)))
        select_node(*node);
}

void CAlignProjectView::export_align_file(const CAlignFile& file) {
    if (!end_edit())
        return;
    grid::FILE_DIALOG_REQUEST request = grid::file_request(
        {{u"文本文件(*.txt)", u"*.txt"}, {u"CSV文件(*.csv)", u"*.csv"}}, u"txt", EXPORT_ALIGN_FILE_CAPTION);
    std::filesystem::path path(file.name);
    // The filter number counts from 1 in the order of the request: 1 writes text and 2 writes CSV.
    // Reordering the pairs above would exchange the formats without changing the code below.
    int filter = 0;
    if (!grid::show_save_file_dialog(request, path, &filter))
        return;
    const std::optional<ALIGN_EXPORT_OPTIONS> options = ask_export_options(owner(), file_export_options());
    if (!options || (filter != 1 && filter != 2))
        return;
    const EXPORT_FILTER marks{options->confirmed_only, options->skip_errors};
    std::string error;
    {
        // The busy cursor lasts as long as this block, so the normal cursor is back before an
        // error message opens.
        wxBusyCursor wait;
        error = filter == 1 ? export_txt_file(path, file, marks, options->keep_order)
                            : export_csv_file(path, file, marks, options->keep_order);
    }
    if (!error.empty())
        show_error(owner(), error, EXPORT_ALIGN_FILE_CAPTION);
}

void CAlignProjectView::export_align_file_as_tm(const CFolder& folder) {
    if (!end_edit())
        return;
    const std::optional<ALIGN_EXPORT_OPTIONS> options = ask_export_options(owner(), memory_export_options());
    if (!options)
        return;
    std::vector<MEMORY_TRIPLE> triples;
    // The pairs are counted before a file name is asked for, so an empty result ends in a message
    // and not in a needless file dialog. Since the ticked marks take part in collecting, a folder
    // with pairs can still come out as zero.
    if (collect_tm_pairs(folder, {options->confirmed_only, options->skip_errors}, triples) == 0) {
        show_error(owner(), NOTHING_TO_EXPORT, EXPORT_TM_CAPTION);
        return;
    }
    grid::FILE_DIALOG_REQUEST request = grid::file_request({{u"记忆库文件(*.qpm)", u"*.qpm"}}, u"qpm", EXPORT_TM_CAPTION);
    std::filesystem::path path;
    int filter = 0;
    if (!grid::show_save_file_dialog(request, path, &filter) || filter != 1)
        return;
    std::string error;
    widgets::run_with_progress(owner(), utf8_to_wide_replacing(EXPORT_TM_CAPTION), [&](CTaskProgress& progress) {
        // Folding and sorting change the triples in place and are left until the file is chosen,
        // so cancelling the file dialog does not cost this work.
        fold_and_sort_tm_triples(triples);
        error = write_tm_file(project(), path, triples, &progress);
    });
    if (!error.empty())
        show_error(owner(), error, EXPORT_TM_CAPTION);
}

// --- the tree's context menus ---

int CAlignProjectView::run_menu(const ALIGN_MENU& items, wxPoint point) {
    wxMenu menu;
    append_align_menu(menu, items);
    const int chosen = choose_from_menu(*tree(), menu, point);
    // A choice that these items do not offer is turned into 0, and the callers' switches leave
    // such a result to their default branch.
    return align_menu_offers(items, chosen) ? chosen : 0;
}

void CAlignProjectView::on_tree_context_menu(wxPoint point, CTreeViewData& node) {
    switch (selection_of(&node)) {
    case ALIGN_TREE_SELECTION::project_files: return show_folder_menu(point, node, project().root);
    case ALIGN_TREE_SELECTION::folder: return show_folder_menu(point, node, static_cast<CFolder&>(*node.file));
    case ALIGN_TREE_SELECTION::align_file:
        // The edit ends before the menu opens, so rename and delete also start without an open
        // cell; the folder commands for import and export end the edit themselves.
        if (end_edit())
            show_file_menu(point, node, static_cast<CAlignFile&>(*node.file));
        return;
    case ALIGN_TREE_SELECTION::project_dictionary: return show_dictionary_menu(point);
    default: return;
    }
}

void CAlignProjectView::show_file_menu(wxPoint point, CTreeViewData& node, CAlignFile& file) {
    switch (run_menu(align_file_menu(), point)) {
    case ALIGN_FILE_EXPORT: export_align_file(file); return;
    case ALIGN_FILE_RENAME: rename_document(node); return;
    case ALIGN_FILE_DELETE: delete_file(node); return;
    default: return;
    }
}

void CAlignProjectView::delete_file(CTreeViewData& node) {
    if (!node.parent || !node.file || !node.file->parent)
        return;
    if (!confirm(owner(), "确认删除所选的文件?", PROJECT_FILES))
        return;
    CSentenceAlignView& grid = work_view_->align_view();
    // Noted before remove_node, because afterwards the node and its file may no longer be there to
    // compare with.
    const bool shown = grid.align_file() == node.file;
    remove_node(node);
    // The selection moved on before the file went; unless it moved to another file, the grid still
    // holds the deleted one.
    if (shown && selected_align_file() == nullptr)
        grid.set_align_file(nullptr);
}

void CAlignProjectView::show_folder_menu(wxPoint point, CTreeViewData& node, CFolder& folder) {
    // The root folder has no parent, and this flag lets the menu differ between the project files
    // node and an ordinary folder, though both are served by this method.
    switch (run_menu(align_folder_menu(folder.parent != nullptr), point)) {
    case ALIGN_FOLDER_IMPORT: import_into_folder(folder, &node); return;
    case ALIGN_FOLDER_NEW: new_folder(folder); return;
    case ALIGN_FOLDER_DELETE: delete_folder(folder); return;
    case ALIGN_FOLDER_RENAME: rename_folder(folder); return;
    case ALIGN_FOLDER_EXPORT_MEMORY: export_align_file_as_tm(folder); return;
    default: return;
    }
}

void install_align_project_view() {
    // The factory only makes views when asked, so this has to run before the first alignment
    // project is opened.
    register_project_view_factory(true, [](CProjectFile& project) { return std::make_unique<CAlignProjectView>(project); });
}

}  // namespace qelt
