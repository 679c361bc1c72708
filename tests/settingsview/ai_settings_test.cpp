/*
 * Drives the AI settings sheet as a user would and checks what is stored and which notices go out.
 * Each test queues a step in the dialog script and then opens the sheet; the step acts on a page
 * and a button closes the sheet, after which the test compares the engine manager or the assistant
 * registry with what it expects. Steps must be queued beforehand because the call that shows the
 * sheet returns only after it closes. The assistant tests extend the engine fixture with a
 * registry kept in the same temporary home.
 */
#include "settingsview/ai_settings.h"

#include "assistant/ai_assistant_manager.h"

#include "llm/llm_engine_manager.h"
#include "settingsview/parameter_list_view.h"
#include "platform/folders.h"
#include "testing/dialog_script.h"
#include "testing/test_home.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qelt {
namespace {

// Tests address the parameters by row: for the first engine row 0 is the key, row 1 a list of
// choices, row 2 an integer and row 3 a decimal. The first engine is looked up by its code,
// DeepSeek, which differs from its name.
constexpr std::string_view definition = R"([
  {"name": "深度求索", "code": "DeepSeek", "type": "api", "url": "https://service/v1",
   "model_params": {"chat": "/chat", "coder": "/code"},
   "params": [{"api_key": "sk-old"}, {"model": ["chat", "coder"]}, {"QPM": 5}, {"temperature": 0.7}]},
  {"name": "Moonshot", "type": "api", "url": "https://moon/v1/chat", "params": [{"api_key": ""}, {"model": "m"}]}
])";

class AISettingsTest : public ::testing::Test {
protected:
    AISettingsTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        llm::LLM_MANAGER_OPTIONS options;
        options.user_folder = home.path() / "user";
        options.program_folder = home.path() / "program";
        std::filesystem::create_directories(options.user_folder);
        manager = std::make_unique<llm::CLLMEngineManager>(options);
        // EXPECT and not ASSERT, because a fatal assertion returns a value-less result from the
        // function and does not compile in a constructor.
        EXPECT_TRUE(manager->parse_engine_list(definition));
    }
    ~AISettingsTest() override {
        // Destroy() of a top-level window deletes it later, from the event loop, so the events are
        // pumped while the members still exist.
        owner->Destroy();
        testing::pump_events();
    }

    // `act` runs on the open sheet before `button` is pressed. The call returns after the sheet
    // has closed, so tests may capture their locals by reference in `act`.
    void run_sheet(const std::function<void(CLanguageModelPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) { act(*dynamic_cast<CAISettingsSheet&>(dialog).model_page()); });
        show_ai_settings(owner, {manager.get(), [this](int notice) { notices.push_back(notice); }});
    }

    // Writes through the value column, as an edit in the grid does, so the checks of the
    // parameter's kind apply. Refused text leaves the old value, and nothing is reported here;
    // read shown_value() to see the outcome.
    static void type_value(CLanguageModelPage& page, std::size_t row, std::u16string_view text) {
        grid::CGridViewCtrl& grid = *page.parameters();
        grid.model().find_column(2)->set_cell_text(grid.model().data_source(), row, text);
    }
    // Gives the text as displayed, so a secret comes back as ****** and not as its value. A cell
    // without text gives an empty string.
    static std::u16string shown_value(CLanguageModelPage& page, std::size_t row) {
        grid::CGridViewCtrl& grid = *page.parameters();
        return grid.model().find_column(2)->get_cell_text(grid.model().data_source(), row, true).value_or(u"");
    }

    // Declared first and so destroyed last: the manager works on folders inside it.
    testing::TestHome home;
    std::unique_ptr<llm::CLLMEngineManager> manager;
    testing::CDialogScript dialogs;
    // The codes the sheet passes to its callback, in order; empty means that no window was told of
    // a change.
    std::vector<int> notices;
    wxFrame* owner;
};

TEST_F(AISettingsTest, TickAndUntickBackPostsNothing) {
    run_sheet([](CLanguageModelPage& page) {
        // Flipped relative to its present state, so the test holds whether the engine starts
        // ticked or not.
        page.engines()->Check(0, !page.engines()->IsChecked(0));
        page.engines()->Check(0, !page.engines()->IsChecked(0));
    });
    EXPECT_TRUE(notices.empty());
}

// The store cannot be written: the sheet says so under its own caption and tells no window.
TEST_F(AISettingsTest, AFailedSaveIsShownWithTheSheetsCaption) {
    const std::filesystem::path store_file = platform::config_folder() / "values.dat";
    std::filesystem::remove_all(store_file);
    // A directory in place of the file makes opening it fail with EISDIR. Unlike removed write
    // permission, this also works when the tests run as root.
    std::filesystem::create_directories(store_file);
    run_sheet([this](CLanguageModelPage& page) {
        // Queued from inside the sheet's step, so it is next in line when OK opens the error
        // message.
        dialogs.answer(wxID_OK);  // the save error, after the sheet
        // One real change is needed; without it there would be nothing to save and no error.
        page.engines()->Check(0, !page.engines()->IsChecked(0));
    });
    std::filesystem::remove_all(store_file);
    // Must stop the test on failure, as asked[1] is read next.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1],
              "AI设置|保存文件出错。\n无法读取文件“" + store_file.string() + "”：" + std::strerror(EISDIR));
    EXPECT_TRUE(notices.empty());
}

// The definition decides which cells are masked: its "secret" list masks "auth" and leaves
// "max_tokens" in the clear; without a list the names decide.
TEST_F(AISettingsTest, MaskedCellsAreTheSecretsTheDefinitionNames) {
    llm::LLM_MANAGER_OPTIONS options;
    options.user_folder = home.path() / "user";
    options.program_folder = home.path() / "program";
    // Replaces the fixture's manager, so the page lists only the two engines defined below, at
    // indexes 0 and 1.
    manager = std::make_unique<llm::CLLMEngineManager>(options);
    ASSERT_TRUE(manager->parse_engine_list(R"([
      {"name": "OpenAI", "type": "api", "url": "https://a/v1", "secret": ["auth"],
       "params": [{"auth": "a-1"}, {"max_tokens": "512"}]},
      {"name": "Moonshot", "type": "api", "url": "https://m/v1", "params": [{"api_key": "k-1"}, {"max_tokens": "512"}]}
    ])"));
    std::vector<std::u16string> shown;
    run_sheet([&](CLanguageModelPage& page) {
        for (int engine : {0, 1}) {
            page.select_engine(engine);
            for (std::size_t row : {0, 1})
                shown.push_back(shown_value(page, row));
        }
    });
    // Rows 0 and 1 of the first engine, then of the second. Both engines hold max_tokens 512, yet
    // only the one with a "secret" list shows it.
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"******", u"512", u"******", u"******"}));
}

TEST_F(AISettingsTest, ParameterEditsFollowTheirKinds) {
    std::vector<std::u16string> shown;
    std::vector<std::u16string> choices;
    run_sheet([&](CLanguageModelPage& page) {
        page.engines()->Check(0, true);
        page.select_engine(0);
        shown.push_back(shown_value(page, 0));
        choices = page.parameters()->rows()[1].choices;
        // The row holds 5. Both 0 and 101 are refused and leave 5, while 12abc is taken as its
        // leading number, 12.
        for (const std::u16string_view typed : {u"0", u"101", u"12abc"}) {
            type_value(page, 2, typed);
            shown.push_back(shown_value(page, 2));
        }
        // The row holds 0.7, shown with two decimals. -100 is refused, so 0.70 stays; -99.5 is
        // accepted and shown as -99.50.
        for (const std::u16string_view typed : {u"-100", u"-99.5"}) {
            type_value(page, 3, typed);
            shown.push_back(shown_value(page, 3));
        }
        testing::save_screenshot(*page.GetParent()->GetParent(), "ai_settings_models");
        // Leaves the edited engine before OK, so its edits must survive the switch to be stored.
        page.select_engine(1);
    });
    // In order: the masked key, the three integer attempts, the two decimal ones.
    const std::vector<std::u16string> expected = {u"******", u"5", u"5", u"12", u"0.70", u"-99.50"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(choices, (std::vector<std::u16string>{u"chat", u"coder"}));
    // The tick and several edits together send one notice.
    EXPECT_EQ(notices, std::vector<int>{WM_LLM_ENGINES_CHANGED});
    std::vector<llm::LLM_PARAMETER> stored;
    manager->find_engine("DeepSeek")->get_parameters(stored);
    // The comparison includes the type: the integer must be stored as an int32 and the decimal as
    // a float. -99.5 has an exact float form, so equality is reliable.
    EXPECT_EQ(stored[2].value, llm::LLM_VALUE(std::int32_t{12}));
    EXPECT_EQ(stored[3].value, llm::LLM_VALUE(-99.5f));
    // The cell shows only ******; this checks that the mask was not saved over the key.
    EXPECT_EQ(stored[0].value, llm::LLM_VALUE(std::string("sk-old"))) << "the untouched key stays";
}

TEST_F(AISettingsTest, ModelFileIsChosenFromGgufFiles) {
    std::string wildcard;
    run_sheet([&](CLanguageModelPage& page) {
        // Queued while the sheet is open, so it answers the file dialog that choose_model_file()
        // opens on top of it.
        dialogs.then([&](wxDialog& dialog) {
            wildcard = dynamic_cast<wxFileDialog&>(dialog).GetWildcard().utf8_string();
            return wxID_CANCEL;
        });
        std::u16string path = u"/models/a.gguf";
        // A cancelled choice returns false and must leave the caller's path as it was.
        EXPECT_FALSE(page.choose_model_file(path));
        EXPECT_EQ(path, u"/models/a.gguf");
    });
    // A wxFileDialog wildcard has the form "description|pattern"; only the description is
    // compared.
    EXPECT_EQ(wildcard.substr(0, wildcard.find('|')), "模型文件(*.gguf)");
    EXPECT_TRUE(notices.empty());
}

TEST_F(AISettingsTest, AssistantPageIsEmptyWithoutAssistants) {
    // Starts at -1, so a step that never ran cannot be mistaken for an empty list.
    int rows = -1;
    dialogs.press(wxID_CANCEL, [&](wxDialog& dialog) {
        auto& sheet = dynamic_cast<CAISettingsSheet&>(dialog);
        sheet.GetBookCtrl()->SetSelection(1);
        testing::pump_events();
        rows = sheet.assistant_page()->assistants()->GetItemCount();
    });
    // No registry is passed, and the result 0 means nothing was changed.
    EXPECT_EQ(show_ai_settings(owner, {manager.get(), {}}), 0);
    EXPECT_EQ(rows, 0);
}

// The assistants of a registry over the test's folders: a question model shown, a translation
// model hidden, and one of a kind the page does not name.
class AISettingsAssistantTest : public AISettingsTest {
protected:
    AISettingsAssistantTest() {
        // The registry is global, reached through get_ai_assistant_manager(), so each test builds
        // its own and the destructor must shut it down.
        EXPECT_TRUE(build_ai_assistant_manager(
            R"([{"code":"a","name":"问答","url":"https://a.example/","type":1,"note":"说明"},
                {"code":"b","name":"翻译","url":"https://b.example/","type":2},
                {"code":"c","name":"其他","url":"https://c.example/","type":7}])",
            {home.path() / "user", home.path() / "program"}));
        // Here true means shown, the reverse of `disabled`: b is stored as hidden and codes()
        // gives "b-".
        get_ai_assistant_manager()->save_assistant_config({{"a", true}, {"b", false}, {"c", true}});
    }
    // Runs before the base destructor and before the home is removed, so the registry never
    // outlives its folders.
    ~AISettingsAssistantTest() override { shutdown_ai_assistants(); }

    // Returns the result of the sheet: the tests get 0 when nothing changed and 2 after assistants
    // were moved or unticked.
    int run_assistants(const std::function<void(CAssistantPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CAISettingsSheet&>(dialog);
            sheet.GetBookCtrl()->SetSelection(1);
            testing::pump_events();
            act(*sheet.assistant_page());
        });
        return show_ai_settings(owner, {manager.get(), [this](int notice) { notices.push_back(notice); }, get_ai_assistant_manager()});
    }
    // The registry's order with a "-" after each disabled assistant, so one comparison covers both
    // order and visibility.
    static std::vector<std::string> codes() {
        std::vector<std::string> shown;
        for (const CAIAssistantInfo& info : get_ai_assistant_manager()->get_assistants())
            shown.push_back(info.code + (info.disabled ? "-" : ""));
        return shown;
    }
    static void select(CAssistantPage& page, long row) {
        page.assistants()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Hands the page a key event built by hand, as no real key is pressed; the key code and the
    // Alt state must therefore be set here.
    static void press_alt(CAssistantPage& page, int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.m_altDown = true;
        event.SetEventObject(&page);
        page.GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(AISettingsAssistantTest, RowsShowKindNameNoteAndTickAndAnUnchangedPageStoresNothing) {
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> ticks;
    EXPECT_EQ(run_assistants([&](CAssistantPage& page) {
                  wxListCtrl& list = *page.assistants();
                  for (long row = 0; row < list.GetItemCount(); ++row) {
                      rows.push_back({list.GetItemText(row, 0).utf8_string(), list.GetItemText(row, 1).utf8_string(),
                                      list.GetItemText(row, 2).utf8_string()});
                      ticks.push_back(list.IsItemChecked(row));
                  }
                  testing::save_screenshot(*page.GetParent()->GetParent(), "ai_settings_assistants");
              }),
              0);
    // Type 1 is shown as 问答模型 and type 2 as 翻译模型; type 7 has no name and leaves the cell empty, as
    // does a missing note.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"问答模型", "问答", "说明"}, {"翻译模型", "翻译", ""}, {"", "其他", ""}}));
    EXPECT_EQ(ticks, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(notices.empty());
}

TEST_F(AISettingsAssistantTest, MovesAndTicksAreStoredEvenOnCancelAndTellEveryWindow) {
    EXPECT_EQ(run_assistants(
                  [](CAssistantPage& page) {
                      select(page, 0);
                      page.move_selected(-1);  // the first cannot move up
                      // From a, b-, c the move gives b-, a, c; unticking row 2 then hides c, which
                      // makes b-, a, c-.
                      page.move_selected(1);
                      page.assistants()->CheckItem(2, false);
                  },
                  wxID_CANCEL),
              2);
    EXPECT_EQ(codes(), (std::vector<std::string>{"b-", "a", "c-"}));
    // One notice for the move and the tick together, even though the sheet was cancelled.
    EXPECT_EQ(notices, std::vector<int>{3033});
}

TEST_F(AISettingsAssistantTest, AltArrowsMoveTheSelectedAssistantWithItsTickAndStopAtTheEnds) {
    run_assistants([](CAssistantPage& page) {
        // Row -1 stands for no selection, which can move in neither direction.
        EXPECT_FALSE(page.can_move(-1, -1));
        EXPECT_FALSE(page.can_move(-1, 1));
        EXPECT_FALSE(page.can_move(0, -1));
        EXPECT_TRUE(page.can_move(0, 1));
        EXPECT_FALSE(page.can_move(2, 1));
        // c starts last, so Down does nothing. Two Ups give a, c, b- and then c, a, b-; the third
        // finds it at the top. The selection must follow the row, or the second Up would move
        // another assistant.
        select(page, 2);
        press_alt(page, WXK_DOWN);
        press_alt(page, WXK_UP);
        press_alt(page, WXK_UP);
        press_alt(page, WXK_UP);
        EXPECT_EQ(page.assistants()->GetItemText(0, 1).utf8_string(), "其他");
        EXPECT_TRUE(page.assistants()->IsItemChecked(0));
        // Row 2 is now b, which brought its empty tick along.
        EXPECT_FALSE(page.assistants()->IsItemChecked(2));
    });
    EXPECT_EQ(codes(), (std::vector<std::string>{"c", "a", "b-"}));
}

TEST_F(AISettingsAssistantTest, TickingAndUntickingBackStoresNothing) {
    EXPECT_EQ(run_assistants([](CAssistantPage& page) {
                  // Row 1 is b, which starts unticked; the page ends as it began, so the result is
                  // 0 and no notice is sent.
                  page.assistants()->CheckItem(1, true);
                  page.assistants()->CheckItem(1, false);
              }),
              0);
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace qelt
