/*
 * Stores and walks the folder tree of a project. Each node writes its own kind first, so a folder
 * can look at the next kind, build the matching node and let it read its own entry from the shared
 * position. Writing and the modified state pass down through the children in the same way.
 */
#include "project/base_file.h"

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/image_io.h"
#include "project/project_io.h"

namespace qelt {

namespace {

std::unique_ptr<CBaseFile> new_node(std::uint16_t kind) {
    switch (kind) {
    case NODE_FOLDER: return std::make_unique<CFolder>();
    case NODE_DATA_FILE: return std::make_unique<CDataFile>();
    case NODE_ALIGN_FILE: return std::make_unique<CAlignFile>();
    default: return nullptr;
    }
}

}  // namespace

bool CFolder::read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) {
    return read_nested(project, data, size, position, 0);
}

// Entries are read depth first. The root has depth 0, so a folder at depth 256 may still hold
// documents, but a folder inside it makes the read fail.
bool CFolder::read_nested(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position,
                          int depth) {
    children.clear();
    CImageReader reader(data, size, position);
    std::uint16_t node_kind = 0;
    std::uint16_t count = 0;
    if (!reader.read(node_kind) || node_kind != NODE_FOLDER || !read_wide_string(reader, name) || !reader.read(count))
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t child_kind = 0;
        // The kind is only peeked, because the child's own read takes and checks it again.
        if (!peek_u16(data, size, position, child_kind))
            return false;
        std::unique_ptr<CBaseFile> child = new_node(child_kind);
        if (!child)
            return false;
        CBaseFile& node = *child;
        children.push_back(std::move(child));
        const bool read = child_kind == NODE_FOLDER
                              ? depth < max_depth &&
                                    static_cast<CFolder&>(node).read_nested(project, data, size, position, depth + 1)
                              : node.read(project, data, size, position);
        if (!read)
            return false;
        node.parent = this;
    }
    return true;
}

bool CFolder::write(const CProjectFile& project, std::FILE* stream) const {
    // Checked before anything is written: cast to u16, a count of 65,536 would be stored as 0.
    if (children.size() > max_children)
        return false;
    if (!write_field(stream, static_cast<std::uint16_t>(NODE_FOLDER)) || !write_wide_string(stream, name) ||
        !write_field(stream, static_cast<std::uint16_t>(children.size())))
        return false;
    for (const auto& child : children) {
        if (!child->write(project, stream))
            return false;
    }
    return true;
}

void CFolder::clear_modified() {
    modified = false;
    for (auto& child : children)
        child->clear_modified();
}

// A change anywhere below counts as a change here, so add_child need not mark the folders above.
bool CFolder::is_modified() const {
    if (modified)
        return true;
    for (const auto& child : children) {
        if (child->is_modified())
            return true;
    }
    return false;
}

bool CFolder::add_child(std::unique_ptr<CBaseFile> child) {
    if (!child || children.size() >= max_children)
        return false;
    child->parent = this;
    children.push_back(std::move(child));
    modified = true;
    return true;
}

}  // namespace qelt
