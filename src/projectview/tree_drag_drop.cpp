// Dragging documents in the project tree: the drag source, the tree's drop target and the
// project window's moves and copies.

#include "projectview/project_window.h"

#include "grid/grid_resources.h"
#include "project/base_file.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/utils.h>

#include <algorithm>

namespace qelt {

namespace {

std::uint64_t address_of(const void* object) { return reinterpret_cast<std::uintptr_t>(object); }

// The block of the drag this process runs. The toolkit hands a target the dragged data only at
// the drop, so a tree judges a drag that enters it by the block its own process sent; a drag of
// another program has none here and is refused at once. The data of the drop is checked again.
std::optional<std::string>& outgoing_drag_block() {
    static std::optional<std::string> block;
    return block;
}

wxDragResult to_drag_result(DROP_EFFECT effect) {
    switch (effect) {
    case DROP_EFFECT::copy: return wxDragCopy;
    case DROP_EFFECT::move: return wxDragMove;
    case DROP_EFFECT::none: return wxDragNone;
    }
    return wxDragNone;
}

DROP_KEYS keys_now() { return {wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT)}; }

bool is_draggable_kind(NODE_KIND kind) { return kind == NODE_DATA_FILE || kind == NODE_ALIGN_FILE; }

// Carries the tree's own data format and nothing else, so file lists and texts dragged in from
// other programs find no format here and show no-drop.
class CTreeDropTarget final : public wxDropTarget {
public:
    explicit CTreeDropTarget(CProjectWindow& window)
        : wxDropTarget(new wxCustomDataObject(grid::project_tree_data_format())), window_(window) {}

    // Judged anew as each drag enters. Not forgotten when the drag leaves: the toolkit reports a
    // leave just before the drop itself.
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override {
        const std::optional<std::string>& block = outgoing_drag_block();
        accepted_ = GetMatchingPair() == grid::project_tree_data_format() && block && window_.accept_drag_data(*block);
        return OnDragOver(x, y, suggested);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
        if (!accepted_) return wxDragNone;
        return to_drag_result(window_.query_drop_effect({x, y}, keys_now()));
    }
    bool OnDrop(wxCoord, wxCoord) override { return accepted_; }
    // The target carries out moves and copies itself and tells the source "none"; the source never
    // removes anything, whatever the toolkit reports to it.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override {
        accepted_ = false;
        if (!GetData()) return wxDragNone;
        const auto* data = static_cast<const wxCustomDataObject*>(GetDataObject());
        const std::string_view bytes(static_cast<const char*>(data->GetData()), data->GetSize());
        if (window_.accept_drag_data(bytes)) window_.drop_item({x, y}, keys_now());
        return wxDragNone;
    }

private:
    CProjectWindow& window_;
    bool accepted_ = false;
};

bool node_in(const std::list<CTreeViewData>& nodes, std::uint64_t address) {
    return std::any_of(nodes.begin(), nodes.end(), [address](const CTreeViewData& node) {
        return address_of(&node) == address || node_in(node.children, address);
    });
}

}  // namespace

void CProjectWindow::attach_tree_drag_and_drop() {
    tree_->SetDropTarget(new CTreeDropTarget(*this));
    tree_->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& event) { begin_tree_drag(event.GetItem()); });
    COpenProjects::instance().add(
        {&project(), address_of(tree_), [this](std::uint64_t address) { return has_node(address); }});
}

bool CProjectWindow::has_node(std::uint64_t address) const { return node_in(top_items_, address); }

std::optional<std::string> CProjectWindow::drag_block_of(const CTreeViewData& node) const {
    const PROJECT_KIND kind = project().kind;
    if (kind != PROJECT_TRANSLATION && kind != PROJECT_ALIGNMENT) return std::nullopt;
    if (!node.file || !is_draggable_kind(node.file->kind)) return std::nullopt;
    return write_tree_drag_data(
        {TREE_DRAG_DATA::valid_marker, current_process_id(), address_of(tree_), address_of(&project()), address_of(&node), 0});
}

void CProjectWindow::begin_tree_drag(const wxTreeItemId& pressed) {
    if (!pressed.IsOk()) return;
    tree_->SelectItem(pressed);
    const CTreeViewData* node = tree_->node_of(pressed);
    if (!node || !node->file || !end_edit()) return;
    std::optional<std::string> block = drag_block_of(*node);
    if (!block) return;
    wxCustomDataObject data(grid::project_tree_data_format());
    data.SetData(block->size(), block->data());
    outgoing_drag_block() = std::move(block);
    wxDropSource source(data, tree_);
    source.DoDragDrop(wxDrag_AllowMove);
    outgoing_drag_block().reset();
}

bool CProjectWindow::accept_drag_data(std::string_view bytes) {
    drag_state_ = {};
    const std::optional<TREE_DRAG_DATA> data = read_tree_drag_data(bytes, current_process_id());
    if (!data || !confirm_tree_drag(*data, project())) return false;
    drag_state_ = {true, data->project == address_of(&project()), *data};
    return true;
}

CTreeViewData* CProjectWindow::get_drop_folder(CTreeViewData& item) const {
    switch (drop_place(item.file, item.name)) {
    case DROP_PLACE::the_item:
    case DROP_PLACE::project_root: return &item;
    case DROP_PLACE::item_parent: return item.parent;
    case DROP_PLACE::none: return nullptr;
    }
    return nullptr;
}

CTreeViewData* CProjectWindow::drop_folder_at(wxPoint point, CFolder*& folder) const {
    int flags = 0;
    const wxTreeItemId hit = tree_->HitTest(point, flags);
    CTreeViewData* item = hit.IsOk() ? tree_->node_of(hit) : nullptr;
    CTreeViewData* folder_node = item ? get_drop_folder(*item) : nullptr;
    if (!folder_node) return nullptr;
    if (!folder_node->file) {
        // Only "项目文件" among the top items takes documents, into the root folder.
        folder = &project().root;
        return is_top_item(*folder_node) ? folder_node : nullptr;
    }
    if (folder_node->file->kind != NODE_FOLDER) return nullptr;
    folder = static_cast<CFolder*>(folder_node->file);
    return folder_node;
}

DROP_EFFECT CProjectWindow::query_drop_effect(wxPoint point, DROP_KEYS keys) const {
    CFolder* folder = nullptr;
    if (!drag_state_.accepted || !drop_folder_at(point, folder)) return DROP_EFFECT::none;
    const auto* dragged = reinterpret_cast<const CTreeViewData*>(drag_state_.data.item);
    return tree_drop_effect(drag_state_.same_project, keys, dragged->file && dragged->file->parent == folder);
}

void CProjectWindow::drop_item(wxPoint point, DROP_KEYS keys) {
    CFolder* folder = nullptr;
    CTreeViewData* folder_node = drag_state_.accepted ? drop_folder_at(point, folder) : nullptr;
    if (!folder_node) return;
    // The block's item was confirmed a node of an open project when the drag was accepted.
    auto* dragged = reinterpret_cast<CTreeViewData*>(drag_state_.data.item);
    if (!dragged->file) return;
    const DROP_EFFECT effect =
        tree_drop_effect(drag_state_.same_project, keys, dragged->file->parent == folder);
    if (effect == DROP_EFFECT::move && drag_state_.same_project) move_document(*dragged, *folder_node, *folder);
    else if (effect == DROP_EFFECT::copy) copy_document(*dragged, *folder_node, *folder);
}

void CProjectWindow::move_document(CTreeViewData& node, CTreeViewData& folder_node, CFolder& folder) {
    CFolder* old_folder = node.file->parent;
    CTreeViewData* old_parent = node.parent;
    if (!old_folder || !old_parent || folder.children.size() >= CFolder::max_children) return;
    auto child = std::find_if(old_folder->children.begin(), old_folder->children.end(),
                              [&](const std::unique_ptr<CBaseFile>& entry) { return entry.get() == node.file; });
    auto entry = std::find_if(old_parent->children.begin(), old_parent->children.end(),
                              [&](const CTreeViewData& each) { return &each == &node; });
    if (child == old_folder->children.end() || entry == old_parent->children.end()) return;

    std::unique_ptr<CBaseFile> moved = std::move(*child);
    old_folder->children.erase(child);
    moved->parent = &folder;
    folder.children.push_back(std::move(moved));
    // Splicing keeps the node where it is in memory, so everything that points at it stays valid.
    folder_node.children.splice(folder_node.children.end(), old_parent->children, entry);
    node.parent = &folder_node;

    tree_rebuilding_ = true;
    tree_->Delete(node.item);
    tree_rebuilding_ = false;
    tree_->insert_node(folder_node, node);
    select_node(node);
    old_folder->modified = true;
    folder.modified = true;
    project().modified = true;
}

void CProjectWindow::copy_document(const CTreeViewData& node, CTreeViewData& folder_node, CFolder& folder) {
    std::unique_ptr<CBaseFile> copy = node.file->clone();
    if (!copy) return;
    // The copy keeps the document's name, also beside the original in the same folder.
    const CTreeViewData* added = add_document(folder, folder_node, std::move(copy));
    if (!added) return;
    select_node(*added);
    folder.modified = true;
}

}  // namespace qelt
