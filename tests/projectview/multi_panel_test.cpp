/*
 * Checks how a host window switches between its pages and how it passes a relay event on to its
 * parent. The first fixture puts two logging pages into a host and reads the shared log to see
 * which calls were made and in what order, including when a page refuses to end its edit. The
 * second puts a host inside a panel inside a frame and counts who hears the event. Both fixtures
 * need a running event loop and pump it after showing or destroying windows, so that pending
 * events are handled before a check.
 */
#include "projectview/multi_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include <wx/panel.h>

#include "testing/ui.h"

namespace qelt {
namespace {

// A page that logs every call the host makes and can refuse to end its edit.
class CLoggingPage final : public CSubPanelImpl {
public:
    // The page window starts hidden, because showing it is the host's job. The log is kept by
    // reference and must outlive the page.
    CLoggingPage(std::string name, wxWindow* host, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        auto* window = new wxPanel(host, wxID_ANY);
        window->Hide();
        set_page_window(window);
    }
    void activate() override { log_.push_back(name_ + ".activate"); }
    void deactivate() override { log_.push_back(name_ + ".deactivate"); }
    // Logs the call even when it refuses, so a test can see that the host asked.
    bool end_edit() override {
        log_.push_back(name_ + ".end_edit");
        return !refuse;
    }
    bool show(bool visible) override {
        log_.push_back(name_ + (visible ? ".show" : ".hide"));
        return CSubPanelImpl::show(visible);
    }

    bool refuse = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class MultiPanelTest : public ::testing::Test {
protected:
    MultiPanelTest() {
        frame->SetClientSize(400, 300);
        host = new CMultPanelImpl(frame);
        first = std::make_unique<CLoggingPage>("first", host, log);
        second = std::make_unique<CLoggingPage>("second", host, log);
        host->add_panel(first.get());
        host->add_panel(second.get());
        // Adds a page the host already has; the expected logs and the active page must be the same
        // as if it had been added once.
        host->add_panel(first.get());
        frame->Show();
        testing::pump_events();
    }
    // Destroying a frame is put off until the event loop is idle, hence the pumping. The page
    // objects are members and go only after this body, so they outlive their windows.
    ~MultiPanelTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host");
    CMultPanelImpl* host = nullptr;
    // Declared before the pages, so it is destroyed after them and their references stay valid.
    std::vector<std::string> log;
    std::unique_ptr<CLoggingPage> first;
    std::unique_ptr<CLoggingPage> second;
};

TEST_F(MultiPanelTest, SwitchingCallsThePagesInOrder) {
    ASSERT_TRUE(host->set_active_panel(first.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"first.activate", "first.show"}));
    log.clear();
    ASSERT_TRUE(host->set_active_panel(second.get()));
    // The old page ends its edit before anything else, while it can still refuse. The new page is
    // shown before the old one is hidden, so the host is not left without a visible page in
    // between.
    EXPECT_EQ(log, (std::vector<std::string>{"first.end_edit", "first.deactivate", "second.activate", "second.show",
                                             "first.hide"}));
    EXPECT_EQ(host->active_panel(), second.get());
    EXPECT_TRUE(second->get_window()->IsShown());
    EXPECT_FALSE(first->get_window()->IsShown());

    log.clear();
    // Choosing the page that is already active succeeds without a single call, so an open edit is
    // not ended for nothing.
    EXPECT_TRUE(host->set_active_panel(second.get()));
    EXPECT_TRUE(log.empty());
}

TEST_F(MultiPanelTest, ARefusingPageStaysShown) {
    ASSERT_TRUE(host->set_active_panel(first.get()));
    first->refuse = true;
    log.clear();
    EXPECT_FALSE(host->set_active_panel(second.get()));
    // A refusal ends the switch at once: the first page is not deactivated and the second hears
    // nothing.
    EXPECT_EQ(log, std::vector<std::string>{"first.end_edit"});
    EXPECT_EQ(host->active_panel(), first.get());
    EXPECT_TRUE(first->get_window()->IsShown());
    EXPECT_FALSE(second->get_window()->IsShown());
}

TEST_F(MultiPanelTest, HiddenPagesResizeWithTheHost) {
    ASSERT_TRUE(host->set_active_panel(first.get()));
    frame->SetClientSize(520, 410);
    testing::pump_events();
    const wxSize area = host->GetClientSize();
    // Two empty sizes would also compare equal, so the area must be real before the checks below
    // mean anything.
    ASSERT_FALSE(area.x <= 0 || area.y <= 0);
    EXPECT_EQ(first->get_window()->GetSize(), area);
    EXPECT_EQ(second->get_window()->GetSize(), area);
}

// The page objects survive the host and must notice that their windows are gone: the pointer
// becomes null and showing the page returns false.
TEST_F(MultiPanelTest, DestroyingTheHostDestroysThePageWindows) {
    host->Destroy();
    testing::pump_events();
    EXPECT_EQ(first->get_window(), nullptr);
    EXPECT_EQ(second->get_window(), nullptr);
    EXPECT_FALSE(first->show(true));
}

// A window inside a host asks it to tell its parent; the parent hears of it once, from the host,
// whichever way the asking event reached the host, and the relay climbs no further.
class SubPanelRelayTest : public ::testing::Test {
protected:
    SubPanelRelayTest() {
        host = new CMultPanelImpl(parent);
        page = new wxPanel(host, wxID_ANY);
        parent->Bind(EVT_SUB_PANEL_RELAY, [this](wxCommandEvent& event) {
            // Stores a copy, because the event itself lives only as long as its dispatch.
            heard_by_parent.push_back(event);
            // A handler that lets the event go on must not hand it to the frame.
            event.Skip();
        });
        frame->Bind(EVT_SUB_PANEL_RELAY, [this](wxCommandEvent&) { ++heard_by_frame; });
        frame->Show();
        testing::pump_events();
    }
    ~SubPanelRelayTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "relay");
    wxPanel* parent = new wxPanel(frame, wxID_ANY);
    CMultPanelImpl* host = nullptr;
    wxPanel* page = nullptr;
    std::vector<wxCommandEvent> heard_by_parent;
    int heard_by_frame = 0;
};

TEST_F(SubPanelRelayTest, TheParentHearsOnceWithTheHostAsSender) {
    struct Case {
        const char* name;
        bool from_page;  // the page's own handler passes it up to the host; else sent to the host
    };
    const Case cases[] = {{"sent to the host", false}, {"climbing from a page", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard_by_parent.clear();
        heard_by_frame = 0;
        wxCommandEvent ask(EVT_SUB_PANEL_RELAY);
        ask.SetEventObject(page);
        // The page as sender and the number 7 are marks: the parent must see the host and 0
        // instead, which shows it gets an event of the host's own and not this one passed along.
        ask.SetInt(7);
        wxWindow* target = c.from_page ? static_cast<wxWindow*>(page) : host;
        // Command events climb from a window to its parent, so an event the page does not handle
        // reaches the host by itself.
        target->GetEventHandler()->ProcessEvent(ask);

        ASSERT_EQ(heard_by_parent.size(), 1u);
        EXPECT_EQ(heard_by_parent[0].GetEventObject(), host);
        EXPECT_EQ(heard_by_parent[0].GetInt(), 0);
        EXPECT_EQ(heard_by_frame, 0);
    }
}

TEST_F(SubPanelRelayTest, AHostWithoutParentTellsNobody) {
    // Toolkit windows always have a parent except while they are moved between parents.
    parent->RemoveChild(host);
    ASSERT_EQ(host->GetParent(), nullptr);
    wxCommandEvent ask(EVT_SUB_PANEL_RELAY);
    ask.SetEventObject(page);
    host->GetEventHandler()->ProcessEvent(ask);
    // Puts the host back under its parent so that destroying the frame also destroys the host.
    parent->AddChild(host);

    EXPECT_TRUE(heard_by_parent.empty());
    EXPECT_EQ(heard_by_frame, 0);
}

}  // namespace
}  // namespace qelt
