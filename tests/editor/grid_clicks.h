#pragma once
// Mouse clicks on the grids of the editor's panels, as the toolkit hands them to the grid's body.

#include <gtest/gtest.h>
#include <wx/event.h>

#include "grid/grid_view_ctrl.h"
#include "testing/ui.h"

namespace qelt::testing {

// Sends a double-click to the middle of a row of the grid's body.
inline void double_click_row(grid::CGridViewCtrl& view, int row, bool ctrl = false) {
    grid::GRID_RECT rect;
    ASSERT_TRUE(view.model().get_row_rect(rect, static_cast<std::size_t>(row)));
    wxMouseEvent event(wxEVT_LEFT_DCLICK);
    event.m_x = 10;
    event.m_y = (rect.top + rect.bottom) / 2;
    event.m_controlDown = ctrl;
    event.SetEventObject(&view.body());
    view.body().GetEventHandler()->ProcessEvent(event);
    pump_events();
}

}  // namespace qelt::testing
