/*
 * Turns a dragged tree node into a fixed block of bytes, reads such a block back, and decides what
 * a drop may do. A block passes read_tree_drag_data first, then confirm_tree_drag, which looks its
 * project up in the list COpenProjects keeps. tree_drop_effect and drop_place hold no state and
 * answer from their arguments alone.
 */
#include "projectview/tree_drag_rules.h"

#include "base/binary_io.h"
#include "project/base_file.h"
#include "project/project_file.h"

#include <algorithm>

#include <unistd.h>

namespace qelt {

std::string write_tree_drag_data(const TREE_DRAG_DATA& data) {
    std::string bytes;
    bytes.reserve(TREE_DRAG_DATA::size);
    // The order here must match the reads in read_tree_drag_data: two 4-byte and four 8-byte
    // fields, 8 + 32 = 40 bytes.
    append_u32(bytes, data.marker);
    append_u32(bytes, data.process_id);
    append_u64(bytes, data.source_tree);
    append_u64(bytes, data.project);
    append_u64(bytes, data.item);
    append_u64(bytes, data.flags);
    return bytes;
}

std::optional<TREE_DRAG_DATA> read_tree_drag_data(std::string_view bytes, std::uint32_t process_id) {
    // Longer input passes, and bytes after the first 40 are ignored.
    if (bytes.size() < TREE_DRAG_DATA::size) return std::nullopt;
    TREE_DRAG_DATA data;
    BINARY_READER reader(bytes);
    const bool read = reader.read_u32(data.marker) && reader.read_u32(data.process_id) &&
                      reader.read_u64(data.source_tree) && reader.read_u64(data.project) &&
                      reader.read_u64(data.item) && reader.read_u64(data.flags);
    if (!read || data.marker != TREE_DRAG_DATA::valid_marker || data.process_id != process_id || data.project == 0)
        return std::nullopt;
    return data;
}

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

COpenProjects& COpenProjects::instance() {
    static COpenProjects projects;
    return projects;
}

void COpenProjects::add(OPEN_PROJECT project) {
    // Dropping an earlier entry first keeps one entry per project, so find has a single possible
    // match.
    remove(*project.project);
    projects_.push_back(std::move(project));
}

void COpenProjects::remove(const CProjectFile& project) {
    std::erase_if(projects_, [&](const OPEN_PROJECT& open) { return open.project == &project; });
}

const OPEN_PROJECT* COpenProjects::find(std::uint64_t project) const {
    const auto found = std::find_if(projects_.begin(), projects_.end(), [project](const OPEN_PROJECT& open) {
        return reinterpret_cast<std::uintptr_t>(open.project) == project;
    });
    // Points into the vector, so the result holds only until the next add or remove.
    return found == projects_.end() ? nullptr : &*found;
}

const OPEN_PROJECT* confirm_tree_drag(const TREE_DRAG_DATA& data, const CProjectFile& target, const COpenProjects& open) {
    const OPEN_PROJECT* source = open.find(data.project);
    // An empty has_node is refused before the call, since calling an empty std::function throws.
    if (!source || !source->has_node || !source->has_node(data.item)) return nullptr;
    const CProjectFile& project = *source->project;
    if (project.kind != target.kind || project.source_language != target.source_language ||
        project.target_language != target.target_language)
        return nullptr;
    return source;
}

DROP_EFFECT tree_drop_effect(bool same_project, DROP_KEYS keys, bool onto_own_folder) {
    if (keys.ctrl && keys.shift) return DROP_EFFECT::none;
    if (!same_project) return keys.shift ? DROP_EFFECT::none : DROP_EFFECT::copy;
    // Tested before the own-folder case, so Ctrl over the document's own folder still copies.
    if (keys.ctrl) return DROP_EFFECT::copy;
    return onto_own_folder ? DROP_EFFECT::none : DROP_EFFECT::move;
}

DROP_PLACE drop_place(const CBaseFile* file, std::u16string_view label) {
    // The label counts only for items without a file; a folder that happens to be named "项目文件" is
    // judged by its kind.
    if (!file) return label == u"项目文件" ? DROP_PLACE::project_root : DROP_PLACE::none;
    switch (file->kind) {
    case NODE_FOLDER: return DROP_PLACE::the_item;
    case NODE_DATA_FILE:
    case NODE_ALIGN_FILE: return DROP_PLACE::item_parent;
    }
    return DROP_PLACE::none;
}

}  // namespace qelt
