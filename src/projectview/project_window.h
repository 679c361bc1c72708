#pragma once
// What every project window shares: a splitter with the project tree on the left and the work area
// of the project kind on the right, the tree's top items and the item shown, the display mode of
// style codes, and the tree's own commands (folders, reordering, importing documents).

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wx/weakref.h>

#include "grid/message_boxes.h"
#include "grid/popup_menu.h"
#include "projectview/project_dictionary_view.h"
#include "projectview/project_tree.h"
#include "projectview/splitter_window.h"
#include "projectview/tree_drag_rules.h"
#include "projectview/tree_menus.h"
#include "projectview/view.h"

namespace qelt {

class CFolder;

class CProjectWindow : public CView {
public:
    explicit CProjectWindow(CProjectFile& project);
    ~CProjectWindow() override;

    wxWindow* create_window(wxWindow* parent) override;
    wxWindow* window() const override;
    int is_command_enabled(int command) override;
    void on_command(int command) override;
    CBaseFile* get_selected_file() override;

    CProjectTreeView* tree() const { return tree_; }
    std::list<CTreeViewData>& top_items() { return top_items_; }
    const std::list<CTreeViewData>& top_items() const { return top_items_; }
    CTreeViewData* selected_item() const { return selected_item_; }
    int code_mode() const { return code_mode_; }
    // The share of the tree in percent of the pane area, as read from the window layout.
    int tree_percent() const { return tree_percent_; }

    // The folder commands, on the selected item's folder.
    void new_folder(CFolder& folder);
    void rename_folder(CFolder& folder);
    void delete_folder(CFolder& folder);
    // Alt+Up and Alt+Down on the selected item; true when the key was used.
    bool move_tree_item(int key_code);
    // "导入文件" into the folder, the new items under the parent (the selected item when null).
    void import_files(CFolder& folder, CTreeViewData* parent);

    // Dragging documents between folders and project windows. The block a drag of the node would
    // carry; none for what never drags (folders, top items, review projects).
    std::optional<std::string> drag_block_of(const CTreeViewData& node) const;
    // The tree's begin-drag notification: drags the document the button was pressed on, which a
    // quick hand may have left by the time the toolkit tells of the drag.
    void begin_tree_drag(const wxTreeItemId& pressed);
    // A drag enters the tree carrying the block: true when it is accepted (kept until the next
    // drag enters).
    bool accept_drag_data(std::string_view bytes);
    // What a drop at the point of the tree would do.
    DROP_EFFECT query_drop_effect(wxPoint point, DROP_KEYS keys) const;
    // Moves or copies the accepted drag's document into the folder at the point.
    void drop_item(wxPoint point, DROP_KEYS keys);
    // The node whose folder takes a drop on the item: a folder itself, a document's folder,
    // "项目文件"; none for the other top items.
    CTreeViewData* get_drop_folder(CTreeViewData& item) const;
    // Whether the address is one of this tree's nodes; the address is compared, never followed.
    bool has_node(std::uint64_t address) const;

    // The "项目词典" page; null before the window exists and after it went.
    CProjectDictionaryView* dictionary_view() const { return dictionary_view_.get(); }
    // Shows a menu and returns the chosen id (0 for none); tests answer it in place of the user.
    grid::MENU_CHOOSER choose_from_menu = grid::choose_from_popup_menu;

protected:
    // Builds the top items and the work area as a child of the splitter; returns the work area.
    virtual wxWindow* create_tabs(wxWindow* parent) = 0;
    // Starts the top items anew with the project's files and the project dictionary, the two that
    // every kind of project lists first; a kind adds its own items after them.
    std::list<CTreeViewData>& list_files_and_dictionary();
    // Shows the item in the work area.
    virtual void open_item(CTreeViewData& item) = 0;
    // Asked before a folder is deleted; false keeps it.
    virtual bool before_delete_item(CFolder& /*folder*/) { return true; }
    // Applies a new display mode of style codes to the work area.
    virtual void set_mode(int /*mode*/) {}

    // Adds a new document to the folder and its node under the parent node, marks the project
    // modified; returns the node (not yet selected), none when the folder is full.
    CTreeViewData* add_document(CFolder& folder, CTreeViewData& parent, std::unique_ptr<CBaseFile> file);
    // Removes the node's object from its folder and the node from the tree, selecting the sibling
    // before it, else the one after it, else the parent.
    void remove_node(CTreeViewData& node);
    void select_node(const CTreeViewData& node);
    // Selects the tree item of the file; false when the file has none.
    bool select_file(const CBaseFile& file);
    // Asks a new name for the node's document ("修改名称"); a changed name goes to the document
    // and its item, and marks the document modified.
    void rename_document(CTreeViewData& node);
    bool is_top_item(const CTreeViewData& node) const { return node.parent == nullptr && node.file == nullptr; }
    // Shows the tree menu at the point; the chosen item when it can be chosen, else 0.
    int run_tree_menu(const TREE_MENU& items, wxPoint point);

    // Takes the work area's "项目词典" page: a new word is asked in the word dialog, and every
    // change of the dictionary reaches apply_changes.
    void attach_dictionary_view(CProjectDictionaryView& view);
    // The tree's menu of "项目词典": import, export, all entries terms or words, clear.
    void show_dictionary_menu(wxPoint point);
    // Imports into the project dictionary; its page shows the entries anew.
    void import_dictionary();
    // The dictionary changed under the lookups: its page shows the entries anew and the views
    // take the change.
    void dictionary_replaced();
    // After search and replace over the dictionary: when entries changed (or went), the page shows
    // them anew without a current row and the views take the change; the entry given back (when
    // one was) becomes the current row.
    void show_dictionary_after_replace(bool changed, int record);
    // The owner of message boxes and dialogs.
    wxWindow* owner() const;
    // Destroys the window while the derived view's pages still exist.
    void destroy_window();

private:
    // The drag now over the tree, as accepted when it entered.
    struct DRAG_STATE {
        bool accepted = false;
        bool same_project = false;
        TREE_DRAG_DATA data;
    };

    void on_selection_changed(wxTreeEvent& event);
    // The tree takes part in drags from its creation on; the window joins the open projects.
    void attach_tree_drag_and_drop();
    // The drop's folder node at a point of the tree, with the folder it stands for.
    CTreeViewData* drop_folder_at(wxPoint point, CFolder*& folder) const;
    void move_document(CTreeViewData& node, CTreeViewData& folder_node, CFolder& folder);
    void clear_project_dictionary();
    void mark_all_entries(bool term);
    void copy_document(const CTreeViewData& node, CTreeViewData& folder_node, CFolder& folder);
    void set_code_mode(int mode);

    int tree_percent_;
    bool tree_rebuilding_ = false;
    std::list<CTreeViewData> top_items_;
    CTreeViewData* selected_item_ = nullptr;
    int code_mode_ = 1;
    wxWeakRef<CSplitterWindowImpl> splitter_;
    CProjectTreeView* tree_ = nullptr;
    DRAG_STATE drag_state_;
    wxWeakRef<CProjectDictionaryView> dictionary_view_;
};

}  // namespace qelt
