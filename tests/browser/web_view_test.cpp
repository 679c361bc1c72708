#include "browser/client_scheme_host.h"
#include "browser/large_answers.h"
#include "browser/script_bridge.h"
#include "browser/simple_web_view.h"
#include "browser/web_view_window.h"
#include "web_test_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <memory>
#include <vector>

namespace qelt::browser {
namespace {

using testing::CTestPages;
using testing::load_and_wait;
using testing::run_script;
using testing::wait_for;

// The page records what reaches it, so tests can read it back as JSON. "select" is registered
// twice: the second function would push a plain string, so a clean window.got shows that the first
// registration stays in force. The name 42 and the missing function are malformed registrations.
// ask returns what cefQuery returns, which lets a test hand it straight to cefQueryCancel.
constexpr const char* bridge_page = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<p>bridge</p>
<a id="popup" target="_blank" href="client://qelt/test/second.html">second</a>
<script>
window.got = [];
setMessageCallback("select", function (name, args) { window.got.push([name, args]); return true; });
setMessageCallback("select", function () { window.got.push("second registration"); return true; });
setMessageCallback("throws", function () { throw new Error("bad"); });
setMessageCallback("string", function () { return "true"; });
setMessageCallback("one", function () { return 1; });
setMessageCallback(42, function () { return true; });
setMessageCallback("lonely");
window.answers = [];
function ask(request, persistent) {
  return cefQuery({ request: request, persistent: !!persistent,
    onSuccess: function (response) { answers.push(["ok", request, response]); },
    onFailure: function (code, message) { answers.push(["fail", request, code, message]); } });
}
</script></body></html>)html";

constexpr const char* second_page =
    R"html(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>第二页</body></html>)html";

// A frame holding one simple web view.
struct VIEW_WINDOW {
    // Neither pointer is owned in the C++ sense: the view is a child of the frame and goes with
    // it, and the frame is ended by Destroy.
    wxFrame* frame = nullptr;
    CSimpleWebView* view = nullptr;

    VIEW_WINDOW() {
        frame = new wxFrame(nullptr, wxID_ANY, "web view", wxDefaultPosition, wxSize(640, 480));
        view = new CSimpleWebView(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
    }
    // Destroy on a top-level window only schedules the deletion, which the toolkit does when idle.
    // The wait has a condition that never holds, so it simply runs the event loop for 50 ms and
    // lets the frame go before the next window or test.
    ~VIEW_WINDOW() {
        frame->Destroy();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }

    // Loads a page and reports whether the load ended well. The first call has no browser to watch
    // yet, so it navigates first, which must create the browser, and then waits with an empty
    // action. Later calls start the navigation inside load_and_wait.
    bool open(const std::string& url) {
        if (view->browser() != nullptr) return load_and_wait(*view->browser(), [&] { view->navigate(url); });
        view->navigate(url);
        return load_and_wait(*view->browser(), [] {});
    }
    // Valid only after a first open and before close_browser, since the pointer is dereferenced
    // unchecked.
    wxWebView& browser() const { return *view->browser(); }
};

TEST(WebView, ViewsOpenCloseAndReopenOnTheOneRegisteredScheme) {
    CTestPages pages({{"page.html", second_page}});
    wxWebView* scheme_view = nullptr;
    // The rounds hold one, two and three windows at a time, and all windows of a round are gone
    // before the next one starts.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<VIEW_WINDOW>> windows;
        for (int i = 0; i <= round; ++i) windows.push_back(std::make_unique<VIEW_WINDOW>());
        for (auto& window : windows) {
            ASSERT_TRUE(window->open("client://qelt/test/page.html"));
            EXPECT_EQ(run_script(window->browser(), "document.body.innerText"), "第二页");
            ASSERT_TRUE(window->open("client://qelt/start_page/welcome.html"));
            EXPECT_NE(run_script(window->browser(), "document.body.innerText").find("新建翻译项目"), std::string::npos);
        }
        // Taken once, in the first round. Later rounds must find the same pointer although the
        // windows that were open then no longer exist.
        if (round == 0) scheme_view = client_scheme_view();
        ASSERT_NE(scheme_view, nullptr);
        EXPECT_EQ(client_scheme_view(), scheme_view);
        // Views close in the order they were made: the first one is never the scheme's.
    }
}

// A process may run several sessions (the window tests do), each ending as the program does: the
// toolkit closes the hidden frame with the last real window, and the scheme is stopped. The engine
// keeps the first registration, so the later sessions' pages must still be answered.
TEST(WebView, PagesOfASessionAfterAnEndedOneStillLoad) {
    CTestPages pages({{"page.html", second_page}});
    wxWebView* scheme_view = nullptr;
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        {
            // The inner scope ends the real window first, so the scheme's hidden frame is closed
            // after it, in the order of a real program end.
            VIEW_WINDOW window;
            ASSERT_TRUE(window.open("client://qelt/test/page.html"));
            EXPECT_EQ(run_script(window.browser(), "document.body.innerText"), "第二页");
        }
        if (session == 0) scheme_view = client_scheme_view();
        // ASSERT rather than EXPECT, because the next line dereferences the pointer recorded in
        // the first session.
        ASSERT_EQ(client_scheme_view(), scheme_view);
        EXPECT_TRUE(scheme_view->GetParent()->Close());
        stop_client_scheme();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
        // Closing the frame and stopping the scheme must leave the view in place; the second
        // session loads its page and closes the same frame again.
        EXPECT_EQ(client_scheme_view(), scheme_view);
    }
}

TEST(WebView, PageFunctionsGetTheProgramsMessages) {
    CTestPages pages({{"bridge.html", bridge_page}});
    VIEW_WINDOW window;
    ASSERT_TRUE(window.open("client://qelt/test/bridge.html"));
    EXPECT_FALSE(window.browser().IsContextMenuEnabled());

    using V = BRIDGE_VALUE;
    V invalid;
    // Set by hand to get a value of the invalid kind, which the table below expects to reach the
    // page as null.
    invalid.kind = BRIDGE_INVALID;
    struct Case {
        const char* note;
        const char* name;
        std::vector<V> arguments;
        const char* result;
        const char* received;  // window.got as JSON
    };
    // The result is "true" only when the page's function returns exactly true; throwing, returning
    // "true" or 1, or having no function gives "false". Those functions never push, hence the
    // "[]". In the __proto__ row, a plain assignment of 5 to that key would be ignored by
    // JavaScript and the page would show [{}], so the expected {"__proto__":5} proves a real
    // property was defined.
    const Case cases[] = {
        {"one string", "select", {V::string("p1:3~p2:0")}, "true", R"([["select",["p1:3~p2:0"]]])"},
        {"empty argument list", "select", {}, "true", R"([["select",[]]])"},
        {"nested dictionary and list", "select",
         {V::dictionary({{"a", V::int32(1)}, {"b", V::list({V::boolean(true), V::number(2.5)})}})}, "true",
         R"([["select",[{"a":1,"b":[true,2.5]}]]])"},
        {"binary and invalid become null", "select", {V::binary("\x01\x02"), invalid, V::string("开始\n\"")}, "true",
         R"([["select",[null,null,"开始\n\""]]])"},
        {"a key named __proto__ is a property", "select", {V::dictionary({{"__proto__", V::int32(5)}})}, "true",
         R"([["select",[{"__proto__":5}]]])"},
        {"throwing function", "throws", {}, "false", "[]"},
        {"a string is not true", "string", {}, "false", "[]"},
        {"the number 1 is not true", "one", {}, "false", "[]"},
        {"no function of that name", "unknown", {V::int32(1)}, "false", "[]"},
        {"malformed registrations registered nothing", "lonely", {}, "false", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The same page serves all cases, so the record is emptied first; otherwise each case
        // would also see the calls before it.
        run_script(window.browser(), "window.got = []");
        EXPECT_EQ(run_script(window.browser(), message_delivery_script(c.name, c.arguments)),
                  c.result);
        EXPECT_EQ(run_script(window.browser(), "JSON.stringify(window.got)"), c.received);
    }

    // The page's functions are its own again after a reload.
    ASSERT_TRUE(load_and_wait(window.browser(), [&] { window.browser().Reload(); }));
    EXPECT_EQ(run_script(window.browser(), message_delivery_script("select", {V::int32(9)})),
              "true");
    // The reload ran the page's script again, so window.got started empty and holds just this one
    // call.
    EXPECT_EQ(run_script(window.browser(), "JSON.stringify(window.got)"), R"([["select",[9]]])");

    // Messages sent through the client arrive the same way.
    window.view->client()->send_message("select", {V::string("sent")});
    // One entry is left from the call after the reload, so the sent message makes two.
    // send_message gives no result here, hence the polling.
    EXPECT_TRUE(wait_for([&] { return run_script(window.browser(), "window.got.length") == "2"; }));
}

TEST(WebView, QueriesReachTheHookWithTheFrameUrl) {
    CTestPages pages({{"bridge.html", bridge_page}});
    VIEW_WINDOW window;
    std::vector<std::string> frame_urls;
    // Both callbacks are stored by the hook and answered after it has returned, which the shared
    // pointer allows.
    std::shared_ptr<CQueryCallback> kept;
    std::shared_ptr<CQueryCallback> watching;
    // Returning true means the hook has taken the query and answers now or later. Returning false
    // makes the page's onFailure run with -1 and "The query was not handled".
    window.view->query_hook = [&](wxWebView&, const std::string& frame_url, const PAGE_MESSAGE& query,
                                  const std::shared_ptr<CQueryCallback>& callback) {
        frame_urls.push_back(frame_url);
        if (query.request.starts_with("echo:")) {
            // Cuts the five characters of "echo:", so "echo:你好" is answered with "你好".
            callback->success(query.request.substr(5));
        } else if (query.request == "fail") {
            callback->failure(7, "没有");
        } else if (query.request == "keep") {
            kept = callback;
        } else if (query.request == "watch" && query.persistent) {
            watching = callback;
        } else {
            return false;
        }
        return true;
    };
    ASSERT_TRUE(window.open("client://qelt/test/bridge.html"));
    wxWebView& browser = window.browser();
    auto answer_count = [&] { return run_script(browser, "String(window.answers.length)"); };

    run_script(browser, "ask('echo:你好')");
    run_script(browser, "ask('fail')");
    run_script(browser, "ask('other')");
    ASSERT_TRUE(wait_for([&] { return answer_count() == "3"; }));

    // The query is cancelled in the same script that asks it. The hook still receives it, so the
    // test gets a callback whose page side is already gone.
    run_script(browser, "cefQueryCancel(ask('keep'))");
    run_script(browser, "ask('watch', true)");
    ASSERT_TRUE(wait_for([&] { return kept && watching; }));
    // This answer must be dropped, while the persistent query may be answered more than once. The
    // count therefore goes from 3 to 5, not 6.
    kept->success("too late");
    watching->success("1");
    watching->success("2");
    ASSERT_TRUE(wait_for([&] { return answer_count() == "5"; }));
    // Gives a wrongly delivered "too late" time to show up before the list is compared.
    wait_for([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(run_script(browser, "JSON.stringify(window.answers)"),
              R"([["ok","echo:你好","你好"],["fail","fail",7,"没有"],["fail","other",-1,"The query was not handled"],)"
              R"(["ok","watch","1"],["ok","watch","2"]])");
    EXPECT_EQ(run_script(browser, "typeof ask('x')"), "number");

    // Five queries are certain to have arrived: echo, fail, other, keep and watch. The last one,
    // "x", may still be on its way, so the check is a lower bound.
    ASSERT_GE(frame_urls.size(), 5u);
    for (const std::string& url : frame_urls) EXPECT_EQ(url, "client://qelt/test/bridge.html");
}

// A long answer, with what a script literal escapes and characters beyond the basic plane, reaches
// the page whole.
TEST(WebView, ALongAnswerReachesThePageWhole) {
    CTestPages pages({{"bridge.html", bridge_page}});
    VIEW_WINDOW window;
    // The four escaped bytes are U+20000 in UTF-8, which JavaScript holds as a surrogate pair. The
    // quotes, backslash, newline and tab need care inside a script literal.
    const std::string unit = "第一句 \"quoted\" \\ back\nline\t\xF0\xA0\x80\x80 ";
    std::string answer;
    while (answer.size() <= large_answer_bytes * 4) answer += unit;
    // The division is exact, because the answer consists of whole units only.
    const int units = static_cast<int>(answer.size() / unit.size());
    window.view->query_hook = [&](wxWebView&, const std::string&, const PAGE_MESSAGE&,
                                  const std::shared_ptr<CQueryCallback>& callback) {
        callback->success(answer);
        return true;
    };
    ASSERT_TRUE(window.open("client://qelt/test/bridge.html"));
    wxWebView& browser = window.browser();
    run_script(browser, "ask('long')");
    ASSERT_TRUE(wait_for([&] { return run_script(browser, "String(window.answers.length)") == "1"; }));
    EXPECT_EQ(run_script(browser, "window.answers[0][0]"), "ok");
    const std::string expected = "'第一句 \"quoted\" \\\\ back\\nline\\t\\u{20000} '.repeat(" + std::to_string(units) + ")";
    EXPECT_EQ(run_script(browser, "String(window.answers[0][2] === " + expected + ")"), "true");
}

TEST(WebView, PopupsLoadInTheSameView) {
    CTestPages pages({{"bridge.html", bridge_page}, {"second.html", second_page}});
    VIEW_WINDOW window;
    ASSERT_TRUE(window.open("client://qelt/test/bridge.html"));
    const std::size_t windows_before = wxTopLevelWindows.size();
    // The click is the action that starts the load, so it runs inside load_and_wait. The link has
    // target="_blank", yet the page must arrive in this view and the count of top-level windows
    // must stay the same.
    ASSERT_TRUE(load_and_wait(window.browser(),
                              [&] { run_script(window.browser(), "document.getElementById('popup').click()"); }));
    EXPECT_EQ(window.view->pending_url(), "client://qelt/test/second.html");
    EXPECT_EQ(window.browser().GetCurrentURL().utf8_string(), "client://qelt/test/second.html");
    EXPECT_EQ(run_script(window.browser(), "document.body.innerText"), "第二页");
    EXPECT_EQ(wxTopLevelWindows.size(), windows_before);
}

TEST(WebView, AViewClosedWhileItsScriptsRunIsKeptUntilTheyFinish) {
    CTestPages pages({{"bridge.html", bridge_page}});
    // Declared outside the block because the count is compared again after the window has been
    // destroyed.
    std::size_t kept_views = 0;
    {
        VIEW_WINDOW window;
        ASSERT_TRUE(window.open("client://qelt/test/bridge.html"));
        const wxWindow* scheme_frame = client_scheme_view()->GetParent();
        // Baseline for the checks below: a closed view with running scripts moves under the
        // scheme's frame, making one child more, and the count falls back once the scripts have
        // finished.
        kept_views = scheme_frame->GetChildren().size();
        // Results come back only through the event loop, so all of these are still running
        // when the view closes; the engine reports them to the view afterwards.
        for (int i = 0; i < 20; ++i) window.view->client()->send_message("select", {BRIDGE_VALUE::int32(i)});
        window.view->client()->close_browser();
        // The owner lets go of the view at once, even though the view itself lives on for a while.
        EXPECT_EQ(window.view->browser(), nullptr);
        EXPECT_EQ(scheme_frame->GetChildren().size(), kept_views + 1);
    }
    EXPECT_TRUE(wait_for([&] { return client_scheme_view()->GetParent()->GetChildren().size() == kept_views; }));
}

// A page view that outlives its window (a work area destroys the page window before the page
// object): the parent's end must not take down a view whose scripts still run.
TEST(WebView, AViewWhoseParentGoesWhileItsScriptsRunIsKeptUntilTheyFinish) {
    CTestPages pages({{"bridge.html", bridge_page}});
    auto* frame = new wxFrame(nullptr, wxID_ANY, "web view", wxDefaultPosition, wxSize(640, 480));
    auto* parent = new wxPanel(frame);
    frame->Show();
    // Made directly instead of through VIEW_WINDOW, because here the page object has to outlive
    // the panel its view sits in.
    std::unique_ptr<CWebView> page = new_web_view(parent, true, {std::string(client_scheme_origin)});
    auto* view = static_cast<wxWebView*>(page->window());
    ASSERT_TRUE(load_and_wait(*view, [&] { page->load_url("client://qelt/test/bridge.html"); }));
    const wxWindow* scheme_frame = client_scheme_view()->GetParent();
    const std::size_t kept_views = scheme_frame->GetChildren().size();
    // Results come back only through the event loop, so all of these still run when the parent goes.
    for (int i = 0; i < 20; ++i) page->send_message("select", {BRIDGE_VALUE::int32(i)});
    // A panel is not a top-level window, so Destroy deletes it right away and the checks can
    // follow without running the event loop. By then the page object must have dropped its window
    // pointer and the view must have a new parent.
    parent->Destroy();
    EXPECT_EQ(page->window(), nullptr);
    EXPECT_EQ(scheme_frame->GetChildren().size(), kept_views + 1);
    EXPECT_TRUE(wait_for([&] { return client_scheme_view()->GetParent()->GetChildren().size() == kept_views; }));
    // The page object goes while its former frame still exists; its view has already finished by
    // this point.
    page.reset();
    frame->Destroy();
    wait_for([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace qelt::browser
