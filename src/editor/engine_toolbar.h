#pragma once
// The vertical toolbar beside the machine-translation and language-model views, one button per
// row, with the commands of engine_commands.h.

#include <functional>
#include <span>

#include <wx/toolbar.h>

#include "editor/engine_commands.h"

namespace qelt {

class CEngineToolBar : public wxToolBar {
public:
    // The tools of the ids, in order, each enabled and not pressed; one per row, or side by side
    // with wxTB_HORIZONTAL. Clicks reach the parent as wxEVT_TOOL.
    CEngineToolBar(wxWindow* parent, std::span<const int> ids, long orientation = wxTB_VERTICAL);

    // One button wide.
    int bar_width() const;
    bool is_pressed(int id) const { return GetToolState(id); }

    // A key of one of the enabled commands among `ids` works it as a click does (a check button
    // changes state first) through `run` (command, Ctrl held); false for any other key.
    bool run_key(const wxKeyEvent& event, std::span<const int> ids, const std::function<void(int id, bool ctrl)>& run);
};

}  // namespace qelt
