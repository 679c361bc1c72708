/*
 * Edits command lists through the settings window and then reads back what the manager holds once
 * the window has closed. The edits run inside the modal loop, posted there by the fixture's `run`,
 * which presses OK afterwards unless the window has already gone. Helpers send the events a user's
 * click would cause, because wxWidgets sends none when code selects a row. Name boxes, file
 * choosers and messages opened by a click are modal too, so their answers must be queued before
 * that click, in the order the windows appear.
 */
#include "assistantview/llm_command_settings_dialog.h"

#include "assistant/llm_command_file.h"
#include "llm/llm_engine_manager.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "widgets/simple_text_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qelt {
namespace {

// The default 0x32 is 0x2, skipping what is not translatable, plus 0x30, which the window shows as
// no condition on the target. Saving from the window turns it into 0x2.
llm::LLM_COMMAND settings_command_of(std::string name, std::string chat, std::uint32_t flags = 0x32) {
    llm::LLM_COMMAND command;
    command.name = std::move(name);
    command.chat_prompt = std::move(chat);
    command.flags = flags;
    return command;
}

template <typename CONTROL>
CONTROL& setting_control(wxWindow& dialog, int id) {
    // The cast checks the kind of control as well as its presence, so an id that belongs to
    // another kind of control is reported with its number.
    auto* found = dynamic_cast<CONTROL*>(dialog.FindWindow(id));
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

// ProcessEvent returns when the handler has finished, including any modal window the handler
// opened. Whatever that window needs must be in the script before this is called.
void click_setting(wxWindow& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void choose_setting(wxWindow& dialog, int row) {
    auto& names = setting_control<wxListBox>(dialog, ID_COMMAND_NAMES);
    // SetSelection sends no event, so the list event is built by hand below. Without it the dialog
    // would not learn that another command was chosen.
    names.SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, ID_COMMAND_NAMES);
    event.SetEventObject(&names);
    event.SetInt(row);
    names.GetEventHandler()->ProcessEvent(event);
}

void set_text(wxWindow& dialog, int id, const char* text) {
    // FromUTF8 is needed because a plain char pointer would be converted by the current locale,
    // which may not be UTF-8, and the texts here are Chinese.
    setting_control<wxTextCtrl>(dialog, id).SetValue(wxString::FromUTF8(text));
}
std::string text_of(wxWindow& dialog, int id) {
    return setting_control<wxTextCtrl>(dialog, id).GetValue().utf8_string();
}
bool ticked(wxWindow& dialog, int id) {
    // One id lookup serves both kinds of control: a radio button is tried first, and anything else
    // has to be a check box.
    if (auto* radio = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id)))
        return radio->GetValue();
    return setting_control<wxCheckBox>(dialog, id).GetValue();
}

// Types the name into the next name dialog and confirms it; a dialog that stays open (a refused
// name) is then cancelled. With a screenshot name, the dialog is saved as it opened.
void setting_name_as(testing::CDialogScript& script, const char* name, const char* screenshot = nullptr) {
    // The pointers are captured by value because the callback runs after this function has
    // returned. They point at string literals in the tests, which live on.
    script.press(wxID_OK, [name, screenshot](wxDialog& dialog) {
        if (screenshot != nullptr) {
            EXPECT_EQ(testing::labels_missing_glyphs(dialog), std::vector<std::string>{});
            EXPECT_FALSE(testing::save_screenshot(dialog, screenshot).empty());
        }
        setting_control<wxTextCtrl>(dialog, widgets::ID_SIMPLE_TEXT_EDIT).SetValue(wxString::FromUTF8(name));
    });
}

class LLMCommandSettingsTest : public ::testing::Test {
protected:
    // List 0 starts with three commands, and the tests use their rows: 0 is "翻译" (0x110), 1 is
    // "润色" (0x30) and 2 is "解释" with the default flags.
    LLMCommandSettingsTest() : llm(folder.path()) {
        llm.manager().set_commands(
            {settings_command_of("翻译", "把{{SourceSentence}}译成中文", 0x110),
             settings_command_of("润色", "润色{{TargetSentence}}", 0x30), settings_command_of("解释", "解释")},
            0);
    }

    // Reads from the manager and not from the dialog, so it shows edits once they have been saved
    // there.
    std::vector<llm::LLM_COMMAND> saved(int list = 0) {
        std::vector<llm::LLM_COMMAND> commands;
        llm.manager().get_commands(commands, list);
        return commands;
    }

    // Runs the dialog modally; `act` runs inside its loop, then "确定" is pressed unless the
    // dialog closed meanwhile.
    int run(CLLMCommandSettings& dialog, std::function<void(CLLMCommandSettings&)> act) {
        script.then([&dialog, act](wxDialog&) {
            // Posting the edits makes them run after this step has returned, so windows they open
            // are nested in the dialog's own loop. `act` is copied since it is used later, while
            // the dialog is referenced because it outlives ShowModal.
            dialog.CallAfter([&dialog, act] {
                act(dialog);
                // Some edits close the window themselves. Pressing OK then would act on a dialog
                // whose modal loop has already ended.
                if (dialog.IsModal()) click_setting(dialog, wxID_OK);
            });
            return wxID_NONE;
        });
        return dialog.ShowModal();
    }

    // Built before the manager, which is given its path, and removed after it.
    testing::TempDir folder;
    testing::CRecordingLLMManager llm;
    testing::CDialogScript script;
};

TEST_F(LLMCommandSettingsTest, OpensOnTheCurrentCommandElseTheFirst) {
    // The last argument names the command to open on. A name that is not in the list falls back to
    // row 0, as the second dialog shows.
    CLLMCommandSettings on_current(nullptr, &llm.manager(), 0, "润色");
    EXPECT_EQ(setting_control<wxListBox>(on_current, ID_COMMAND_NAMES).GetSelection(), 1);
    EXPECT_EQ(text_of(on_current, ID_CHAT_PROMPT), "润色{{TargetSentence}}");
    // Flags 0x30 show as no condition on the target.
    EXPECT_TRUE(ticked(on_current, ID_TARGET_ANY));

    CLLMCommandSettings on_missing(nullptr, &llm.manager(), 0, "没有");
    EXPECT_EQ(setting_control<wxListBox>(on_missing, ID_COMMAND_NAMES).GetSelection(), 0);
    EXPECT_EQ(text_of(on_missing, ID_CHAT_PROMPT), "把{{SourceSentence}}译成中文");
    // The flags are 0x110: 0x10 asks for an untranslated target and 0x100 marks a command that
    // generates translations.
    EXPECT_TRUE(ticked(on_missing, ID_TARGET_UNTRANSLATED));
    EXPECT_TRUE(ticked(on_missing, ID_GENERATE_TRANSLATION));
    EXPECT_TRUE(on_missing.FindWindow(ID_DELETE_COMMAND)->IsEnabled());
}

TEST_F(LLMCommandSettingsTest, EditsStayWithTheirCommandWhenTheSelectionMovesOrItIsRenamed) {
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "翻译");
    EXPECT_EQ(run(dialog,
                  [this](CLLMCommandSettings& settings) {
                      EXPECT_EQ(testing::labels_missing_glyphs(settings), std::vector<std::string>{});
                      testing::save_screenshot(settings, "llm_command_settings");
                      // The blanks around the prompt are dropped when it is stored, as the check
                      // after the run shows.
                      set_text(settings, ID_SYSTEM_PROMPT, " 你是译者。 ");
                      // The leading digits count and the rest is ignored, so "56abc" is stored as
                      // 56.
                      set_text(settings, ID_SOURCE_LENGTH, "56abc");
                      setting_control<wxRadioButton>(settings, ID_SOURCE_LONGER).SetValue(true);
                      // Moving to row 1 has to store the edits of row 0 first, because the same
                      // controls are now filled with the other command.
                      choose_setting(settings, 1);
                      EXPECT_EQ(text_of(settings, ID_CHAT_PROMPT), "润色{{TargetSentence}}");
                      set_text(settings, ID_CHAT_PROMPT, "改过的");
                      // Queued before the rename button is clicked, since the click opens the name
                      // box and returns after it has closed.
                      setting_name_as(script, "精修", "llm_command_name");
                      click_setting(settings, ID_RENAME_COMMAND);
                      // Renaming must not reload the command from its stored state, or the prompt
                      // just typed would be lost.
                      EXPECT_EQ(text_of(settings, ID_CHAT_PROMPT), "改过的");
                  }),
              wxID_OK);
    const std::vector<llm::LLM_COMMAND> commands = saved();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].system_prompt, "你是译者。");
    EXPECT_EQ(commands[0].min_source_length, 56);
    // 0x110 from the start plus 0x1 for the "longer than" source condition.
    EXPECT_EQ(commands[0].flags, 0x111u);
    EXPECT_EQ(commands[1].name, "精修");
    EXPECT_EQ(commands[1].chat_prompt, "改过的");
    // Shown and stored, 0x30 loses both bits.
    EXPECT_EQ(commands[1].flags, 0x0u);
    EXPECT_TRUE(dialog.changed());
}

TEST_F(LLMCommandSettingsTest, MinimumLengthIsReadAsANumberUpToTenThousand) {
    struct Case {
        const char* typed;
        std::uint16_t stored;
    };
    // 20000 is cut to the limit and an empty box counts as 0. The manager is shared by the passes,
    // so the empty case really replaces the 10000 saved before it.
    for (const Case& c : {Case{"20000", 10000}, Case{"", 0}, Case{"12", 12}}) {
        SCOPED_TRACE(c.typed);
        CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "解释");
        run(dialog, [&](CLLMCommandSettings& settings) { set_text(settings, ID_SOURCE_LENGTH, c.typed); });
        EXPECT_EQ(saved()[2].min_source_length, c.stored);
    }
}

TEST_F(LLMCommandSettingsTest, NewCommandsStartWithBothConditionsOpenAndSkipNonTranslatable) {
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "翻译");
    run(dialog, [this](CLLMCommandSettings& settings) {
        setting_name_as(script, "翻译");  // taken: refused, the name box stays open
        script.answer(wxID_OK);        // the refusal
        click_setting(settings, ID_NEW_COMMAND);
        // The refused name must leave no half-made command behind.
        EXPECT_EQ(settings.commands().commands().size(), 3u);
        // Blanks around a name are trimmed, so this one is stored as "新的".
        setting_name_as(script, "  新的 ");
        click_setting(settings, ID_NEW_COMMAND);
        // A new command goes to the end and becomes the selected one, so the text set below
        // belongs to it.
        EXPECT_EQ(setting_control<wxListBox>(settings, ID_COMMAND_NAMES).GetSelection(), 3);
        EXPECT_TRUE(ticked(settings, ID_SOURCE_ANY));
        EXPECT_TRUE(ticked(settings, ID_TARGET_ANY));
        EXPECT_TRUE(ticked(settings, ID_SKIP_NON_TRANSLATABLE));
        EXPECT_EQ(text_of(settings, ID_SOURCE_LENGTH), "0");
        // Needed for the new command to survive: one without a chat prompt is dropped when the
        // window closes.
        set_text(settings, ID_CHAT_PROMPT, "新的提示");
    });
    // Counts the refused name box alone. The second name was accepted and its box closed by
    // itself.
    EXPECT_EQ(script.stayed_open, 1);
    const std::vector<llm::LLM_COMMAND> commands = saved();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[3].name, "新的");
    // With no condition on source or target, 0x2 for the ticked skip box is all that is left.
    EXPECT_EQ(commands[3].flags, 0x2u);
    EXPECT_EQ(commands[3].chat_prompt, "新的提示");
}

TEST_F(LLMCommandSettingsTest, CommandsWithoutAChatPromptAreDroppedOnClose) {
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "解释");
    // Spaces and line breaks alone count as no prompt, so "解释" is dropped and "润色" becomes the
    // last of two.
    run(dialog, [](CLLMCommandSettings& settings) { set_text(settings, ID_CHAT_PROMPT, " \r\n "); });
    ASSERT_EQ(saved().size(), 2u);
    EXPECT_EQ(saved()[1].name, "润色");
}

TEST_F(LLMCommandSettingsTest, DeletingTheOnlyCommandLeavesTheBlankStateAndAnEmptyList) {
    // Uses list 1, so that the checks at the end can tell whether list 0 was left alone.
    llm.manager().set_commands({settings_command_of("唯一", "x")}, 1);
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 1, "");
    run(dialog, [this](CLLMCommandSettings& settings) {
        // Refusing the confirmation keeps the command. The second click, answered with yes,
        // deletes it.
        script.answer(wxID_NO);
        click_setting(settings, ID_DELETE_COMMAND);
        EXPECT_EQ(settings.commands().commands().size(), 1u);
        script.answer(wxID_YES);
        click_setting(settings, ID_DELETE_COMMAND);
        EXPECT_TRUE(settings.commands().commands().empty());
        // With no command selected there is nothing to edit, rename, delete or export, so those
        // controls are disabled while adding stays possible.
        EXPECT_FALSE(settings.FindWindow(ID_CHAT_PROMPT)->IsEnabled());
        EXPECT_FALSE(settings.FindWindow(ID_DELETE_COMMAND)->IsEnabled());
        EXPECT_FALSE(settings.FindWindow(ID_RENAME_COMMAND)->IsEnabled());
        EXPECT_FALSE(settings.FindWindow(ID_EXPORT_COMMAND)->IsEnabled());
        EXPECT_TRUE(settings.FindWindow(ID_NEW_COMMAND)->IsEnabled());
        EXPECT_TRUE(ticked(settings, ID_SKIP_NON_TRANSLATABLE));
        EXPECT_EQ(text_of(settings, ID_CHAT_PROMPT), "");
    });
    // The settings window itself is the first entry, followed by one confirmation for each click
    // on delete.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"大语言模型|", "删除记录|确认删除当前记录?", "删除记录|确认删除当前记录?"}));
    EXPECT_TRUE(saved(1).empty());
    EXPECT_EQ(saved(0).size(), 3u);
}

TEST_F(LLMCommandSettingsTest, MovesKeepTheEditsAndStopAtTheEnds) {
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "翻译");
    run(dialog, [](CLLMCommandSettings& settings) {
        set_text(settings, ID_SYSTEM_PROMPT, "随它移动");
        settings.move_command(-1);  // the first cannot move up
        EXPECT_EQ(settings.commands().current(), 0);
        // From row 0 the command goes to 1 and then 2, and the third move changes nothing. The
        // order becomes "润色", "解释", "翻译", with the unsaved system prompt carried along.
        settings.move_command(1);
        settings.move_command(1);
        settings.move_command(1);  // the last cannot move down
        EXPECT_EQ(settings.commands().current(), 2);
        EXPECT_EQ(setting_control<wxListBox>(settings, ID_COMMAND_NAMES).GetString(2).utf8_string(), "翻译");
        EXPECT_EQ(text_of(settings, ID_SYSTEM_PROMPT), "随它移动");
    });
    const std::vector<llm::LLM_COMMAND> commands = saved();
    EXPECT_EQ(commands[0].name, "润色");
    EXPECT_EQ(commands[2].name, "翻译");
    EXPECT_EQ(commands[2].system_prompt, "随它移动");
}

// The close box, Escape and Enter on the list of names each save like "确定"; every button can be
// pressed by its access key.
TEST_F(LLMCommandSettingsTest, TheCloseBoxEscapeAndEnterSaveLikeOk) {
    // Sends the key as wxEVT_CHAR_HOOK, the event a dialog gets before the focused control handles
    // the key.
    const auto press = [](CLLMCommandSettings& settings, int code) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.SetEventObject(&settings);
        settings.GetEventHandler()->ProcessEvent(key);
    };
    struct Case {
        // Each way of closing types a different text, so a pass cannot succeed on what an earlier
        // pass saved in the shared manager.
        const char* typed;
        std::function<void(CLLMCommandSettings&)> close;
    };
    const Case cases[] = {
        {"关了窗口", [](CLLMCommandSettings& settings) { settings.Close(); }},
        {"按了Esc", [&](CLLMCommandSettings& settings) { press(settings, WXK_ESCAPE); }},
        {"按了Enter",
         [&](CLLMCommandSettings& settings) {
             // The event names the dialog as its source, so the focus is what puts Enter on the
             // list of names.
             setting_control<wxListBox>(settings, ID_COMMAND_NAMES).SetFocus();
             press(settings, WXK_RETURN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "解释");
        // The cast gives wxID_OK the same type as the other ids, because a braced list in a range
        // for must have one type.
        for (const int id : {ID_NEW_COMMAND, ID_DELETE_COMMAND, ID_RENAME_COMMAND, ID_IMPORT_COMMAND, ID_EXPORT_COMMAND,
                             static_cast<int>(wxID_OK)})
            EXPECT_NE(dialog.FindWindow(id)->GetLabel().Find("(&"), wxNOT_FOUND) << dialog.FindWindow(id)->GetLabel();
        run(dialog, [&](CLLMCommandSettings& settings) {
            set_text(settings, ID_CHAT_PROMPT, c.typed);
            c.close(settings);
            // The window has to be closed by the step itself. Otherwise `run` would press OK and
            // the save would prove nothing about it.
            EXPECT_FALSE(settings.IsModal());
        });
        EXPECT_EQ(saved()[2].chat_prompt, c.typed);
    }
}

TEST_F(LLMCommandSettingsTest, ExportAndImportThroughCommandFiles) {
    const auto exported = folder / "解释.llmi";
    CLLMCommandSettings dialog(nullptr, &llm.manager(), 0, "解释");
    run(dialog, [&](CLLMCommandSettings& settings) {
        // A file chooser takes a path along with its answer. This one is the target of the export.
        script.answer(wxID_OK, exported);
        click_setting(settings, ID_EXPORT_COMMAND);
        // Its name is taken: a new one is asked, and keeping it is refused.
        script.answer(wxID_OK, exported);
        // The import opens three windows in turn: the chooser, the name box with the taken name,
        // and the refusal answered below. The name box is then cancelled and nothing is added.
        setting_name_as(script, "解释");
        script.answer(wxID_OK);
        click_setting(settings, ID_IMPORT_COMMAND);
        EXPECT_EQ(settings.commands().commands().size(), 3u);
        script.answer(wxID_OK, exported);
        setting_name_as(script, "解释二");
        click_setting(settings, ID_IMPORT_COMMAND);
        // The imported command is appended and selected, so the prompt cleared further down is its
        // own and not that of "解释".
        EXPECT_EQ(setting_control<wxListBox>(settings, ID_COMMAND_NAMES).GetSelection(), 3);
        // A broken file is refused with its reason.
        testing::write_file_bytes(folder / "broken.llmi", "LLMI\x01\x01");
        // The chooser comes first, then the message that gives the reason.
        script.answer(wxID_OK, folder / "broken.llmi");
        script.answer(wxID_OK);
        click_setting(settings, ID_IMPORT_COMMAND);
        // A command without a chat prompt is not exported.
        set_text(settings, ID_CHAT_PROMPT, "");
        script.answer(wxID_OK);
        click_setting(settings, ID_EXPORT_COMMAND);
        // Puts the prompt back, since the command would otherwise be dropped on close and three
        // would be left instead of four.
        set_text(settings, ID_CHAT_PROMPT, "解释");
    });
    llm::LLM_COMMAND read;
    // The reader returns its error as text, so an empty string means success.
    ASSERT_EQ(read_llm_command_file(exported, read), "");
    // Exported as shown: the new command's 0x32 stored as 0x2.
    EXPECT_EQ(read, settings_command_of("解释", "解释", 0x2));
    const std::vector<llm::LLM_COMMAND> commands = saved();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[3].name, "解释二");
    EXPECT_EQ(script.asked.back(), "导出大语言模型指令|对话提示语没有内容。");
    // Searched for anywhere in the list because the export refusal came after it.
    EXPECT_NE(std::find(script.asked.begin(), script.asked.end(), "导入大语言模型指令|不正确的文件版本。"), script.asked.end());
}

}  // namespace
}  // namespace qelt
