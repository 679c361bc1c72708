/*
 * Checks where CSplitterWindowImpl puts its bar and which percentage it gives back to save. The
 * window keeps a share of the pane area and derives the bar's position from it on resizes and
 * desktop changes; a finished drag or a double click sets a new share. The tests build a splitter
 * in a real frame, send it mouse, key and settings events and let the event loop run before they
 * look at positions. Others cover the share read from the layout table, the notices for desktop
 * settings and the repaints that draw the bar.
 */
#include "projectview/splitter_window.h"
#include "widgets/system_settings_watch.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <vector>

#include "grid/font_cache.h"
#include "testing/desktop_settings.h"
#include "testing/frame_wait.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using BAR = CSplitterWindowImpl::BAR;

// Owns one top-level frame per test and remembers the panes of the splitter made last. Tests that
// need a newly sized frame for each case destroy this one and put another in its place, which the
// destructor then cleans up.
class SplitterWindowTest : public ::testing::Test {
protected:
    // Destroying a top-level window only queues its deletion, so the events are pumped to have the
    // frame and its children gone before the next test.
    ~SplitterWindowTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    // A splitter filling the frame's client area with two plain panes.
    template <typename Splitter = CSplitterWindowImpl, typename... Args>
    Splitter* make_splitter(wxSize client, Args&&... args) {
        // Each call overwrites first and second, so they belong to the newest splitter. The frame
        // is sized after the splitter exists because the resize is what makes it fit its only
        // child, and the events are pumped so that positions can be read on return.
        auto* splitter = new Splitter(frame, std::forward<Args>(args)...);
        first = new wxPanel(splitter);
        second = new wxPanel(splitter);
        splitter->set_panes(first, second);
        frame->SetClientSize(client);
        frame->Show();
        testing::pump_events();
        return splitter;
    }

    // The pixel extent of the first pane along the bar's axis.
    static int first_extent(const wxWindow& pane, BAR bar) {
        return bar == BAR::vertical ? pane.GetSize().x : pane.GetSize().y;
    }

    // Works from the splitter's real pane area and minimum, so the tests do not depend on how wide
    // the theme makes the bar.
    static int expected_position(int percent, const CSplitterWindowImpl& splitter) {
        return splitter_bar_position(percent, splitter.pane_area(), splitter.GetMinimumPaneSize());
    }

    // Drags the bar with the mouse events the toolkit gets from the pointer; without release the
    // button stays down at the target.
    static void drag_bar(CSplitterWindowImpl& splitter, int to, bool release = true) {
        // The press has to land on the bar to start a drag, so it aims at the middle: a bar at 350
        // that is 6 wide is taken at 353. The bar keeps its distance to the pointer, which is why
        // callers allow a difference of up to the bar's size.
        const int from = splitter.GetSashPosition() + splitter.GetSashSize() / 2;
        const bool vertical = splitter.GetSplitMode() == wxSPLIT_VERTICAL;
        const auto send = [&](wxEventType type, int along, bool down) {
            wxMouseEvent event(type);
            event.SetEventObject(&splitter);
            // Only the coordinate across the bar matters to the drag; 40 is just a point inside
            // the window on the other axis.
            event.m_x = vertical ? along : 40;
            event.m_y = vertical ? 40 : along;
            event.m_leftDown = down;
            splitter.GetEventHandler()->ProcessEvent(event);
        };
        // The order matters: the press starts the drag, a move halfway and one to the target carry
        // the bar along, and the release ends it.
        send(wxEVT_LEFT_DOWN, from, true);
        send(wxEVT_MOTION, (from + to) / 2, true);
        send(wxEVT_MOTION, to, true);
        if (release) send(wxEVT_LEFT_UP, to, false);
        testing::pump_events();
    }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "splitter");
    wxPanel* first = nullptr;
    wxPanel* second = nullptr;
};

TEST_F(SplitterWindowTest, BarStartsAtTheShareOfThePaneArea) {
    struct Case {
        BAR bar;
        int percent;
        wxSize client;
    };
    const Case cases[] = {
        {BAR::vertical, 35, {1000, 300}}, {BAR::horizontal, 80, {400, 700}}, {BAR::vertical, 50, {641, 200}},
        {BAR::horizontal, 0, {300, 500}}, {BAR::vertical, 100, {500, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.percent << "% of " << c.client.x << "x" << c.client.y);
        CSplitterWindowImpl* splitter = make_splitter(c.client, c.bar, c.percent);
        ASSERT_GT(splitter->pane_area(), 0);
        EXPECT_EQ(splitter->GetSashPosition(), expected_position(c.percent, *splitter));
        EXPECT_EQ(first_extent(*first, c.bar), splitter->GetSashPosition());
        // Compared with the share of the real position and not with the case's percentage, as a
        // bar stands on whole pixels.
        EXPECT_EQ(splitter->percent_to_save(), splitter_percent_to_save(splitter->GetSashPosition(), splitter->pane_area()));
        EXPECT_TRUE(splitter->layout_key().empty());
        // The frame fits a child to its client area only while it has just one, so the old
        // splitter has to go before the next case adds its own.
        splitter->Destroy();
    }
}

TEST_F(SplitterWindowTest, ResizingKeepsTheShare) {
    CSplitterWindowImpl* splitter = make_splitter({500, 800}, BAR::horizontal, 80);
    // The sizes shrink, grow to an odd number and return to the start. A share worked out again
    // from the rounded position at every step could drift, so 80 is expected exactly each time.
    const wxSize sizes[] = {{500, 400}, {700, 1111}, {300, 123}, {500, 800}};
    for (const wxSize size : sizes) {
        SCOPED_TRACE(size.y);
        frame->SetClientSize(size);
        testing::pump_events();
        EXPECT_EQ(splitter->GetSashPosition(), expected_position(80, *splitter));
        EXPECT_EQ(splitter->percent_to_save(), 80);
    }
}

// A new theme, interface font or screen resolution (one notice for all three) lays the panes out
// again from the bar's share.
TEST_F(SplitterWindowTest, DesktopSettingChangesPlaceTheBarFromItsShareAgain) {
    CSplitterWindowImpl* splitter = make_splitter({600, 300}, BAR::vertical, 35);
    const int at_share = splitter->GetSashPosition();
    // The toolkit's own placement leaves the share alone: the bar is off its share until the notice.
    splitter->wxSplitterWindow::SetSashPosition(20);
    // Makes sure that the bar really left its share; otherwise the checks after the notice would
    // pass without anything having been done.
    ASSERT_EQ(first->GetSize().x, 20);
    wxSysColourChangedEvent notice;
    frame->GetEventHandler()->ProcessEvent(notice);
    EXPECT_EQ(splitter->GetSashPosition(), at_share);
    EXPECT_EQ(first->GetSize().x, at_share);
    EXPECT_EQ(splitter->percent_to_save(), 35);
}

// The desktop announces a new font or resolution only on its settings object; each change reaches a
// watching window once, as the notice the toolkit gives for a new theme.
TEST_F(SplitterWindowTest, FontAndResolutionChangesReachWatchingWindowsOnce) {
    auto* window = new wxPanel(frame);
    frame->Show();
    int notices = 0;
    on_system_settings_changed(*window, [&] { ++notices; });
    testing::pump_events();
    // The notice comes through the event queue; each change brings exactly one.
    const auto notices_reach = [&](int count) {
        // Waits until the count is reached or ten seconds are over, then handles what is still
        // queued. A surplus notice thus raises the returned number above the expected one and
        // fails the comparison.
        testing::pump_until([&] { return notices >= count; }, std::chrono::seconds(10));
        testing::pump_events();
        return notices;
    };
    {
        // Setting the font is the first change, and leaving the block, which puts the old font
        // back, is the second. The resolution below gives the third and fourth in the same way.
        testing::CDesktopFont font("Sans 17");
        EXPECT_EQ(notices_reach(1), 1);
    }
    EXPECT_EQ(notices_reach(2), 2);
    {
        testing::CDesktopResolution resolution(144);
        EXPECT_EQ(notices_reach(3), 3);
    }
    EXPECT_EQ(notices_reach(4), 4);
}

TEST_F(SplitterWindowTest, DraggedBarSetsTheShareThatResizingKeeps) {
    CSplitterWindowImpl* splitter = make_splitter({1000, 300}, BAR::vertical, 35);
    // A quarter of the pane area should be saved as about 25 percent.
    const int target = splitter->pane_area() / 4;
    drag_bar(*splitter, target);
    ASSERT_NEAR(splitter->GetSashPosition(), target, splitter->GetSashSize());
    const int saved = splitter->percent_to_save();
    EXPECT_EQ(saved, splitter_percent_to_save(splitter->GetSashPosition(), splitter->pane_area()));
    EXPECT_NEAR(saved, 25, 1);

    const int dragged = splitter->GetSashPosition();
    const int area = splitter->pane_area();
    frame->SetClientSize(2000 + splitter->GetSashSize(), 300);
    testing::pump_events();
    // The exact share of the drag is kept, not the rounded percentage. With the bar at 250 in an
    // area of 1000, an area of 2000 gives 2 * 250 * 1000 / 1000 = 500; the division by the old
    // area comes last so that little is lost to rounding.
    EXPECT_NEAR(splitter->GetSashPosition(), 2 * dragged * (splitter->pane_area() / 2) / area, 1);
}

// The arrow keys across the bar move a dragged bar by 10 pixels; the drag then goes on from there
// and Escape still puts the bar back where the drag began. Keys along the bar do nothing.
TEST_F(SplitterWindowTest, ArrowKeysAcrossTheBarMoveADraggedBarByTenPixels) {
    struct Case {
        BAR bar;
        int key;
        int step;
    };
    // Each bar gets both keys across it and one along it, for which the step is 0.
    const Case cases[] = {{BAR::vertical, WXK_LEFT, -10}, {BAR::vertical, WXK_RIGHT, 10},
                          {BAR::vertical, WXK_UP, 0},     {BAR::horizontal, WXK_UP, -10},
                          {BAR::horizontal, WXK_DOWN, 10}, {BAR::horizontal, WXK_RIGHT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CSplitterWindowImpl* splitter = make_splitter({1000, 600}, c.bar, 60);
        splitter->SetSize(frame->GetClientSize());  // the frame kept its size, so it lays out nothing
        testing::pump_events();
        const int start = splitter->GetSashPosition();
        const int target = splitter->pane_area() / 3;
        // The button stays down, so the drag is still going on and the splitter holds the mouse
        // capture when the keys arrive.
        drag_bar(*splitter, target, false);
        const int dragged = splitter->GetSashPosition();
        ASSERT_NEAR(dragged, target, splitter->GetSashSize());
        const auto press = [&](int code) {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = code;
            key.SetEventObject(first);
            first->GetEventHandler()->ProcessEvent(key);
            testing::pump_events();
        };
        press(c.key);
        press(c.key);
        // Two presses show that the steps add up: a vertical bar dragged to 330 stands at 310
        // after two left arrows.
        EXPECT_EQ(splitter->GetSashPosition(), dragged + 2 * c.step);
        EXPECT_TRUE(splitter->HasCapture());
        // The mouse still where it was: the bar stays where the keys put it.
        wxMouseEvent motion(wxEVT_MOTION);
        // The pointer reports the very point where the drag left it. The keys must therefore also
        // have shifted the distance between pointer and bar, or this move would pull the bar back
        // by the 20 pixels.
        motion.SetEventObject(splitter);
        const bool vertical = c.bar == BAR::vertical;
        motion.m_x = vertical ? target : 40;
        motion.m_y = vertical ? 40 : target;
        motion.m_leftDown = true;
        splitter->GetEventHandler()->ProcessEvent(motion);
        testing::pump_events();
        EXPECT_NEAR(splitter->GetSashPosition(), dragged + 2 * c.step, 1);
        press(WXK_ESCAPE);
        // Escape goes back to the place before the drag, undoing the mouse's part and the keys'
        // part together.
        EXPECT_EQ(splitter->GetSashPosition(), start);
        EXPECT_FALSE(splitter->HasCapture());
        // A fresh frame for the next bar: a frame sizes its one child only as it is resized.
        frame->Destroy();
        testing::pump_events();
        frame = new wxFrame(nullptr, wxID_ANY, "splitter");
    }
}

TEST_F(SplitterWindowTest, EscapeDuringADragPutsTheBarBackAndEnterKeepsIt) {
    struct Case {
        int key;
        bool kept;
    };
    // Both keys end the drag and release the mouse; they differ in whether the dragged position
    // becomes the new share.
    const Case cases[] = {{WXK_ESCAPE, false}, {WXK_RETURN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CSplitterWindowImpl* splitter = make_splitter({1000, 300}, BAR::vertical, 60);
        const int start = splitter->GetSashPosition();
        const int target = splitter->pane_area() / 5;
        drag_bar(*splitter, target, false);
        ASSERT_NEAR(splitter->GetSashPosition(), target, splitter->GetSashSize());
        const int dragged = splitter->GetSashPosition();

        // The key reaches the pane that has the keyboard, not the splitter.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetEventObject(first);
        first->GetEventHandler()->ProcessEvent(key);
        testing::pump_events();
        EXPECT_FALSE(splitter->HasCapture());
        EXPECT_EQ(splitter->GetSashPosition(), c.kept ? dragged : start);
        // After Escape the share is the original 60; after Enter it is worked out from the place
        // the bar was dragged to.
        EXPECT_EQ(splitter->percent_to_save(), c.kept ? splitter_percent_to_save(dragged, splitter->pane_area()) : 60);

        // Later keys and moves of the mouse no longer move the bar.
        const int settled = splitter->GetSashPosition();
        // The same key and a move with the button still down are sent again. Without a drag
        // neither may have an effect, even though the move is 100 pixels past the target.
        first->GetEventHandler()->ProcessEvent(key);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.m_x = target + 100;
        motion.m_y = 40;
        motion.m_leftDown = true;
        splitter->GetEventHandler()->ProcessEvent(motion);
        testing::pump_events();
        EXPECT_EQ(splitter->GetSashPosition(), settled);
        splitter->Destroy();
    }
}

TEST_F(SplitterWindowTest, DoubleClickMovesTheBarToTheMiddleAndKeepsBothPanes) {
    CSplitterWindowImpl* splitter = make_splitter({800, 300}, BAR::vertical, 15);
    // The event is sent as the toolkit would send it, without real clicks. The toolkit's own
    // answer to a double click can be to close a pane, hence the check that the window is still
    // split.
    wxSplitterEvent click(wxEVT_SPLITTER_DOUBLECLICKED, splitter);
    splitter->GetEventHandler()->ProcessEvent(click);
    testing::pump_events();
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSashPosition(), expected_position(50, *splitter));
    EXPECT_EQ(splitter->percent_to_save(), 50);
}

TEST_F(SplitterWindowTest, ANestedSplittersBarLeavesTheOuterShareAlone) {
    CSplitterWindowImpl* outer = make_splitter({900, 600}, BAR::horizontal, 60);
    // The inner splitter sits inside the outer one's first pane. Splitter events travel up to
    // parent windows, so the outer one also gets to see the inner bar's events and must not take
    // them for its own.
    auto* inner = new CSplitterWindowImpl(first, BAR::vertical, 30);
    inner->set_panes(new wxPanel(inner), new wxPanel(inner));
    // The pane is a plain panel without a sizer, so nothing else gives the inner splitter a size.
    inner->SetSize(first->GetClientSize());
    testing::pump_events();
    drag_bar(*inner, inner->pane_area() / 2);
    EXPECT_NEAR(inner->percent_to_save(), 50, 1);
    EXPECT_EQ(outer->percent_to_save(), 60);
    // Halving the height makes the outer splitter place its bar anew, which would show a share
    // spoiled by the inner drag.
    frame->SetClientSize(900, 300);
    testing::pump_events();
    EXPECT_EQ(outer->GetSashPosition(), expected_position(60, *outer));
}

TEST_F(SplitterWindowTest, ASinglePaneHasNoShareToSaveUntilSplitAgain) {
    CSplitterWindowImpl* splitter = make_splitter({600, 400}, BAR::horizontal, 42);
    splitter->set_single_pane(first);
    testing::pump_events();
    EXPECT_FALSE(splitter->IsSplit());
    EXPECT_EQ(first->GetSize(), splitter->GetClientSize());
    // With one pane there is no bar to measure, and -1 says so. The 42 is still remembered and
    // returns with the second pane.
    EXPECT_EQ(splitter->percent_to_save(), -1);
    splitter->set_panes(first, second);
    testing::pump_events();
    EXPECT_EQ(splitter->percent_to_save(), 42);
}

TEST_F(SplitterWindowTest, TheShareComesFromTheLayoutTable) {
    testing::TestHome home;
    CSettingsStore settings;
    grid::CFontCache& cache = grid::create_font_cache(settings);
    cache.set_layout_value("aux_panel", 150);
    cache.set_layout_value("translation_view", static_cast<std::uint32_t>(-1));
    struct Case {
        SPLITTER_LAYOUT layout;
        int percent;
    };
    // The stored 150 is held to 100 and the stored -1 to 0, so a share stays within 0 to 100.
    // Nothing was stored for the dictionary view, which therefore gets its own default of 10.
    const Case cases[] = {{AUX_PANEL_LAYOUT, 100}, {TRANSLATION_VIEW_LAYOUT, 0}, {DICTIONARY_VIEW_LAYOUT, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.key);
        EXPECT_EQ(stored_splitter_percent(c.layout), c.percent);
        CSplitterWindowImpl splitter_of_key(frame, BAR::vertical, c.layout);
        EXPECT_EQ(splitter_of_key.layout_key(), c.layout.key);
    }
    grid::destroy_font_cache();
    // With the font cache gone the stored 150 can no longer be read, and the layout's default of
    // 35 is used.
    EXPECT_EQ(stored_splitter_percent(AUX_PANEL_LAYOUT), 35);
}

// Counts the toolkit's drawings of the bar.
class CCountingSplitter final : public CSplitterWindowImpl {
public:
    using CSplitterWindowImpl::CSplitterWindowImpl;
    int bars_drawn = 0;

protected:
    // The base class still draws, so counting does not change what is shown.
    void DrawSash(wxDC& dc) override {
        ++bars_drawn;
        CSplitterWindowImpl::DrawSash(dc);
    }
};

TEST_F(SplitterWindowTest, TheBarIsDrawnWheneverARepaintReachesItAndOnlyThen) {
    for (const BAR bar : {BAR::vertical, BAR::horizontal}) {
        SCOPED_TRACE(bar == BAR::vertical ? "vertical" : "horizontal");
        auto* splitter = make_splitter<CCountingSplitter>(wxSize(600, 400), bar, 40);
        {
            // The frame wait is tied to this splitter, so its block closes before the frame is
            // destroyed below.
            testing::CFrameWait frames(*splitter);
            frames.quiet();
            const int at = splitter->GetSashPosition();
            const int size = splitter->GetSashSize();
            ASSERT_GT(size, 0);
            // Stretches across the bar's axis (from, length), each repainted over a part of the
            // window's other extent, all in one frame.
            struct STRETCH {
                int from;
                int length;
            };
            struct Case {
                const char* name;
                std::vector<STRETCH> stretches;
                bool drawn;
            };
            // With the bar at 240 and 5 wide it covers 240 to 244. The one-pixel case repaints
            // 244, and {10, 240} runs from 10 to 249 and so crosses it. The two separate stretches
            // leave it out, although a single rectangle around both would contain it: the decision
            // has to use the exact region to be repainted.
            const Case cases[] = {
                {"inside the first pane", {{0, at - 10}}, false},
                {"inside the second pane", {{at + size + 5, 50}}, false},
                {"a part of each pane", {{0, 20}, {at + size + 5, 50}}, false},
                {"one pixel of the bar", {{at + size - 1, 1}}, true},
                {"the first pane and the bar", {{10, at}}, true},
                {"the bar and the second pane", {{at + 1, 100}}, true},
                {"both panes", {{0, at + size + 20}}, true},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                // Reset for each case, so that drawings caused by the case before are not counted.
                splitter->bars_drawn = 0;
                // RefreshRect only marks an area for repainting, so all stretches of a case come
                // together in the paint of the next frame.
                for (const STRETCH& stretch : c.stretches)
                    splitter->RefreshRect(bar == BAR::vertical ? wxRect(stretch.from, 20, stretch.length, 100)
                                                               : wxRect(20, stretch.from, 100, stretch.length),
                                          false);
                frames.next_frame();
                // How often the bar is drawn within a frame is left open; it only matters whether
                // it was drawn at all.
                if (c.drawn)
                    EXPECT_GT(splitter->bars_drawn, 0);
                else
                    EXPECT_EQ(splitter->bars_drawn, 0);
            }
        }
        // A fresh frame for the next bar: a frame sizes its one child only as it is resized.
        frame->Destroy();
        testing::pump_events();
        frame = new wxFrame(nullptr, wxID_ANY, "splitter");
    }
}

}  // namespace
}  // namespace qelt
