/*
 * Keeps three pictures of the project in step: the folders with their files, the list of tree
 * nodes that mirrors them, and the items of the tree control. Adding, renaming, moving or deleting
 * has to reach all three, since the items refer to nodes and the nodes to files. A selection in
 * the control comes back through `on_selection_changed`, which stores `selected_item_` and opens
 * the item; `tree_rebuilding_` silences it while items are deleted or inserted again. `top_items_`
 * has to be filled before `create_window`, which builds the control from it. The commands of the
 * project dictionary also run here, and after a change they refresh the page and tell the lookups.
 */
#include "projectview/project_window.h"

#include "dictionary/dictionary_transfer.h"
#include "dictionaryview/word_dialog.h"
#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "project/data_file.h"
#include "projectview/dictionary_view_rows.h"
#include "projectview/document_import.h"
#include "projectview/import_option_dialog.h"
#include "projectview/project_commands.h"
#include "projectview/project_dialogs.h"
#include "widgets/name_dialog.h"
#include "projectview/transfer_questions.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>

namespace qelt {

namespace {

// The position of the child among its folder's children; none when it is not there.
std::optional<std::size_t> child_position(const CFolder& folder, const CBaseFile& child) {
    // Children are compared by address, so two files of the same name are not confused.
    const auto found = std::find_if(folder.children.begin(), folder.children.end(),
                                    [&](const std::unique_ptr<CBaseFile>& entry) { return entry.get() == &child; });
    if (found == folder.children.end()) return std::nullopt;
    return static_cast<std::size_t>(found - folder.children.begin());
}

// Gives the end of the list when the node is not among the children; callers test for that before
// they use the iterator.
std::list<CTreeViewData>::iterator node_position(CTreeViewData& parent, const CTreeViewData& node) {
    return std::find_if(parent.children.begin(), parent.children.end(),
                        [&](const CTreeViewData& entry) { return &entry == &node; });
}

// Searches depth first. The top items have no file and so never match themselves, but their
// children are searched.
const CTreeViewData* node_of_file(const std::list<CTreeViewData>& nodes, const CBaseFile& file) {
    for (const CTreeViewData& node : nodes) {
        if (node.file == &file) return &node;
        if (const CTreeViewData* found = node_of_file(node.children, file)) return found;
    }
    return nullptr;
}

void build_menu(wxMenu& menu, const TREE_MENU& items) {
    for (const TREE_MENU_ITEM& item : items) {
        // Id 0 stands for a separator, which is why it can also mean "nothing chosen" in
        // `enabled_choice`.
        if (item.id == 0) {
            menu.AppendSeparator();
            continue;
        }
        menu.Append(item.id, grid::utf8_to_wx(item.text));
        menu.Enable(item.id, item.enabled);
    }
}

// The chosen item when it can be chosen; 0 otherwise.
int enabled_choice(const TREE_MENU& items, int chosen) {
    for (const TREE_MENU_ITEM& item : items)
        if (item.id != 0 && item.id == chosen) return item.enabled ? chosen : 0;
    return 0;
}

}  // namespace

CProjectWindow::CProjectWindow(CProjectFile& project)
    : CView(project), tree_percent_(stored_splitter_percent(PROJECT_TREE_LAYOUT)) {}

CProjectWindow::~CProjectWindow() {
    COpenProjects::instance().remove(project());
}

std::list<CTreeViewData>& CProjectWindow::list_files_and_dictionary() {
    // This destroys the old nodes, so pointers to them, those in the tree's items included, are
    // dead until the tree is filled again.
    top_items_.clear();
    CTreeViewData& files = top_items_.emplace_back();
    files.name = u"项目文件";
    files.children = folder_nodes(project().root);
    top_items_.emplace_back().name = u"项目词典";
    return top_items_;
}

wxWindow* CProjectWindow::create_window(wxWindow* parent) {
    auto* splitter = new CSplitterWindowImpl(parent, CSplitterWindowImpl::BAR::vertical, PROJECT_TREE_LAYOUT);
    splitter_ = splitter;
    splitter->SetName("QELT_ProjectWindow");
    tree_ = new CProjectTreeView(splitter);
    splitter->set_panes(tree_, create_tabs(splitter));
    // Bound after the tabs are made and before the fill: the fill selects the first item, and that
    // event already needs the handler and a place to open the item.
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CProjectWindow::on_selection_changed, this);
    tree_->on_alt_arrow = [this](int key) { return move_tree_item(key); };
    // `folder_nodes` leaves the parents empty. They are set here, once the nodes stand at their
    // final addresses in `top_items_`.
    for (CTreeViewData& item : top_items_) set_parent_links(item);
    tree_->fill(top_items_);
    attach_tree_drag_and_drop();
    return splitter;
}

wxWindow* CProjectWindow::window() const { return splitter_.get(); }

void CProjectWindow::destroy_window() {
    // The tree and the tabs are children of the splitter and are destroyed with it.
    if (splitter_) splitter_->Destroy();
}

wxWindow* CProjectWindow::owner() const {
    return splitter_ ? wxGetTopLevelParent(splitter_.get()) : nullptr;
}

void CProjectWindow::on_selection_changed(wxTreeEvent& event) {
    // While items are rebuilt the control may report selections of its own; following them would
    // open items the user did not choose.
    if (tree_rebuilding_) return;
    CTreeViewData* node = tree_->node_of(event.GetItem());
    if (!node || !tree_->IsSelected(event.GetItem())) return;
    selected_item_ = node;
    open_item(*node);
    // For a top item the file passed on is null.
    if (on_tree_selection_changed) on_tree_selection_changed(node->file);
}

int CProjectWindow::is_command_enabled(int command) {
    COMMAND_STATE state{project().kind, TREE_SELECTION::none};
    state.dictionary_has_terms = !project().dictionary.snapshot()->entries.empty();
    return command_availability(command, state);
}

void CProjectWindow::on_command(int command) {
    // The codes of this range map to modes counted from 0: CMD_STYLE_CODES_BASIC gives 0, the next
    // code 1.
    if (command >= CMD_STYLE_CODES_BASIC && command <= CMD_STYLE_CODES_ALL) set_code_mode(command - CMD_STYLE_CODES_BASIC);
    else if (command == CMD_IMPORT_DICTIONARY) import_project_dictionary(project(), make_dictionary_transfer_ui(owner()));
    else if (command == CMD_EXPORT_DICTIONARY && !project().dictionary.snapshot()->entries.empty())
        export_project_dictionary(project(), make_dictionary_transfer_ui(owner()));
}

void CProjectWindow::set_code_mode(int mode) {
    // Choosing the current mode again does nothing, so the callback hears only of real changes.
    if (mode == code_mode_) return;
    code_mode_ = mode;
    if (on_style_code_mode) on_style_code_mode(mode);
    set_mode(mode);
}

CBaseFile* CProjectWindow::get_selected_file() {
    // Null both when nothing is selected and when a top item is.
    return selected_item_ ? selected_item_->file : nullptr;
}

void CProjectWindow::select_node(const CTreeViewData& node) {
    // Only the control is told; its event then updates `selected_item_` and opens the item.
    tree_->SelectItem(node.item);
}

bool CProjectWindow::select_file(const CBaseFile& file) {
    const CTreeViewData* node = node_of_file(top_items_, file);
    if (node) select_node(*node);
    return node != nullptr;
}

void CProjectWindow::rename_document(CTreeViewData& node) {
    if (!node.file) return;
    CBaseFile& file = *node.file;
    // The dialog edits a copy, so a cancel leaves the file's name alone.
    std::u16string name = file.name;
    if (!widgets::show_file_name_dialog(name, "修改名称") || name == file.name) return;
    file.name = name;
    node.name = name;
    tree_->SetItemText(node.item, grid::to_wx(name));
    file.modified = true;
}

// The parent has to be the node of this same folder, or the folder and its nodes would no longer
// match. Returns null, with the tree untouched, when the folder refuses the file.
CTreeViewData* CProjectWindow::add_document(CFolder& folder, CTreeViewData& parent, std::unique_ptr<CBaseFile> file) {
    // Taken before the move, after which `file` is empty.
    CBaseFile* added = file.get();
    if (!folder.add_child(std::move(file))) return nullptr;
    CTreeViewData& node = parent.children.emplace_back();
    node.name = added->name;
    node.file = added;
    node.image = added->kind == NODE_FOLDER ? TREE_IMAGE_FOLDER : TREE_IMAGE_DOCUMENT;
    node.parent = &parent;
    tree_->insert_node(parent, node);
    project().modified = true;
    return &node;
}

void CProjectWindow::remove_node(CTreeViewData& node) {
    CTreeViewData* parent = node.parent;
    // Top items and files outside a folder cannot be removed.
    if (!parent || !node.file || !node.file->parent) return;
    CFolder& folder = *node.file->parent;
    // The position is counted before the selection changes and the callback runs, so neither may
    // add or remove children of this folder: the erase at the end relies on it.
    const std::optional<std::size_t> position = child_position(folder, *node.file);
    const auto entry = node_position(*parent, node);
    if (!position || entry == parent->children.end()) return;

    // The item before is selected next, else the one after, else the parent. Of A, B and C,
    // deleting B selects A, deleting A selects B, and deleting an only child selects its folder.
    const CTreeViewData* next_selected = parent;
    if (entry != parent->children.begin()) next_selected = &*std::prev(entry);
    else if (std::next(entry) != parent->children.end()) next_selected = &*std::next(entry);
    // The work area leaves the item before its object goes, so it never shows a deleted document.
    select_node(*next_selected);
    if (on_file_removing) on_file_removing(*node.file);

    tree_rebuilding_ = true;
    tree_->Delete(node.item);
    tree_rebuilding_ = false;
    // The control's item is already gone, as it refers to this node. The node goes next and the
    // file last, since the folder owns it; `node` must not be used from here on.
    parent->children.erase(entry);
    folder.children.erase(folder.children.begin() + static_cast<std::ptrdiff_t>(*position));
    folder.modified = true;
    project().modified = true;
}

void CProjectWindow::new_folder(CFolder& folder) {
    std::u16string name;
    // The selection is read after the dialog closes, because the new folder goes under the item
    // selected then.
    if (!widgets::show_folder_name_dialog(name, "新建文件夹") || !selected_item_) return;
    if (const CTreeViewData* node = add_document(folder, *selected_item_, std::make_unique<CFolder>(name))) select_node(*node);
}

void CProjectWindow::rename_folder(CFolder& folder) {
    std::u16string name = folder.name;
    if (!widgets::show_folder_name_dialog(name, "修改名称") || name == folder.name || !selected_item_) return;
    folder.name = name;
    selected_item_->name = name;
    tree_->SetItemText(selected_item_->item, grid::to_wx(name));
    project().modified = true;
}

void CProjectWindow::delete_folder(CFolder& folder) {
    CTreeViewData* node = selected_item_;
    if (!node || !node->parent || node->file != &folder || !folder.parent) return;
    // Checked before the question, so the user does not confirm a deletion that `remove_node`
    // would then silently skip.
    if (!child_position(*folder.parent, folder) || node_position(*node->parent, *node) == node->parent->children.end())
        return;
    if (!confirm(owner(), "确认删除所选的文件夹?", "项目文件")) return;
    // Can still call the deletion off after the user has agreed.
    if (!before_delete_item(folder)) return;
    remove_node(*node);
}

// True means the key was used, also when nothing could move, so the tree does not act on it as
// well. False is only for other keys.
bool CProjectWindow::move_tree_item(int key_code) {
    if (key_code != WXK_UP && key_code != WXK_DOWN) return false;
    if (is_review_project(project().kind)) return true;
    CTreeViewData* node = tree_->selected_node();
    if (!node || !node->parent || !node->file || !node->file->parent) return true;
    CTreeViewData& parent = *node->parent;
    CFolder& folder = *node->file->parent;
    const std::optional<std::size_t> position = child_position(folder, *node->file);
    if (!position) return true;
    const bool down = key_code == WXK_DOWN;
    // The ends do not wrap around: of three children, position 2 cannot go down and position 0
    // cannot go up.
    if (down ? *position + 1 >= folder.children.size() : *position == 0) return true;
    // The upper one of the two neighbours that change places: from position 1, down swaps 1 and 2,
    // up swaps 0 and 1.
    const std::size_t first = down ? *position : *position - 1;
    if (first + 1 >= parent.children.size()) return true;

    std::swap(folder.children[first], folder.children[first + 1]);
    const auto first_node = std::next(parent.children.begin(), static_cast<std::ptrdiff_t>(first));
    // The swap exchanges the contents of two nodes that stay at their addresses. Pointers to
    // either now mean the other entry, so the parent links below them, the control's items and
    // `selected_item_` are all set again afterwards.
    std::swap(*first_node, *std::next(first_node));
    set_parent_links(parent);

    tree_rebuilding_ = true;
    tree_->reinsert_children(parent);
    const std::size_t moved_to = down ? first + 1 : first;
    CTreeViewData& moved = *std::next(parent.children.begin(), static_cast<std::ptrdiff_t>(moved_to));
    select_node(moved);
    // Set by hand, as the handler is silenced; this way the moved document is not opened a second
    // time.
    selected_item_ = &moved;
    tree_rebuilding_ = false;
    folder.modified = true;
    project().modified = true;
    return true;
}

void CProjectWindow::import_files(CFolder& folder, CTreeViewData* parent) {
    if (!parent) parent = selected_item_;
    // A refused edit stops the import before any dialog opens.
    if (!parent || !end_edit()) return;
    grid::FILE_DIALOG_REQUEST request;
    request.filters.push_back({grid::from_wx(grid::utf8_to_wx(IMPORT_FILES_FILTER)), u"*.docx;*.xlsx;*.pptx;*.txt"});
    request.default_extension = u"txt";
    request.title = grid::from_wx(grid::utf8_to_wx(IMPORT_FILES_CAPTION));
    std::filesystem::path chosen_folder;
    std::vector<std::filesystem::path> names;
    if (grid::show_open_files_dialog(request, chosen_folder, names) <= 0) return;

    const IMPORT_BATCH_KIND batch = classify_import_batch(names);
    // A message alone does not end the import; only a batch without a usable kind does.
    if (!batch.message.empty()) show_error(owner(), batch.message, IMPORT_FILES_CAPTION);
    if (batch.kind == IMPORT_KIND::none) return;
    std::uint32_t options = 0;
    if (!ask_import_options(owner(), batch.kind, options)) return;

    std::vector<std::unique_ptr<CDataFile>> files;
    {
        wxBusyCursor wait;
        // The whole batch is read before the first document enters the tree.
        files = import_documents(chosen_folder, names, batch.kind, options, project().source_language_support,
                                 [this](std::string_view message) { show_error(owner(), message, IMPORT_FILES_CAPTION); });
    }
    const CTreeViewData* first = nullptr;
    for (std::unique_ptr<CDataFile>& file : files) {
        const CTreeViewData* node = add_document(folder, *parent, std::move(file));
        // `add_document` gives null for a refused file, so this becomes the first document really
        // added: if the first of three is refused, the second is selected.
        if (!first) first = node;
    }
    if (first) select_node(*first);
}

// --- tree menus and the project dictionary ---

int CProjectWindow::run_tree_menu(const TREE_MENU& items, wxPoint point) {
    wxMenu menu;
    build_menu(menu, items);
    return enabled_choice(items, choose_from_menu(*tree(), menu, point));
}

void CProjectWindow::attach_dictionary_view(CProjectDictionaryView& view) {
    view.Hide();
    // Edits made on the page reach the lookups the same way as the commands of the tree's menu.
    view.dictionary_changed = [this] { apply_changes(CHANGED_TERM_BASES); };
    view.edit_new_word = [](CDynamicDictionaryDatabase& words, DYNAMIC_DICTIONARY_RECORD& entry) {
        return edit_record(words, entry, "增加词语");
    };
    dictionary_view_ = &view;
}

void CProjectWindow::show_dictionary_menu(wxPoint point) {
    switch (run_tree_menu(dictionary_menu(!project().dictionary.snapshot()->entries.empty()), point)) {
    case DICTIONARY_IMPORT: return import_dictionary();
    case DICTIONARY_EXPORT: export_project_dictionary(project(), make_dictionary_transfer_ui(owner())); return;
    case DICTIONARY_CLEAR: return clear_project_dictionary();
    case DICTIONARY_ALL_TERMS: return mark_all_entries(true);
    case DICTIONARY_ALL_WORDS: return mark_all_entries(false);
    default: return;
    }
}

// The lookups under way finish on the dictionary they began with; the next see the new one.
void CProjectWindow::import_dictionary() {
    if (dictionary_view_) dictionary_view_->deactivate();
    // The page and the lookups are renewed only when the import reports a change.
    if (import_project_dictionary(project(), make_dictionary_transfer_ui(owner()))) dictionary_replaced();
}

void CProjectWindow::clear_project_dictionary() {
    if (ask(owner(), "清除项目词典中的所有记录?", "清除词典") != wxID_YES) return;
    if (dictionary_view_) dictionary_view_->deactivate();
    project().dictionary.edit([](CDynamicDictionaryDatabase& dictionary) {
        clear_dictionary(dictionary);
        // Reports the dictionary as changed.
        return true;
    });
    project().modified = true;
    dictionary_replaced();
}

void CProjectWindow::mark_all_entries(bool term) {
    const char* question = term ? "确认将所有记录设置为术语?" : "确认将所有记录设置为词语?";
    if (ask(owner(), question, PROJECT_DICTIONARY_CAPTION) != wxID_YES) return;
    // When the edit reports no change, the project stays unmarked and the lookups are not told.
    if (!project().dictionary.edit([term](CDynamicDictionaryDatabase& dictionary) { return dictionary.set_all_terms(term); }))
        return;
    project().modified = true;
    // The entries keep their places: the page keeps its order.
    if (dictionary_view_) {
        dictionary_view_->show_published();
        dictionary_view_->refresh(true);
    }
    apply_changes(CHANGED_TERM_BASES);
}

void CProjectWindow::dictionary_replaced() {
    if (dictionary_view_) dictionary_view_->reset_rows();
    apply_changes(CHANGED_TERM_BASES);
}

// A negative record, or one past the last row, leaves the current row alone: with 10 rows, record
// 9 is shown and record 10 is not.
void CProjectWindow::show_dictionary_after_replace(bool changed, int record) {
    if (changed) {
        // False keeps the top row in place, so the page does not jump to its start after each
        // replace.
        if (dictionary_view_) dictionary_view_->reset_rows(false);
        apply_changes(CHANGED_TERM_BASES);
    }
    // The rows follow the dictionary's order after the reset: the entry's index is its row.
    if (dictionary_view_ && record >= 0 && static_cast<std::size_t>(record) < dictionary_view_->row_count())
        dictionary_view_->model().set_current_row(record, false, true, true);
}

}  // namespace qelt
