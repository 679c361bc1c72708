// A dragged block from outside the program (any program can offer data in the tree's format on
// the display) read against an open project, as a project tree does when a drag enters it. The
// block's addresses must be compared with the open project's and its nodes', never followed: the
// fuzzer's bytes name addresses anywhere.

#include "project/project_file.h"
#include "projectview/tree_drag_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// An open project whose tree has a few nodes; the inputs may guess their addresses.
struct OPEN_PROJECT_FIXTURE {
    qelt::CProjectFile project;
    std::array<int, 4> nodes{};
    qelt::COpenProjects open;

    OPEN_PROJECT_FIXTURE() {
        project.source_language = 2;
        project.target_language = 1;
        open.add({&project, 1, [this](std::uint64_t address) {
                      for (const int& node : nodes)
                          if (reinterpret_cast<std::uintptr_t>(&node) == address) return true;
                      return false;
                  }});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OPEN_PROJECT_FIXTURE fixture;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Half of the inputs carry this process's id and the project's address, so the checks past
    // them are reached too.
    if (size >= qelt::TREE_DRAG_DATA::size && (data[0] & 1)) {
        const std::uint32_t id = qelt::current_process_id();
        const std::uint64_t project = reinterpret_cast<std::uintptr_t>(&fixture.project);
        bytes[0] = 1;
        for (int i = 1; i < 4; ++i) bytes[i] = 0;
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(id >> (8 * i));
        for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<char>(project >> (8 * i));
    }
    const std::optional<qelt::TREE_DRAG_DATA> block = qelt::read_tree_drag_data(bytes, qelt::current_process_id());
    if (block) qelt::confirm_tree_drag(*block, fixture.project, fixture.open);
    return 0;
}
