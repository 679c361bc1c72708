/*
 * Drives main frames through commands, notices, dialogs and idle updates, with recorders in place
 * of the project view and the window requests. The fixture opens the frames, CDialogAnswers
 * supplies queued answers instead of modal dialogs, and the tests read what the recorders
 * collected. Menu enabling, status text and autosave move in update_on_idle, so tests call it
 * before they look. Broadcast notices and window closing finish through the event queue and need
 * pump_events first. The symbol provider, tick source and window requests are set globally, and
 * the fixture resets them.
 */
#include "app/main_frame.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/toolbar.h>

#include <atomic>
#include <deque>
#include <functional>
#include <set>
#include <filesystem>
#include <map>
#include <thread>

#include "app/command_ids.h"
#include "app/edit_commands.h"
#include "app/frame_texts.h"
#include "app/main_window_list.h"
#include "app/released_projects.h"
#include "app/startup_objects.h"
#include "app/window_requests.h"
#include "base/window_layout.h"
#include "grid/font_cache.h"
#include "projectview/splitter_window.h"
#include "server/group_peer.h"
#include "serverview/group_panel.h"
#include "testing/gate.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt::app {
namespace {

// A project view that records what the frame asks of it.
class CRecordingView final : public CView {
public:
    explicit CRecordingView(CProjectFile& project) : CView(project) {}

    // Offers both sorts of edit control, a plain text field and a source editor, so that edit
    // commands can be tried on either. The panel is their wx parent and deletes them with itself.
    wxWindow* create_window(wxWindow* parent) override {
        panel_ = new wxPanel(parent, wxID_ANY);
        text = new wxTextCtrl(panel_, wxID_ANY);
        editor = new wxStyledTextCtrl(panel_, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(text, 0, wxEXPAND);
        sizer->Add(editor, 1, wxEXPAND);
        panel_->SetSizer(sizer);
        return panel_;
    }
    wxWindow* window() const override { return panel_; }
    // The frame uses this answer for more than enabling: the word pickup button takes its check
    // state from it.
    int is_command_enabled(int command) override { return enabled.contains(command) ? 1 : 0; }
    void on_command(int command) override { commands.push_back(command); }
    void apply_changes(unsigned flags) override { applied.push_back(flags); }
    void stop_background_work() override { ++stops; }
    std::u16string get_status_text() override { return status; }
    bool end_edit() override { return accept_end_edit; }
    // Records the attempt before failing it, so tests can count failed saves too. When not told to
    // fail, the base class does the real save and files appear on disk.
    bool save_project(bool autosave) override {
        saves.push_back(autosave);
        return fail_saves ? false : CView::save_project(autosave);
    }

    std::vector<int> commands;
    std::vector<unsigned> applied;
    int stops = 0;
    std::vector<bool> saves;
    std::set<int> enabled;
    std::u16string status;
    bool accept_end_edit = true;
    bool fail_saves = false;
    wxTextCtrl* text = nullptr;
    wxStyledTextCtrl* editor = nullptr;

private:
    wxPanel* panel_ = nullptr;
};

std::string clipboard_text() {
    wxClipboardLocker locker;
    wxTextDataObject text;
    // An empty result stands for a clipboard that could not be opened as well as for one without
    // text.
    if (!locker || !wxTheClipboard->GetData(text)) return {};
    return text.GetText().utf8_string();
}

// Gives the window the keyboard focus; false when the display keeps it with another program's
// window (the window tests share one display).
bool take_focus(wxWindow* window) {
    // Focus changes arrive as events, so each attempt pumps them before looking again. After five
    // attempts the caller gets the failure and skips its test.
    for (int attempt = 0; attempt < 5 && wxWindow::FindFocus() != window; ++attempt) {
        wxGetTopLevelParent(window)->Raise();
        window->SetFocus();
        testing::pump_events();
    }
    return wxWindow::FindFocus() == window;
}

CRecordingView* recording_view(CMainFrame* frame) {
    // Gives null once the project is closed, so tests fetch the view while the frame still has
    // one.
    return dynamic_cast<CRecordingView*>(frame->view());
}

// Answers every modal dialog in order and records what was asked.
class CDialogAnswers final : public wxModalDialogHook {
public:
    struct ANSWER {
        int id;
        std::filesystem::path path;  // for file dialogs
    };
    // While registered, the hook sees a modal dialog before it is shown. Any result from Enter
    // other than wxID_NONE is taken as the dialog's result, and the dialog never appears.
    CDialogAnswers() { Register(); }
    ~CDialogAnswers() override { Unregister(); }

    void answer(int id, std::filesystem::path path = {}) { answers_.push_back({id, std::move(path)}); }

    // "caption|message" of each dialog asked, file dialogs as "caption|".
    std::vector<std::string> asked;
    // Called with the dialog while it exists but before it is answered, the one moment at which a
    // test can look at its contents or at the state around it.
    std::function<void(wxDialog*)> inspect;

protected:
    int Enter(wxDialog* dialog) override {
        std::string text = dialog->GetTitle().utf8_string() + "|";
        if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) text += message->GetMessage().utf8_string();
        asked.push_back(text);
        if (inspect) inspect(dialog);
        // With no answer queued the dialog is cancelled, so an unexpected one cannot block the
        // run; it still shows up in `asked`.
        if (answers_.empty()) return wxID_CANCEL;
        ANSWER next = answers_.front();
        answers_.pop_front();
        // The path is put into the file dialog itself, because the code under test reads it from
        // there after an OK.
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && !next.path.empty())
            files->SetPath(wxString::FromUTF8(next.path.string()));
        return next.id;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<ANSWER> answers_;
};

// Stands in for the part that opens windows, so a test sees which start command the frame asked
// for without a second window coming up.
class CRecordedRequests final : public IWindowRequests {
public:
    void start_window(START_COMMAND command) override { commands.push_back(std::move(command)); }
    void show_start_page() override { ++start_pages; }
    std::vector<START_COMMAND> commands;
    int start_pages = 0;
};

// Member order matters: startup is built from home's path, so home must be declared before it. The
// recorders outlive the frames, which the destructor destroys before any member goes.
class MainFrameTest : public ::testing::Test {
protected:
    MainFrameTest() : startup(STARTUP_FOLDERS{home.path() / "language"}) {
        // Must be in place before a frame is opened, since the frame builds its view through the
        // factory.
        register_project_view_factory(false, [](CProjectFile& project) { return std::make_unique<CRecordingView>(project); });
        set_window_requests(&requests);
    }
    ~MainFrameTest() override {
        // Destroy only schedules the deletion of a top-level window; pumping carries it out. Only
        // then are the global hooks cleared, as a dying frame may still use them.
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        set_window_requests(nullptr);
        set_symbol_provider(nullptr);
        set_tick_source(nullptr);
    }

    // The project is made in memory and the path is only attached to it, so paths such as
    // "/w/a.qpr" need not exist. The frame belongs to wx and goes through Destroy or Close, never
    // through delete.
    CMainFrame* open_frame(PROJECT_KIND kind = PROJECT_TRANSLATION, std::filesystem::path path = {}) {
        auto* frame = new CMainFrame(new_project_file(kind, 2, 1), std::move(path));
        frame->Show();
        testing::pump_events();
        return frame;
    }

    // Writes a real project file for tests that open, overwrite or back up something on disk. A
    // failed write is reported here, but the path is returned all the same.
    std::filesystem::path saved_project(const char* name, PROJECT_KIND kind = PROJECT_TRANSLATION) {
        const std::filesystem::path path = home.path() / name;
        auto project = new_project_file(kind, 2, 1);
        EXPECT_EQ(write_project_file(*project, path), "");
        return path;
    }

    static std::string title_of(const CMainFrame* frame) { return frame->GetTitle().utf8_string(); }
    // Menu and toolbar items carry the id that window_id makes from a command id, so lookups must
    // go through it; run_command takes the plain command id.
    static bool is_enabled(CMainFrame* frame, int id) { return frame->GetMenuBar()->IsEnabled(window_id(id)); }

    testing::TestHome home;
    CStartupObjects startup;
    CRecordedRequests requests;
    CDialogAnswers dialogs;
};

TEST_F(MainFrameTest, TitleFollowsTheSavedName) {
    CMainFrame* frame = open_frame();
    EXPECT_EQ(title_of(frame), "翻译项目 - 无标题");
    EXPECT_EQ(frame->GetName(), "QELT_MainFrame");

    const std::filesystem::path path = home.path() / "a.qpr";
    // Save on an unnamed project asks for a name. The path chosen here then has to reach the
    // title, the file on disk, the view and the recent list.
    dialogs.answer(wxID_OK, path);
    frame->run_command(ID_FILE_SAVE);
    EXPECT_EQ(title_of(frame), "翻译项目 - a");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(frame->view()->path(), path);
    EXPECT_EQ(read_recent_files(), std::vector<std::string>{path.string()});

    std::filesystem::path shot = testing::save_screenshot(*frame, "main_frame");
    ASSERT_FALSE(shot.empty());
    wxImage image(shot.string(), wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(image.IsOk());
}

TEST_F(MainFrameTest, TitleOfEachKindAndWithoutProject) {
    EXPECT_EQ(title_of(open_frame(PROJECT_PROOFREADING, "/w/manual.qpp")), "审校项目 - manual");
    CMainFrame* frame = open_frame(PROJECT_REVISION, "/w/r.qpa");
    EXPECT_EQ(title_of(frame), "修订项目 - r");
    // The frame stays open without a view, and its title falls back to the program's own text.
    ASSERT_TRUE(frame->close_project(false));
    EXPECT_EQ(title_of(frame), "OrvaneCAT 2025 - https://www.orvanecat.com");
}

TEST_F(MainFrameTest, StatusBarParts) {
    CMainFrame* frame = open_frame();
    // The same floor of 16 as in the frame's own computation. With an arrow of 16 and a client
    // width of 1000, the first field gets 1000 - 192 = 808.
    const int arrow = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X, frame), 16);
    frame->SetClientSize(1000, 600);
    testing::pump_events();
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_EQ(bar->GetFieldsCount(), 2);
    EXPECT_EQ(bar->GetStatusWidth(0), frame->GetClientSize().x - 12 * arrow);
    // A negative width makes a wx status field variable; -1 gives this one whatever the first
    // field leaves.
    EXPECT_EQ(bar->GetStatusWidth(1), -1);
    EXPECT_EQ(bar->GetStatusText(0), "Ready");

    // Without the toolbar and the menu the window can be made that narrow.
    frame->run_command(ID_VIEW_TOOLBAR);
    frame->SetMenuBar(nullptr);
    frame->SetMinClientSize(wxSize(1, 1));
    // Five pixels short of twelve arrows. Unclamped, the first field would get -5, which wx would
    // read as a variable field of proportion 5 instead of an empty one.
    frame->SetClientSize(12 * arrow - 5, 300);
    testing::pump_events();
    ASSERT_LT(frame->GetClientSize().x, 12 * arrow);
    EXPECT_EQ(bar->GetStatusWidth(0), 0);
    EXPECT_EQ(bar->GetStatusWidth(1), -1);

    recording_view(frame)->status = u"第 3 句，共 10 句";
    // The frame fetches the status text from the view during idle updates; setting it on the view
    // alone shows nothing.
    frame->update_on_idle();
    EXPECT_EQ(bar->GetStatusText(1).utf8_string(), "第 3 句，共 10 句");
}

TEST_F(MainFrameTest, SymbolToolbarRules) {
    struct Case {
        const char* setting;  // null: absent
        std::vector<std::u16string> symbols;
        bool bar;
    };
    // The bar needs both the setting "1" and at least one symbol. An absent setting counts as off.
    const Case cases[] = {
        {nullptr, {u"①", u"②"}, false},
        {"0", {u"①", u"②"}, false},
        {"1", {}, false},
        {"1", {u"①", u"②", u"③", u"④"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(absent)");
        if (c.setting)
            startup.settings().set_value("show_freq_symbol", c.setting);
        else
            startup.settings().remove_value("show_freq_symbol");
        set_symbol_provider([symbols = c.symbols] { return symbols; });
        CMainFrame* frame = open_frame();
        EXPECT_EQ(frame->symbol_bar() != nullptr, c.bar);
        EXPECT_EQ(frame->GetMenuBar()->IsChecked(window_id(ID_SYMBOL_BAR)), c.bar);
        if (c.bar) {
            EXPECT_EQ(frame->symbol_bar()->GetToolsCount(), c.symbols.size());
        }
        // The next case needs a newly built frame, because the setting and the symbols are changed
        // before the frame is opened.
        frame->Destroy();
        testing::pump_events();
    }
}

TEST_F(MainFrameTest, SymbolCommandsTypeIntoTheFocusedEditor) {
    startup.settings().set_value("show_freq_symbol", "1");
    std::vector<std::u16string> symbols = {u"①", u"②", u"③", u"④"};
    // Captured by reference, so later changes to the list are what the provider returns the next
    // time it is asked.
    set_symbol_provider([&] { return symbols; });
    CMainFrame* frame = open_frame();
    CRecordingView* view = recording_view(frame);
    // Symbols go to the control with the focus; without the focus the checks below would say
    // nothing about the command.
    if (!take_focus(view->text)) GTEST_SKIP() << "another window holds the display's focus";
    frame->run_command(ID_SYMBOL_FIRST + 4);  // beyond four symbols: nothing
    EXPECT_EQ(view->text->GetValue(), "");
    // Offsets from ID_SYMBOL_FIRST count from zero: 1 is the second symbol, and 4 above would be
    // the fifth of four.
    frame->run_command(ID_SYMBOL_FIRST + 1);
    EXPECT_EQ(view->text->GetValue().utf8_string(), "②");

    symbols.push_back(u"⑤");
    // The notice makes the frame read the symbols again. Offset 4, which did nothing before, now
    // types the fifth symbol behind the earlier one.
    frame->on_notice(WM_SYMBOLS_CHANGED, 0);
    EXPECT_EQ(frame->symbol_bar()->GetToolsCount(), 5u);
    frame->run_command(ID_SYMBOL_FIRST + 4);
    EXPECT_EQ(view->text->GetValue().utf8_string(), "②⑤");

    symbols.resize(2);
    frame->on_notice(WM_SYMBOLS_CHANGED, 0);
    EXPECT_EQ(frame->symbol_bar()->GetToolsCount(), 2u);
    // The command toggles a bar that is visible, so it is hidden. The object stays, and the menu
    // check follows its visibility.
    frame->run_command(ID_SYMBOL_BAR);
    EXPECT_FALSE(frame->symbol_bar()->IsShown());
    EXPECT_FALSE(frame->GetMenuBar()->IsChecked(window_id(ID_SYMBOL_BAR)));
}

TEST_F(MainFrameTest, EveryViewCommandReachesTheView) {
    CMainFrame* frame = open_frame();
    std::vector<int> expected;
    // The expected list comes from the route table itself, so a newly routed view command is
    // covered without touching this test. Order counts as well: each command must arrive once and
    // in turn.
    for (const COMMAND_ROUTE& route : command_routes()) {
        if (route.target != COMMAND_TARGET::view) continue;
        frame->run_command(route.id);
        expected.push_back(route.id);
    }
    EXPECT_EQ(recording_view(frame)->commands, expected);

    // Without a view they do nothing.
    ASSERT_TRUE(frame->close_project(false));
    // Passes if the call returns: with no view to forward to, the command must be dropped.
    frame->run_command(ID_IMPORT_FILE);
}

// The rule editor changes the rules under the view's term lookups: they stop before it opens, and
// the view takes the term bases again only once it has closed.
TEST_F(MainFrameTest, TheRuleEditorStopsTheLookupsAndTheViewTakesTheRulesAfterItCloses) {
    CMainFrame* frame = open_frame();
    CRecordingView* view = recording_view(frame);
    // Both start values differ from the expected 1 and 0, so the test also fails if the dialog
    // never opens and the lambda never runs.
    int stops_while_open = -1;
    std::size_t applied_while_open = 1;
    dialogs.inspect = [&](wxDialog*) {
        stops_while_open = view->stops;
        applied_while_open = view->applied.size();
    };
    frame->run_command(ID_REGEX_DICTIONARY);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"正则表达式词典|"});
    EXPECT_EQ(stops_while_open, 1);
    EXPECT_EQ(applied_while_open, 0u);
    // Compared after run_command has returned, hence after the dialog closed; inside it the list
    // was still empty.
    EXPECT_EQ(view->applied, std::vector<unsigned>{CHANGED_TERM_BASES});
}

TEST_F(MainFrameTest, WordPickupButtonTakesTheViewsCheckState) {
    CMainFrame* frame = open_frame();
    // After passing the command on, the frame asks the view for the command's state and copies it
    // to the button. Changing this set therefore switches the button on and off.
    recording_view(frame)->enabled = {ID_WORD_PICKUP};
    frame->run_command(ID_WORD_PICKUP);
    EXPECT_TRUE(frame->GetToolBar()->GetToolState(window_id(ID_WORD_PICKUP)));
    recording_view(frame)->enabled.clear();
    frame->run_command(ID_WORD_PICKUP);
    EXPECT_FALSE(frame->GetToolBar()->GetToolState(window_id(ID_WORD_PICKUP)));
}

TEST_F(MainFrameTest, EditCommandsActOnTheFocusedControl) {
    CMainFrame* frame = open_frame();
    CRecordingView* view = recording_view(frame);
    struct Case {
        const char* name;
        wxTextEntryBase* entry;
        wxWindow* window;
        bool has_history;  // the desktop's plain text fields keep no undo history
    };
    // The same steps run on both controls through wxTextEntryBase; only the undo expectations
    // differ.
    const Case cases[] = {
        {"text field", view->text, view->text, false},
        {"source editor", view->editor, view->editor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!take_focus(c.window)) GTEST_SKIP() << "another window holds the display's focus";
        // ChangeValue sets the text without sending a change event. Selecting 0 to 5 marks
        // "alpha", so the cut leaves " beta" with its leading blank.
        c.entry->ChangeValue("alpha beta");
        c.entry->SetSelection(0, 5);
        frame->update_on_idle();
        EXPECT_TRUE(is_enabled(frame, ID_EDIT_COPY));
        EXPECT_TRUE(is_enabled(frame, ID_EDIT_CUT));

        frame->run_command(ID_EDIT_CUT);  // Ctrl+X
        EXPECT_EQ(c.entry->GetValue(), " beta");
        frame->update_on_idle();
        EXPECT_EQ(is_enabled(frame, ID_EDIT_UNDO), c.has_history);
        // The source editor gets "alpha beta" back and redo cuts it again. The plain field keeps
        // no history, so both commands leave " beta" and the line after the redo holds for either.
        frame->run_command(ID_EDIT_UNDO);  // Ctrl+Z
        EXPECT_EQ(c.entry->GetValue(), c.has_history ? "alpha beta" : " beta");
        EXPECT_EQ(edit_state_of(c.window).can_redo, c.has_history);
        frame->run_command(ID_EDIT_REDO);
        EXPECT_EQ(c.entry->GetValue(), " beta");

        c.entry->ChangeValue("gamma");
        c.entry->SetSelection(0, 5);
        frame->run_command(ID_EDIT_COPY);  // Ctrl+C
        testing::pump_events();
        EXPECT_EQ(clipboard_text(), "gamma");
        frame->update_on_idle();
        EXPECT_TRUE(is_enabled(frame, ID_EDIT_PASTE));
        c.entry->SetSelection(0, 2);
        // Clear removes only the selected "ga" and leaves the clipboard alone: the paste after the
        // loop still delivers "gamma".
        frame->run_command(ID_EDIT_CLEAR);
        EXPECT_EQ(c.entry->GetValue(), "mma");
    }
    // Paste puts the clipboard's text at the caret (the source editor receives it from the
    // desktop later, outside the command).
    if (!take_focus(view->text)) GTEST_SKIP() << "another window holds the display's focus";
    view->text->ChangeValue("x");
    view->text->SetInsertionPointEnd();
    frame->run_command(ID_EDIT_PASTE);
    EXPECT_EQ(view->text->GetValue(), "xgamma");

    EXPECT_EQ(get_edit_control_kind(view->text), EDIT_PLAIN);
    EXPECT_EQ(get_edit_control_kind(view->editor), EDIT_SCINTILLA);
    // The panel around the controls is no edit control itself; its kind is not taken from its
    // children.
    EXPECT_EQ(get_edit_control_kind(view->window()), EDIT_NONE);
    // The accelerators are those of the menu items.
    EXPECT_EQ(frame->GetMenuBar()->FindItem(window_id(ID_EDIT_COPY))->GetItemLabel().AfterFirst('\t'), "Ctrl+C");
    // In a wx menu label the accelerator follows the tab, so this part is the key wx binds, not
    // mere display text.
    EXPECT_EQ(frame->GetMenuBar()->FindItem(window_id(ID_EDIT_UNDO))->GetItemLabel().AfterFirst('\t'), "Ctrl+Z");
}

TEST_F(MainFrameTest, ClosePromptCancelKeepsTheWindowNoDiscards) {
    CMainFrame* frame = open_frame();
    // The flag is set directly, as an edit would leave it; an unmodified project would close
    // without asking.
    frame->project()->modified = true;
    dialogs.answer(wxID_CANCEL);
    frame->Close();
    testing::pump_events();
    // The cancelled close must leave the window listed with its view, so that the second Close
    // below finds everything as before.
    ASSERT_EQ(main_windows().size(), 1u);
    EXPECT_TRUE(frame->view());
    EXPECT_EQ(dialogs.asked.back(), "关闭文件|项目文件已修改，保存文件?");

    dialogs.answer(wxID_NO);
    frame->Close();
    testing::pump_events();
    EXPECT_TRUE(main_windows().empty());
}

// Closing a window leaves the freeing of its project to a worker: the window is gone and the
// window thread goes on while that freeing is held at a gate; the project is whole until then.
TEST_F(MainFrameTest, ClosingAWindowFreesItsProjectOnAWorkerWhileTheWindowThreadGoesOn) {
    testing::CGate gate;
    std::atomic<bool> held{false};
    std::thread::id freeing_thread;
    std::size_t records_seen = 0;
    // The hook runs on the thread that frees the project, just before it is freed. Waiting at the
    // gate there keeps the project alive for as long as the test wants.
    set_project_release_hook([&](CProjectFile& project) {
        freeing_thread = std::this_thread::get_id();
        records_seen = project.memory.records.size();
        // Set after the two plain variables and read before them: the atomic store makes their
        // values visible to the test thread, so they need no lock.
        held = true;
        gate.wait();
    });
    // Declared last, so that the worker is let go and done before what it reads goes.
    const struct RELEASE_AFTER {
        testing::CGate& gate;
        // Runs also when an ASSERT leaves the test early. The gate has to open before the wait, or
        // the wait would never end; and the wait must end before the locals used by the hook
        // disappear.
        ~RELEASE_AFTER() {
            set_project_release_hook({});
            gate.open();
            wait_for_released_projects();
        }
    } release_after{gate};

    CMainFrame* frame = open_frame();
    CProjectFile& project = *frame->project();
    project.memory.add_pairs({{"Road works ahead", "前方施工"}, {"Bridge closed", "桥梁封闭"}});
    // Adding pairs changes the project; with the flags cleared, Close asks nothing and goes
    // straight to the release.
    project.clear_all_modified();
    // Dropped only when the project is freed.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = token;
    // The token moves into a callback the project owns, leaving that as its only owner. The weak
    // pointer thus expires when the project is destroyed, and not before.
    project.memory_index_copied = [token = std::move(token)](std::stop_token) {};

    frame->Close();
    testing::pump_events();
    EXPECT_TRUE(main_windows().empty());
    // The worker starts at its own pace. The checks below are meaningful only once it is known to
    // stand in the hook.
    ASSERT_TRUE(testing::pump_until([&] { return held.load(); }));
    EXPECT_NE(freeing_thread, std::this_thread::get_id());
    EXPECT_EQ(records_seen, 2u);
    EXPECT_FALSE(watched.expired());
    // The window thread still answers: a new window opens and closes while the first project waits.
    set_project_release_hook({});
    CMainFrame* next = open_frame();
    EXPECT_EQ(main_windows().size(), 1u);
    next->Destroy();
    testing::pump_events();
    EXPECT_FALSE(watched.expired());

    gate.open();
    // Opening the gate only lets the worker go on; the token may be checked after this wait, not
    // before.
    wait_for_released_projects();
    EXPECT_TRUE(watched.expired());
}

TEST_F(MainFrameTest, ClosePromptYesNamesAndSaves) {
    CMainFrame* frame = open_frame();
    frame->project()->modified = true;
    const std::filesystem::path path = home.path() / "named.qpr";
    // Two answers in order: Yes to the question about saving, then the name, which is asked for
    // because the project has none yet.
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_OK, path);
    frame->Close();
    testing::pump_events();
    EXPECT_TRUE(main_windows().empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(read_recent_files(), std::vector<std::string>{path.string()});
}

TEST_F(MainFrameTest, NoticesReachEveryWindowOnce) {
    startup.settings().set_value("show_freq_symbol", "1");
    std::vector<std::u16string> symbols = {u"①", u"②"};
    int symbols_read = 0;
    set_symbol_provider([&] {
        ++symbols_read;
        return symbols;
    });
    CMainFrame* first = open_frame();
    CMainFrame* second = open_frame();
    // Pairs a window notice with the command the view should receive for it. The symbol and
    // connection notices are left out, as the frame handles those itself.
    const std::pair<int, int> notices[] = {
        {WM_EDITOR_SETTINGS_CHANGED, ID_NOTICE_EDITOR_SETTINGS}, {WM_MT_ENGINES_CHANGED, ID_NOTICE_MT_ENGINES},
        {WM_DICTIONARIES_CHANGED, ID_NOTICE_DICTIONARIES},       {WM_LLM_ENGINES_CHANGED, ID_NOTICE_LLM_ENGINES},
        {WM_LLM_PANEL_CHANGED, ID_NOTICE_LLM_PANEL},             {WM_ASSISTANT_COMMANDS_CHANGED, ID_NOTICE_ASSISTANT_COMMANDS},
        {WM_ASSISTANT_CHANGED, ID_NOTICE_ASSISTANT},
    };
    std::vector<int> expected;
    for (const auto& [notice, command] : notices) {
        broadcast_to_main_windows(notice);
        expected.push_back(command);
    }
    // The broadcast notices are delivered here, in the order in which they were sent.
    testing::pump_events();
    EXPECT_EQ(recording_view(first)->commands, expected);
    EXPECT_EQ(recording_view(second)->commands, expected);

    // New symbols: each window reads them once and its symbol toolbar is built again.
    symbols = {u"①", u"⑤", u"⑥"};
    // Opening the frames has already read the symbols, so the count starts again. Two windows with
    // one read apiece give 2.
    symbols_read = 0;
    broadcast_to_main_windows(WM_SYMBOLS_CHANGED);
    testing::pump_events();
    EXPECT_EQ(symbols_read, 2);
    for (CMainFrame* frame : {first, second}) {
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < frame->symbol_bar()->GetToolsCount(); ++i)
            labels.push_back(frame->symbol_bar()->GetToolByPos(static_cast<int>(i))->GetLabel().utf8_string());
        // Labels carry a blank before the symbol, although the command types the symbol alone.
        EXPECT_EQ(labels, (std::vector<std::string>{" ①", " ⑤", " ⑥"}));
        EXPECT_EQ(recording_view(frame)->commands, expected) << "the symbols concern no view";
    }

    // The lost connection is told once per window.
    broadcast_to_main_windows(WM_SERVER_CONNECTION_CHANGED, 0);
    // Four notices reach two windows, but a window already marked as disconnected stays quiet,
    // which leaves two messages.
    broadcast_to_main_windows(WM_SERVER_CONNECTION_CHANGED, 0);
    testing::pump_events();
    EXPECT_EQ(std::ranges::count(dialogs.asked, std::string("OrvaneCAT|OrvaneCAT的连接已断开，请重新连接。")), 2);
    EXPECT_FALSE(first->account_connected());
    // Re-login is offered while the connection is lost, and no longer once it is back.
    first->update_on_idle();
    EXPECT_TRUE(is_enabled(first, ID_RELOGIN));
    // The argument is the new state: 0 for lost, 1 for restored. The menu item follows with the
    // next idle update.
    broadcast_to_main_windows(WM_SERVER_CONNECTION_CHANGED, 1);
    testing::pump_events();
    EXPECT_TRUE(second->account_connected());
    first->update_on_idle();
    EXPECT_FALSE(is_enabled(first, ID_RELOGIN));
}

// The group commands attach a translation project to its group on a worker and take it off again;
// the toolbar button follows. 项目组成员... shows the user's groups.
TEST_F(MainFrameTest, GroupCommandsConnectAndDisconnectTheBoundProjectAndShowItsGroups) {
    const auto peer = server::start_group_peer({"--store", "--group", "9:组"});
    server::TEST_DIRECTORY directory{server::peer_address(*peer)};
    server::CCorperativeServerRegistry registry(directory.directory(), server::short_group_timing());
    // Registry and client factory must be installed before the frame opens, because the new
    // project receives its group client as it is created; the assertion below checks that.
    server::install_group_server_registry(&registry);
    install_project_group_client_factory(server::make_project_group_client);
    CMainFrame* frame = open_frame();
    CProjectFile& project = frame->view()->project();
    ASSERT_NE(project.group_client, nullptr);
    const auto toggled = [frame] {
        // The button is brought up to date by the idle update, so its state is read only after
        // one.
        frame->update_on_idle();
        return frame->GetToolBar()->GetToolState(window_id(ID_GROUP_TOGGLE));
    };

    // The settings are checked in order, server before group name, and the first missing one stops
    // the command with a message. Neither message has a queued answer, so both are cancelled.
    frame->run_command(ID_GROUP_CONNECT);
    project.server_name = "team";
    frame->run_command(ID_GROUP_TOGGLE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"连接项目组|协同翻译服务器未设置。", "连接项目组|项目组名称未设置。"}));

    project.group_name = "组";
    frame->run_command(ID_GROUP_TOGGLE);
    // Attaching happens on a worker, so the test pumps until it is done. Detaching is complete
    // when the command returns and is checked at once below.
    EXPECT_TRUE(testing::pump_until([&] { return project.group_client->is_attached(); }));
    testing::pump_events();
    EXPECT_TRUE(toggled());
    EXPECT_FALSE(is_enabled(frame, ID_GROUP_CONNECT));
    // The view is told to apply changes once for attaching. Two attachments and two detachments
    // make four entries further down.
    EXPECT_EQ(recording_view(frame)->applied, std::vector<unsigned>{3});

    frame->run_command(ID_GROUP_TOGGLE);
    EXPECT_FALSE(project.group_client->is_attached());
    EXPECT_FALSE(toggled());
    EXPECT_TRUE(is_enabled(frame, ID_GROUP_CONNECT));
    frame->run_command(ID_GROUP_CONNECT);
    EXPECT_TRUE(testing::pump_until([&] { return project.group_client->is_attached(); }));
    frame->run_command(ID_GROUP_DISCONNECT);
    EXPECT_FALSE(project.group_client->is_attached());
    EXPECT_EQ(recording_view(frame)->applied, (std::vector<unsigned>{3, 3, 3, 3}));

    EXPECT_TRUE(is_enabled(frame, ID_GROUP_MEMBERS));
    // Zero doubles as "not seen yet": the panel may come up only after the command has returned,
    // so the test pumps until a row count arrives.
    std::size_t groups_shown = 0;
    dialogs.inspect = [&](wxDialog* dialog) {
        if (auto* panel = dynamic_cast<serverview::CGroupControlPanelDlg*>(dialog))
            groups_shown = panel->groups_view().model().row_count();
    };
    frame->run_command(ID_GROUP_MEMBERS);
    EXPECT_TRUE(testing::pump_until([&] { return groups_shown != 0; }));
    EXPECT_EQ(groups_shown, 1u);

    // The frame goes before the registry. The registry is a local and would be gone by the time
    // the fixture's destructor destroyed the frame and the group client in its project.
    frame->Destroy();
    testing::pump_events();
    install_project_group_client_factory(nullptr);
    server::install_group_server_registry(nullptr);
}

TEST_F(MainFrameTest, RecentListReachesTheOtherWindows) {
    CMainFrame* first = open_frame();
    CMainFrame* second = open_frame();
    // The window that adds the file knows it at once; the others learn of it through the event
    // queue.
    first->add_recent_file("/w/a.qpr");
    testing::pump_events();
    EXPECT_EQ(second->recent_files().paths(), std::vector<std::string>{"/w/a.qpr"});
    // The menu entry is numbered from 1, and the ampersand makes that digit its access key.
    EXPECT_EQ(second->GetMenuBar()->GetLabel(window_id(ID_FILE_MRU_FIRST)).utf8_string(), "&1 /w/a.qpr");
}

TEST_F(MainFrameTest, FindsTheWindowOfAPath) {
    CMainFrame* first = open_frame(PROJECT_TRANSLATION, "/w/a.qpr");
    CMainFrame* second = open_frame(PROJECT_TRANSLATION, "/w/b.qpr");
    open_frame();  // never saved: no path
    EXPECT_EQ(find_main_window_by_path("/w/a.qpr"), first);
    // Paths are compared in normal form, so "/w/x/../b.qpr" finds "/w/b.qpr", but upper and lower
    // case stay distinct. The empty path matches nothing, not even the unsaved window.
    EXPECT_EQ(find_main_window_by_path("/w/x/../b.qpr"), second);
    EXPECT_EQ(find_main_window_by_path("/w/A.qpr"), nullptr);
    EXPECT_EQ(find_main_window_by_path(""), nullptr);
    ASSERT_TRUE(first->close_project(false));
    EXPECT_EQ(find_main_window_by_path("/w/a.qpr"), nullptr);
}

TEST_F(MainFrameTest, OpeningAProjectOpenElsewhereRaisesIt) {
    const std::filesystem::path path = saved_project("open.qpr");
    CMainFrame* showing = open_frame(PROJECT_TRANSLATION, path);
    CMainFrame* asking = open_frame();
    // The chosen file already belongs to the first window. The frame must notice that and ask for
    // no new window, so the list of start commands stays empty.
    dialogs.answer(wxID_OK, path);
    asking->run_command(ID_FILE_OPEN);
    testing::pump_events();
    EXPECT_TRUE(requests.commands.empty());
    (void)showing;

    const std::filesystem::path other = saved_project("other.qpr");
    dialogs.answer(wxID_OK, other);
    asking->run_command(ID_FILE_OPEN);
    testing::pump_events();
    // A file no window shows is passed on as a start command; the asking frame keeps its own
    // project and only adds the path to its recent list.
    ASSERT_EQ(requests.commands.size(), 1u);
    EXPECT_EQ(requests.commands[0].command, "OpenProjectFile");
    EXPECT_EQ(requests.commands[0].argument, other.string());
    EXPECT_TRUE(requests.commands[0].project);
    EXPECT_EQ(asking->recent_files().paths().front(), other.string());
}

TEST_F(MainFrameTest, DamagedFileShowsTheReadersTextAndOpensNothing) {
    const std::filesystem::path path = home.path() / "damaged.qpr";
    testing::write_file_bytes(path, "QTPF this is not a project");
    CMainFrame* frame = open_frame();
    dialogs.answer(wxID_OK, path);
    // The first answer picks the file, the second dismisses the error message.
    dialogs.answer(wxID_OK);
    frame->run_command(ID_FILE_OPEN);
    testing::pump_events();
    EXPECT_TRUE(requests.commands.empty());
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_TRUE(dialogs.asked[1].starts_with("打开文件|")) << dialogs.asked[1];
    // The wording comes from the reader and is not fixed here; the two checks only demand the
    // right caption and some text after it.
    EXPECT_NE(dialogs.asked[1], "打开文件|");
    EXPECT_TRUE(frame->recent_files().paths().empty());
}

TEST_F(MainFrameTest, SaveOfANeverSavedProjectAsksForAName) {
    CMainFrame* frame = open_frame();
    frame->project()->modified = true;
    dialogs.answer(wxID_CANCEL);
    frame->run_command(ID_FILE_SAVE);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(frame->view()->path().empty());
    // An empty list shows that the view is not even asked to save before there is a name.
    EXPECT_TRUE(recording_view(frame)->saves.empty());
    EXPECT_TRUE(frame->project()->modified);

    // A failed save keeps the project unnamed and off the recent list.
    recording_view(frame)->fail_saves = true;
    dialogs.answer(wxID_OK, home.path() / "fails.qpr");
    dialogs.answer(wxID_OK);
    frame->run_command(ID_FILE_SAVE);
    EXPECT_EQ(dialogs.asked.back(), "保存文件|保存项目文件出错。");
    EXPECT_TRUE(frame->view()->path().empty());
    EXPECT_EQ(title_of(frame), "翻译项目 - 无标题");
    EXPECT_TRUE(read_recent_files().empty());
}

TEST_F(MainFrameTest, SaveAsOntoItsOwnPathSavesInPlace) {
    const std::filesystem::path path = saved_project("own.qpr");
    CMainFrame* frame = open_frame(PROJECT_TRANSLATION, path);
    frame->project()->modified = true;
    dialogs.answer(wxID_OK, path);
    frame->run_command(ID_FILE_SAVE_AS);
    // The window that holds the path is the one saving, so it does not count as a conflict. The
    // save replaces the file and leaves a .BAK beside it.
    EXPECT_EQ(dialogs.asked.size(), 1u);  // no "open elsewhere" message
    EXPECT_FALSE(frame->project()->modified);
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".BAK"));

    // Onto a project another window shows: refused.
    const std::filesystem::path other = saved_project("elsewhere.qpr");
    open_frame(PROJECT_TRANSLATION, other);
    dialogs.answer(wxID_OK, other);
    dialogs.answer(wxID_OK);
    frame->run_command(ID_FILE_SAVE_AS);
    // The refusal leaves the frame with its former path; nothing is written over the project of
    // the other window.
    EXPECT_EQ(dialogs.asked.back(), "另存文件|无法另存为已打开的文件。");
    EXPECT_EQ(frame->view()->path(), path);
}

TEST_F(MainFrameTest, ExportOntoAnOpenProjectIsRefused) {
    const std::filesystem::path path = saved_project("mine.qpr");
    CMainFrame* frame = open_frame(PROJECT_TRANSLATION, path);
    // Three dialogs in order: confirm the export, choose the target, take note of the refusal.
    // Here even the frame's own path is refused, unlike with Save As.
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_OK, path);
    dialogs.answer(wxID_OK);
    frame->run_command(ID_EXPORT_PROOFREADING);
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0], "导出审校项目|确认导出审校项目?");
    EXPECT_EQ(dialogs.asked[2], "导出审校项目|无法导出为已打开的文件。");

    // Elsewhere it writes a proofreading project and leaves this one alone.
    const std::filesystem::path target = home.path() / "review.qpp";
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_OK, target);
    frame->run_command(ID_EXPORT_PROOFREADING);
    std::string error;
    auto exported = CProjectFile::load(target, error);
    // Load gives null and fills the error text on failure, so the text is printed with the
    // assertion.
    ASSERT_TRUE(exported) << error;
    EXPECT_EQ(exported->kind, PROJECT_PROOFREADING);
    EXPECT_EQ(frame->project()->kind, PROJECT_TRANSLATION);
    EXPECT_EQ(frame->view()->path(), path);

    // A translation project makes no revision project.
    dialogs.asked.clear();
    frame->run_command(ID_EXPORT_REVISION);
    // The command is dropped before its confirmation, in line with the menu item that stays
    // disabled for this kind.
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(MainFrameTest, CloseOnTheLastWindowBringsTheStartPageExitDoesNot) {
    CMainFrame* frame = open_frame();
    // Closing a project from its menu in the last window asks for the start page, so the user is
    // not left without a window.
    frame->run_command(ID_FILE_CLOSE);
    testing::pump_events();
    EXPECT_EQ(requests.start_pages, 1);
    EXPECT_TRUE(main_windows().empty());

    open_frame();
    CMainFrame* other = open_frame();
    other->run_command(ID_FILE_CLOSE);  // not the last one
    testing::pump_events();
    // Still 1 from the first part: another window remained, so no further start page was asked
    // for.
    EXPECT_EQ(requests.start_pages, 1);
    // Exit closes the remaining window as well, yet the count must not rise.
    main_windows().front()->run_command(ID_APP_EXIT);
    testing::pump_events();
    EXPECT_EQ(requests.start_pages, 1);
    EXPECT_TRUE(main_windows().empty());
}

TEST_F(MainFrameTest, ExportsAndSaveFollowTheProject) {
    struct Case {
        PROJECT_KIND kind;
        bool proofreading, revision, translation;
    };
    // A project offers no export to its own kind, and a translation project offers none to
    // revision either.
    const Case cases[] = {
        {PROJECT_TRANSLATION, true, false, false},
        {PROJECT_PROOFREADING, false, true, true},
        {PROJECT_REVISION, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CMainFrame* frame = open_frame(c.kind);
        frame->update_on_idle();
        EXPECT_EQ(is_enabled(frame, ID_EXPORT_PROOFREADING), c.proofreading);
        EXPECT_EQ(is_enabled(frame, ID_EXPORT_REVISION), c.revision);
        EXPECT_EQ(is_enabled(frame, ID_EXPORT_TRANSLATION), c.translation);
        // The export items depend on the kind alone, while Save follows the modified flag, in the
        // menu and on the toolbar alike.
        EXPECT_FALSE(is_enabled(frame, ID_FILE_SAVE));
        frame->project()->modified = true;
        frame->update_on_idle();
        EXPECT_TRUE(is_enabled(frame, ID_FILE_SAVE));
        EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(window_id(ID_FILE_SAVE)));
    }
}

class AutosaveTest : public MainFrameTest {
protected:
    AutosaveTest() {
        // Time moves only when a test advances it, so the period can be met to the tick. The
        // settings are written before any frame opens.
        set_tick_source(&ticks);
        startup.settings().set_value("autosave", "1");
        startup.settings().set_value("autosave_timer", "1");
    }
    CManualTickSource ticks{1000};
};

TEST_F(AutosaveTest, WritesTheSavCopyAfterThePeriodAndSaveStaysEnabled) {
    const std::filesystem::path path = saved_project("auto.qpr");
    CMainFrame* frame = open_frame(PROJECT_TRANSLATION, path);
    const std::filesystem::path copy = path.string() + ".SAV";
    frame->project()->modified = true;
    frame->update_on_idle();  // the period starts
    // The timer setting "1" means one minute. At exactly 60000 ticks nothing happens yet; the copy
    // is due once more than the period has passed, at 60001.
    ticks.advance(60000);
    frame->update_on_idle();
    EXPECT_FALSE(std::filesystem::exists(copy));
    ticks.advance(1);
    frame->update_on_idle();
    EXPECT_TRUE(std::filesystem::exists(copy));
    // `true` marks the save as an automatic one.
    EXPECT_EQ(recording_view(frame)->saves, std::vector<bool>{true});
    frame->update_on_idle();
    EXPECT_TRUE(is_enabled(frame, ID_FILE_SAVE));
    EXPECT_FALSE(frame->project()->modified);
    // The automatic save clears the project's own flag, but the view still reports unsaved changes
    // because only the .SAV copy was written. Save and the question on closing depend on that, not
    // on the project flag.
    EXPECT_TRUE(frame->view()->is_modified(false));

    // Closing still asks.
    dialogs.answer(wxID_CANCEL);
    frame->Close();
    testing::pump_events();
    EXPECT_EQ(dialogs.asked.back(), "关闭文件|项目文件已修改，保存文件?");
}

TEST_F(AutosaveTest, FailedAutosaveIsSilentAndRetried) {
    const std::filesystem::path path = saved_project("retry.qpr");
    CMainFrame* frame = open_frame(PROJECT_TRANSLATION, path);
    recording_view(frame)->fail_saves = true;
    frame->project()->modified = true;
    frame->update_on_idle();
    ticks.advance(60001);
    frame->update_on_idle();
    EXPECT_EQ(recording_view(frame)->saves.size(), 1u);
    EXPECT_TRUE(dialogs.asked.empty());
    // A failed attempt starts a new period instead of trying again on the next idle pass. 30000
    // ticks are not enough; with 30001 more, 60001 have gone by and the second attempt comes.
    ticks.advance(30000);
    frame->update_on_idle();
    EXPECT_EQ(recording_view(frame)->saves.size(), 1u);
    recording_view(frame)->fail_saves = false;
    ticks.advance(30001);
    frame->update_on_idle();
    EXPECT_EQ(recording_view(frame)->saves.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".SAV"));
}

TEST_F(AutosaveTest, UnnamedProjectNoticeComesOnce) {
    CMainFrame* frame = open_frame();
    frame->project()->modified = true;
    dialogs.answer(wxID_OK);
    // A period passes after each idle update, so later passes are due for autosave as well. The
    // notice must still appear once, and the view is never asked to save without a name.
    for (int pass = 0; pass < 5; ++pass) {
        frame->update_on_idle();
        ticks.advance(60001);
    }
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0], "自动保存|当前文件未保存，自动存盘功能在存盘后生效。");
    EXPECT_TRUE(recording_view(frame)->saves.empty());
}

TEST_F(MainFrameTest, SaveLayoutWritesTheLiveBarsAndKeepsPanelsWithoutWindows) {
    // The cache is created by this test and destroyed at its end; the layout values live in it in
    // between.
    grid::CFontCache& cache = grid::create_font_cache(startup.settings());
    cache.set_layout_value("view", 15);
    cache.set_layout_value("dict_view", 25);    // no window has it yet: kept
    cache.set_layout_value("extra_panel", 70);  // a key of review projects: dropped
    CMainFrame* frame = open_frame();
    // The splitter is a child of the view's window, so wx deletes it with the frame. The layout
    // name it is given ties its bar to an entry in the table.
    auto* tree_split = new CSplitterWindowImpl(frame->view()->window(), CSplitterWindowImpl::BAR::vertical, PROJECT_TREE_LAYOUT);
    tree_split->set_panes(new wxPanel(tree_split), new wxPanel(tree_split));
    tree_split->SetSize(1004, 300);
    testing::pump_events();
    // Places the bar at three tenths of the pane area. Going to pixels and back may shift the
    // percentage by one, so the value read back is the one compared from here on.
    tree_split->SetSashPosition(tree_split->pane_area() * 3 / 10);
    const int live = tree_split->percent_to_save();
    ASSERT_NEAR(live, 30, 1);

    dialogs.answer(wxID_CANCEL);
    frame->run_command(ID_SAVE_LAYOUT);
    EXPECT_FALSE(std::filesystem::exists(layout_file_path()));
    // Refusing the question leaves the old 15 in the cache although the bar already stands
    // elsewhere.
    EXPECT_EQ(cache.get_layout_value("view"), 15u);
    EXPECT_EQ(dialogs.asked.back(), "保存布局|确认保存当前窗口布局?");

    dialogs.answer(wxID_YES);
    frame->run_command(ID_SAVE_LAYOUT);
    CWindowLayout written;
    written.load(layout_file_path());
    // "view" takes the position of the live bar, "dict_view" keeps its 25 because no bar is there
    // to measure, and "extra_panel" is dropped.
    const std::map<std::string, std::uint32_t, std::less<>> expected = {{"dict_view", 25}, {"view", live}};
    EXPECT_EQ(written.values(), expected);
    EXPECT_EQ(cache.get_layout_value("extra_panel"), std::nullopt);

    // A table that cannot be written stays as it was and says so.
    std::filesystem::remove(layout_file_path());
    // A directory with something in it, placed under the file's name, makes the write fail. The
    // saved file has to go first to free that name.
    std::filesystem::create_directories(layout_file_path() / "blocked");
    tree_split->SetSashPosition(tree_split->pane_area() / 2);
    dialogs.answer(wxID_YES);
    dialogs.answer(wxID_OK);
    frame->run_command(ID_SAVE_LAYOUT);
    // The bar now stands in the middle, but the cache still holds the last value that was written,
    // so table and file do not drift apart.
    EXPECT_EQ(cache.get_layout_value("view"), static_cast<std::uint32_t>(live));
    EXPECT_EQ(dialogs.asked.back(), "保存布局|保存文件出错。");
    grid::destroy_font_cache();
}

TEST_F(MainFrameTest, AboutBoxShowsTheVersion) {
    CMainFrame* frame = open_frame();
    std::vector<std::string> texts;
    dialogs.inspect = [&](wxDialog* dialog) {
        // The dialog is never shown, so its labels are collected while the hook holds it. The
        // version line has to be the first static text among its children.
        for (wxWindow* child : dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child)) texts.push_back(label->GetLabel().utf8_string());
    };
    dialogs.answer(wxID_OK);
    frame->run_command(ID_APP_ABOUT);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0], "关于OrvaneCAT|");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "OrvaneCAT v2025.5.2");
}

}  // namespace
}  // namespace qelt::app
