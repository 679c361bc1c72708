// The "AI助手" tab: command buttons that put prompts on the clipboard, and assistant pages served
// by the test's HTTP peer in the real web engine, in a view without the script bridge.
#include "editor/ai_assistant_panel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/webview.h>

#include "assistant/ai_assistant_manager.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "web_test_support.h"

#include <chrono>
#include <string>
#include <vector>

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;
using namespace std::chrono_literals;

// The index appears in both the label and the prompt, so a test can tell from either one which
// command it met. Command 3 is "命令3" with the prompt "第3条：" followed by the source sentence.
std::vector<AI_ASSISTANT_COMMAND> numbered_commands(int count) {
    std::vector<AI_ASSISTANT_COMMAND> commands;
    for (int i = 0; i < count; ++i) commands.push_back({"命令" + std::to_string(i), "第" + std::to_string(i) + "条：{{SourceSentence}}"});
    return commands;
}

void set_clipboard(const char* text) {
    wxClipboardLocker locker;
    // The clipboard takes ownership of the data object, so it is not deleted here. The locker
    // keeps the clipboard open until the function ends.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

std::string clipboard_text() {
    wxClipboardLocker locker;
    // No text on the clipboard and an empty text both come back as an empty string.
    if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return {};
    wxTextDataObject data;
    wxTheClipboard->GetData(data);
    return data.GetText().utf8_string();
}

void click(wxButton& button) {
    // The event goes directly to the button's handler and is finished when this returns, so a test
    // can read the clipboard on the next line.
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

// A frame holding one assistant panel.
struct ASSISTANT_WINDOW {
    wxFrame* frame = nullptr;
    CAIAssistantPanel* panel = nullptr;

    ASSISTANT_WINDOW() {
        // The frame is freed through Destroy, never with delete. It owns the panel and the sizer,
        // so neither needs cleaning up of its own.
        frame = new wxFrame(nullptr, wxID_ANY, "assistant", wxDefaultPosition, wxSize(1000, 600));
        panel = new CAIAssistantPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        testing::pump_events();
    }
    ~ASSISTANT_WINDOW() {
        frame->Destroy();
        // The frame goes when the toolkit is idle; the next test's screen shot must not show it.
        testing::pump_events();
    }
    CAIAssistantView& view() const { return panel->view(); }
    void choose(int row) const { testing::select_list_row(view(), view().list().GetId(), row); }
    // Null until the view has created its web view, which happens only once an assistant is
    // chosen.
    wxWebView* browser() const {
        browser::CWebView* web_view = view().content().web_view();
        return web_view == nullptr ? nullptr : static_cast<wxWebView*>(web_view->window());
    }
    // Without a browser the answer is empty instead of a crash, so the polling helpers may call
    // this before the page exists.
    std::string page(const char* script) const { return browser() == nullptr ? std::string() : run_script(*browser(), script); }
    std::string page_text() const { return page("document.body ? document.body.innerText : ''"); }
    // Polls, because the page loads while the test runs. The result is false when the text has not
    // appeared by the time wait_for gives up.
    bool shows(const char* text) const {
        return wait_for([&] { return page_text().find(text) != std::string::npos; });
    }
};

class AssistantPanelTest : public ::testing::Test {
protected:
    // The registry is global and would otherwise still be there for the next test, such as the one
    // that needs none. An ASSISTANT_WINDOW is a local of the test body, so it is gone before this
    // runs.
    ~AssistantPanelTest() override { shutdown_ai_assistants(); }
    void build(const std::string& definition, std::vector<AI_ASSISTANT_COMMAND> commands) {
        ASSERT_TRUE(build_ai_assistant_manager(definition, {folder.path(), folder.path()}));
        // The commands are stored apart from the assistants' definition. A panel made afterwards
        // builds its buttons from them.
        get_ai_assistant_manager()->save_commands(std::move(commands));
    }
    // Members are destroyed after the destructor's body, so the folder outlives the registry that
    // was given its path.
    testing::TempDir folder;
};

constexpr const char* one_assistant = R"([{"name":"助手","url":"https://a.example/","type":1}])";

// Pages of the test's HTTP peer (these tests come first: only the first frame of the process
// shows on the screen that the page's screen shot reads): a Chinese page with a link to a new window and scripts that open
// windows, and a second page.
class AssistantPagesTest : public AssistantPanelTest {
protected:
    // The reply is passed to the peer as a command-line argument with its line ends spelled as
    // backslash escapes, which the peer has to turn into real ones. Content-Length counts the
    // bytes of the UTF-8 page, not its characters.
    static std::string reply(const std::string& page) {
        return "HTTP/1.1 200 OK\\r\\nContent-Type: text/html; charset=utf-8\\r\\nContent-Length: " +
               std::to_string(page.size()) + "\\r\\n\\r\\n" + page;
    }
    AssistantPagesTest()
        : site("qelt_online_service_peer",
               {"--case", "/first=" + reply(first_page), "--case", "/second=" + reply(second_page)}, 2) {
        // The port is known only once the peer runs, so the definition with the two addresses is
        // put together here in the body, after the site member has been built.
        const std::string base = "http://127.0.0.1:" + std::to_string(site.port(0));
        build(R"([{"code":"first","name":"第一个助手","url":")" + base + R"(/first","type":1},)"
              R"({"code":"second","name":"第二个助手","url":")" + base + R"(/second","type":2}])",
              {});
    }

    // Both pages must stay declared above site. Members are initialized in declaration order, and
    // the peer's arguments read these strings.
    const std::string first_page =
        "<html><body><p>你好，我是第一个助手。</p><a id='popup' href='/second' target='_blank'>新窗口</a></body></html>";
    const std::string second_page = "<html><body><p>第二个页面</p></body></html>";
    testing::CPeerProcess site;
};

TEST_F(AssistantPagesTest, ChoosingAnAssistantShowsItsPageAndTheSameChoiceDoesNotReload) {
    ASSISTANT_WINDOW window;
    ASSERT_EQ(window.view().list().GetCount(), 2u);
    EXPECT_EQ(window.view().list().GetString(0).utf8_string(), "第一个助手");
    EXPECT_EQ(window.browser(), nullptr) << "no page before a choice";

    window.choose(0);
    ASSERT_TRUE(window.shows("你好，我是第一个助手。"));
    // The script bridge would show up as window.cefQuery; its absence proves that the page cannot
    // send requests to the program.
    EXPECT_EQ(window.page("typeof window.cefQuery"), "undefined");
    EXPECT_TRUE(browser::testing::wait_for_paint(*window.browser()));
    browser::testing::save_screen_shot(*window.frame, "ai_assistant_page");

    // The mark lives only in the loaded page, so a reload would lose it. Finding "kept" later
    // shows that the page was left alone.
    run_script(*window.browser(), "document.body.dataset.mark = 'kept'");
    window.choose(0);
    // A condition that is never true turns wait_for into a plain 300 ms wait, long enough for an
    // unwanted reload to show.
    wait_for([] { return false; }, 300ms);
    EXPECT_EQ(window.page("document.body.dataset.mark || ''"), "kept");

    // After the list is reloaded (32866) the same choice loads the page again.
    window.view().reload_assistants();
    window.choose(0);
    // Both conditions are needed: the body must exist, and it must lack the mark. While the old
    // page is still showing, the mark is there and the wait goes on.
    EXPECT_TRUE(wait_for([&] { return window.page("document.body && !document.body.dataset.mark ? 'new' : ''") == "new"; }));
}

TEST_F(AssistantPagesTest, ASecondChoiceWhileTheFirstLoadsWins) {
    ASSISTANT_WINDOW window;
    window.choose(0);
    // Chosen without waiting for the first page, so the second load has to replace one still under
    // way.
    window.choose(1);
    ASSERT_TRUE(window.shows("第二个页面"));
    EXPECT_EQ(window.view().current_index(), 1);
}

// Links that ask for a new window: scripts open them with a click, as the reader would.
TEST_F(AssistantPagesTest, NewWindowsOpenInTheViewAndOnlyToTheWeb) {
    ASSISTANT_WINDOW window;
    window.choose(0);
    ASSERT_TRUE(window.shows("你好，我是第一个助手。"));
    // The target is pasted into the script as an expression and has to bring its own quotes. The
    // javascript: address uses double ones because it contains single quotes itself.
    const auto click_new_window_link = [&window](const std::string& target) {
        run_script(*window.browser(), "var link = document.createElement('a'); link.target = '_blank'; link.href = " + target +
                                          "; document.body.appendChild(link); link.click()");
    };
    for (const char* refused : {"\"javascript:document.body.innerText='脚本'\"", "'file:///etc/hostname'"}) {
        SCOPED_TRACE(refused);
        click_new_window_link(refused);
        wait_for([] { return false; }, 300ms);
        // If the script address had run, the body would read "脚本"; if the file had opened, its
        // content would be there. The first page's text rules out both.
        EXPECT_NE(window.page_text().find("你好，我是第一个助手。"), std::string::npos);
    }
    // The counterpart to the refused links: a link to an http page also asks for a new window, and
    // its page replaces the one in this view.
    run_script(*window.browser(), "document.getElementById('popup').click()");
    EXPECT_TRUE(window.shows("第二个页面"));
}

TEST_F(AssistantPanelTest, TwentyFiveCommandsGiveTwentyButtonsAndRebuildingNeverDoublesThem) {
    build(one_assistant, numbered_commands(25));
    ASSISTANT_WINDOW window;
    CAIAssistantPanel& panel = *window.panel;
    ASSERT_EQ(panel.command_buttons().size(), 20u);
    testing::save_screenshot(*window.frame, "ai_assistant_buttons");
    EXPECT_EQ(panel.command_buttons().front()->GetLabel().utf8_string(), "命令0");
    // The first twenty commands are kept in their order; 20 to 24 get no button.
    EXPECT_EQ(panel.command_buttons().back()->GetLabel().utf8_string(), "命令19");
    // The argument is always a null pointer and serves only to carry the type to count. The
    // dynamic_cast counts a child when it is of that type or derived from it.
    const auto children_of_kind = [&panel](auto* kind) {
        using KIND = std::remove_pointer_t<decltype(kind)>;
        int count = 0;
        for (const wxWindow* child : panel.GetChildren()) count += dynamic_cast<const KIND*>(child) != nullptr;
        return count;
    };
    // Rebuilt twice without a change: buttons or the separating line left over from an earlier
    // build would raise the counts below.
    panel.update_command_buttons();
    panel.update_command_buttons();
    EXPECT_EQ(children_of_kind(static_cast<wxButton*>(nullptr)), 21);  // "设置" and the 20
    EXPECT_EQ(children_of_kind(static_cast<wxStaticLine*>(nullptr)), 1);
    EXPECT_EQ(panel.settings_button().GetToolTipText().utf8_string(), "设置");

    // The ids 32870..32889 stand for the 20 buttons; 32890 is none of them.
    TEMPLATE_VARIABLES sentence{{"SourceSentence", "句子"}};
    panel.variable_provider = [&sentence](TEMPLATE_VARIABLES& variables) { variables = sentence; };
    // The index is the id minus 32870, so 32889 is command 19, the last button.
    panel.on_assistant_command(32889);
    EXPECT_EQ(clipboard_text(), "第19条：句子");
    // One id past each end of the range. The clipboard must still hold the prompt of command 19.
    panel.on_assistant_command(32890);
    panel.on_assistant_command(32869);
    EXPECT_EQ(clipboard_text(), "第19条：句子");

    get_ai_assistant_manager()->save_commands(numbered_commands(2));
    // Shrinking has to remove buttons as well: two commands and the settings button leave three.
    panel.update_command_buttons();
    EXPECT_EQ(panel.command_buttons().size(), 2u);
    EXPECT_EQ(children_of_kind(static_cast<wxButton*>(nullptr)), 3);
}

TEST_F(AssistantPanelTest, AButtonPutsItsPromptOnTheClipboardAndAnEmptyOneEmptiesIt) {
    // The second prompt lies wholly inside a section that depends on TermList. The provider below
    // does not supply that variable, so the prompt expands to nothing.
    build(one_assistant, {{"翻译", "把“{{SourceSentence}}”译成{{TargetLanguage:1}}"}, {"空", "{{?TermList}}{{TermList}}{{/TermList}}"}});
    ASSISTANT_WINDOW window;
    CAIAssistantPanel& panel = *window.panel;
    set_clipboard("before");
    click(*panel.command_buttons()[0]);
    EXPECT_EQ(clipboard_text(), "before") << "without the provider nothing happens";

    panel.variable_provider = [](TEMPLATE_VARIABLES& variables) {
        variables = {{"SourceSentence", "Hello."}, {"TargetLanguage:1", "简体中文"}};
    };
    click(*panel.command_buttons()[0]);
    EXPECT_EQ(clipboard_text(), "把“Hello.”译成简体中文");
    click(*panel.command_buttons()[1]);
    // The empty prompt must replace the text of the first button and not leave it on the
    // clipboard.
    EXPECT_EQ(clipboard_text(), "");
}

TEST_F(AssistantPanelTest, WithoutARegistryOnlySettingsShowsAndDoesNothing) {
    // No registry is built in this test. The script is in place before the click so that a dialog
    // would be recorded if one opened.
    testing::CDialogScript script;
    ASSISTANT_WINDOW window;
    EXPECT_TRUE(window.panel->command_buttons().empty());
    EXPECT_EQ(window.view().list().GetCount(), 0u);
    click(window.panel->settings_button());
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(AssistantPanelTest, SettingsOpensTheCommandDialog) {
    build(one_assistant, numbered_commands(1));
    testing::CDialogScript script;
    ASSISTANT_WINDOW window;
    // Queued before the click, because the click returns only after the modal dialog has been
    // answered.
    script.answer(wxID_OK);
    click(window.panel->settings_button());
    EXPECT_EQ(script.asked, std::vector<std::string>{"AI助手|"});
}

TEST_F(AssistantPanelTest, ButtonsAndListTakeTheKeyboard) {
    build(one_assistant, numbered_commands(2));
    ASSISTANT_WINDOW window;
    CAIAssistantPanel& panel = *window.panel;
    panel.variable_provider = [](TEMPLATE_VARIABLES& variables) { variables = {{"SourceSentence", "键盘"}}; };
    for (wxWindow* control : {static_cast<wxWindow*>(&panel.settings_button()), static_cast<wxWindow*>(panel.command_buttons()[1]),
                              static_cast<wxWindow*>(&window.view().list())})
        EXPECT_TRUE(control->AcceptsFocusFromKeyboard());
    // A known text that differs from the expected one, so the check below cannot succeed on what
    // an earlier test left behind.
    set_clipboard("before");
    // The key goes through the display, so the clipboard is polled until the prompt of command 1
    // is on it.
    EXPECT_TRUE(testing::press_through_display(*window.frame, *panel.command_buttons()[1], WXK_SPACE, wxMOD_NONE,
                                               [] { return clipboard_text() == "第1条：键盘"; }));
}

}  // namespace
}  // namespace qelt
