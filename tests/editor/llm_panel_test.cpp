/*
 * Runs a live panel in a real window against a recording engine and checks what gets asked, what
 * is shown and what comes back through the host callbacks. A fixture test calls open() to build
 * the project, frame, panel and callbacks, then acts through tool presses, box choices or direct
 * calls on the view. Answers arrive through the event loop, so the tests wait with pump_until
 * before reading the pane or grid. The callbacks only append to vectors, which the tests compare
 * as a whole, so order and repeats count too. The last test needs no window and checks a plain
 * width function.
 */
#include "editor/llm_panel.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/settings_store.h"
#include "editor/grid_clicks.h"
#include "grid/font_cache.h"
#include "llm/llm_engine_manager.h"
#include "project/project_file.h"
#include "testing/llm_command.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::pump_until;

// The panel in a frame over a manager whose one engine, "本地模型" (code "L"), answers
// "<chat prompt>!". The sentence is "Hello." unless a test changes it.
class LLMPanelTest : public ::testing::Test {
protected:
    // The cache is made from settings_, so TearDown destroys it while that member is still alive.
    void SetUp() override { grid::create_font_cache(settings_); }
    void TearDown() override {
        // Tests that destroy the frame themselves set frame_ to null, which keeps it from being
        // destroyed twice here.
        if (frame_ != nullptr)
            frame_->Destroy();
        // Destroy only queues a top-level window for deletion. Pumping lets the panel really go
        // before the font cache, and before the project and manager it was built on are destroyed
        // with the fixture.
        testing::pump_events();
        grid::destroy_font_cache();
    }

    // Builds everything in the order the panel needs: commands and project first, since its
    // constructor takes both, then the callbacks. An empty command list means the two default
    // commands, of which only the first has a match and replacement.
    void open(PROJECT_KIND kind = PROJECT_TRANSLATION, std::vector<llm::LLM_COMMAND> commands = {}) {
        if (commands.empty())
            commands = {testing::llm_command("翻译", "Translate: {{SourceSentence}}", 0x100, "^Translate: (.*)$", "[$1]"),
                        testing::llm_command("解释", "Explain: {{SourceSentence}}", 0)};
        llm_.manager().set_commands(commands, kind == PROJECT_PROOFREADING ? 1 : 0);
        project_ = new_project_file(kind, 2, 1);
        frame_ = new wxFrame(nullptr, wxID_ANY, "llm", wxDefaultPosition, wxSize(900, 300));
        panel_ = new CLLMPanel(frame_, *project_, &llm_.manager());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        testing::pump_events();
        // The provider copies sentence_ when it is called, so a test can change the variables
        // between two runs without opening the panel again.
        view().variable_provider = [this](TEMPLATE_VARIABLES& variables) { variables = sentence_; };
        CLLMPanel::HOST_CALLBACKS callbacks;
        // A proofreading project gets the callback with two texts and other kinds the one with a
        // single text. The unused one stays unset.
        if (kind == PROJECT_PROOFREADING)
            callbacks.apply_texts = [this](const std::string& answer, const std::string& translation) {
                // The bar keeps both parts visible in one string: an answer without a translation
                // is recorded as "answer|".
                reviews_.push_back(answer + "|" + translation);
            };
        else
            callbacks.apply_text = [this](const std::string& text) { applied_.push_back(text); };
        callbacks.navigate = [this](int step) { steps_.push_back(step); };
        panel_->set_callbacks(std::move(callbacks));
    }
    // The user picks a command in the box.
    void choose_command(int index) {
        // SetSelection sends no event in wxWidgets, so the choice event a user would cause is
        // built and processed by hand.
        panel_->command_box().SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, panel_->command_box().GetId());
        event.SetInt(index);
        panel_->command_box().GetEventHandler()->ProcessEvent(event);
        testing::pump_events();
    }
    // ToggleTool changes the button without sending an event, and on_command is not told the new
    // state. The button therefore has to be toggled before the command runs.
    void press(int id, bool pressed = true) {
        panel_->toolbar().ToggleTool(id, pressed);
        panel_->on_command(id, false);
    }
    CLLMView& view() const { return panel_->view(); }
    std::string single_text() const { return view().single_pane().editor_text(); }
    // An answer as an engine's worker delivers it.
    void deliver_from_worker(const std::string& code, std::int32_t request_id, const char* error, const std::string& answer) {
        // The join guarantees that on_llm_result has returned before events are pumped, so
        // whatever it queued for the main thread is handled before the caller checks the pane.
        std::thread worker([&] { view().on_llm_result(code, static_cast<std::uint32_t>(request_id), error, answer); });
        worker.join();
        testing::pump_events();
    }

    testing::TestHome home_;
    CSettingsStore settings_;
    testing::TempDir folder_;
    // Built from the folder's path, so it must stay declared after folder_. Members are destroyed
    // in reverse order, which also makes the folder outlive the manager.
    testing::CRecordingLLMManager llm_{folder_.path()};
    TEMPLATE_VARIABLES sentence_ = {{"SourceSentence", "Hello."}};
    std::unique_ptr<CProjectFile> project_;
    // Both are plain pointers because wxWidgets owns the windows: the frame deletes the panel as
    // its child. After Destroy neither may be used.
    wxFrame* frame_ = nullptr;
    CLLMPanel* panel_ = nullptr;
    std::vector<std::string> applied_;
    std::vector<std::string> reviews_;
    std::vector<int> steps_;
};

TEST_F(LLMPanelTest, NothingIsAskedUntilSwitchedOnThenTheCommandRunsAtOnce) {
    open();
    EXPECT_EQ(panel_->command_box().GetCount(), 2u);
    EXPECT_EQ(panel_->command_box().GetSelection(), 0);
    EXPECT_EQ(view().state().current_command(), "翻译");
    EXPECT_EQ(view().single_pane().engine_list().GetCount(), 1u);
    // Choosing a command or the mode while switched off only clears.
    choose_command(1);
    EXPECT_EQ(view().state().current_command(), "解释");
    EXPECT_TRUE(llm_.engine().asked().empty());

    // Command 1 was chosen while the panel was off, so switching on must run that one: "Explain:
    // Hello." comes back with the engine's "!" added.
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return single_text() == "Explain: Hello.!"; }));
    EXPECT_EQ(llm_.engine().asked().size(), 1u);
    // A command that makes no translation is not applied.
    panel_->on_command(ID_ENGINE_COPY, false);
    EXPECT_TRUE(applied_.empty());

    // Run again asks afresh: the engine answers again although the prompt is the same.
    panel_->on_command(ID_ENGINE_RUN_AGAIN, false);
    ASSERT_TRUE(pump_until([&] { return llm_.engine().asked().size() == 2u && !single_text().empty(); }));

    // The translating command: its answer cut by the match and replacement, edits included.
    choose_command(0);
    ASSERT_TRUE(pump_until([&] { return single_text() == "Translate: Hello.!"; }));
    panel_->on_command(ID_ENGINE_COPY, false);
    view().single_pane().result_editor().AppendText("?");
    panel_->on_command(ID_ENGINE_COPY, false);
    // The pattern captures "Hello.!" from "Translate: Hello.!" and "[$1]" wraps it. The second
    // entry has the typed "?" because Copy works on the text now in the editor, not on the answer
    // as received.
    EXPECT_EQ(applied_, (std::vector<std::string>{"[Hello.!]", "[Hello.!?]"}));
    EXPECT_FALSE(testing::save_screenshot(*frame_, "llm_panel_single").empty());
}

TEST_F(LLMPanelTest, StaleAndOtherEnginesAnswersAreDroppedAndErrorsShowRed) {
    open();
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return single_text() == "Translate: Hello.!"; }));
    // Results are matched against this id, so it is read after the first answer is in and stays
    // valid for all the cases below.
    const std::int32_t run = view().state().request_id();
    grid::CScintillaEditImpl& editor = view().single_pane().result_editor();
    struct Case {
        const char* name;
        std::string code;
        std::int32_t id;
        const char* error;
        std::string shown;
        int style;
    };
    // The cases build on each other in this order. The first two must leave the old text alone,
    // the third replaces it with an error, and the fourth shows that the same run can still
    // replace the error with an answer in the normal style.
    const Case cases[] = {
        {"an earlier run", "L", run - 1, nullptr, "Translate: Hello.!", 0},
        {"an engine not shown", "X", run, nullptr, "Translate: Hello.!", 0},
        {"the shown engine's error", "L", run, "连接失败。", "连接失败。", 1},
        {"its next answer", "L", run, nullptr, "Translate: 你好!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delivered answer differs from the text already shown, so a result accepted by
        // mistake would be visible.
        deliver_from_worker(c.code, c.id, c.error, c.error != nullptr ? "" : "Translate: 你好!");
        EXPECT_EQ(single_text(), c.shown);
        EXPECT_EQ(editor.GetStyleAt(0), c.style);
        if (c.error != nullptr) {
            EXPECT_EQ(editor.StyleGetForeground(1), wxColour(255, 0, 0));
            EXPECT_FALSE(view().current_answer().has_value());
            // An error counts as no answer, so Copy must not pass its text to the host.
            panel_->on_command(ID_ENGINE_COPY, false);
            EXPECT_TRUE(applied_.empty());
        }
    }
}

TEST_F(LLMPanelTest, AllEnginesInTheGridWithErrorsKeptOverAClearAndDoubleClickApplies) {
    open();
    press(ID_ENGINE_ENABLE);
    press(ID_ENGINE_DISPLAY_MODE);
    EXPECT_TRUE(view().grid().IsShown());
    EXPECT_FALSE(view().single_pane().IsShown());
    CMultipleEngineView& grid = view().grid();
    // The row can be listed before its answer has come, so the wait asks for text as well as for
    // the row.
    ASSERT_TRUE(pump_until([&] { return grid.shown_rows().size() == 1 && !grid.shown_rows()[0].text.empty(); }));
    EXPECT_EQ(grid.shown_rows()[0].name, "本地模型");
    EXPECT_EQ(grid.shown_rows()[0].text, "Translate: Hello.!");
    EXPECT_FALSE(testing::save_screenshot(*frame_, "llm_panel_multiple").empty());

    // No current row: nothing to apply. A double-click makes the row current first, the second applies.
    panel_->on_command(ID_ENGINE_COPY, false);
    EXPECT_TRUE(applied_.empty());
    const auto double_click = [&] { testing::double_click_row(grid, 0); };
    grid.model().set_current_row(0, false, true, true);
    double_click();
    panel_->on_command(ID_ENGINE_COPY, false);
    // One entry comes from the double-click and one from Copy; both send the row's answer through
    // the command's replacement.
    EXPECT_EQ(applied_, (std::vector<std::string>{"[Hello.!]", "[Hello.!]"}));

    // An error shows in the row; a clear empties the answers but the error stays.
    deliver_from_worker("L", view().state().request_id(), "超时。", "");
    EXPECT_EQ(grid.shown_rows()[0].error, "超时。");
    EXPECT_FALSE(view().current_answer().has_value());
    // With an error in the row there is no current answer, so the double-click adds nothing and
    // the count stays at two.
    double_click();
    EXPECT_EQ(applied_.size(), 2u);
    view().clear_results();
    EXPECT_EQ(grid.shown_rows()[0].text, "");
    EXPECT_EQ(grid.shown_rows()[0].error, "超时。");
}

TEST_F(LLMPanelTest, ConditionsOfTheCommandAndAnEmptyPromptSendNothing) {
    // The first command carries a condition flag. The second has its whole prompt inside a section
    // on SourceSelection, a variable the fixture does not supply, so it expands to an empty
    // string.
    open(PROJECT_TRANSLATION, {testing::llm_command("未译", "T: {{SourceSentence}}", 0x10),
                               testing::llm_command("选中", "{{?SourceSelection}}S: {{SourceSelection}}{{/SourceSelection}}", 0)});
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return llm_.engine().asked().size() == 1u; }));
    // A translated sentence: the untranslated-only command stays silent and clears what was shown.
    sentence_["TargetSentence"] = "你好。";
    const std::int32_t before = view().state().request_id();
    view().run_command(false, false);
    // A run stopped by the command's condition takes no new request id, unlike the empty prompt
    // further down, which does.
    EXPECT_EQ(view().state().request_id(), before);
    EXPECT_EQ(single_text(), "");
    // Nothing selected: the prompt expands to nothing, the run still takes a new id.
    view().select_command("选中");
    EXPECT_GT(view().state().request_id(), before);
    testing::pump_events();
    EXPECT_EQ(llm_.engine().asked().size(), 1u);
}

// The current command is kept by name, not by position. When the reloaded list no longer has the
// name, the choice falls back to the first command.
TEST_F(LLMPanelTest, CommandsReloadKeepingTheCurrentOneAndKeysWorkTheTools) {
    open();
    view().select_command("解释");
    llm_.manager().set_commands({testing::llm_command("新的", "N: {{SourceSentence}}", 0), testing::llm_command("解释", "E", 0)}, 0);
    panel_->reload_commands();
    EXPECT_EQ(panel_->command_box().GetSelection(), 1);
    EXPECT_EQ(view().state().current_command(), "解释");
    llm_.manager().set_commands({testing::llm_command("别的", "O", 0)}, 0);
    panel_->reload_commands();
    EXPECT_EQ(panel_->command_box().GetSelection(), 0);
    EXPECT_EQ(view().state().current_command(), "别的");

    wxWindow& list = view().single_pane().engine_list();
    // Sends the tool keys with Alt and Shift held, and Ctrl as the caller asks.
    const auto key = [&](int code, bool ctrl) { testing::send_char_hook(list, code, true, ctrl, true); };
    key('E', false);
    EXPECT_TRUE(view().state().enabled());
    key('N', true);
    key('N', false);
    key('P', true);
    key('P', false);
    // Ctrl turns a step of 1 into 2, and the sign gives the direction.
    EXPECT_EQ(steps_, (std::vector<int>{2, 1, -2, -1}));
    key('M', false);
    EXPECT_TRUE(view().state().multiple_mode());
    // The add and term replacement buttons have no use here; their keys do nothing.
    key('A', false);
    key('T', false);
    EXPECT_FALSE(panel_->toolbar().GetToolEnabled(ID_ENGINE_ADD));
    EXPECT_FALSE(panel_->toolbar().is_pressed(ID_ENGINE_TERM_REPLACEMENT));
    // Each tool's tooltip names its key.
    EXPECT_EQ(panel_->toolbar().GetToolShortHelp(ID_ENGINE_ENABLE).utf8_string(), "启用 (Alt+Shift+E)");
    EXPECT_EQ(panel_->top_tools().GetToolShortHelp(ID_ENGINE_SETTINGS).utf8_string(), "设置 (Alt+Shift+S)");
}

TEST_F(LLMPanelTest, InProofreadingCopyHandsTheAnswerAndItsTranslationToTheReview) {
    open(PROJECT_PROOFREADING, {testing::llm_command("审校", "Review: {{SourceSentence}}", 0),
                                testing::llm_command("译", "Translate: {{SourceSentence}}", 0x100, "^Translate: (.*)$", "$1")});
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return single_text() == "Review: Hello.!"; }));
    panel_->on_command(ID_ENGINE_COPY, false);
    view().select_command("译");
    ASSERT_TRUE(pump_until([&] { return single_text() == "Translate: Hello.!"; }));
    panel_->on_command(ID_ENGINE_COPY, false);
    // The review gets the full answer each time. The first command has no pattern, so its
    // translation is empty; the second one's pattern cuts "Hello.!" out of "Translate: Hello.!".
    EXPECT_EQ(reviews_, (std::vector<std::string>{"Review: Hello.!|", "Translate: Hello.!|Hello.!"}));
    EXPECT_TRUE(applied_.empty());
}

TEST_F(LLMPanelTest, NoAnswerReachesADestroyedView) {
    open();
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return !single_text().empty(); }));
    // Holding the engine keeps the second request inside it, so the window can be destroyed at a
    // known point while an answer is still due.
    llm_.engine().hold();
    view().run_command(true, false);
    ASSERT_TRUE(llm_.engine().wait_until_inside());
    frame_->Destroy();
    frame_ = nullptr;
    // Until the events are pumped the frame is only marked for deletion, so this has to happen
    // before the engine is released.
    testing::pump_events();
    llm_.engine().release();
    // The answer comes back to a manager that no longer knows the view's callback.
    ASSERT_TRUE(pump_until([&] { return llm_.engine().asked().size() == 2u; }));
    // Anything still queued for the destroyed view would run here, within the test.
    testing::pump_events();
}

TEST_F(LLMPanelTest, TheSingleViewsBarKeepsToTheEdgesOfItsStoredShare) {
    struct Case {
        std::int32_t stored;
        int shown;
    };
    // A stored −1 goes in as 4294967295 and must show as 0. Read back as unsigned it would end at
    // 100 like the 150, so the case also checks the sign.
    for (const Case& c : {Case{-1, 0}, Case{150, 100}, Case{40, 40}}) {
        SCOPED_TRACE(c.stored);
        // Stored before open(), because the panel built there is what has to pick the value up.
        grid::font_cache()->set_layout_value("single_llm_view", static_cast<std::uint32_t>(c.stored));
        open();
        EXPECT_NEAR(view().single_pane().percent_to_save(), c.shown, 1);
        frame_->Destroy();
        frame_ = nullptr;
        // The next open() replaces project_, so the old panel, which was built on that project,
        // must be gone by then.
        testing::pump_events();
    }
}

TEST(LLMPanelLayout, TheCommandBoxKeepsBetweenTwiceAndFiveTimesTheLabel) {
    struct Case {
        int client;
        int expected;
    };
    // Buttons 30 wide, label 40: the box gets what is left of client − 90 − 40 − 16.
    const Case cases[] = {{100, 80}, {226, 80}, {300, 154}, {346, 200}, {2000, 200}};
    // The widths 226 and 346 sit exactly on the limits: 226 − 146 = 80 is twice the label and 346
    // − 146 = 200 is five times. At 100 the remainder is negative and the lower limit still holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(command_box_width(c.client, 30, 40), c.expected);
    }
}

}  // namespace
}  // namespace qelt
