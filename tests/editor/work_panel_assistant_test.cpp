// The AI assistant's tab in the project window: its buttons expand prompts for the current unit,
// and the window rebuilds them and its assistant list only when told the registry changed.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listbox.h>

#include "assistant/ai_assistant_manager.h"
#include "editor/ai_assistant_panel.h"
#include "editor/project_window_fixture.h"
#include "editor/tabbed_aux_panel.h"
#include "projectview/project_commands.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

std::string clipboard_text() {
    // Keeps the clipboard open for the whole read and closes it on return. Without Unicode text
    // the result is an empty string.
    wxClipboardLocker locker;
    wxTextDataObject data;
    if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return {};
    return data.GetText().utf8_string();
}

class WorkPanelAssistantTest : public testing::ProjectWindowFixture {
protected:
    void SetUp() override {
        // The manager and its one command must be in place before the base SetUp builds the
        // window, because the panel's buttons are not rebuilt until a notice arrives.
        ASSERT_TRUE(build_ai_assistant_manager(
            R"([{"code":"a","name":"甲","url":"https://a.example/","type":1},{"code":"b","name":"乙","url":"https://b.example/","type":1}])",
            {folder_.path(), folder_.path()}));
        get_ai_assistant_manager()->save_commands({{"译", "{{SourceLanguage:1}}：{{SourceSentence}}"}});
        ProjectWindowFixture::SetUp();
    }
    void TearDown() override {
        // Shut down after the window fixture, the reverse of the setup, since the panel works with
        // this manager.
        ProjectWindowFixture::TearDown();
        shutdown_ai_assistants();
    }
    CAIAssistantPanel& panel() const { return work_panel()->lower_area()->aux_panel().right_panel().assistant_panel(); }

    testing::TempDir folder_;
};

TEST_F(WorkPanelAssistantTest, AButtonExpandsItsPromptForTheCurrentUnit) {
    select(document());
    editor()->select_and_edit(1);
    testing::pump_events();
    ASSERT_EQ(panel().command_buttons().size(), 1u);
    wxButton& button = *panel().command_buttons()[0];
    // The click goes straight to the button's handler and is processed before ProcessEvent
    // returns, so the clipboard can be read without pumping events.
    wxCommandEvent click(wxEVT_BUTTON, button.GetId());
    click.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(clipboard_text(), "英语：The old bridge crosses the river.");
}

TEST_F(WorkPanelAssistantTest, ButtonsAndListChangeOnlyWhenTheWindowIsTold) {
    CAIAssistantPanel& assistant = panel();
    get_ai_assistant_manager()->save_commands({{"译", "x"}, {"润", "y"}});
    // The flag decides whether an assistant is listed: b stays and a goes, so the list will shrink
    // from two names to 乙 alone, but not before its own notice.
    get_ai_assistant_manager()->save_assistant_config({{"b", true}, {"a", false}});
    testing::pump_events();
    EXPECT_EQ(assistant.command_buttons().size(), 1u);
    EXPECT_EQ(assistant.view().list().GetCount(), 2u);

    view_->on_command(CMD_NOTICE_ASSISTANT_BUTTONS);
    EXPECT_EQ(assistant.command_buttons().size(), 2u);
    // Still two names, although the saved configuration now lists one: the buttons' notice must
    // not refresh the list.
    EXPECT_EQ(assistant.view().list().GetCount(), 2u);

    view_->on_command(CMD_NOTICE_ASSISTANT_LIST);
    ASSERT_EQ(assistant.view().list().GetCount(), 1u);
    EXPECT_EQ(assistant.view().list().GetString(0).utf8_string(), "乙");
}

}  // namespace
}  // namespace qelt
