#pragma once
// The vertical toolbar beside the machine-translation and language-model views, one button per
// row, with the commands of engine_commands.h.

#include <span>

#include <wx/toolbar.h>

#include "editor/engine_commands.h"

namespace qelt {

class CEngineToolBar : public wxToolBar {
public:
    // The tools of the ids, in order, each enabled and not pressed. Clicks reach the parent as
    // wxEVT_TOOL.
    CEngineToolBar(wxWindow* parent, std::span<const int> ids);

    // One button wide.
    int bar_width() const;
    bool is_pressed(int id) const { return GetToolState(id); }
};

}  // namespace qelt
