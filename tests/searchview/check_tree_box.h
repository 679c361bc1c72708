#pragma once
// Where the tree of checks of the quality-check window draws an item's box, for the tests and
// benchmarks that click it.

#include <wx/gdicmn.h>

#include <optional>
#include <string_view>

#include "searchview/qa_check_tree_view.h"
#include "testing/ui.h"

namespace qelt::testing {

// A point on the box beside the item's label, the item scrolled into view first; none when the
// tree has no such item or draws no box beside it.
inline std::optional<wxPoint> check_box_point(CCheckTreeView& tree, std::string_view label) {
    const wxTreeItemId item = tree.item_of(label);
    if (!item.IsOk()) return std::nullopt;
    tree.EnsureVisible(item);
    pump_events();
    wxRect text;
    if (!tree.GetBoundingRect(item, text, true)) return std::nullopt;
    // The state picture stands just left of the label; find it by hit test.
    for (int x = text.GetLeft() - 1; x > text.GetLeft() - 60 && x >= 0; --x) {
        int flags = 0;
        const wxPoint point(x, text.GetTop() + text.height / 2);
        if (tree.HitTest(point, flags) == item && (flags & wxTREE_HITTEST_ONITEMSTATEICON) != 0) return point;
    }
    return std::nullopt;
}

}  // namespace qelt::testing
