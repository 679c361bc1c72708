#include "settingsview/machine_translation_page.h"

#include "base/settings_store.h"
#include "mt/mt_engine_manager.h"
#include "platform/message_sink.h"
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
        owner->Destroy();
        testing::pump_events();
    }

    void run_page(const std::function<void(CMachineTranslationPage&)>& act, int button = wxID_OK) {
        dialogs.press(button, [act](wxDialog& dialog) {
            auto& sheet = dynamic_cast<CSoftwareSettingsSheet&>(dialog);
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

    std::size_t engine_notices() {
        std::size_t count = 0;
        while (const auto message = windows->try_take())
            count += message->message == mt::WM_MT_ENGINES_CHANGED ? 1 : 0;
        return count;
    }

    static void type_value(CMachineTranslationPage& page, std::size_t row, std::u16string_view text) {
        grid::CGridViewCtrl& grid = *page.parameters();
        grid.model().find_column(2)->set_cell_text(grid.model().data_source(), row, text);
    }

    static std::u16string shown_value(CMachineTranslationPage& page, std::size_t row) {
        grid::CGridViewCtrl& grid = *page.parameters();
        return grid.model().find_column(2)->get_cell_text(grid.model().data_source(), row, true).value_or(u"");
    }

    testing::TestHome home;
    testing::TempDir folder;
    CSettingsStore settings;
    CSymbolList symbols;
    std::shared_ptr<platform::CMessageQueue> windows = std::make_shared<platform::CMessageQueue>();
    mt::CMTEngineManager engines{settings, windows, mt::MT_ENGINE_SOURCES{}};
    testing::CDialogScript dialogs;
    wxFrame* owner;
};

TEST_F(MachineTranslationPageTest, UntouchedPageHandsNothingOver) {
    run_page([](CMachineTranslationPage& page) { page.select_engine(0); });
    EXPECT_EQ(engine_notices(), 0u);
    EXPECT_FALSE(settings.get_value("translation_settings"));
}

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
    EXPECT_EQ(std::get<std::int32_t>(online->params[1].value), 100);
}

TEST_F(MachineTranslationPageTest, KeysAreMaskedAndAnEmptyEditKeepsThem) {
    std::u16string shown, loaded;
    run_page([&](CMachineTranslationPage& page) {
        page.select_engine(0);
        shown = shown_value(page, 0);
        grid::CGridViewCtrl& grid = *page.parameters();
        loaded = grid.model().find_column(2)->get_cell_text(grid.model().data_source(), 0, false).value_or(u"?");
        type_value(page, 0, u"");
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
    testing::write_file_bytes(package, std::string("CTMD\x01\x00\x00\x01", 8));
    std::u16string kept, taken;
    run_page([&](CMachineTranslationPage& page) {
        page.select_engine(1);
        std::u16string path = u"/models/old.model";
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
    EXPECT_EQ(dialogs.asked[2], "模型文件|不正确的模型文件。");
}

}  // namespace
}  // namespace qelt
