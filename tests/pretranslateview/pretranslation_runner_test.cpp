#include "pretranslateview/pretranslation_runner.h"

#include "base/settings_store.h"
#include "base/tick_source.h"
#include "formats/word/docx_format_processor.h"
#include "mt/mt_engine_manager.h"
#include "pretranslate/pretranslate_origins.h"
#include "pretranslateview/pretranslate_settings_dialog.h"
#include "testing/progress_window.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/project_term_matcher.h"
#include "project/test_format_processor.h"
#include "project/tmx_import.h"
#include "server/account_peer.h"
#include "server/account_client.h"
#include "testing/dialog_script.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/test_translation_engine.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelt {
namespace {

using testing::origins;

constexpr std::uint16_t TERM = 0x8000;

// The choice script of one engine, the local one, whose model path is set.
constexpr const char* local_engine_choice =
    "function get_engine_list(v) return '[{\"local\": {\"name\": \"Local\", \"param\": [{\"path\": \"/m\"}]}}]' end\n"
    "function get_engine() return '$$' end";
// The same engine allowed a hundred requests a second, for documents with many units to send.
constexpr const char* fast_local_engine_choice =
    "function get_engine_list(v) return '[{\"local\": {\"name\": \"Local\", \"param\": [{\"path\": \"/m\"}, "
    "{\"QPS\": 100}]}}]' end\n"
    "function get_engine() return '$$' end";

void tick_box(wxDialog& dialog, int id) {
    auto& target = dynamic_cast<wxCheckBox&>(*dialog.FindWindow(id));
    target.SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(&target);
    event.SetInt(1);
    target.GetEventHandler()->ProcessEvent(event);
}

// A project whose document "doc" has a unit for each source of translation: a term, a memory
// pair, a similar memory pair and nothing (machine translation by the local engine).
class PretranslationRunnerTest : public ::testing::Test {
protected:
    PretranslationRunnerTest() {
        testing::register_test_format_processors();
        std::vector<DICTIONARY_IMPORT_ITEM> items = {{TERM, 0, "alpha beta", "甲乙", ""}};
        terms.add_records(items);
        panel.dictionaries = {&terms, &panel.own_dictionary};
        tree.project->memory.add_record(1, "hello world", "你好世界", "");
        tree.project->memory.add_record(2, "Line 12 of 41", "Zeile 12 von 41", "");
        mt::MT_ENGINE_SOURCES sources;
        sources.make_local_engine = [this] { return std::make_unique<mt::CTranslationProxyEngine>(engine); };
        manager = std::make_unique<mt::CMTEngineManager>(settings, nullptr, std::move(sources));
        manager->load_engine_list(local_engine_choice);
        mt::install_mt_engine_manager(manager.get());
    }
    ~PretranslationRunnerTest() override {
        engine.release();
        mt::install_mt_engine_manager(nullptr);
        manager.reset();
        set_tick_source(nullptr);
    }

    CManualTickSource clock{1000};

    CDataFile& document() {
        return testing::add_data_file(*tree.own->parent, u"doc",
                                      {"alpha beta", "hello world", "Line 12 of 40", "unknown words here"});
    }

    // The options dialog is confirmed with machine translation ticked.
    void confirm_with_machine_translation() {
        script.press(wxID_OK, [](wxDialog& shown) { tick_box(shown, ID_PRETRANSLATE_MT); });
    }

    testing::TestHome home;
    CSettingsStore settings;
    testing::LOOKUP_PROJECT tree;
    CDynamicDictionaryDatabase terms;
    CProjectTermMatcher panel{*get_language_support(2)};
    testing::CTestTranslationEngine engine;
    std::unique_ptr<mt::CMTEngineManager> manager;
    testing::CDialogScript script;
};

TEST_F(PretranslationRunnerTest, EveryUnitRecordsItsOrigin) {
    CDataFile& file = document();
    confirm_with_machine_translation();
    EXPECT_TRUE(run_pretranslation(nullptr, *tree.project, file, &panel));
    EXPECT_EQ(origins(file), (std::vector<std::string>{"TERM|甲乙", "TM|你好世界", "TM*|Zeile 12 von 40",
                                                       "MT:Local|T(unknown words here)"}));
    EXPECT_TRUE(file.modified);
    EXPECT_EQ(script.asked, std::vector<std::string>{"预翻译|"});
}

// A Word document saved by an office program, added to the project's folder.
CDataFile& add_word_document(testing::LOOKUP_PROJECT& tree, std::string_view name) {
    auto processor = std::make_unique<CDocxFormatProcessor>(get_language_support(2));
    std::uint32_t open_options = 0;
    const std::string error = processor->open_file(testing::test_data_dir() / "office/word" / name, open_options);
    EXPECT_EQ(error, "");
    auto imported = std::make_unique<CDataFile>(utf8_to_wide_replacing(std::filesystem::path(name).filename().string()));
    processor->get_segments(imported->records);
    imported->set_processor(std::move(processor));
    CDataFile& file = *imported;
    tree.own->parent->add_child(std::move(imported));
    return file;
}

// The pairs of a TMX file under tests/data/project/tmx/ put into the project's memory.
void add_tmx_memory(testing::LOOKUP_PROJECT& tree, std::string_view name) {
    std::vector<TEXT_PAIR> pairs;
    std::string error;
    const auto keep_offered = [](const std::vector<std::u16string>&, int&, int&) { return true; };
    ASSERT_TRUE(import_tmx_file(*tree.project, testing::test_data_dir() / "project/tmx" / name, keep_offered, pairs,
                                error))
        << error;
    std::uint32_t key = 100;
    for (const auto& [source, target] : pairs) tree.project->memory.add_record(key++, source, target, "");
}

// The origin of each unit that was filled, by its source.
std::map<std::string, std::string> filled_origins(const CDataFile& file) {
    std::map<std::string, std::string> filled;
    const std::vector<std::string> found = origins(file);
    for (std::size_t i = 0; i < file.records.size(); ++i)
        if (!file.records[i].target.empty()) filled[file.records[i].source] = found[i];
    return filled;
}

// The exact pair of a memory read from a TMX file fills its unit as "TM"; "Bottom left" is only a
// fuzzy match of "Bottom left corner", which the editor offers but pre-translation does not write,
// and the other units have no pair at all.
TEST_F(PretranslationRunnerTest, AWordDocumentTakesTheMatchesOfAnImportedTmxMemory) {
    CDataFile& file = add_word_document(tree, "corpus/mammoth-tables.docx");
    add_tmx_memory(tree, "road_memory.tmx");
    script.answer(wxID_OK);
    EXPECT_TRUE(run_pretranslation(nullptr, *tree.project, file, nullptr));
    EXPECT_EQ(filled_origins(file), (std::map<std::string, std::string>{{"Bottom right", "TM|右下"}}));
    EXPECT_TRUE(file.modified);
}

// One run over a Word document fills each unit from the first source that has it: a term that is
// the whole unit, an exact memory pair, a memory pair whose numbers differ, and the engine.
TEST_F(PretranslationRunnerTest, AWordDocumentIsFilledFromEverySourceInOneRun) {
    CDataFile& file = add_word_document(tree, "pydocx-sections.docx");
    add_tmx_memory(tree, "sections_memory.tmx");
    std::vector<DICTIONARY_IMPORT_ITEM> items = {{TERM, 0, "First bullet", "第一项", ""}};
    terms.add_records(items);
    manager->load_engine_list(fast_local_engine_choice);
    confirm_with_machine_translation();
    EXPECT_TRUE(run_pretranslation(nullptr, *tree.project, file, &panel));
    const std::map<std::string, std::string> filled = filled_origins(file);
    EXPECT_EQ(filled.size(), file.records.size()) << "every unit has a translation";
    const std::map<std::string, std::string> expected = {
        {"First bullet", "TERM|第一项"},
        {"Second bullet", "TM|第二项"},
        {"Cell 1.1", "TM|单元格 1.1"},
        {"Cell 1.2", "TM*|单元格 1.2"},
        {"Cell 3.3", "TM*|单元格 3.3"},
        {"First step", "MT:Local|T(First step)"},
        {"Text before the page break.", "MT:Local|T(Text before the page break.)"},
    };
    for (const auto& [source, origin] : expected) EXPECT_EQ(filled.at(source), origin) << source;
    EXPECT_TRUE(file.modified);
}

// The options dialog offers the engines that the account server's choice script names for the
// project's pair and that can run: for English to Chinese the script names "Alpha" and "Beta",
// and "Alpha" stays out while its keys are empty.
TEST_F(PretranslationRunnerTest, TheEnginesOfThePairComeFromTheAccountServer) {
    auto peer = server::start_account_peer(
        {"--framed-file", "get_online_translation=" + (testing::test_data_dir() / "mt" / "choice.lua").string()});
    settings.set_value("account", server::peer_account);
    settings.set_value("password", server::peer_password);
    server::CQELTClientManager client(settings, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts()});
    ASSERT_TRUE(client.connect_account_server({"127.0.0.1", peer->port()}, nullptr));
    mt::CMTEngineManager served(settings, nullptr, {});
    mt::load_mt_engines(served, [&](std::string& script) { return client.get_online_translation_settings(script); });
    mt::install_mt_engine_manager(&served);

    std::vector<std::string> offered;
    script.press(wxID_CANCEL, [&](wxDialog& shown) {
        auto& engines = dynamic_cast<wxChoice&>(*shown.FindWindow(ID_PRETRANSLATE_ENGINE));
        for (unsigned i = 0; i < engines.GetCount(); ++i) offered.push_back(engines.GetString(i).utf8_string());
    });
    EXPECT_FALSE(run_pretranslation(nullptr, *tree.project, document(), &panel));
    mt::install_mt_engine_manager(manager.get());
    EXPECT_EQ(offered, (std::vector<std::string>{"Beta"}));
}

TEST_F(PretranslationRunnerTest, NothingRunsWhenCancelledOrNothingIsLeftToTranslate) {
    CDataFile& file = document();
    script.answer(wxID_CANCEL);
    EXPECT_FALSE(run_pretranslation(nullptr, *tree.project, file, &panel));
    EXPECT_EQ(origins(file), (std::vector<std::string>{"|", "|", "|", "|"}));
    EXPECT_FALSE(file.modified);

    for (CTranslationRecord& record : file.records) record.target = "已译";
    script.answer(wxID_OK);
    EXPECT_FALSE(run_pretranslation(nullptr, *tree.project, file, &panel));
    EXPECT_FALSE(file.modified);
    EXPECT_TRUE(engine.calls().empty());

    // Without the panel's matcher the term bases do not serve; the memories still do.
    for (CTranslationRecord& record : file.records) record.target.clear();
    script.answer(wxID_OK);
    EXPECT_TRUE(run_pretranslation(nullptr, *tree.project, file, nullptr));
    EXPECT_EQ(origins(file)[0], "|");
    EXPECT_EQ(origins(file)[1], "TM|你好世界");
}

TEST_F(PretranslationRunnerTest, ProgressShowsAfterTheDelayAndCancelKeepsTheFilledUnits) {
    set_tick_source(&clock);
    CDataFile& file = document();
    engine.hold();
    confirm_with_machine_translation();
    testing::CWhen when;
    int shown_bar = -1;
    // The engine holds the last unit: three of four are filled when the window appears.
    when.then(
        [&] {
            clock.advance(widgets::progress_show_delay_ms);
            return !engine.calls().empty() && testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            widgets::CProgressDialog& dialog = *testing::shown_progress_dialog();
            auto& bar = dynamic_cast<wxGauge&>(*dialog.FindWindow(widgets::ID_PROGRESS_BAR));
            testing::pump_until([&] { return bar.GetValue() == 750; }, std::chrono::seconds(5));
            shown_bar = bar.GetValue();
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "预翻译");
            script.answer(wxID_YES);
            testing::cancel_shown_progress();
            engine.release();
        });
    EXPECT_TRUE(run_pretranslation(nullptr, *tree.project, file, &panel));
    EXPECT_EQ(shown_bar, 750);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"预翻译|", "提示|确认中断当前操作？"}));
    const std::vector<std::string> filled = origins(file);
    EXPECT_EQ(std::vector<std::string>(filled.begin(), filled.begin() + 3),
              (std::vector<std::string>{"TERM|甲乙", "TM|你好世界", "TM*|Zeile 12 von 40"}));
    EXPECT_TRUE(file.modified);
}

}  // namespace
}  // namespace qelt
