/*
 * Exercises the machine translation panel in a real window over a real engine manager whose
 * engines are replaced by a recording one and two small scripts. SetUp loads the engine list, and
 * open() then builds the panel and connects callbacks that record copied texts, added texts and
 * sentence steps. Requests are answered through the event loop, so the tests wait with pump_until
 * before they read the pane or the grid. The single pane shows the chosen engine, while the grid
 * shows one row for each engine.
 */
#include "editor/machine_translation_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "grid/font_cache.h"
#include "mt/mt_engine_manager.h"
#include "project/project_file.h"
#include "testing/display_keys.h"
#include "testing/test_home.h"
#include "testing/test_translation_engine.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::pump_until;

// The list order fixes the indexes used in the tests: 0 is the local engine, 1 the online one and
// 2 the failing one.
constexpr const char* choice_script =
    "function get_engine_list(v) return '[{\"local\": {\"name\": \"本地引擎\", \"param\": [{\"path\": \"/m\"}]}}, "
    "{\"online\": {\"name\": \"在线引擎\"}}, {\"failing\": {\"name\": \"出错引擎\"}}]' end\n"
    "function get_engine(flag, s, t) return '$online$failing$' end";

// A panel in a frame over a real engine manager: the local engine is the recording test engine,
// "online" answers "在线:" and the text, "failing" fails every call.
class MTPanel : public ::testing::Test {
protected:
    void SetUp() override {
        mt::MT_ENGINE_SOURCES sources;
        // The manager calls this when it needs the local engine. The plain pointer is kept before
        // ownership passes on, so local_ stays null until the engine is built and must not be used
        // once the manager is gone.
        sources.make_local_engine = [this] {
            auto engine = std::make_unique<testing::CTestTranslationEngine>();
            local_ = engine.get();
            return engine;
        };
        // The script goes out through the reference parameter. Any key other than "online" gets a
        // script that raises its error inside translate, so it is the call that fails and not the
        // loading.
        sources.fetch_engine_script = [](std::string_view key, std::string& script) {
            script = key == "online" ? "function translate(t) return '在线:' .. t end"
                                     : "function translate(t) error('down') end";
            return std::string();
        };
        manager_ = std::make_unique<mt::CMTEngineManager>(settings_, nullptr, std::move(sources));
        manager_->load_engine_list(choice_script);
    }
    void TearDown() override {
        if (frame_ != nullptr)
            frame_->Destroy();
        testing::pump_events();
        // The panel was given a plain pointer to the manager, so the manager may go only after the
        // pumped events have deleted the window.
        manager_.reset();
    }

    void open(PROJECT_KIND kind = PROJECT_TRANSLATION) {
        project_ = new_project_file(kind, 2, 1);
        frame_ = new wxFrame(nullptr, wxID_ANY, "mt", wxDefaultPosition, wxSize(900, 300));
        panel_ = new CMachineTranslationPanel(frame_, *project_, manager_.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel_, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        testing::pump_events();
        if (kind == PROJECT_PROOFREADING) {
            // Copy and add stay empty for a proofreading project; only the step callback is set.
            panel_->set_callbacks({{}, {}, [this](int step) { steps_.push_back(step); }});
            return;
        }
        panel_->set_callbacks({[this](const std::string& text) { copied_.push_back(text); },
                               [this](const std::string& text) { added_.push_back(text); },
                               [this](int step) { steps_.push_back(step); }});
    }
    // The button is toggled first because on_command receives only the id and not whether the
    // button is down.
    void press(int id, bool pressed = true) {
        panel_->toolbar().ToggleTool(id, pressed);
        panel_->on_command(id, false);
    }
    CMachineTranslationView& view() const { return panel_->view(); }
    std::string single_text() const { return view().single_pane().editor_text(); }

    testing::TestHome home_;
    // Declared before manager_, which is built from it, so the settings outlive the manager.
    CSettingsStore settings_;
    std::unique_ptr<mt::CMTEngineManager> manager_;
    testing::CTestTranslationEngine* local_ = nullptr;
    std::unique_ptr<CProjectFile> project_;
    wxFrame* frame_ = nullptr;
    CMachineTranslationPanel* panel_ = nullptr;
    std::vector<std::string> copied_;
    std::vector<std::string> added_;
    std::vector<int> steps_;
};

TEST_F(MTPanel, NothingIsAskedUntilSwitchedOnThenTheChosenEngineAnswers) {
    open();
    EXPECT_EQ(view().single_pane().engine_list().GetCount(), 3u);
    EXPECT_EQ(view().single_pane().engine_list().GetSelection(), 0);
    view().set_source_sentence("Hello.");
    testing::pump_events();
    // A null pointer proves more than an empty call list would: the factory has not even run.
    EXPECT_EQ(local_, nullptr) << "the local engine was built for a request";
    // The sentence was set while the panel was off, and switching on must send it without its
    // being set again.
    press(ID_ENGINE_ENABLE);
    ASSERT_TRUE(pump_until([&] { return single_text() == "T(Hello.)"; }));
    ASSERT_NE(local_, nullptr);
    EXPECT_EQ(local_->calls().size(), 1u);

    // Another engine chosen: it is asked at once.
    view().single_pane().engine_list().SetSelection(1);
    wxCommandEvent chosen(wxEVT_LISTBOX, view().single_pane().engine_list().GetId());
    // Setting the selection in code sends no event, so the list box event is made by hand, with
    // the index a real one would carry.
    chosen.SetInt(1);
    view().single_pane().engine_list().GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(pump_until([&] { return single_text() == "在线:Hello."; }));
}

TEST_F(MTPanel, AnErrorShowsRedAndCopyAndAddDoNothingOverIt) {
    open();
    press(ID_ENGINE_ENABLE);
    // The failing engine is chosen before there is a sentence, so the first text to appear in the
    // pane is its error.
    view().single_pane().engine_list().SetSelection(2);
    wxCommandEvent chosen(wxEVT_LISTBOX, view().single_pane().engine_list().GetId());
    view().single_pane().engine_list().GetEventHandler()->ProcessEvent(chosen);
    view().set_source_sentence("Hello.");
    // The wording of the error is not fixed here, so the wait accepts any text and the style check
    // below tells that it is an error.
    ASSERT_TRUE(pump_until([&] { return !single_text().empty(); }));
    grid::CScintillaEditImpl& editor = view().single_pane().result_editor();
    EXPECT_EQ(editor.GetStyleAt(0), 1);
    EXPECT_EQ(editor.StyleGetForeground(1), wxColour(255, 0, 0));
    panel_->on_command(ID_ENGINE_COPY, false);
    panel_->on_command(ID_ENGINE_ADD, false);
    EXPECT_TRUE(copied_.empty());
    EXPECT_TRUE(added_.empty());
    EXPECT_FALSE(testing::save_screenshot(*frame_, "mt_single_pane_error").empty());
}

TEST_F(MTPanel, AddTakesTheSelectionOrTheWholeTextAndCopyWhatTheUserEdited) {
    open();
    press(ID_ENGINE_ENABLE);
    view().set_source_sentence("Hello.");
    ASSERT_TRUE(pump_until([&] { return single_text() == "T(Hello.)"; }));
    grid::CScintillaEditImpl& editor = view().single_pane().result_editor();
    EXPECT_FALSE(testing::save_screenshot(*frame_, "mt_single_pane").empty());
    panel_->on_command(ID_ENGINE_ADD, false);
    // In "T(Hello.)" the positions 2 to 8 cover exactly "Hello.", without the brackets. The call
    // before it had no selection and so took the whole text.
    editor.SetSelection(2, 8);
    panel_->on_command(ID_ENGINE_ADD, false);
    EXPECT_EQ(added_, (std::vector<std::string>{"T(Hello.)", "Hello."}));
    // Moving the caret to the start also drops the selection, so the typed text goes in front and
    // replaces nothing.
    editor.SetSelection(0, 0);
    editor.AddText(wxString::FromUTF8("我的"));
    panel_->on_command(ID_ENGINE_COPY, false);
    EXPECT_EQ(copied_, std::vector<std::string>{"我的T(Hello.)"});
}

TEST_F(MTPanel, TheGridAsksEveryEngineShowsFailuresRedAndADoubleClickCopies) {
    open();
    press(ID_ENGINE_ENABLE);
    press(ID_ENGINE_DISPLAY_MODE);
    // The add tool works on the single pane, so it is disabled in the grid and comes back when the
    // mode is switched off.
    EXPECT_FALSE(panel_->toolbar().GetToolEnabled(ID_ENGINE_ADD));
    EXPECT_TRUE(view().grid().IsShown());
    EXPECT_FALSE(view().single_pane().IsShown());
    view().set_source_sentence("Hello.");
    CMultipleEngineView& grid = view().grid();
    // The engines finish independently, so the wait covers all three rows: two texts and one
    // error.
    ASSERT_TRUE(pump_until([&] {
        const auto& rows = grid.shown_rows();
        return rows.size() == 3 && !rows[0].text.empty() && !rows[1].text.empty() && !rows[2].error.empty();
    }));
    EXPECT_EQ(grid.shown_rows()[0].text, "T(Hello.)");
    EXPECT_EQ(grid.shown_rows()[1].text, "在线:Hello.");
    EXPECT_FALSE(testing::save_screenshot(*frame_, "mt_grid").empty());

    std::string text;
    // No row is current yet, so there is no translation to return.
    EXPECT_FALSE(view().get_current_translation(text));
    grid.model().set_current_row(1, false, true, true);
    EXPECT_TRUE(view().get_current_translation(text));
    EXPECT_EQ(text, "在线:Hello.");
    panel_->on_command(ID_ENGINE_COPY, false);
    grid.model().set_current_row(2, false, true, true);
    panel_->on_command(ID_ENGINE_COPY, false);
    // The second Copy was made on the failing engine's row and added nothing, so one entry
    // remains.
    EXPECT_EQ(copied_, std::vector<std::string>{"在线:Hello."});

    press(ID_ENGINE_DISPLAY_MODE, false);
    EXPECT_TRUE(panel_->toolbar().GetToolEnabled(ID_ENGINE_ADD));
    EXPECT_TRUE(view().single_pane().IsShown());
}

TEST_F(MTPanel, ChangedEngineSettingsListTheEnginesAgain) {
    open();
    // The panel was never switched on, yet the grid already lists a row for each engine.
    press(ID_ENGINE_DISPLAY_MODE);
    ASSERT_EQ(view().grid().shown_rows().size(), 3u);
    manager_->load_engine_list(
        "function get_engine_list(v) return '[{\"online\": {\"name\": \"在线引擎\"}}]' end\n"
        "function get_engine(flag, s, t) return '$online$' end");
    // Loading a new list into the manager comes first; this call makes the view read it again.
    view().reload_engines();
    EXPECT_EQ(view().single_pane().engine_list().GetCount(), 1u);
    ASSERT_EQ(view().grid().shown_rows().size(), 1u);
    EXPECT_EQ(view().grid().shown_rows()[0].name, "在线引擎");
    // The engine chosen at the start is not in the new list, so the choice moves to the one that
    // is left.
    EXPECT_EQ(view().state().chosen_engine(), "online");
}

TEST_F(MTPanel, SentenceButtonsMoveByOneOrWithCtrlToUntranslatedUnits) {
    open();
    panel_->on_command(ID_ENGINE_PREVIOUS, false);
    panel_->on_command(ID_ENGINE_NEXT, false);
    panel_->on_command(ID_ENGINE_PREVIOUS, true);
    panel_->on_command(ID_ENGINE_NEXT, true);
    // The sign gives the direction. The second argument of on_command, true when Ctrl is held,
    // turns the 1 into a 2.
    EXPECT_EQ(steps_, (std::vector<int>{-1, 1, -2, 2}));
}

TEST_F(MTPanel, KeysWorkTheToolsAsClicksDo) {
    open();
    wxWindow& list = view().single_pane().engine_list();
    // Alt and Shift are held for each tool key, and Ctrl only where asked. The keys go to the
    // engine list, which shows that they work while a child of the panel has the focus.
    const auto key = [&](int code, bool ctrl) { testing::send_char_hook(list, code, true, ctrl, true); };
    key('E', false);
    EXPECT_TRUE(panel_->toolbar().is_pressed(ID_ENGINE_ENABLE));
    EXPECT_TRUE(view().state().enabled());
    key('N', true);
    key('P', false);
    EXPECT_EQ(steps_, (std::vector<int>{2, -1}));
    key('M', false);
    EXPECT_TRUE(view().state().multiple_mode());
    // The same key pressed again switches the panel off.
    key('E', false);
    EXPECT_FALSE(view().state().enabled());
}

TEST_F(MTPanel, TheEngineListTakesItsStoredShareOfTheWidth) {
    struct Case {
        std::optional<std::int32_t> stored;
        int shown;
    };
    // The fixture does not create the font cache, so this test does it and destroys it at the end,
    // when the frame of the last round is already gone.
    grid::create_font_cache(settings_);
    // Without a stored value the list takes 15 percent. A stored 150 is cut to 100 and −5 is
    // raised to 0.
    for (const Case& c : {Case{std::nullopt, 15}, Case{150, 100}, Case{-5, 0}}) {
        SCOPED_TRACE(c.stored.value_or(-100));
        // Clears the share stored by the round before, so each case starts without one.
        ASSERT_EQ(grid::font_cache()->reset_layout(), "");
        if (c.stored)
            grid::font_cache()->set_layout_value("single_mt_view", static_cast<std::uint32_t>(*c.stored));
        open();
        // The share is worked out again from whole pixels, so a difference of 1 is allowed.
        EXPECT_NEAR(view().single_pane().percent_to_save(), c.shown, 1);
        frame_->Destroy();
        frame_ = nullptr;
        testing::pump_events();
    }
    grid::destroy_font_cache();
}

// Without the mouse: an arrow key in the engine list asks the next engine, and in the grid it
// focuses a row whose answer the copy key takes.
TEST_F(MTPanel, TheEngineListAndTheGridWorkByKeysAlone) {
    open();
    wxListBox& list = view().single_pane().engine_list();
    const auto tool_key = [&](wxWindow& focus, int code) { testing::send_char_hook(focus, code, true, false, true); };
    tool_key(list, 'E');
    view().set_source_sentence("Hello.");
    ASSERT_TRUE(pump_until([&] { return single_text() == "T(Hello.)"; }));
    // The condition is the next engine's answer and not just a moved selection, so the key press
    // must also lead to a request.
    EXPECT_TRUE(testing::press_through_display(*frame_, list, WXK_DOWN, wxMOD_NONE,
                                               [&] { return single_text() == "在线:Hello."; }));
    EXPECT_EQ(list.GetSelection(), 1);

    tool_key(list, 'M');
    CMultipleEngineView& grid = view().grid();
    // Only the first two rows matter below, so the wait leaves out the failing engine.
    ASSERT_TRUE(pump_until([&] {
        const auto& rows = grid.shown_rows();
        return rows.size() == 3 && !rows[0].text.empty() && !rows[1].text.empty();
    }));
    grid.body().SetFocus();
    EXPECT_EQ(grid.model().current_row(), -1);
    testing::send_key(grid.body(), WXK_DOWN);
    // The first arrow enters the rows at the top, the next moves on.
    EXPECT_EQ(grid.model().current_row(), 0);
    testing::send_key(grid.body(), WXK_DOWN);
    EXPECT_EQ(grid.model().current_row(), 1);
    // Row 1 is current after two arrows, so the copy key takes the online engine's answer.
    tool_key(grid.body(), 'C');
    EXPECT_EQ(copied_, std::vector<std::string>{"在线:Hello."});
}

// The disabled state has to be there right after opening, before any tool is pressed; moving
// between sentences stays possible.
TEST_F(MTPanel, AProofreadingProjectStartsWithCopyAndAddDisabled) {
    open(PROJECT_PROOFREADING);
    EXPECT_FALSE(panel_->toolbar().GetToolEnabled(ID_ENGINE_COPY));
    EXPECT_FALSE(panel_->toolbar().GetToolEnabled(ID_ENGINE_ADD));
    EXPECT_TRUE(panel_->toolbar().GetToolEnabled(ID_ENGINE_NEXT));
}

TEST_F(MTPanel, ClosingDuringASlowRequestLeavesNoCallbackBehind) {
    open();
    press(ID_ENGINE_ENABLE);
    // The local engine is built only on its first request. This one makes sure local_ points to it
    // before hold() is called.
    view().set_source_sentence("Warm-up.");
    ASSERT_TRUE(pump_until([&] { return single_text() == "T(Warm-up.)"; }));
    local_->hold();
    view().set_source_sentence("Slow.");
    // The second call is the slow one, after the warm-up. Waiting for it ensures that the request
    // is inside the engine when the window goes.
    ASSERT_TRUE(local_->wait_for_calls(2, std::chrono::seconds(10)));
    frame_->Destroy();
    frame_ = nullptr;
    testing::pump_events();
    // The engine is let go before the manager is destroyed, so no call is still held inside it at
    // that point.
    local_->release();
    // The engine's answer now finds no callback; the manager goes without waiting on the window.
    manager_.reset();
    // TearDown resets the manager again, which does nothing on an empty pointer.
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
