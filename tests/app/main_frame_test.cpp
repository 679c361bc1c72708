#include "app/main_frame.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>

namespace qelt::app {
namespace {

TEST(MainFrame, ShowsWithTheProgramNameAndDraws) {
    auto* frame = new CMainFrame();
    frame->Show();
    testing::pump_events();

    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle().ToStdString(wxConvUTF8), kProgramName);
    EXPECT_EQ(frame->GetName(), "QELT_MainFrame");

    std::filesystem::path shot = testing::save_screenshot(*frame, "main_frame");
    ASSERT_FALSE(shot.empty());
    wxImage image(shot.string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), frame->GetClientSize());

    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt::app
