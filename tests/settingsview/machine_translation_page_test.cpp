/*
 * Drives the machine translation page inside the software settings sheet and checks what reaches
 * the engine manager after the sheet has closed. The fixture loads two engines from a script, and
 * each test hands run_page a lambda that edits the page while the sheet is open. Results are then
 * read from the manager, the settings store and the message queue. What the page itself shows is
 * copied into locals inside the lambda, while the page is still there.
 */
#include "settingsview/machine_translation_page.h"

#include "base/settings_store.h"
#include "mt/local/fixture_packages.h"
#include "mt/mt_engine_manager.h"
#include "platform/message_sink.h"
#include "server/account_peer.h"
#include "settingsview/parameter_list_view.h"
#include "settingsview/software_settings.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbol_list.h"
#include "testing/dialog_script.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checklst.h>
#include <wx/frame.h>

#include <filesystem>

namespace qelt {
namespace {

// The order here fixes the numbers used below: engine 0 is online, with api_key in parameter row
// 0, QPS in row 1 and region in row 2. Engine 1 is local, with path as its one row.
constexpr const char* engine_list =
    R"(function get_engine_list(version) return '[{"online": {"name": "在线引擎", "param": )"
    R"([{"api_key": "sk-old"}, {"QPS": 5}, {"region": "cn"}]}}, {"local": {"name": "本地引擎", "param": [{"path": ""}]}}]' end)";

class MachineTranslationPageTest : public ::testing::Test {
protected:
    MachineTranslationPageTest() {
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        engines.load_engine_list(engine_list);
        symbols.load(folder.path());
    }
    ~MachineTranslationPageTest() override {
        // Destroy on a top-level window only schedules the deletion. Pumping events afterwards
        // lets it happen while the fixture's members still exist.
        owner->Destroy();
        testing::pump_events();
    }

    // Opens the sheet, runs act on the page and then ends the sheet with button. The script has to
    // be registered before the sheet is shown, because show_software_settings returns only once
    // the dialog is over.
    void run_page(const std::function<void(CMachineTranslationPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CSoftwareSettingsSheet&>(dialog);
            // The tab is found by comparing page pointers, so a new order of tabs does not break
            // the tests.
            for (std::size_t i = 0; i < sheet.pages().size(); ++i)
                if (sheet.pages()[i] == sheet.machine_translation_page())
                    sheet.GetBookCtrl()->SetSelection(i);
            testing::pump_events();
            act(*sheet.machine_translation_page());
        });
        show_software_settings(owner, {.settings = settings,
                                       .symbols = symbols,
                                       .user_folder = folder.path(),
                                       .engines = &engines,
                                       .running_font_scale = 1.0f,
                                       .notify_main_windows = {}});
    }

    // Empties the queue while counting, so other messages are dropped and a second call would
    // count only what was posted in between.
    std::size_t engine_notices() {
        std::size_t count = 0;
        while (const auto message = windows->try_take())
            count += message->message == mt::WM_MT_ENGINES_CHANGED ? 1 : 0;
        return count;
    }

    // Writes through the grid's value column, column 2, so the text passes the same model rules as
    // an edit without a cell editor being opened.
    static void type_value(CMachineTranslationPage& page, std::size_t row, std::u16string_view text) {
        grid::CGridViewCtrl& grid = *page.parameters();
        grid.model().find_column(2)->set_cell_text(grid.model().data_source(), row, text);
    }

    // The true asks for the text as displayed, which is the mask for a filled secret. A cell
    // without text counts as empty.
    static std::u16string shown_value(CMachineTranslationPage& page, std::size_t row) {
        grid::CGridViewCtrl& grid = *page.parameters();
        return grid.model().find_column(2)->get_cell_text(grid.model().data_source(), row, true).value_or(u"");
    }

    testing::TestHome home;
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    std::shared_ptr<platform::CMessageQueue> windows = std::make_shared<platform::CMessageQueue>();
    // Has to stay below settings and windows: members are initialised in the order they are
    // declared, and the manager is built from both.
    mt::CMTEngineManager engines{settings, windows, mt::MT_ENGINE_SOURCES{}};
    testing::CDialogScript dialogs;
    wxFrame* owner;
};

// Selecting an engine only fills the parameter list. It must not count as an edit, or closing the
// sheet with OK would write translation_settings for nothing.
TEST_F(MachineTranslationPageTest, UntouchedPageHandsNothingOver) {
    run_page([](CMachineTranslationPage& page) { page.select_engine(0); });
    EXPECT_EQ(engine_notices(), 0u);
    EXPECT_FALSE(settings.get_value("translation_settings"));
}

// The state at closing decides, not the number of clicks: engine 1 ends as it began, so no notice
// goes out.
TEST_F(MachineTranslationPageTest, SwitchedOffAndOnAgainIsNoChange) {
    run_page([](CMachineTranslationPage& page) {
        page.engines()->Check(1, false);
        page.engines()->Check(1, true);
    });
    EXPECT_EQ(engine_notices(), 0u);
}

TEST_F(MachineTranslationPageTest, WholeNumbersOutOfRangeKeepTheValueAndAChangeIsPostedOnce) {
    std::vector<std::u16string> shown;
    run_page([&](CMachineTranslationPage& page) {
        page.select_engine(0);
        // The first three entries are refused and leave 5 in place; 100 is the top of the range
        // and is taken. The cell is read after each entry, since the end value alone would hide a
        // wrong step.
        for (const std::u16string_view typed : {u"0", u"101", u"abc", u"100"}) {
            type_value(page, 1, typed);
            shown.push_back(shown_value(page, 1));
        }
        testing::save_screenshot(*page.GetParent()->GetParent(), "software_settings_machine_translation");
    });
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"5", u"5", u"5", u"100"}));
    EXPECT_EQ(engine_notices(), 1u);
    const std::optional<mt::MT_ENGINE_SETTINGS> online = engines.find_engine_settings("online");
    ASSERT_TRUE(online);
    // std::get throws if the variant holds another type, so this also proves that the typed text
    // was stored as a whole number and not as a string.
    EXPECT_EQ(std::get<std::int32_t>(online->params[1].value), 100);
}

TEST_F(MachineTranslationPageTest, KeysAreMaskedAndAnEmptyEditKeepsThem) {
    std::u16string shown, loaded;
    run_page([&](CMachineTranslationPage& page) {
        page.select_engine(0);
        shown = shown_value(page, 0);
        grid::CGridViewCtrl& grid = *page.parameters();
        // The false asks for the text an editor starts with. The fallback is a question mark, so
        // that a missing text cannot pass for the expected empty one.
        loaded = grid.model().find_column(2)->get_cell_text(grid.model().data_source(), 0, false).value_or(u"?");
        type_value(page, 0, u"");
        // This edit gives the page a change to hand over, so the key kept by the empty edit above
        // is checked in settings that really went to the manager. It also shows the blanks and
        // line break being trimmed.
        type_value(page, 2, u"  us \r\n");
    });
    EXPECT_EQ(shown, u"******");
    EXPECT_EQ(loaded, u"") << "the password field starts empty";
    const std::optional<mt::MT_ENGINE_SETTINGS> online = engines.find_engine_settings("online");
    ASSERT_TRUE(online);
    EXPECT_EQ(std::get<std::string>(online->params[0].value), "sk-old");
    EXPECT_EQ(std::get<std::string>(online->params[2].value), "us");
    // The stored settings are protected: no file of the configuration folder holds the key.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(testing::read_file_bytes(entry.path()).find("sk-old"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(MachineTranslationPageTest, ModelFileMustBeAPackage) {
    const std::filesystem::path text = folder / "notes.model";
    testing::write_file_bytes(text, "not a model at all");
    const std::filesystem::path package = folder / "good.model";
    // The length is given because the bytes contain zeros: built from the pointer alone, the
    // string would end after the fifth byte.
    testing::write_file_bytes(package, std::string("CTMD\x01\x00\x00\x01", 8));
    std::u16string kept, taken;
    run_page([&](CMachineTranslationPage& page) {
        page.select_engine(1);
        std::u16string path = u"/models/old.model";
        // Answers are queued in the order the dialogs will ask: first the file choice, then the
        // message that refuses it. On refusal the call returns false and leaves path as it was.
        dialogs.answer(wxID_OK, text);
        dialogs.answer(wxID_OK);  // the refusal
        EXPECT_FALSE(page.choose_model_file(path));
        kept = path;
        dialogs.answer(wxID_OK, package);
        EXPECT_TRUE(page.choose_model_file(path));
        taken = path;
    });
    EXPECT_EQ(kept, u"/models/old.model");
    EXPECT_EQ(taken, utf8_view_to_wide(package.string()));
    // Entry 0 is the sheet and entry 1 the first file dialog, so the refusal is entry 2.
    EXPECT_EQ(dialogs.asked[2], "模型文件|不正确的模型文件。");
}

// The engines as the program gets them: the choice script served by the account server. The page
// lists its three engines, masks the parameters named as secrets, keeps out-of-range rates, and
// takes for the local engine a package packed from the reference models.
TEST_F(MachineTranslationPageTest, EnginesOfTheAccountServersScriptAndALocalPackage) {
    const auto peer = server::start_account_peer(
        {"--framed-file", "get_online_translation=" + (testing::test_data_dir() / "mt" / "choice.lua").string()});
    // The client is built over these settings, so the account and password are stored before it
    // connects.
    settings.set_value("account", server::peer_account);
    settings.set_value("password", server::peer_password);
    server::CQELTClientManager client(settings, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
    ASSERT_TRUE(client.connect_account_server({"127.0.0.1", peer->port()}, nullptr));
    // The manager gets its script through the callback, which needs the client connected by now.
    mt::load_mt_engines(engines, [&](std::string& script) { return client.get_online_translation_settings(script); });
    const std::filesystem::path text = folder / "notes.model";
    testing::write_file_bytes(text, "not a model at all");
    const std::filesystem::path package = testing::pack_fixture_model(folder.path(), {"nmt-float32", 1});
    std::vector<std::string> names;
    std::vector<std::u16string> alpha_shown, rates, beta_shown;
    // Starts as true, so the test fails if the lambda never gets to the refused file.
    bool text_taken = true;
    std::u16string path;
    run_page([&](CMachineTranslationPage& page) {
        for (unsigned row = 0; row < page.engines()->GetCount(); ++row)
            names.push_back(page.engines()->GetString(row).utf8_string());
        page.select_engine(0);
        // Rows 0 to 2 are the empty secrets; the rate edited next is in row 3.
        for (std::size_t row = 0; row < 3; ++row) alpha_shown.push_back(shown_value(page, row));
        for (const std::u16string_view typed : {u"0", u"101", u"abc", u"100"}) {
            type_value(page, 3, typed);
            rates.push_back(shown_value(page, 3));
        }
        page.select_engine(1);
        beta_shown.push_back(shown_value(page, 0));
        page.select_engine(2);
        dialogs.answer(wxID_OK, text);
        dialogs.answer(wxID_OK);  // the refusal
        text_taken = page.choose_model_file(path);
        dialogs.answer(wxID_OK, package);
        EXPECT_TRUE(page.choose_model_file(path));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Local"}));
    EXPECT_EQ(alpha_shown, (std::vector<std::u16string>{u"", u"", u""})) << "empty secrets show nothing to mask";
    EXPECT_EQ(rates, (std::vector<std::u16string>{u"5", u"5", u"5", u"100"}));
    EXPECT_EQ(beta_shown, (std::vector<std::u16string>{u"******"}));
    EXPECT_FALSE(text_taken);
    EXPECT_EQ(path, utf8_view_to_wide(package.string()));
    // The queue is read here for the first time, so the count covers loading the engines as well
    // as the edits on the page.
    EXPECT_EQ(engine_notices(), 1u);
    const std::optional<mt::MT_ENGINE_SETTINGS> alpha = engines.find_engine_settings("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(std::get<std::int32_t>(alpha->params[3].value), 100);
    const std::optional<mt::MT_ENGINE_SETTINGS> beta = engines.find_engine_settings("beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(std::get<std::string>(beta->params[0].value), "preset") << "an untouched secret stays";
}

}  // namespace
}  // namespace qelt
