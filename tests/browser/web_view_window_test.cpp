#include "browser/web_view.h"
#include "web_test_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qelt::browser {
namespace {

using testing::CTestPages;
using testing::run_script;
using testing::wait_for;

constexpr const char* links_page = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<a id="own" href="client://qelt/test/second.html">own</a>
<a id="other" href="client://qelt/elsewhere/second.html">other page</a>
<a id="web" href="http://127.0.0.1:65530/">web</a>
<a id="own_popup" target="_blank" href="client://qelt/test/second.html">own popup</a>
<a id="other_popup" target="_blank" href="client://qelt/elsewhere/second.html">other popup</a>
<button id="own_open" onclick="window.open('client://qelt/test/second.html')">own open</button>
<button id="other_open" onclick="window.open('client://qelt/elsewhere/second.html', '_blank', 'width=200')">other open</button>
</body></html>)html";

constexpr const char* window_second_page =
    R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>第二页</body></html>)html";

constexpr const char* links_url = "client://qelt/test/links.html";
constexpr const char* second_url = "client://qelt/test/second.html";

// A frame with one view made through make_web_view, allowed the test pages. The view's own
// handlers run between two recorders: the one bound on the view after it was made sees every
// navigation first; the frame sees only those the view let through.
struct MADE_VIEW {
    wxFrame* frame = nullptr;
    std::unique_ptr<CWebView> view;
    std::vector<std::string> asked;
    std::vector<std::string> popups;
    std::vector<std::string> let_through;
    std::vector<bool> loading_states;

    explicit MADE_VIEW(bool bridge) {
        frame = new wxFrame(nullptr, wxID_ANY, "made view", wxDefaultPosition, wxSize(640, 480));
        view = make_web_view(frame, bridge, {"client://qelt/test/"});
        if (!view) return;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view->window(), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        view->loading_state_hook = [this](bool is_loading) { loading_states.push_back(is_loading); };
        view->window()->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& event) {
            asked.push_back(event.GetURL().utf8_string());
            event.Skip();
        });
        view->window()->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
            popups.push_back(event.GetURL().utf8_string());
            event.Skip();
        });
        frame->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& event) {
            let_through.push_back(event.GetURL().utf8_string());
            event.Skip();
        });
    }
    ~MADE_VIEW() {
        view.reset();
        frame->Destroy();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }

    wxWebView& browser() const { return *static_cast<wxWebView*>(view->window()); }
    bool open(const std::string& url) {
        loading_states.clear();
        view->load_url(url);
        return wait_for([&] { return !loading_states.empty() && !loading_states.back() && view->current_url() == url; });
    }
    // The document may still be the one before: a navigation that finishes late reports the end
    // of loading for the page just asked for. The click waits until the link is there.
    void click(const std::string& window_id) {
        const std::string link = "document.getElementById('" + window_id + "')";
        ASSERT_TRUE(wait_for([&] { return run_script(browser(), link + " ? 'there' : 'missing'") == "there"; }));
        run_script(browser(), link + ".click(); 'clicked'");
    }
    static bool has(const std::vector<std::string>& urls, const std::string& url) {
        return std::find(urls.begin(), urls.end(), url) != urls.end();
    }
};

TEST(MadeWebView, LinksLeaveOnlyForTheWebAndTheViewsOwnPages) {
    CTestPages pages({{"links.html", links_page}, {"second.html", window_second_page}});
    MADE_VIEW made(true);
    ASSERT_NE(made.view, nullptr);
    struct Case {
        const char* link;
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"own", second_url, true},
        {"web", "http://127.0.0.1:65530/", true},
        // The engine itself keeps these pages from file and data addresses; the check refuses
        // the program's other pages, which it would load.
        {"other", "client://qelt/elsewhere/second.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(made.open(links_url));
        made.asked.clear();
        made.let_through.clear();
        made.click(c.link);
        // The view decides inside the event that the first recorder saw.
        ASSERT_TRUE(wait_for([&] { return MADE_VIEW::has(made.asked, c.url); }));
        EXPECT_EQ(MADE_VIEW::has(made.let_through, c.url), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(made.view->current_url(), links_url);
        }
    }
    ASSERT_TRUE(made.open(links_url));
    made.click("own");
    EXPECT_TRUE(wait_for([&] { return made.view->current_url() == second_url && !made.loading_states.back(); }));
}

// A page's window.open goes to the view itself, through the same check as its links; the engine
// would otherwise end the whole program making the new page.
TEST(MadeWebView, WindowOpenLoadsAllowedAddressesInTheViewItself) {
    CTestPages pages({{"links.html", links_page}, {"second.html", window_second_page}});
    for (const bool bridge : {false, true}) {
        SCOPED_TRACE(bridge);
        MADE_VIEW made(bridge);
        ASSERT_NE(made.view, nullptr);
        ASSERT_TRUE(made.open(links_url));
        made.asked.clear();
        made.click("other_open");
        ASSERT_TRUE(wait_for([&] { return MADE_VIEW::has(made.asked, "client://qelt/elsewhere/second.html"); }));
        EXPECT_FALSE(MADE_VIEW::has(made.let_through, "client://qelt/elsewhere/second.html"));
        made.click("own_open");
        EXPECT_TRUE(wait_for([&] { return made.view->current_url() == second_url; }));
    }
}

TEST(MadeWebView, NewWindowsOfAllowedTargetsLoadInTheViewAndOthersNowhere) {
    CTestPages pages({{"links.html", links_page}, {"second.html", window_second_page}});
    MADE_VIEW made(true);
    ASSERT_NE(made.view, nullptr);
    const std::size_t windows_before = wxTopLevelWindows.size();
    ASSERT_TRUE(made.open(links_url));
    made.asked.clear();
    made.loading_states.clear();
    made.click("other_popup");
    ASSERT_TRUE(wait_for([&] { return made.popups.size() == 1; }));
    made.click("own_popup");
    ASSERT_TRUE(wait_for([&] {
        return made.view->current_url() == second_url && !made.loading_states.empty() && !made.loading_states.back();
    }));
    // The refused target was never asked for; the allowed one loaded here, in no new window.
    EXPECT_EQ(made.asked, std::vector<std::string>{second_url});
    EXPECT_EQ(made.popups, (std::vector<std::string>{"client://qelt/elsewhere/second.html", second_url}));
    EXPECT_EQ(wxTopLevelWindows.size(), windows_before);

    // A refused new window leaves the view's check in place for what follows.
    ASSERT_TRUE(made.open(links_url));
    made.asked.clear();
    made.let_through.clear();
    made.click("other_popup");
    ASSERT_TRUE(wait_for([&] { return made.popups.size() == 3; }));
    made.click("other");
    ASSERT_TRUE(wait_for([&] { return MADE_VIEW::has(made.asked, "client://qelt/elsewhere/second.html"); }));
    EXPECT_TRUE(made.let_through.empty());
    EXPECT_EQ(made.view->current_url(), links_url);
}

TEST(MadeWebView, TheBridgeIsInTheViewsThatAskForItOnly) {
    CTestPages pages({{"second.html", window_second_page}});
    for (const bool bridge : {true, false}) {
        SCOPED_TRACE(bridge);
        MADE_VIEW made(bridge);
        ASSERT_NE(made.view, nullptr);
        std::vector<std::string> frame_urls;
        made.view->query_hook = [&](const std::string& frame_url, const PAGE_MESSAGE&,
                                    const std::shared_ptr<CQueryCallback>& callback) {
            frame_urls.push_back(frame_url);
            callback->success("OK");
            return true;
        };
        ASSERT_TRUE(made.open(second_url));
        EXPECT_EQ(run_script(made.browser(), "typeof cefQuery"), bridge ? "function" : "undefined");
        EXPECT_EQ(run_script(made.browser(), "typeof setMessageCallback"), bridge ? "function" : "undefined");
        if (!bridge) continue;
        run_script(made.browser(), "window.answer = ''; cefQuery({ request: 'Message:Ping', onSuccess: function (r) "
                                   "{ window.answer = r; } }); 'asked'");
        ASSERT_TRUE(wait_for([&] { return run_script(made.browser(), "window.answer") == "OK"; }));
        EXPECT_EQ(frame_urls, std::vector<std::string>{second_url});
        run_script(made.browser(), "window.got = ''; setMessageCallback('select', function (name, args) "
                                   "{ window.got = name + ':' + args[0]; return true; }); 'set'");
        made.view->send_message("select", {BRIDGE_VALUE::string("r1f")});
        EXPECT_TRUE(wait_for([&] { return run_script(made.browser(), "window.got") == "select:r1f"; }));
    }
}

}  // namespace
}  // namespace qelt::browser
