/*
 * Drives the language-model tab of the project window. Moving to a unit sends its expanded prompt
 * to a recording engine, the answer shows in the grid, and a double click or F7 carries it into
 * the target editor. Answers arrive while events are pumped, so the tests wait for the expected
 * row before they act on it. Further tests cover moving between units, which engine page receives
 * the shortcut keys, and refilling the command box.
 */
#include <gtest/gtest.h>
#include <wx/choice.h>

#include <string>

#include "editor/grid_clicks.h"
#include "editor/llm_panel.h"
#include "editor/machine_translation_panel.h"
#include "editor/project_window_fixture.h"
#include "editor/sentence_editors.h"
#include "editor/tabbed_aux_panel.h"
#include "projectview/project_commands.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Takes the raw UTF-8 bytes and the control's length in bytes, so the result compares directly
// with the UTF-8 literals of the tests.
std::string llm_text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

llm::LLM_COMMAND translating_command(std::string name) {
    llm::LLM_COMMAND command;
    command.name = std::move(name);
    command.chat_prompt = "Translate: {{SourceSentence}}";
    command.flags = 0x100;
    // Applied when an answer goes into the target, while the grid shows the answer whole:
    // "Translate: The bank opens at nine.!" in the grid becomes "The bank opens at nine.!" in the
    // editor.
    command.match_pattern = "^Translate: (.*)$";
    command.replacement = "$1";
    return command;
}

// The project window over the process's language-model manager, whose one engine answers
// "<chat prompt>!", with the "大语言模型" tab shown.
class WorkPanelLLMTest : public testing::ProjectWindowFixture {
protected:
    void SetUp() override {
        // Set before the window is built, so the panel's command box starts with this one command.
        llm_.manager().set_commands({translating_command("翻译")}, 0);
        ProjectWindowFixture::SetUp();
        select(document());
        side().select_tab(CTabbedAuxLeftPanel::LANGUAGE_MODEL_TAB);
        testing::pump_events();
    }
    CTabbedAuxLeftPanel& side() const { return work_panel()->lower_area()->aux_panel().left_panel(); }
    CLLMPanel& panel() const { return side().language_model(); }
    void press(int id) {
        // The tool is flipped before its command runs, so the handler finds the button in its new
        // state.
        panel().toolbar().ToggleTool(id, !panel().toolbar().is_pressed(id));
        panel().on_command(id, false);
    }

    testing::TempDir folder_;
    // Declared after folder_, whose path it is built from; it is also destroyed before the folder.
    testing::CInstalledRecordingLLM llm_{folder_.path()};
};

TEST_F(WorkPanelLLMTest, EachUnitIsAskedAndADoubleClickReplacesTheTranslationAsOneUndoStep) {
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    press(ID_ENGINE_ENABLE);
    press(ID_ENGINE_DISPLAY_MODE);
    view->select_and_edit(0);
    CMultipleEngineView& grid = panel().view().grid();
    ASSERT_TRUE(testing::pump_until(
        [&] { return grid.shown_rows().size() == 1 && grid.shown_rows()[0].text == "Translate: The bank opens at nine.!"; }));
    EXPECT_FALSE(testing::save_screenshot(*frame_, "work_panel_llm").empty());

    auto& target = view->target_editor();
    target.SetText(wxString::FromUTF8("旧的"));
    // With the history emptied, 旧的 is the oldest state. A single Undo that brings it back shows
    // that the replacement was one step, not a deletion and an insertion.
    target.EmptyUndoBuffer();
    grid.model().set_current_row(0, false, true, true);
    testing::double_click_row(grid, 0);
    EXPECT_EQ(llm_text_of(target), "The bank opens at nine.!");
    target.Undo();
    EXPECT_EQ(llm_text_of(target), "旧的");

    // F7 takes the suggestion of the shown tab.
    testing::send_key(target, WXK_F7);
    EXPECT_EQ(llm_text_of(target), "The bank opens at nine.!");

    // Moving on clears the shown answers and asks about the new unit.
    view->select_and_edit(1);
    ASSERT_TRUE(testing::pump_until([&] {
        return !grid.shown_rows().empty() && grid.shown_rows()[0].text == "Translate: The old bridge crosses the river.!";
    }));
}

TEST_F(WorkPanelLLMTest, CtrlWithNextGoesToTheNextUntranslatedUnit) {
    // Unit 1 is translated and unit 2 is not, so from unit 0 the move with Ctrl skips 1 and lands
    // on 2. Without Ctrl, the move back stops at 1 although it has a translation.
    file_->records[1].target = "旧桥横跨河流。";
    file_->records[2].target.clear();
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(0);
    testing::pump_events();
    panel().on_command(ID_ENGINE_NEXT, true);
    EXPECT_EQ(view->current_record_index(), 2);
    panel().on_command(ID_ENGINE_PREVIOUS, false);
    EXPECT_EQ(view->current_record_index(), 1);
}

// The shown engine page's keys work from the sentence editor; the hidden page's do not.
TEST_F(WorkPanelLLMTest, TheShownEnginePagesKeysWorkFromTheSentenceEditor) {
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(0);
    testing::pump_events();
    wxWindow& target = view->target_editor();
    // Both flags beside ctrl have to be set for a page's key to work; the last call of this test
    // drops the first of them and must toggle nothing.
    const auto key = [&](int code, bool ctrl = false) { testing::send_char_hook(target, code, true, ctrl, true); };
    key('E');
    EXPECT_TRUE(panel().view().state().enabled());
    EXPECT_TRUE(panel().toolbar().is_pressed(ID_ENGINE_ENABLE));
    key('N');
    EXPECT_EQ(view->current_record_index(), 1);

    side().select_tab(CTabbedAuxLeftPanel::MACHINE_TRANSLATION_TAB);
    testing::pump_events();
    CMachineTranslationPanel& machine = side().machine_translation();
    key('E');
    EXPECT_TRUE(machine.view().state().enabled());
    key('M');
    EXPECT_TRUE(machine.view().state().multiple_mode());
    key('P');
    EXPECT_EQ(view->current_record_index(), 0);
    // The hidden language-model page kept its state.
    EXPECT_TRUE(panel().view().state().enabled());
    // M was sent only after the tab change, so it must have reached the machine-translation page
    // alone.
    EXPECT_FALSE(panel().view().state().multiple_mode());
    // Alt alone is not a tool's key.
    testing::send_char_hook(target, 'E', false, false, true);
    // The key is a toggle: had this press counted, the engine would now be off.
    EXPECT_TRUE(machine.view().state().enabled());
}

TEST_F(WorkPanelLLMTest, ChangedCommandsRefillTheCommandBox) {
    EXPECT_EQ(panel().command_box().GetCount(), 1u);
    // The new command goes in front, so 翻译 moves from index 0 to 1. The selection has to follow
    // the command's name, not its old position.
    llm_.manager().set_commands({translating_command("甲"), translating_command("翻译")}, 0);
    work_panel()->on_notice(CMD_NOTICE_LLM_PANEL);
    EXPECT_EQ(panel().command_box().GetCount(), 2u);
    EXPECT_EQ(panel().view().state().current_command(), "翻译");
    EXPECT_EQ(panel().command_box().GetSelection(), 1);
}

}  // namespace
}  // namespace qelt
