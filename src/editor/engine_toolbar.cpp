#include "editor/engine_toolbar.h"

#include "grid/grid_resources.h"
#include "grid/wx_text.h"

namespace qelt {

CEngineToolBar::CEngineToolBar(wxWindow* parent, std::span<const int> ids)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                wxTB_VERTICAL | wxTB_FLAT | wxTB_NODIVIDER) {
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

int CEngineToolBar::bar_width() const {
    return GetBestSize().GetWidth();
}

}  // namespace qelt
