// The program started on a project, signed in to our account server on 127.0.0.1: opening a
// translation project prepares the reference dictionaries of its source language, the online
// ones from the script the server hands out for that language, and the project window's "词典"
// tab looks the selected word up in them.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/webview.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/handover.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/program_session.h"
#include "app/start_command.h"
#include "app/startup_objects.h"
#include "base/user_data_folder.h"
#include "browser/web_view.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/stardict_fixture.h"
#include "editor/reference_dictionary_panel.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/translation_work_panel.h"
#include "formats/text/txt_format_processor.h"
#include "project/project_file.h"
#include "projectview/translation_project_view.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "user_settings.h"
#include "web_test_support.h"

namespace qelt::app {
namespace {

using browser::testing::run_script;

// Languages no other test of this program prepares: the manager lives for the whole process.
constexpr std::uint16_t translated_language = 3;
constexpr std::uint16_t unscripted_language = 4;

std::filesystem::path write_text(const std::filesystem::path& file, const std::string& text) {
    testing::write_file_bytes(file, text);
    return file;
}

bool write_dictionary_config(std::uint16_t language, const std::vector<REFERENCE_DICTIONARY_INFO>& infos) {
    if (infos.empty()) return false;
    CReferenceDictionaryManager lists;
    lists.set_reference_dictionaries(language, infos, true);
    return lists.save_config(get_user_data_folder() / "dictionary.cfg").empty();
}

// The program signed in to our account server, which hands out `script_text` as the online
// dictionaries of `language`.
class ProjectDictionariesTest : public ::testing::Test {
protected:
    ProjectDictionariesTest()
        : ProjectDictionariesTest(translated_language,
                                  "function get_dict_list() return '[{\"W\":{\"address\":\"https://w/\",\"target\":1}}]' end\n"
                                  "function get_request(address, word) return address .. encode_url(word, 2) end\n") {}
    // The user's dictionary list (`configured`) is in "dictionary.cfg" before the program starts.
    ProjectDictionariesTest(std::uint16_t language, const std::string& script_text,
                            const std::vector<REFERENCE_DICTIONARY_INFO>& configured = {})
        : script(write_text(home.path() / "dictionaries.lua", script_text)),
          server{"qelt_account_server",
                 {"--local", "--account", "ann:secret", "--framed-file",
                  "get_online_dictionary " + std::to_string(language) + "=" + script.string()},
                 2},
          configured_written(write_dictionary_config(language, configured)) {
        instance.claim();
    }
    ~ProjectDictionariesTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        session.stop();
        EXPECT_EQ(dialogs.asked, std::vector<std::string>{});
    }

    std::string translation_project(std::uint16_t source, const char* name) const {
        const std::filesystem::path path = home.path() / name;
        EXPECT_EQ(write_project_file(*new_project_file(PROJECT_TRANSLATION, source, 1), path), "");
        return join_command_line({path.string()});
    }

    testing::TestHome home;
    std::filesystem::path script;
    testing::CPeerProcess server;
    bool configured_written;
    CUserSettings user_settings{server.port(1)};
    CStartupObjects startup;
    CInstanceServer instance;
    CProgramSession session{startup, instance};
    testing::CDialogScript dialogs;
};

TEST_F(ProjectDictionariesTest, OpeningATranslationProjectPreparesItsSourceLanguage) {
    ASSERT_TRUE(session.start(translation_project(translated_language, "t.qpr")));
    const auto prepared = reference_dictionary_manager().prepared_dictionaries(translated_language);
    ASSERT_EQ(prepared.size(), 1u);
    const auto& dictionary = prepared[0];
    EXPECT_EQ(dictionary->location(), "https://w/");
    EXPECT_EQ(dictionary->make_request("", 1, "a b")->url, "https://w/a%20b");
    const std::vector<std::string> received = server.lines_after("recv");
    EXPECT_EQ(std::count(received.begin(), received.end(), "get_online_dictionary 3"), 1);
}

TEST_F(ProjectDictionariesTest, ALanguageWithoutAScriptOpensWithoutOnlineDictionariesOrMessages) {
    ASSERT_TRUE(session.start(translation_project(unscripted_language, "u.qpr")));
    ASSERT_EQ(main_windows().size(), 1u);
    EXPECT_TRUE(reference_dictionary_manager().prepared_dictionaries(unscripted_language).empty());
    const std::vector<std::string> received = server.lines_after("recv");
    EXPECT_EQ(std::count(received.begin(), received.end(), "get_online_dictionary 4"), 1);
}

constexpr std::uint16_t french = 7;
constexpr std::uint16_t chinese = 1;

std::string http_page(const std::string& html) {
    return "HTTP/1.1 200 OK\\r\\nContent-Type: text/html; charset=utf-8\\r\\nContent-Length: " +
           std::to_string(html.size()) + "\\r\\n\\r\\n" + html;
}

// The web site of an online dictionary, on 127.0.0.1: the page of a word links to a second page
// with a new-window target.
struct DICTIONARY_SITE {
    static constexpr const char* word_page = "<html><body><p>在线词典的页面</p>"
                                             "<a id=\"more\" href=\"/more\" target=\"_blank\">更多</a></body></html>";
    static constexpr const char* more_page = "<html><body><p>更多的解释</p></body></html>";

    testing::CPeerProcess site{"qelt_online_service_peer",
                               {"--case", "/word=" + http_page(word_page), "--case", "/more=" + http_page(more_page)},
                               2};
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(site.port(0)); }
    // The account server's script for the site: its after-load script counts its runs in the page.
    std::string site_script() const {
        return "function get_dict_list() return '[{\"网站\":{\"address\":\"" + origin() +
               "/word\",\"target\":1}}]' end\n"
               "function get_request(address, word, language) return address .. '?q=' .. word, "
               "\"document.body.dataset.ran = String(Number(document.body.dataset.ran || 0) + 1)\" end\n";
    }
    // A StarDict archive with Chinese entries, in the user's list before the site.
    testing::TempDir folder;
    std::filesystem::path archive = write_archive(folder / "fruits.tar.bz2");
    static std::filesystem::path write_archive(const std::filesystem::path& file) {
        testing::write_file_bytes(file, testing::bzip2_compress(testing::make_tar(testing::make_stardict_members(
                                            {"m", {{"pomme", "苹果：一种常见的水果"}, {"poire", "梨"}}, {}}))));
        return file;
    }
};

// A French-to-Chinese project in the running program, its one document open in the sentence
// editor and the "词典" tab shown: the StarDict archive of "dictionary.cfg" and the site the
// account server's script lists.
class DictionaryTabTest : protected DICTIONARY_SITE, public ProjectDictionariesTest {
protected:
    DictionaryTabTest()
        : ProjectDictionariesTest(french, site_script(),
                                  {{REFERENCE_DICTIONARY_STARDICT, french, 0, u"水果词典", archive.string()}}) {}
    ~DictionaryTabTest() override { reference_dictionary_manager().set_reference_dictionaries(french, {}, false); }

    // Starts the program on the project and opens the document; null when that failed.
    CSentenceEditorView* open_document() {
        const std::filesystem::path path = home.path() / "fr.qpr";
        std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, french, chinese);
        std::unique_ptr<CDataFile> file = new_text_data_file(nullptr, {{"", "", "pomme rouge"}, {"", "", "poire"}});
        file->name = u"fruits.txt";
        project->root.add_child(std::move(file));
        if (!write_project_file(*project, path).empty() || !session.start(join_command_line({path.string()})))
            return nullptr;
        frame = main_windows().front();
        frame->SetSize(1200, 800);
        auto& view = dynamic_cast<CTranslationProjectView&>(*frame->view());
        view.tree()->SelectItem(view.top_items().front().children.front().item);
        testing::pump_events();
        auto* panel = dynamic_cast<CTranslationWorkPanel*>(view.work_panel());
        if (panel == nullptr) return nullptr;
        right_panel = &panel->lower_area()->aux_panel().right_panel();
        return dynamic_cast<CSentenceEditorView*>(panel->editor());
    }
    CReferenceDictionaryView& tab() const { return right_panel->dictionary_panel().view(); }
    wxWebView& browser() const { return *static_cast<wxWebView*>(tab().content().web_view()->window()); }
    bool page_shows(const std::string& text) const {
        return browser::testing::wait_for([&] {
            return tab().content().web_view() != nullptr &&
                   run_script(browser(), "document.body ? document.body.innerText : ''").find(text) != std::string::npos;
        });
    }

    CMainFrame* frame = nullptr;
    CTabbedAuxRightPanel* right_panel = nullptr;
};

// A word selected in the source is looked up in the chosen dictionary: the archive's entry through
// the view's own path, then, with the arrow key in the list, the site's page with its after-load
// script run once; a link with a new-window target opens in the tab's own view, and the after-load
// script does not run in the page it leads to. Tab goes on from the list to the page.
TEST_F(DictionaryTabTest, TheSelectedWordShowsInTheChosenDictionary) {
    ASSERT_TRUE(configured_written);
    CSentenceEditorView* editor = open_document();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(right_panel->select_tab(CTabbedAuxRightPanel::DICTIONARY_TAB));
    wxListBox& list = tab().list();
    ASSERT_TRUE(testing::pump_until([&] { return list.GetCount() == 2; }));
    EXPECT_EQ(list.GetString(0).utf8_string(), "水果词典");
    EXPECT_EQ(list.GetString(1).utf8_string(), "网站");
    EXPECT_EQ(list.GetSelection(), 0);

    editor->select_and_edit(0);
    testing::pump_events();
    editor->source_editor().SetSelection(0, 5);
    ASSERT_TRUE(page_shows("一种常见的水果"));
    const std::string own_path = "client://qelt/" + tab().content().url_prefix() + "index/pomme";
    EXPECT_EQ(tab().content().shown_url(), own_path);
    EXPECT_TRUE(browser::testing::wait_for_paint(browser()));
    browser::testing::save_screen_shot(*frame, "dictionary_tab_in_project_window");

    ASSERT_TRUE(testing::press_through_display(*frame, list, WXK_DOWN, wxMOD_NONE, [&] { return list.GetSelection() == 1; }));
    ASSERT_TRUE(page_shows("在线词典的页面"));
    EXPECT_EQ(tab().content().shown_url(), origin() + "/word?q=pomme");
    ASSERT_TRUE(browser::testing::wait_for([&] { return run_script(browser(), "document.body.dataset.ran || ''") == "1"; }));
    browser::testing::wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(run_script(browser(), "document.body.dataset.ran"), "1");

    run_script(browser(), "document.getElementById('more').click()");
    ASSERT_TRUE(page_shows("更多的解释"));
    EXPECT_EQ(tab().content().shown_url(), origin() + "/more");
    browser::testing::wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(run_script(browser(), "document.body.dataset.ran || ''"), "");

    ASSERT_TRUE(testing::press_through_display(*frame, list, WXK_UP, wxMOD_NONE, [&] { return list.GetSelection() == 0; }));
    EXPECT_TRUE(page_shows("一种常见的水果"));
    EXPECT_EQ(tab().content().shown_url(), own_path);
    // Tab takes the keyboard on from the list to the page (inside the engine's own widget, which
    // the toolkit does not report as focused).
    EXPECT_EQ(run_script(browser(), "String(document.hasFocus())"), "false");
    ASSERT_EQ(testing::tab_through_display(*frame, {&list}, 1).size(), 1u);
    EXPECT_TRUE(browser::testing::wait_for([&] { return run_script(browser(), "String(document.hasFocus())") == "true"; },
                                           std::chrono::seconds(5)));
}

}  // namespace
}  // namespace qelt::app
