/*
 * Builds a toolbar from a list of command ids and lets keys work its buttons as clicks do.
 */
#include "editor/engine_toolbar.h"

#include "grid/grid_resources.h"
#include "grid/wx_text.h"

namespace qelt {

CEngineToolBar::CEngineToolBar(wxWindow* parent, std::span<const int> ids, long orientation)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, orientation | wxTB_FLAT | wxTB_NODIVIDER) {
    wxImageList& icons = grid::engine_toolbar_icons();
    SetToolBitmapSize(wxSize(24, 24));
    for (const int id : ids) {
        const ENGINE_TOOL* tool = find_engine_tool(id);
        if (tool == nullptr)
            continue;
        const wxString tip = grid::utf8_to_wx(engine_tool_tip(*tool));
        AddTool(id, wxString(), icons.GetBitmap(tool->image), tip, tool->check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    Realize();
}

bool CEngineToolBar::run_key(const wxKeyEvent& event, std::span<const int> ids,
                             const std::function<void(int id, bool ctrl)>& run) {
    const int id = engine_command_for_key(ids, event.GetKeyCode(), event.AltDown(), event.ShiftDown());
    // A tool that is disabled or sits on another bar gives false, so a caller with two bars can
    // offer the key to the next one.
    if (id == 0 || !GetToolEnabled(id))
        return false;
    // ToggleTool sends no event; the state is changed by hand before run, which can then read the
    // new one through is_pressed.
    if (find_engine_tool(id)->check)
        ToggleTool(id, !is_pressed(id));
    run(id, event.ControlDown());
    return true;
}

int CEngineToolBar::bar_width() const {
    return GetBestSize().GetWidth();
}

}  // namespace qelt
