// The dictionary tab in the real web engine: a Chinese StarDict archive looked up for a selected
// word through the view's own path, the address check of the view, and two panels with two paths.
#include "editor/reference_dictionary_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser/scheme_resource_table.h"
#include "dictionary/online_dictionary.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/stardict_fixture.h"
#include "project/project_file.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "web_test_support.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

constexpr std::uint16_t chinese = 1;
constexpr std::uint16_t english = 2;

// A frame holding one dictionary panel of a Chinese-to-English project.
struct DICTIONARY_WINDOW {
    wxFrame* frame = nullptr;
    CReferenceDictionaryPanel* panel = nullptr;

    // Shows the frame and handles the pending events, so that work the panel leaves for idle time
    // has run before a test looks at it.
    explicit DICTIONARY_WINDOW(const CProjectFile& project) {
        frame = new wxFrame(nullptr, wxID_ANY, "dictionary", wxDefaultPosition, wxSize(900, 500));
        panel = new CReferenceDictionaryPanel(frame, project);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        testing::pump_events();
    }
    ~DICTIONARY_WINDOW() { close(); }
    // Destroy() only marks a top-level window; wxWidgets deletes it when idle. The condition below
    // is never true, so wait_for spends its full 50 ms, which gives that deletion time to happen.
    // Setting frame to null makes a second call do nothing, so a test may close early and the
    // destructor still runs. The panel goes with the frame, so view(), browser() and page_text()
    // belong before this call.
    void close() {
        if (frame == nullptr) return;
        frame->Destroy();
        frame = nullptr;
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }
    CReferenceDictionaryView& view() const { return panel->view(); }
    wxWebView* browser() const {
        browser::CWebView* web_view = view().content().web_view();
        return web_view == nullptr ? nullptr : static_cast<wxWebView*>(web_view->window());
    }
    // Can be polled at any stage of a load: without a web view or a document body it gives an
    // empty string rather than failing.
    std::string page_text() const {
        return browser() == nullptr ? std::string() : run_script(*browser(), "document.body ? document.body.innerText : ''");
    }
};

// Puts one StarDict archive with two entries into the dictionary manager under the Chinese source
// language. The manager is shared by the whole process, so the destructor sets that language's
// list back to empty; otherwise a later test would still list the dictionary of a finished one.
class ReferenceDictionaryPanelTest : public ::testing::Test {
protected:
    ReferenceDictionaryPanelTest() {
        const std::filesystem::path archive = folder / "fruits.tar.bz2";
        testing::write_file_bytes(archive, testing::bzip2_compress(testing::make_tar(testing::make_stardict_members(
                                               {"m", {{"苹果", "一种常见的水果"}, {"香蕉", "黄色的水果"}}, {}}))));
        reference_dictionary_manager().set_reference_dictionaries(
            chinese, {{REFERENCE_DICTIONARY_STARDICT, chinese, 0, u"水果词典", archive.string()}}, false);
        project.source_language = chinese;
        project.target_language = english;
    }
    ~ReferenceDictionaryPanelTest() override { reference_dictionary_manager().set_reference_dictionaries(chinese, {}, false); }

    testing::TestHome home;
    testing::TempDir folder;
    CProjectFile project;
};

TEST_F(ReferenceDictionaryPanelTest, ASelectedWordShowsItsEntryFromTheViewsOwnPath) {
    DICTIONARY_WINDOW window(project);
    ASSERT_EQ(window.view().list().GetCount(), 1U);
    EXPECT_EQ(window.view().list().GetString(0).utf8_string(), "水果词典");
    EXPECT_EQ(window.view().list().GetSelection(), 0);

    window.view().set_lookup_text("苹果");
    ASSERT_TRUE(wait_for([&] { return window.page_text().find("一种常见的水果") != std::string::npos; }));
    const std::string own_path = "client://qelt/" + window.view().content().url_prefix() + "index/";
    // rfind with start 0 can match only at the very beginning, so this checks a prefix: the page
    // must lie below "index/" of this view's own url_prefix().
    EXPECT_EQ(window.view().content().shown_url().rfind(own_path, 0), 0U) << window.view().content().shown_url();
    EXPECT_TRUE(browser::testing::wait_for_paint(*window.browser()));
    browser::testing::save_screen_shot(*window.frame, "reference_dictionary_panel");

    window.view().set_lookup_text("香蕉");
    EXPECT_TRUE(wait_for([&] { return window.page_text().find("黄色的水果") != std::string::npos; }));
}

TEST_F(ReferenceDictionaryPanelTest, AddressesOutsideTheWebAndTheViewsPathLoadNothing) {
    DICTIONARY_WINDOW window(project);
    CDictionaryContentView& content = window.view().content();
    const std::string empty_page = content.shown_url();
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "client://qelt/preview/1/page.html"})
        content.navigate(url);
    // A refused address gives no event to wait for, so the test lets 300 ms pass in which a
    // started load would show.
    wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(content.shown_url(), empty_page) << "nothing was loaded";
    window.view().set_lookup_text("苹果");
    ASSERT_TRUE(wait_for([&] { return window.page_text().find("一种常见的水果") != std::string::npos; }));
    const std::string shown = content.shown_url();
    content.navigate("file:///etc/passwd");
    wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(content.shown_url(), shown);
}

// The first web view of the process starts the web engine: the tab makes its view while the
// window is idle, before the first word, but only when it lists a dictionary to look words up in.
TEST_F(ReferenceDictionaryPanelTest, TheViewIsMadeWhileIdleOnlyWithADictionaryListed) {
    // The fixture lists its dictionary for Chinese only; with English as the source the list is
    // empty and no web view may be made.
    CProjectFile without_dictionaries;
    without_dictionaries.source_language = english;
    without_dictionaries.target_language = chinese;
    struct Case {
        const char* name;
        const CProjectFile& project;
        bool view_made;
    };
    const Case cases[] = {{"a dictionary listed", project, true}, {"none listed", without_dictionaries, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DICTIONARY_WINDOW window(c.project);
        EXPECT_EQ(window.view().list().GetCount() > 0, c.view_made);
        EXPECT_EQ(window.view().content().web_view() != nullptr, c.view_made);
    }
}

TEST_F(ReferenceDictionaryPanelTest, TwoPanelsServeTheirOwnPathsAndClosingOneKeepsTheOther) {
    DICTIONARY_WINDOW first(project);
    DICTIONARY_WINDOW second(project);
    ASSERT_NE(first.view().content().url_prefix(), second.view().content().url_prefix());
    first.view().set_lookup_text("苹果");
    second.view().set_lookup_text("香蕉");
    ASSERT_TRUE(wait_for([&] { return second.page_text().find("黄色的水果") != std::string::npos; }));
    // Both paths are built while both windows are open, since the prefix is read from the panel.
    // The tail is the looked-up word in percent-encoded UTF-8: 香蕉 has three bytes per character
    // and becomes %e9%a6%99 followed by %e8%95%89.
    const std::string second_page = second.view().content().url_prefix() + "index/%e9%a6%99%e8%95%89";
    const std::string first_page = first.view().content().url_prefix() + "index/%e8%8b%b9%e6%9e%9c";
    first.close();
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(browser::scheme_resource_table().find(bytes, first_page).empty()) << "the closed panel's path is gone";
    bytes.clear();
    EXPECT_FALSE(browser::scheme_resource_table().find(bytes, second_page).empty());
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("黄色的水果"), std::string::npos);
}

// The online dictionaries one script lists, as the account server's script would give them.
class CScriptDictionaries final : public IOnlineDictionarySource {
public:
    // Keeps a reference, so the script must outlive this object; the test below takes the source
    // out of the manager before its script goes.
    explicit CScriptDictionaries(COnlineDictionaryScript& script) : script_(script) {}
    REFERENCE_DICTIONARY_LIST load_online_dictionaries(std::uint16_t) override { return script_.dictionaries(); }

private:
    COnlineDictionaryScript& script_;
};

// A Japanese-to-Chinese project whose one dictionary is a web site: its page comes from the
// test's HTTP peer and the script's after-load script runs once in it.
TEST(ReferenceDictionaryOnlineTest, TheSitesPageShowsAndItsScriptRunsOnce) {
    constexpr std::uint16_t japanese = 3;
    const std::string page = "<html><body><p>在线词典的页面</p></body></html>";
    // Content-Length counts bytes, which is what page.size() gives for the UTF-8 text; a count of
    // characters would cut the page short.
    testing::CPeerProcess site("qelt_online_service_peer",
                               {"--case", "/word=HTTP/1.1 200 OK\\r\\nContent-Type: text/html; charset=utf-8\\r\\n"
                                          "Content-Length: " + std::to_string(page.size()) + "\\r\\n\\r\\n" + page},
                               2);
    const std::string address = "http://127.0.0.1:" + std::to_string(site.port(0)) + "/word";
    COnlineDictionaryScript script;
    // get_dict_list names the site and its address; get_request returns two values, the address to
    // open and the script to run after the page has loaded. That script adds one to a counter kept
    // on the page's body, so "1" means one run and "2" would betray a second.
    ASSERT_TRUE(script.run(japanese,
                           "function get_dict_list() return '[{\"网站\":{\"address\":\"" + address +
                               "\",\"target\":1}}]' end\n"
                               "function get_request(address, word, language) return address .. '?q=' .. word, "
                               "\"document.body.dataset.ran = String(Number(document.body.dataset.ran || 0) + 1)\" end\n"));
    testing::TestHome home;
    // Set before the lists are prepared, so that the site can be in the Japanese list when the
    // window opens.
    reference_dictionary_manager().set_online_source(std::make_shared<CScriptDictionaries>(script));
    reference_dictionary_manager().prepare_reference_dictionaries(japanese);
    CProjectFile project;
    project.source_language = japanese;
    project.target_language = chinese;
    {
        DICTIONARY_WINDOW window(project);
        ASSERT_EQ(window.view().list().GetCount(), 1U);
        window.view().set_lookup_text("abc");
        ASSERT_TRUE(wait_for([&] { return window.page_text().find("在线词典的页面") != std::string::npos; }));
        EXPECT_TRUE(browser::testing::wait_for_paint(*window.browser()));
        testing::pump_events();
        browser::testing::save_screen_shot(*window.frame, "reference_dictionary_online");
        ASSERT_TRUE(wait_for([&] { return run_script(*window.browser(), "document.body.dataset.ran || ''") == "1"; }));
        // The counter has already reached 1; another 300 ms gives a second run time to show before
        // the value is read again.
        wait_for([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(run_script(*window.browser(), "document.body.dataset.ran"), "1");
        EXPECT_EQ(window.view().content().shown_url(), address + "?q=abc");
    }
    // Drops the shared manager's pointer to the source, which refers to the local script, and
    // empties the Japanese list for later tests.
    reference_dictionary_manager().set_online_source(nullptr);
    reference_dictionary_manager().set_reference_dictionaries(japanese, {}, false);
}

}  // namespace
}  // namespace qelt
