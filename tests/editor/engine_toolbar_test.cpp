/*
 * Builds the toolbar in a real frame from a list of tool ids and compares its buttons with the
 * engine tools' own tips and kinds. It then checks the one-column shape and that toggling a tool
 * shows up as pressed.
 */
#include "editor/engine_toolbar.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "grid/wx_text.h"
#include "testing/ui.h"

namespace qelt {
namespace {

constexpr int mt_panel_tools[] = {ID_ENGINE_ENABLE,           ID_ENGINE_COPY,     ID_ENGINE_ADD, ID_ENGINE_DISPLAY_MODE,
                                  ID_ENGINE_TERM_REPLACEMENT, ID_ENGINE_PREVIOUS, ID_ENGINE_NEXT};

TEST(EngineToolBar, StacksItsToolsOneButtonWideWithTheirPicturesKindsAndTips) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "toolbar", wxDefaultPosition, wxSize(300, 500));
    auto* bar = new CEngineToolBar(frame, mt_panel_tools);
    frame->Show();
    testing::pump_events();

    // A wrong count ends the test before the loop asks for tools by position.
    ASSERT_EQ(bar->GetToolsCount(), std::size(mt_panel_tools));
    for (std::size_t position = 0; position < std::size(mt_panel_tools); ++position) {
        const int id = mt_panel_tools[position];
        SCOPED_TRACE(id);
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(position));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetId(), id);
        EXPECT_EQ(tool->GetShortHelp(), grid::utf8_to_wx(engine_tool_tip(*find_engine_tool(id))));
        EXPECT_EQ(tool->CanBeToggled(), find_engine_tool(id)->check);
        EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
        EXPECT_TRUE(bar->GetToolEnabled(id));
        EXPECT_FALSE(bar->is_pressed(id));
    }
    // One button wide, all of them one under another.
    const wxSize best = bar->GetBestSize();
    EXPECT_GE(bar->bar_width(), 24);
    EXPECT_LT(bar->bar_width(), 2 * 24 + 24);
    // Seven tools stacked at 24 or more each need a height of at least 168; a second column would
    // fall short of that.
    EXPECT_GE(best.GetHeight(), 7 * 24);
    bar->ToggleTool(ID_ENGINE_ENABLE, true);
    EXPECT_TRUE(bar->is_pressed(ID_ENGINE_ENABLE));
    frame->Destroy();
    // Destroying a frame is deferred in wxWidgets, so pending events are run to delete it together
    // with its child toolbar.
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
