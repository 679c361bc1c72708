/*
 * Drives the AI assistant command dialog through its real controls, in a modal loop, and compares
 * what the command registry holds afterwards. The fixture builds a registry over a temporary
 * folder with three commands, and the dialog edits its own list, which is saved when it closes.
 * Message boxes, file choosers and name dialogs opened on the way are answered by a script. Those
 * answers must be queued before the click that needs them, in the order in which the dialogs
 * appear, because the click does not return until they are closed.
 */
#include "assistantview/ai_assistant_command_dialog.h"

#include "assistant/ai_assistant_manager.h"
#include "platform/message_sink.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/hex_bytes.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "widgets/main_window_notices.h"
#include "widgets/simple_text_dialog.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qelt {
namespace {

constexpr const char* one_assistant = R"([{"name":"助手","url":"https://a.example/","type":1}])";

template <typename CONTROL>
CONTROL& control(wxWindow& dialog, int id) {
    auto* found = testing::find_control<CONTROL>(dialog, id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

void click(wxWindow& dialog, int id) { testing::click_button(dialog, id); }
void choose(wxWindow& dialog, int row) { testing::select_list_row(dialog, ID_ASSISTANT_COMMAND_NAMES, row); }

void type_content(CAIAssistantCommandSettings& dialog, const char* text) { dialog.editor().SetValue(wxString::FromUTF8(text)); }
std::string content(CAIAssistantCommandSettings& dialog) { return dialog.editor().GetValue().utf8_string(); }
std::string label(wxWindow& dialog) { return control<wxStaticText>(dialog, ID_ASSISTANT_COMMAND_LABEL).GetLabel().utf8_string(); }
bool enabled(wxWindow& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

// Types the name into the next name dialog and confirms it; a dialog that stays open (a refused
// name) is then cancelled.
void name_as(testing::CDialogScript& script, const char* name) {
    // The callback keeps just the pointer and runs when the name dialog appears, so the text must
    // live until then, as string literals do.
    script.press(wxID_OK, [name](wxDialog& dialog) {
        control<wxTextCtrl>(dialog, widgets::ID_SIMPLE_TEXT_EDIT).SetValue(wxString::FromUTF8(name));
    });
}

std::vector<AI_ASSISTANT_COMMAND> numbered_commands(int count) {
    std::vector<AI_ASSISTANT_COMMAND> commands;
    for (int i = 0; i < count; ++i) commands.push_back({"命令" + std::to_string(i), "内容" + std::to_string(i)});
    return commands;
}

class AssistantCommandDialogTest : public ::testing::Test {
protected:
    // The registry has to exist before set_commands can reach it. The folder is a member, so it is
    // already there when this body runs.
    AssistantCommandDialogTest() {
        EXPECT_TRUE(build_ai_assistant_manager(one_assistant, {folder.path(), folder.path()}));
        set_commands({{"翻译", "把{{SourceSentence}}译成中文"}, {"润色", "润色{{TargetSentence}}"}, {"解释", "解释"}});
    }
    // The destructor body runs before the members are destroyed, so the registry is shut down
    // while its folder still exists.
    ~AssistantCommandDialogTest() override { shutdown_ai_assistants(); }

    CAIAssistantManager& registry() { return *get_ai_assistant_manager(); }
    void set_commands(std::vector<AI_ASSISTANT_COMMAND> commands) { registry().save_commands(std::move(commands)); }
    std::vector<AI_ASSISTANT_COMMAND> saved() { return registry().get_commands(); }

    // Runs the dialog modally; `act` runs inside its loop, then "确定" is pressed unless the
    // dialog closed meanwhile.
    int run(CAIAssistantCommandSettings& dialog, std::function<void(CAIAssistantCommandSettings&)> act) {
        // The script meets the dialog as it opens and returns wxID_NONE, which leaves it open.
        // CallAfter puts the real work off until the modal loop is running, so clicks made there
        // can open further dialogs. The reference to the dialog stays valid because ShowModal
        // blocks until it is closed, while act is copied into the deferred call.
        script.then([&dialog, act](wxDialog&) {
            dialog.CallAfter([&dialog, act] {
                act(dialog);
                // An action that closed the dialog itself, by Escape or the close box, must not be
                // followed by a second confirmation.
                if (dialog.IsModal()) click(dialog, wxID_OK);
            });
            return wxID_NONE;
        });
        return dialog.ShowModal();
    }

    testing::TempDir folder;
    testing::CDialogScript script;
};

TEST_F(AssistantCommandDialogTest, WithoutCommandsOnlyNewAndImportWork) {
    // The registry is filled before the dialog is constructed, because the checks here read the
    // controls without showing it.
    set_commands({});
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "AI助手");
    EXPECT_EQ(label(dialog), "名称:");
    for (const int id : {ID_ASSISTANT_COMMAND_CONTENT, ID_DELETE_ASSISTANT_COMMAND, ID_RENAME_ASSISTANT_COMMAND,
                         ID_EXPORT_ASSISTANT_COMMAND})
        EXPECT_FALSE(enabled(dialog, id)) << id;
    EXPECT_TRUE(enabled(dialog, ID_NEW_ASSISTANT_COMMAND));
    EXPECT_TRUE(enabled(dialog, ID_IMPORT_ASSISTANT_COMMAND));
}

TEST_F(AssistantCommandDialogTest, TwentyCommandsStopNewAndImportUntilOneIsDeleted) {
    // Twenty is the limit: the buttons are off at 20 commands and come back on at 19, without
    // reopening the dialog.
    set_commands(numbered_commands(20));
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [this](CAIAssistantCommandSettings& settings) {
        EXPECT_EQ(label(settings), "名称: 命令0");
        EXPECT_FALSE(enabled(settings, ID_NEW_ASSISTANT_COMMAND));
        EXPECT_FALSE(enabled(settings, ID_IMPORT_ASSISTANT_COMMAND));
        script.answer(wxID_YES);
        click(settings, ID_DELETE_ASSISTANT_COMMAND);
        EXPECT_TRUE(enabled(settings, ID_NEW_ASSISTANT_COMMAND));
        EXPECT_TRUE(enabled(settings, ID_IMPORT_ASSISTANT_COMMAND));
    });
    EXPECT_EQ(saved().size(), 19u);
}

TEST_F(AssistantCommandDialogTest, NewNamesAreTrimmedAndBlankOrTakenOnesRefused) {
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [this](CAIAssistantCommandSettings& settings) {
        // This text belongs to the first command, which is current on opening. It must survive the
        // two refused names and the switch to the new command, and it is saved trimmed.
        type_content(settings, "  留在翻译里 \n");
        // A refused name takes two script entries: one for the name dialog and one for the message
        // box. The name dialog then stays open and is cancelled, which is what stayed_open counts.
        name_as(script, "  \t");
        script.answer(wxID_OK);  // "名称为空。"
        click(settings, ID_NEW_ASSISTANT_COMMAND);
        name_as(script, " 润色 ");
        script.answer(wxID_OK);  // "已存在同名的记录。"
        click(settings, ID_NEW_ASSISTANT_COMMAND);
        EXPECT_EQ(settings.commands().commands().size(), 3u);
        name_as(script, "  新的 ");
        click(settings, ID_NEW_ASSISTANT_COMMAND);
        EXPECT_EQ(control<wxListBox>(settings, ID_ASSISTANT_COMMAND_NAMES).GetSelection(), 3);
        EXPECT_EQ(label(settings), "名称: 新的");
        // The new command starts with an empty editor, so the text typed for the previous one must
        // not carry over.
        EXPECT_EQ(content(settings), "");
        type_content(settings, "新的内容");
        testing::save_screenshot(settings, "ai_assistant_command_settings");
    });
    EXPECT_EQ(script.stayed_open, 2);
    // The script records a message box as its title, a bar and its text.
    EXPECT_NE(std::find(script.asked.begin(), script.asked.end(), "新建记录|名称为空。"), script.asked.end());
    EXPECT_NE(std::find(script.asked.begin(), script.asked.end(), "新建记录|已存在同名的记录。"), script.asked.end());
    const std::vector<AI_ASSISTANT_COMMAND> commands = saved();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].content, "留在翻译里");
    EXPECT_EQ(commands[3], (AI_ASSISTANT_COMMAND{"新的", "新的内容"}));
}

TEST_F(AssistantCommandDialogTest, DeletingTheLastOfThreeShowsTheSecondAndTheOnlyOneLeavesNothing) {
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [this](CAIAssistantCommandSettings& settings) {
        choose(settings, 2);
        // Answering no must leave the list as it was. Answering yes removes row 2, the last, and
        // selection falls back to row 1; two more deletions end at -1 with the editor disabled.
        script.answer(wxID_NO);
        click(settings, ID_DELETE_ASSISTANT_COMMAND);
        EXPECT_EQ(settings.commands().commands().size(), 3u);
        script.answer(wxID_YES);
        click(settings, ID_DELETE_ASSISTANT_COMMAND);
        EXPECT_EQ(settings.commands().current(), 1);
        EXPECT_EQ(label(settings), "名称: 润色");
        EXPECT_EQ(content(settings), "润色{{TargetSentence}}");
        for (int i = 0; i < 2; ++i) {
            script.answer(wxID_YES);
            click(settings, ID_DELETE_ASSISTANT_COMMAND);
        }
        EXPECT_EQ(settings.commands().current(), -1);
        EXPECT_EQ(label(settings), "名称:");
        EXPECT_FALSE(enabled(settings, ID_ASSISTANT_COMMAND_CONTENT));
    });
    EXPECT_EQ(script.asked[1], "删除记录|确认删除当前记录?");
    EXPECT_TRUE(saved().empty());
}

TEST_F(AssistantCommandDialogTest, TypedTextFollowsItsCommandAndEmptiedOnesAreDropped) {
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [](CAIAssistantCommandSettings& settings) {
        // Choosing another row stores the typed text into the command being left, trimmed, which
        // is why coming back to row 0 shows it without its blanks.
        type_content(settings, "\r\n 改过的翻译 \t");
        choose(settings, 1);
        type_content(settings, "  ");
        choose(settings, 0);
        EXPECT_EQ(content(settings), "改过的翻译");
        settings.move_command(-1);  // the first cannot move up
        // The order becomes 润色, 翻译, 解释 and the moved command stays current at index 1. The emptied
        // 润色 is still in the list at this point and is left out when saving.
        settings.move_command(1);
        EXPECT_EQ(settings.commands().current(), 1);
    });
    // "润色" lost its content and is dropped; "翻译" went down past it.
    EXPECT_EQ(saved(), (std::vector<AI_ASSISTANT_COMMAND>{{"翻译", "改过的翻译"}, {"解释", "解释"}}));
}

TEST_F(AssistantCommandDialogTest, RenameKeepsWhatWasTypedAndAnUnchangedNameDoesNothing) {
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [this](CAIAssistantCommandSettings& settings) {
        type_content(settings, "打过的字");
        // No message is queued for this step, since a command may keep its own name.
        name_as(script, " 翻译 ");  // its own name, spaces around: unchanged
        click(settings, ID_RENAME_ASSISTANT_COMMAND);
        EXPECT_EQ(label(settings), "名称: 翻译");
        // The refusal needs the extra answer for its message box, and the name dialog is cancelled
        // afterwards, so the next rename still starts from 翻译.
        name_as(script, "解释");  // another's name: refused
        script.answer(wxID_OK);
        click(settings, ID_RENAME_ASSISTANT_COMMAND);
        name_as(script, "直译");
        click(settings, ID_RENAME_ASSISTANT_COMMAND);
        EXPECT_EQ(label(settings), "名称: 直译");
        EXPECT_EQ(control<wxListBox>(settings, ID_ASSISTANT_COMMAND_NAMES).GetString(0).utf8_string(), "直译");
        // Renaming must not reload the editor from the stored command, or the words typed before
        // it would be lost.
        EXPECT_EQ(content(settings), "打过的字");
    });
    EXPECT_EQ(saved()[0], (AI_ASSISTANT_COMMAND{"直译", "打过的字"}));
}

TEST_F(AssistantCommandDialogTest, TheCloseBoxAndEscapeSaveLikeOk) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "close box");
        CAIAssistantCommandSettings dialog(nullptr, &registry());
        // The two passes share one registry, so they need different texts: with the same text the
        // second pass would find nothing changed.
        const std::string typed = escape ? "按了Esc" : "关了窗口";
        run(dialog, [&](CAIAssistantCommandSettings& settings) {
            type_content(settings, typed.c_str());
            if (escape)
                testing::press_escape(settings);
            else
                settings.Close();
            // The loop must have ended by now; otherwise run would press OK and the save would
            // prove nothing about closing this way.
            EXPECT_FALSE(settings.IsModal());
        });
        EXPECT_EQ(saved()[0].content, typed);
        EXPECT_TRUE(dialog.changed());
    }
}

TEST_F(AssistantCommandDialogTest, ExportWritesThePinnedBytesAndImportTakesThemBack) {
    set_commands({{"A", "x"}});
    const auto exported = folder / "A.llmc";
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [&](CAIAssistantCommandSettings& settings) {
        script.answer(wxID_OK, exported);
        click(settings, ID_EXPORT_ASSISTANT_COMMAND);
        // Its name is taken: a new one is asked; cancelling imports nothing.
        script.answer(wxID_OK, exported);
        script.answer(wxID_CANCEL);
        click(settings, ID_IMPORT_ASSISTANT_COMMAND);
        EXPECT_EQ(settings.commands().commands().size(), 1u);
        // The same file is imported again under a free name. It becomes B at index 1, with the
        // content x that was read from the file.
        script.answer(wxID_OK, exported);
        name_as(script, "B");
        click(settings, ID_IMPORT_ASSISTANT_COMMAND);
        EXPECT_EQ(control<wxListBox>(settings, ID_ASSISTANT_COMMAND_NAMES).GetSelection(), 1);
        EXPECT_EQ(content(settings), "x");
        // A command without content is not exported.
        type_content(settings, " ");
        // One answer without a path suffices, because the empty content is refused with a message
        // and no file is chosen.
        script.answer(wxID_OK);
        click(settings, ID_EXPORT_ASSISTANT_COMMAND);
        type_content(settings, "y");
    });
    // The file has 16 bytes: four of magic, two of version, then the name and the content, each as
    // a four-byte count and its text. As this is read after the refused export, it also shows that
    // the refusal left the file alone.
    EXPECT_EQ(testing::read_file_bytes(exported), testing::from_hex("4C4C4D43 0001 01000000 41 01000000 78"));
    EXPECT_EQ(saved(), (std::vector<AI_ASSISTANT_COMMAND>{{"A", "x"}, {"B", "y"}}));
    EXPECT_EQ(script.asked.back(), "导出AI助手命令|内容为空。");
}

TEST_F(AssistantCommandDialogTest, ImportRefusesDamagedFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Three bytes are too short for the magic and count as a wrong file, while a whole magic with
    // half a version counts as a wrong version. Empty bytes stand for a file that is not created
    // at all.
    const Case cases[] = {
        {"3 bytes", "LLM", "不正确的文件。"},
        {"LLMC and one byte", "LLMC\x01", "不正确的文件版本。"},
        {"version 0x0101", testing::from_hex("4C4C4D43 0101 01000000 41 01000000 78"), "不正确的文件版本。"},
        {"blank content", testing::from_hex("4C4C4D43 0001 01000000 41 03000000 20 0D 0A"), "不正确的文件。"},
        {"no file", "", "打开文件出错。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "imported.llmc";
        // The cases share one file name, so the file of the case before has to go, or the last
        // case would find one to open. Removing a missing file is not an error.
        std::filesystem::remove(file);
        if (!c.bytes.empty()) testing::write_file_bytes(file, c.bytes);
        CAIAssistantCommandSettings dialog(nullptr, &registry());
        run(dialog, [&](CAIAssistantCommandSettings& settings) {
            // The first answer chooses the file, the second closes the message. The list must
            // still hold its three commands.
            script.answer(wxID_OK, file);
            script.answer(wxID_OK);
            click(settings, ID_IMPORT_ASSISTANT_COMMAND);
            EXPECT_EQ(settings.commands().commands().size(), 3u);
        });
        EXPECT_EQ(script.asked.back(), "导入AI助手命令|" + c.message);
    }
}

TEST_F(AssistantCommandDialogTest, ChangesReachEveryMainWindowAndAnUnchangedListDoesNot) {
    auto windows = std::make_shared<platform::CMessageQueue>();
    widgets::install_main_window_notices(windows);
    // The first text equals what the third command already holds, so that pass must send nothing.
    // The second differs, so exactly one message is expected after both.
    for (const char* typed : {"解释", "另一个解释"}) {
        SCOPED_TRACE(typed);
        script.then([typed](wxDialog& dialog) {
            dialog.CallAfter([&dialog, typed] {
                // The dialog is created inside show_ai_assistant_command_settings, so the test can
                // reach it through the script alone. The cast throws if some other dialog came up.
                auto& settings = dynamic_cast<CAIAssistantCommandSettings&>(dialog);
                choose(settings, 2);
                type_content(settings, typed);
                click(settings, wxID_OK);
            });
            return wxID_NONE;
        });
        show_ai_assistant_command_settings();
    }
    // The queue is taken out before the assertions, because a failing ASSERT leaves the test at
    // once and would keep it installed for later tests.
    widgets::install_main_window_notices(nullptr);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ(windows->try_take()->message, 3034u);
    EXPECT_EQ(saved()[2].content, "另一个解释");
}

TEST_F(AssistantCommandDialogTest, AFailedSaveIsShownWithItsReason) {
    shutdown_ai_assistants();
    // The first folder does not exist, which makes the save fail. The fixture's registry is shut
    // down beforehand so that this one can take its place.
    ASSERT_TRUE(build_ai_assistant_manager(one_assistant, {folder / "gone", folder.path()}));
    CAIAssistantCommandSettings dialog(nullptr, &registry());
    run(dialog, [this](CAIAssistantCommandSettings& settings) {
        name_as(script, "新");
        click(settings, ID_NEW_ASSISTANT_COMMAND);
        type_content(settings, "内容");
        // This answer is for the error message, which appears only after this action ends and run
        // presses OK, so it is queued last.
        script.answer(wxID_OK);
    });
    // Calling back on an empty vector is undefined, so the test has to stop here if nothing was
    // shown.
    ASSERT_FALSE(script.asked.empty());
    // Searching backwards from position 0 makes this a prefix test. The reason after the line
    // break can vary with the system and is therefore not compared.
    EXPECT_EQ(script.asked.back().rfind("AI助手|保存命令文件出错。\n", 0), 0u) << script.asked.back();
}

}  // namespace
}  // namespace qelt
