/*
 * Exercises the batch translation and batch revision runs, and the options window they open, with
 * an engine that records its prompts and replies from a script. Answers for modal windows are
 * queued before the call that shows them and are used up in that order, so a test with two windows
 * queues two answers. A run takes the engine and commands from the process's manager, asks about
 * the records that suit the command and writes the replies into the document. The tests then
 * compare the recorded prompts, the windows shown and the records.
 */
#include "assistantview/llm_batch_dialogs.h"

#include "llm/llm_engine_manager.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/recording_llm_engine.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <memory>
#include <string>
#include <vector>

namespace qelt {
namespace {

// The flags decide where a command is offered: the translation run takes those with 0x100 and
// leaves out one with 0x32, while the revision run below accepts 0x32.
llm::LLM_COMMAND command_of(std::string name, std::string chat, std::uint32_t flags) {
    llm::LLM_COMMAND command;
    command.name = std::move(name);
    command.chat_prompt = std::move(chat);
    command.flags = flags;
    return command;
}

// An empty target marks the record as untranslated. Translation fills such records and the
// revision command below passes over them.
CTranslationRecord record_of(std::string source, std::string target = {}) {
    CTranslationRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    return record;
}

TEST(LLMBatchOptions, StartsOnTheFirstEntriesAndTakesTheChoices) {
    const std::vector<LLM_ENGINE_ENTRY> engines = {{"A", "甲模型"}, {"B", "乙模型"}};
    const std::vector<llm::LLM_COMMAND> commands = {command_of("翻译", "x", 0x100), command_of("意译", "y", 0x100)};
    CLLMBatchOptionsDlg dialog(nullptr, LLM_BATCH_KIND::translation, engines, commands);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "大语言模型批量翻译");
    auto& engine_list = dynamic_cast<wxChoice&>(*dialog.FindWindow(ID_BATCH_ENGINE_LIST));
    auto& command_list = dynamic_cast<wxChoice&>(*dialog.FindWindow(ID_BATCH_COMMAND_LIST));
    auto& skip = dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_BATCH_SKIP_NON_TRANSLATABLE));
    EXPECT_EQ(engine_list.GetSelection(), 0);
    EXPECT_EQ(engine_list.GetString(1).utf8_string(), "乙模型");
    EXPECT_EQ(command_list.GetSelection(), 0);
    EXPECT_TRUE(skip.GetValue());

    testing::CDialogScript script;
    // The callback runs while the window is up and before OK is pressed, so the choices it makes
    // are the ones the accessors report after ShowModal returns.
    script.press(wxID_OK, [&](wxDialog& shown) {
        EXPECT_EQ(testing::labels_missing_glyphs(shown), std::vector<std::string>{});
        testing::save_screenshot(shown, "llm_batch_options");
        engine_list.SetSelection(1);
        command_list.SetSelection(1);
        skip.SetValue(false);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.engine_index(), 1u);
    EXPECT_EQ(dialog.command_index(), 1u);
    EXPECT_FALSE(dialog.skip_non_translatable());

    CLLMBatchOptionsDlg revision(nullptr, LLM_BATCH_KIND::revision, engines, commands);
    EXPECT_EQ(revision.GetTitle().utf8_string(), "大语言模型批量审核");
}

// By keys alone: both buttons have access keys, Enter on a list confirms the choices, Escape
// cancels.
TEST(LLMBatchOptions, EnterConfirmsEscapeCancelsAndTheButtonsHaveAccessKeys) {
    const std::vector<LLM_ENGINE_ENTRY> engines = {{"A", "甲模型"}, {"B", "乙模型"}};
    const std::vector<llm::LLM_COMMAND> commands = {command_of("翻译", "x", 0x100)};
    // Enter must give wxID_OK and engine 1, Escape wxID_CANCEL and engine 0. The list is moved to
    // row 1 in both passes, so the second pass shows that a cancelled window does not take over
    // the selection.
    for (const int code : {WXK_RETURN, WXK_ESCAPE}) {
        SCOPED_TRACE(code);
        CLLMBatchOptionsDlg dialog(nullptr, LLM_BATCH_KIND::translation, engines, commands);
        for (const int id : {wxID_OK, wxID_CANCEL})
            EXPECT_NE(dialog.FindWindow(id)->GetLabel().Find("(&"), wxNOT_FOUND) << dialog.FindWindow(id)->GetLabel();
        auto& engine_list = dynamic_cast<wxChoice&>(*dialog.FindWindow(ID_BATCH_ENGINE_LIST));
        testing::CDialogScript script;
        script.then([&](wxDialog& shown) {
            // The key is posted instead of sent here, so that it arrives once this step has
            // returned and the modal loop is handling events. The references stay valid because
            // the dialog lives on the stack until ShowModal returns.
            shown.CallAfter([&shown, &engine_list, code] {
                engine_list.SetSelection(1);
                engine_list.SetFocus();
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = code;
                // The list is named as the source, so the dialog's handler sees a key that came
                // from the list although the event is handed to the dialog.
                key.SetEventObject(&engine_list);
                shown.GetEventHandler()->ProcessEvent(key);
                // A key that ended nothing fails the test rather than leaving it waiting.
                if (shown.IsModal())
                    shown.EndModal(wxID_ABORT);
            });
            // Returning wxID_NONE leaves the window open for the posted key to end.
            return wxID_NONE;
        });
        EXPECT_EQ(dialog.ShowModal(), code == WXK_RETURN ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(dialog.engine_index(), code == WXK_RETURN ? 1u : 0u);
    }
}

// A translation project with a document, and the process's engine manager on a recording engine.
class LLMBatchRunTest : public ::testing::Test {
protected:
    // Records 0 and 2 have no target and record 1 has one, so translation has two records to work
    // on and revision has one.
    LLMBatchRunTest() : project(new_project_file(PROJECT_TRANSLATION, 2, 1)), llm(folder.path()) {
        file.records = {record_of("Good morning."), record_of("Done.", "完成。"), record_of("See you.")};
    }

    // Declared before the manager because members are built in this order and the manager is given
    // this folder's path. It is also destroyed after it.
    testing::TempDir folder;
    std::unique_ptr<CProjectFile> project;
    // The batch functions take no manager argument, so the recording one has to be installed for
    // the whole process while a test runs.
    testing::CInstalledRecordingLLM llm;
    CDataFile file;
    testing::CDialogScript script;
};

TEST_F(LLMBatchRunTest, TranslatesTheDocumentUnderTheProgressWindow) {
    llm.manager().set_commands({command_of("说明", "说明{{SourceSentence}}", 0x32),
                                command_of("翻译", "译:{{SourceSentence}}", 0x100)},
                               0);
    script.answer(wxID_OK);
    EXPECT_TRUE(run_llm_batch_translation(nullptr, *project, file, nullptr));
    // Only the command that makes translations was offered, and chosen as the first.
    EXPECT_EQ(llm.engine().asked(), (std::vector<std::string>{"|user:译:Good morning.", "|user:译:See you."}));
    // The recording engine replies with the prompt it got plus "!", so "Good morning." becomes the
    // prompt "译:Good morning." and the target "译:Good morning.!".
    EXPECT_EQ(file.records[0].target, "译:Good morning.!");
    EXPECT_EQ(file.records[0].note, "LLM");
    EXPECT_EQ(file.records[1].target, "完成。");
    EXPECT_TRUE(file.modified);
    // Each entry is a window's title, a bar and its message. The options window has no message, so
    // nothing follows the bar.
    EXPECT_EQ(script.asked, std::vector<std::string>{"大语言模型批量翻译|"});
}

TEST_F(LLMBatchRunTest, AnErrorIsShownAfterTheRunAndEarlierResultsStay) {
    // The command passes the source through unchanged, so this record's prompt is exactly "fail",
    // which the engine refuses. Record 3 therefore ends the run and record 4 is never reached.
    file.records.push_back(record_of("fail"));
    file.records.push_back(record_of("Never."));
    llm.manager().set_commands({command_of("原样", "{{SourceSentence}}", 0x100)}, 0);
    script.answer(wxID_OK);
    // The first answer confirms the options and this one closes the error message. Without it the
    // message would have no answer waiting.
    script.answer(wxID_OK);
    // A run stopped by an error still counts as run and returns true, since the records before the
    // error were already written.
    EXPECT_TRUE(run_llm_batch_translation(nullptr, *project, file, nullptr));
    EXPECT_EQ(script.asked, (std::vector<std::string>{"大语言模型批量翻译|", "大模型批量翻译|大语言模型返回错误：refused"}));
    EXPECT_EQ(file.records[2].target, "See you.!");
    EXPECT_EQ(file.records[4].target, "");
}

TEST_F(LLMBatchRunTest, NothingRunsWithoutASuitableCommandOrWhenCancelled) {
    llm.manager().set_commands({command_of("说明", "说明", 0x32)}, 0);
    script.answer(wxID_OK);
    EXPECT_FALSE(run_llm_batch_translation(nullptr, *project, file, nullptr));
    EXPECT_EQ(script.asked, std::vector<std::string>{"大模型批量翻译|没有可用的翻译指令。"});

    llm.manager().set_commands({command_of("翻译", "{{SourceSentence}}", 0x100)}, 0);
    // Here a suitable command exists, so the options window opens and its cancel is what stops the
    // run. The checks below cover both halves of the test.
    script.answer(wxID_CANCEL);
    EXPECT_FALSE(run_llm_batch_translation(nullptr, *project, file, nullptr));
    EXPECT_TRUE(llm.engine().asked().empty());
    EXPECT_FALSE(file.modified);
}

TEST_F(LLMBatchRunTest, RevisionWritesTheRevisionTableOfAProofreadingProject) {
    project->kind = PROJECT_PROOFREADING;
    // Revision commands are kept in list 1, translation commands in list 0.
    llm.manager().set_commands({command_of("审校", "审:{{TargetSentence}}", 0x32)}, 1);
    // A document without a revision table gets nothing.
    script.answer(wxID_OK);
    EXPECT_FALSE(run_llm_batch_revision(nullptr, *project, file, nullptr));
    EXPECT_TRUE(llm.engine().asked().empty());

    file.revisions = std::make_unique<REVISION_MAP>();
    script.answer(wxID_OK);
    EXPECT_TRUE(run_llm_batch_revision(nullptr, *project, file, nullptr));
    EXPECT_EQ(llm.engine().asked(), std::vector<std::string>{"|user:审:完成。"});
    // The table is keyed by the record's index, here 1. The reply goes into the first field of the
    // entry, and the record's own target stays as it was.
    EXPECT_EQ((*file.revisions)[1], (REVISION_ENTRY{"审:完成。!", "", {}}));
    EXPECT_EQ(file.records[1].target, "完成。");
}

}  // namespace
}  // namespace qelt
