#pragma once
// The project tree: the project's folders and documents under the three top items "项目文件",
// "项目词典" and "项目记忆库". Each item points at its node; the nodes form the same tree in the
// same order as the project's folders, so commands edit both together.

#include <functional>
#include <list>
#include <string>

#include <wx/treectrl.h>

namespace qelt {

class CBaseFile;
class CFolder;

inline constexpr int TREE_IMAGE_FOLDER = 0;
inline constexpr int TREE_IMAGE_DOCUMENT = 1;

// One item of the tree: the node of a folder or document, or a top item (no file).
struct CTreeViewData {
    std::u16string name;
    CBaseFile* file = nullptr;  // not owned
    int image = TREE_IMAGE_FOLDER;
    std::list<CTreeViewData> children;  // a list, so the items' pointers stay valid
    wxTreeItemId item;
    CTreeViewData* parent = nullptr;
};

// The nodes of a folder's children, in their order, with their own children.
std::list<CTreeViewData> folder_nodes(const CFolder& folder);
// Sets every node's parent below the node.
void set_parent_links(CTreeViewData& node);

class CProjectTreeView final : public wxTreeCtrl {
public:
    explicit CProjectTreeView(wxWindow* parent);

    // Replaces every item by the top nodes and their children; expands and selects the first.
    void fill(std::list<CTreeViewData>& top_items);
    // Inserts the node as the last child of the parent node's item, then its children.
    void insert_node(CTreeViewData& parent, CTreeViewData& node);
    // Deletes the parent's child items and inserts its child nodes again in their order.
    void reinsert_children(CTreeViewData& parent);

    static CTreeViewData* node_of_item(const wxTreeCtrl& tree, const wxTreeItemId& item);
    CTreeViewData* node_of(const wxTreeItemId& item) const { return node_of_item(*this, item); }
    CTreeViewData* selected_node() const { return node_of(GetSelection()); }

    // A right click on an item: the point in the tree's coordinates and the item's node.
    std::function<void(wxPoint point, CTreeViewData& node)> on_context_menu;
    // Alt with Up or Down; true when the key was used.
    std::function<bool(int key_code)> on_alt_arrow;

private:
    void insert_subtree(const wxTreeItemId& parent, CTreeViewData& node);
    void on_right_down(wxMouseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_context_menu_key(wxContextMenuEvent& event);
    void open_menu_at(wxPoint point);
};

}  // namespace qelt
