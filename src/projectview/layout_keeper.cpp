/*
 * Searches a window tree depth first, a parent before its children, and goes on below keepers that
 * give no value for the key.
 */
#include "projectview/layout_keeper.h"

#include <wx/window.h>

namespace qelt {

std::optional<int> read_live_layout(const wxWindow& root, std::string_view key) {
    if (const auto* keeper = dynamic_cast<const CLayoutKeeper*>(&root)) {
        if (std::optional<int> value = keeper->layout_value(key)) return value;
    }
    for (const wxWindow* child : root.GetChildren()) {
        if (std::optional<int> value = read_live_layout(*child, key)) return value;
    }
    return std::nullopt;
}

}  // namespace qelt
