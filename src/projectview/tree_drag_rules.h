#pragma once
// Dragging documents in the project tree: the 40-byte block a drag carries, and what a drop
// does where. The block holds addresses that mean something only inside the process that made
// it, so a reader checks it field by field and the tree confirms every address against the
// projects that are open before it follows one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CBaseFile;
class CProjectFile;

// The carried block, little-endian: marker, process id, then the source tree, project and item
// as addresses, and flags that are 0 (a non-zero value would let a drag between projects move).
struct TREE_DRAG_DATA {
    static constexpr std::size_t size = 40;
    static constexpr std::uint32_t valid_marker = 1;

    std::uint32_t marker = valid_marker;
    std::uint32_t process_id = 0;
    std::uint64_t source_tree = 0;
    std::uint64_t project = 0;
    std::uint64_t item = 0;
    std::uint64_t flags = 0;

    bool operator==(const TREE_DRAG_DATA&) const = default;
};

std::string write_tree_drag_data(const TREE_DRAG_DATA& data);
// The block when it has at least 40 bytes, the valid marker, the given process id and a project.
std::optional<TREE_DRAG_DATA> read_tree_drag_data(std::string_view bytes, std::uint32_t process_id);
std::uint32_t current_process_id();

// A project open in this process, as a drop target finds it: its project, its tree, and a test
// whether an address is one of its tree's nodes (compared, never followed).
struct OPEN_PROJECT {
    CProjectFile* project = nullptr;
    std::uint64_t tree = 0;
    std::function<bool(std::uint64_t node)> has_node;
};

// The projects open in this process; windows add themselves when their tree exists and leave
// when it goes. Used on the window thread only.
class COpenProjects {
public:
    static COpenProjects& instance();
    void add(OPEN_PROJECT project);
    void remove(const CProjectFile& project);
    // The open project at the address, none when no open project is there.
    const OPEN_PROJECT* find(std::uint64_t project) const;

private:
    std::vector<OPEN_PROJECT> projects_;
};

// The open project the block comes from when its item is a node of that project's tree and the
// project has the target's kind and languages; none otherwise. Only the addresses of open
// projects are followed.
const OPEN_PROJECT* confirm_tree_drag(const TREE_DRAG_DATA& data, const CProjectFile& target,
                                      const COpenProjects& open = COpenProjects::instance());

enum class DROP_EFFECT : std::uint8_t { none, copy, move };

struct DROP_KEYS {
    bool ctrl = false;
    bool shift = false;
};

// What a drop over a folder does. In one project a plain drag moves (Shift too) and Ctrl copies;
// a move onto the folder that already holds the document does nothing. Between projects only a
// copy exists: Shift, which asks for a move, is refused. Ctrl with Shift asks for a link, which a
// tree never offers.
DROP_EFFECT tree_drop_effect(bool same_project, DROP_KEYS keys, bool onto_own_folder);

// Where a drop on an item goes.
enum class DROP_PLACE : std::uint8_t {
    none,            // the project dictionary, the project memory, anything else
    the_item,        // a folder: into it
    item_parent,     // a document: into its folder
    project_root,    // "项目文件": into the root folder
};
// The item's file (null for the top items) and its label.
DROP_PLACE drop_place(const CBaseFile* file, std::u16string_view label);

}  // namespace qelt
