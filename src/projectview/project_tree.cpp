#include "projectview/project_tree.h"

#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "project/base_file.h"
#include "projectview/repaint_region.h"

#include <wx/wupdlock.h>

namespace qelt {

namespace {

// The link from a tree item to its node; the node belongs to the project window.
class CNodeLink final : public wxTreeItemData {
public:
    explicit CNodeLink(CTreeViewData& node) : node(node) {}
    CTreeViewData& node;
};

}  // namespace

std::list<CTreeViewData> folder_nodes(const CFolder& folder) {
    std::list<CTreeViewData> nodes;
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        CTreeViewData& node = nodes.emplace_back();
        node.name = child->name;
        node.file = child.get();
        node.image = child->kind == NODE_FOLDER ? TREE_IMAGE_FOLDER : TREE_IMAGE_DOCUMENT;
        if (child->kind == NODE_FOLDER) node.children = folder_nodes(static_cast<const CFolder&>(*child));
    }
    return nodes;
}

void set_parent_links(CTreeViewData& node) {
    for (CTreeViewData& child : node.children) {
        child.parent = &node;
        set_parent_links(child);
    }
}

CProjectTreeView::CProjectTreeView(wxWindow* parent)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE) {
    SetName("QELT_ProjectTree");
    SetImageList(&grid::project_tree_image_list());
    Bind(wxEVT_RIGHT_DOWN, &CProjectTreeView::on_right_down, this);
    Bind(wxEVT_KEY_DOWN, &CProjectTreeView::on_key_down, this);
    Bind(wxEVT_CONTEXT_MENU, &CProjectTreeView::on_context_menu_key, this);
    // The tree paints each row its update region reaches: with the region as the toolkit gives
    // it, the box around the two rows a new selection repaints, every row between them too.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        GetUpdateRegion() = repainted_region(*this);
        event.Skip();
    });
}

CTreeViewData* CProjectTreeView::node_of_item(const wxTreeCtrl& tree, const wxTreeItemId& item) {
    if (!item.IsOk()) return nullptr;
    auto* link = dynamic_cast<CNodeLink*>(tree.GetItemData(item));
    return link ? &link->node : nullptr;
}

void CProjectTreeView::insert_subtree(const wxTreeItemId& parent, CTreeViewData& node) {
    node.item = AppendItem(parent, grid::to_wx(node.name), node.image, node.image, new CNodeLink(node));
    for (CTreeViewData& child : node.children) insert_subtree(node.item, child);
}

void CProjectTreeView::fill(std::list<CTreeViewData>& top_items) {
    {
        wxWindowUpdateLocker frozen(this);
        DeleteAllItems();
        const wxTreeItemId root = AddRoot(wxString());
        for (CTreeViewData& node : top_items) insert_subtree(root, node);
        if (!top_items.empty()) Expand(top_items.front().item);
    }
    if (!top_items.empty()) SelectItem(top_items.front().item);
}

void CProjectTreeView::insert_node(CTreeViewData& parent, CTreeViewData& node) {
    insert_subtree(parent.item, node);
}

void CProjectTreeView::reinsert_children(CTreeViewData& parent) {
    wxWindowUpdateLocker frozen(this);
    DeleteChildren(parent.item);
    for (CTreeViewData& child : parent.children) {
        child.item = wxTreeItemId();
        insert_subtree(parent.item, child);
    }
    Expand(parent.item);
}

// A right press neither selects nor starts a drag by itself: it opens the item's menu, selecting
// the item first. On empty space nothing happens.
void CProjectTreeView::on_right_down(wxMouseEvent& event) {
    open_menu_at(event.GetPosition());
}

// The menu key gives no point, so it hits no item and shows no menu; other platforms send a
// right click this way.
void CProjectTreeView::on_context_menu_key(wxContextMenuEvent& event) {
    if (event.GetPosition() == wxDefaultPosition) return;
    open_menu_at(ScreenToClient(event.GetPosition()));
}

void CProjectTreeView::open_menu_at(wxPoint point) {
    int flags = 0;
    const wxTreeItemId hit = HitTest(point, flags);
    if (!hit.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMSTATEICON)))
        return;
    SelectItem(hit);
    CTreeViewData* node = node_of(GetSelection());
    if (node && on_context_menu) on_context_menu(point, *node);
}

void CProjectTreeView::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_ALT && (key == WXK_UP || key == WXK_DOWN) && on_alt_arrow && on_alt_arrow(key))
        return;
    event.Skip();
}

}  // namespace qelt
