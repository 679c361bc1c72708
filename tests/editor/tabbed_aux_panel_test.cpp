/*
 * Drives the side panel and its tab strip inside a real, shown frame and checks that the strip,
 * the selected tab and the visible page stay in step. Each test creates its panel as a child of
 * the fixture's frame, so the frame's destruction takes the panel along. Geometry is read only
 * after a sizing call and a round of the event loop, so that the layout has settled. Mouse input
 * is handed straight to the strip, while changes of font and resolution arrive from the desktop
 * and are waited for.
 */
#include "editor/tabbed_aux_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "project/project_file.h"
#include "testing/desktop_settings.h"
#include "testing/ui.h"
#include "widgets/folder_tab_ctrl.h"

namespace qelt {
namespace {

// A side panel whose pages are added by the test, one at a time.
class CBarePanel final : public CTabbedAuxPanelImpl {
public:
    // Hands the base the right panel's tabs but adds no page, so a test can look at the panel
    // while it is still empty.
    explicit CBarePanel(wxWindow* parent) : CTabbedAuxPanelImpl(parent, aux_right_tabs()) {}
};

class TabbedAuxPanelTest : public ::testing::Test {
protected:
    TabbedAuxPanelTest() {
        frame->SetClientSize(600, 300);
        frame->Show();
    }
    ~TabbedAuxPanelTest() override {
        // Destroy() only marks a top-level window for deletion, so the events are pumped here,
        // while the project the panels were built with still exists; the members go after this
        // body.
        frame->Destroy();
        testing::pump_events();
    }

    // The event goes through the window's handlers at once, without a real pointer. Only a
    // left-down event reports the button as held, so a motion is not taken for a drag and a
    // left-up shows the button released.
    static void send_mouse(wxWindow& window, wxEventType type, wxPoint at) {
        wxMouseEvent event(type);
        event.SetEventObject(&window);
        event.SetPosition(at);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        window.GetEventHandler()->ProcessEvent(event);
        testing::pump_events();
    }

    static wxPoint centre_of_tab(const CFolderTabCtrl& strip, int index) {
        const wxRect rect = strip.tab_rect(index);
        return {rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2};
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "side panel");
};

TEST_F(TabbedAuxPanelTest, StripAppearsAtTheBottomWithTheFirstTab) {
    auto* panel = new CBarePanel(frame);
    frame->SendSizeEvent();
    testing::pump_events();
    EXPECT_EQ(panel->tab_area_height(), 0);
    EXPECT_FALSE(panel->strip().IsShown());
    EXPECT_EQ(panel->active_page(), nullptr);

    auto* page = new wxPanel(panel);
    panel->add_page(page, "记忆库");
    testing::pump_events();
    const CFolderTabCtrl& strip = panel->strip();
    EXPECT_TRUE(strip.IsShown());
    EXPECT_EQ(panel->tab_area_height(), tab_area_height(strip.line_height()));
    // Measured on the screen, the strip's text is as high as on its own window.
    EXPECT_EQ(strip.line_height(), strip.GetCharHeight());
    const wxSize client = panel->GetClientSize();
    // Strip and page split the client area without gap or overlap: in a 600 by 300 panel with a
    // strip 24 high, the strip starts at y = 276 and the page is 276 high.
    EXPECT_EQ(strip.GetRect(), wxRect(0, client.y - panel->tab_area_height(), client.x, panel->tab_area_height()));
    EXPECT_EQ(panel->active_page(), page);
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->GetRect(), wxRect(0, 0, client.x, client.y - panel->tab_area_height()));
}

// A new interface font or screen resolution makes the strip as high as its new font needs and its
// tabs as wide as their texts, with the pages above it.
TEST_F(TabbedAuxPanelTest, StripFollowsTheDesktopFontAndResolution) {
    auto* panel = new CTabbedAuxRightPanel(frame, *project);
    frame->SendSizeEvent();
    testing::pump_events();
    const CFolderTabCtrl& strip = panel->strip();
    const int height_before = panel->tab_area_height();
    const int tab_width_before = strip.tab_rect(0).width;
    // The desktop's notice comes through the event queue.
    const auto settles_at = [&](auto condition) { return testing::pump_until(condition, std::chrono::seconds(10)); };
    const auto expect_laid_out_for_the_font = [&] {
        EXPECT_EQ(panel->tab_area_height(), tab_area_height(strip.line_height()));
        const wxSize client = panel->GetClientSize();
        EXPECT_EQ(strip.GetRect(), wxRect(0, client.y - panel->tab_area_height(), client.x, panel->tab_area_height()));
        EXPECT_EQ(panel->active_page()->GetRect(), wxRect(0, 0, client.x, client.y - panel->tab_area_height()));
    };
    {
        testing::CDesktopFont font("Sans 20");
        ASSERT_TRUE(settles_at([&] { return panel->tab_area_height() > height_before; }));
        EXPECT_GT(strip.tab_rect(0).width, tab_width_before);
        expect_laid_out_for_the_font();
        testing::save_screenshot(*frame, "side_panel_large_font");
    }
    // The font guard ended with the block above. Its effect must be gone before the next block, or
    // the wait there for a height above height_before would succeed on the large font alone.
    ASSERT_TRUE(settles_at([&] { return panel->tab_area_height() == height_before; }));
    EXPECT_EQ(strip.tab_rect(0).width, tab_width_before);
    {
        testing::CDesktopResolution resolution(192);
        ASSERT_TRUE(settles_at([&] { return panel->tab_area_height() > height_before; }));
        expect_laid_out_for_the_font();
    }
    ASSERT_TRUE(settles_at([&] { return panel->tab_area_height() == height_before; }));
    expect_laid_out_for_the_font();
}

TEST_F(TabbedAuxPanelTest, ClickingATabShowsItsPageAlone) {
    auto* panel = new CTabbedAuxRightPanel(frame, *project);
    frame->SendSizeEvent();
    testing::pump_events();
    CFolderTabCtrl& strip = panel->strip();
    ASSERT_EQ(strip.tab_count(), 4);
    const char* texts[] = {"记忆库", "片段搜索", "词典", "AI助手"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(strip.tab_text(i), wxString::FromUTF8(texts[i]));

    int changes = 0;
    panel->Bind(EVT_FOLDER_TAB_CHANGED, [&](wxBookCtrlEvent& event) {
        EXPECT_EQ(event.GetOldSelection(), 0);
        EXPECT_EQ(event.GetSelection(), 2);
        ++changes;
    });
    wxWindow* first = panel->active_page();
    send_mouse(strip, wxEVT_LEFT_DOWN, centre_of_tab(strip, 2));
    EXPECT_EQ(panel->selected_tab(), 2);
    EXPECT_EQ(changes, 1);
    wxWindow* shown = panel->active_page();
    EXPECT_NE(shown, first);
    EXPECT_TRUE(shown->IsShown());
    EXPECT_FALSE(first->IsShown());
    EXPECT_EQ(shown->GetSize(), first->GetSize());

    // A click on the selected tab changes nothing.
    send_mouse(strip, wxEVT_LEFT_DOWN, centre_of_tab(strip, 2));
    EXPECT_EQ(changes, 1);
    // Beside the last tab there is nothing to click.
    const wxRect last = strip.tab_rect(3);
    // GetRight() is the tab's last pixel column, so the point lies five columns past the tab, yet
    // still at the height of the strip.
    send_mouse(strip, wxEVT_LEFT_DOWN, {last.GetRight() + 5, last.GetTop() + 3});
    EXPECT_EQ(panel->selected_tab(), 2);
}

TEST_F(TabbedAuxPanelTest, AClickOnATabGivesItsPageTheKeyboard) {
    auto* elsewhere = new wxTextCtrl(frame, wxID_ANY);
    auto* panel = new CBarePanel(frame);
    auto* first = new wxTextCtrl(panel, wxID_ANY);
    auto* second = new wxTextCtrl(panel, wxID_ANY);
    panel->add_page(first, "记忆库");
    panel->add_page(second, "片段搜索");
    // A frame stretches a child over its client area only when that child is its only one. With
    // the text control beside it, the panel has to be sized by hand.
    panel->SetSize(0, 40, 600, 260);
    testing::pump_events();
    frame->Raise();
    elsewhere->SetFocus();
    testing::pump_events();
    // Whether the frame gets the focus is up to the desktop. Without it the checks below would
    // tell nothing about the panel.
    if (wxWindow::FindFocus() != elsewhere) GTEST_SKIP() << "the display keeps the focus with another window";

    struct Case {
        int tab;
        wxWindow* focused;
    };
    const Case cases[] = {{0, first}, {1, second}};
    CFolderTabCtrl& strip = panel->strip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // The focus is moved away before each click, so a focus left over from the preceding case
        // cannot satisfy the check.
        elsewhere->SetFocus();
        testing::pump_events();
        send_mouse(strip, wxEVT_LEFT_DOWN, centre_of_tab(strip, c.tab));
        send_mouse(strip, wxEVT_LEFT_UP, centre_of_tab(strip, c.tab));
        EXPECT_EQ(wxWindow::FindFocus(), c.focused);
    }
}

TEST_F(TabbedAuxPanelTest, AVetoedChangeKeepsTheShownPage) {
    auto* panel = new CTabbedAuxLeftPanel(frame, *project);
    frame->SendSizeEvent();
    testing::pump_events();
    // Vetoing the changing event must stop the switch before anything moves: select_tab(1) returns
    // false, and tab 0 and its page stay.
    panel->Bind(EVT_FOLDER_TAB_CHANGING, [](wxBookCtrlEvent& event) { event.Veto(); });
    wxWindow* shown = panel->active_page();
    EXPECT_FALSE(panel->select_tab(1));
    EXPECT_EQ(panel->selected_tab(), 0);
    EXPECT_EQ(panel->active_page(), shown);
    EXPECT_FALSE(panel->select_tab(2));
    EXPECT_FALSE(panel->select_tab(-1));
}

TEST_F(TabbedAuxPanelTest, TheTabUnderTheMouseIsHot) {
    auto* panel = new CTabbedAuxRightPanel(frame, *project);
    frame->SendSizeEvent();
    testing::pump_events();
    CFolderTabCtrl& strip = panel->strip();
    EXPECT_EQ(strip.hot_tab(), -1);
    send_mouse(strip, wxEVT_MOTION, centre_of_tab(strip, 3));
    EXPECT_EQ(strip.hot_tab(), 3);
    // -1 stands for no hot tab. Leaving the window has to bring it back, so the screenshot below
    // is taken with no tab hot.
    send_mouse(strip, wxEVT_LEAVE_WINDOW, {-1, -1});
    EXPECT_EQ(strip.hot_tab(), -1);
    const auto path = testing::save_screenshot(*panel, "side_panel_tabs");
    EXPECT_FALSE(path.empty());
}

}  // namespace
}  // namespace qelt
