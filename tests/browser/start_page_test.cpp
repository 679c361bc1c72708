/*
 * Drives the real start page dialog in a live web view: clicks and queries are run as page script,
 * and the tests watch what reaches the C++ side. The fixture supplies the dialog's services as
 * callbacks that record their calls and answer from its flags, so a test steers the outcome by
 * setting fields. Effects of a click arrive through the event loop, so tests wait for them with
 * wait_for before checking. A successful choice hides the dialog and leaves a return code, a
 * command and an argument to read; a refused one leaves it open.
 */
#include "browser/start_page.h"
#include "browser/start_page_request.h"
#include "project/project_file.h"
#include "web_test_support.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdio>

namespace qelt::browser {
namespace {

using testing::run_script;
using testing::wait_for;

class StartPage : public ::testing::Test {
protected:
    void TearDown() override {
        // The page is null in a test that opens no dialog. Destroying a top-level window is
        // deferred in wxWidgets, so the wait below, whose condition never holds, runs events for
        // 50 ms to let the deletion happen while the fixture the callbacks point to still exists.
        if (page != nullptr) page->Destroy();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }

    // The callbacks capture the fixture and read its fields when called, so a flag changed after
    // the page has opened affects the next click.
    START_PAGE_SERVICES services() {
        START_PAGE_SERVICES result;
        result.read_recent_files = [this] { return recent; };
        result.query_new_project_settings = [this](const std::string& command, std::string& argument) {
            settings_commands.push_back(command);
            if (!confirm_settings) return false;
            argument = "src=2&tar=1";
            return true;
        };
        // A null path means that the user is to choose the file, recorded as "<chosen>"; recent
        // entries come with their path.
        result.open_project = [this](const std::string* path) {
            opened.push_back(path != nullptr ? *path : "<chosen>");
            return open_succeeds;
        };
        return result;
    }

    // Makes the dialog and waits until the page has shown the recent projects.
    void open_page(bool show = true) {
        page = new CStartPage(nullptr, services());
        if (show) page->Show();
        // The browser() helper dereferences this pointer, so it is checked first. A failed ASSERT
        // leaves only open_page, not the test that called it.
        ASSERT_NE(page->view().browser(), nullptr);
        const std::string expected = std::to_string(recent.size());
        // Until the elements exist the script fails and yields "<error>", which matches nothing,
        // so polling goes on. With no recent projects a count of "0" could hold before the answer
        // has come, so the heading must be empty too.
        ASSERT_TRUE(wait_for([&] {
            return run_script(browser(), "String(document.getElementById('recent-list').children.length)") == expected &&
                   (!recent.empty() || run_script(browser(), "document.getElementById('recent-heading').textContent") == "");
        }));
    }

    wxWebView& browser() { return *page->view().browser(); }
    // The selector lands inside a single-quoted script string and must not contain such a quote.
    // If nothing matches, the script error is dropped here and shows up as a timeout in the
    // caller's next wait.
    void click(const std::string& selector) {
        run_script(browser(), "document.querySelector('" + selector + "').click()");
    }
    // Sends a query from the page and waits for its failure; the answer text, "ok" on success.
    std::string query(const std::string& request) {
        // The answer is cleared first so that one left by an earlier query cannot be taken for
        // this one's. If none comes before wait_for gives up, the result is the empty string.
        run_script(browser(), "window.answer = ''; cefQuery({ request: '" + request +
                                  "', onSuccess: function () { window.answer = 'ok'; },"
                                  " onFailure: function (code) { window.answer = 'fail ' + code; } })");
        wait_for([&] { return run_script(browser(), "window.answer") != ""; });
        return run_script(browser(), "window.answer");
    }

    std::vector<std::string> recent{"/home/译者/项目一.qpr", "/home/译者/年度报告.qpr"};
    std::vector<std::string> settings_commands;
    std::vector<std::string> opened;
    // Both flags start as refusals, so a click leaves the dialog open unless the test asks
    // otherwise.
    bool confirm_settings = false;
    bool open_succeeds = false;
    CStartPage* page = nullptr;
};

TEST_F(StartPage, RendersThroughTheSchemeWithTheRecentProjects) {
    const auto start = std::chrono::steady_clock::now();
    page = new CStartPage(nullptr, services());
    page->Show();
    bool loaded = false;
    // The dialog is built here instead of through open_page so that the load itself can be timed.
    // Skip passes the event on to other handlers of the view.
    page->view().browser()->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& event) {
        event.Skip();
        loaded = true;
    });
    ASSERT_TRUE(wait_for([&] { return loaded; }));
    const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("start page: creation to loaded %.0f ms\n", milliseconds);
    RecordProperty("creation_to_loaded_ms", static_cast<int>(milliseconds));

    EXPECT_EQ(browser().GetCurrentURL().utf8_string(), start_page_url);
    // Loaded does not mean filled: the entries come from a query the page makes, so they need a
    // wait of their own.
    ASSERT_TRUE(wait_for([&] {
        return run_script(browser(), "String(document.querySelectorAll('#recent-list a').length)") == "2";
    }));
    const std::string text = run_script(browser(), "document.body.innerText");
    for (const char* expected : {"开始", "最近打开", "新建翻译项目", "新建双语对齐项目", "打开项目文件",
                                 "/home/译者/项目一.qpr", "/home/译者/年度报告.qpr", "2025"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    EXPECT_LT(text.find("项目一"), text.find("年度报告"));

    // The picture is read from the screen, so a window lying on top would be photographed instead.
    page->Raise();
    ASSERT_TRUE(testing::wait_for_paint(browser()));
    const auto shot = testing::save_screen_shot(page->view(), "start_page");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(testing::colour_count(shot), 2u);
}

TEST_F(StartPage, NoRecentProjectsClearTheHeading) {
    recent.clear();
    open_page();
    EXPECT_EQ(run_script(browser(), "document.getElementById('recent-heading').textContent"), "");
    // An empty list is still a successful answer, not a failure.
    EXPECT_EQ(query("Message:GetRecentOpenFiles"), "ok");
}

TEST_F(StartPage, RecentEntriesOpenTheirProject) {
    open_page();
    click("#recent-list li:nth-child(2) a");
    ASSERT_TRUE(wait_for([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], recent[1]);
    // The project did not open: the page stays.
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->start_command(), "");

    // Numbers outside 1 to 2, text that is no number, and requests without the "Message:" prefix
    // all fail with -1.
    for (const char* request : {"Message:OpenRecentFile:0", "Message:OpenRecentFile:3", "Message:OpenRecentFile:x",
                                "OpenRecentFile:1", "GetRecentOpenFiles"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(query(request), "fail -1");
    }
    // Runs events a little longer so that a wrongly triggered open would have time to be recorded
    // before the count is checked.
    wait_for([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(opened.size(), 1u);

    open_succeeds = true;
    click("#recent-list li:nth-child(1) a");
    ASSERT_TRUE(wait_for([&] { return !page->IsShown(); }));
    EXPECT_EQ(opened.back(), recent[0]);
    EXPECT_EQ(page->GetReturnCode(), wxID_OK);
    // A recent entry ends as the same command as the open button, without its number or path; the
    // callback has already been given the path.
    EXPECT_EQ(page->start_command(), "OpenProjectFile");
    EXPECT_EQ(page->start_argument(), "");
}

TEST_F(StartPage, CreateCommandsAskForTheLanguages) {
    open_page();
    click("#create-align");
    ASSERT_TRUE(wait_for([&] { return settings_commands.size() == 1; }));
    EXPECT_EQ(settings_commands[0], "CreateAlignProject");
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->start_command(), "");
    EXPECT_EQ(page->start_argument(), "");

    confirm_settings = true;
    // The same click as before now succeeds: the argument comes from the settings callback, which
    // leaves it untouched when it refuses.
    click("#create-align");
    ASSERT_TRUE(wait_for([&] { return !page->IsShown(); }));
    EXPECT_EQ(page->GetReturnCode(), wxID_OK);
    EXPECT_EQ(page->start_command(), "CreateAlignProject");
    EXPECT_EQ(page->start_argument(), "src=2&tar=1");
}

TEST_F(StartPage, AProjectThatDoesNotOpenKeepsThePage) {
    START_PROJECT_HOLDER holder;
    std::vector<std::string> errors;
    START_PAGE_SERVICES with_reader = services();
    with_reader.open_project = [&](const std::string* path) {
        return open_start_project(
            path, holder,
            [](std::u16string& chosen) {
                chosen = u"/nonexistent/不在.qpr";
                return true;
            },
            [&](const std::string& message) { errors.push_back(message); });
    };
    page = new CStartPage(nullptr, std::move(with_reader));
    page->Show();
    ASSERT_TRUE(wait_for([&] {
        return run_script(browser(), "String(document.querySelectorAll('#recent-list a').length)") == "2";
    }));

    // The button gives a null path, so the chooser supplies the nonexistent file. The recent entry
    // clicked later brings its own path and must replace the one in the holder. Both rely on no
    // such file existing on the machine.
    click("#open-project");
    ASSERT_TRUE(wait_for([&] { return errors.size() == 1; }));
    EXPECT_FALSE(errors[0].empty());
    EXPECT_EQ(holder.path, u"/nonexistent/不在.qpr");
    EXPECT_EQ(holder.project, nullptr);
    click("#recent-list li:nth-child(1) a");
    ASSERT_TRUE(wait_for([&] { return errors.size() == 2; }));
    EXPECT_EQ(holder.path, u"/home/译者/项目一.qpr");
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(page->start_command(), "");
}

TEST_F(StartPage, CancellingTheFileChoiceOpensNothing) {
    START_PROJECT_HOLDER holder;
    bool shown_error = false;
    EXPECT_FALSE(open_start_project(
        nullptr, holder, [](std::u16string&) { return false; }, [&](const std::string&) { shown_error = true; }));
    EXPECT_FALSE(shown_error);
    EXPECT_EQ(holder.project, nullptr);
}

TEST_F(StartPage, OtherPagesGetNoAnswer) {
    testing::CTestPages pages({{"other.html", "<!DOCTYPE html><html><body>other</body></html>"}});
    open_page();
    // Waiting for the load makes sure the queries run in the new page. The bridge still answers
    // there, but with a failure, because the address is not that of the start page.
    ASSERT_TRUE(testing::load_and_wait(browser(), [&] { page->view().navigate("client://qelt/test/other.html"); }));
    EXPECT_EQ(query("Message:GetRecentOpenFiles"), "fail -1");
    EXPECT_EQ(query("Message:OpenProjectFile"), "fail -1");
    wait_for([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(opened.empty());
}

TEST_F(StartPage, TheCloseButtonCancels) {
    open_page();
    page->Close();
    ASSERT_TRUE(wait_for([&] { return !page->IsShown(); }));
    // The dialog is read after closing, so closing must only hide it; TearDown destroys it.
    EXPECT_EQ(page->GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(page->start_command(), "");
}

TEST_F(StartPage, ShownModallyItEndsWithTheChosenCommand) {
    // Needed for the loop to end: the timer stops before its click, so if the settings were
    // refused nothing would close the dialog and ShowModal would not return.
    confirm_settings = true;
    page = new CStartPage(nullptr, services());
    // Clicks "新建翻译项目" from inside the modal loop once the page is ready; gives up after a minute.
    wxTimer clicker;
    int ticks = 0;
    clicker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (++ticks > 600) page->EndModal(wxID_ABORT);
        if (run_script(browser(), "String(document.querySelectorAll('#recent-list a').length)") != "2") return;
        // Stopped before clicking, because running the click's script processes events and another
        // tick could click again; the last check allows one settings request only.
        clicker.Stop();
        click("#create-translation");
    });
    clicker.Start(100);
    EXPECT_EQ(page->ShowModal(), wxID_OK);
    // After an abort the timer is still running, and its handler uses locals of this test.
    clicker.Stop();
    EXPECT_EQ(page->start_command(), "CreateTranslationProject");
    EXPECT_EQ(page->start_argument(), "src=2&tar=1");
    EXPECT_EQ(settings_commands, std::vector<std::string>{"CreateTranslationProject"});
}

}  // namespace
}  // namespace qelt::browser
