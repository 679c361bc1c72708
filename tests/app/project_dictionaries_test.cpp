// The program started on a project, signed in to our account server on 127.0.0.1: opening a
// translation project prepares the reference dictionaries of its source language, the online
// ones from the script the server hands out for that language.
#include <gtest/gtest.h>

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
#include "dictionary/reference_dictionary_manager.h"
#include "project/project_file.h"
#include "testing/dialog_script.h"
#include "testing/peer_process.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "user_settings.h"

namespace qelt::app {
namespace {

// Languages no other test of this program prepares: the manager lives for the whole process.
constexpr std::uint16_t translated_language = 3;
constexpr std::uint16_t unscripted_language = 4;

std::filesystem::path write_text(const std::filesystem::path& file, const std::string& text) {
    testing::write_file_bytes(file, text);
    return file;
}

class ProjectDictionariesTest : public ::testing::Test {
protected:
    ProjectDictionariesTest() { instance.claim(); }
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
    std::filesystem::path script = write_text(
        home.path() / "dictionaries.lua",
        "function get_dict_list() return '[{\"W\":{\"address\":\"https://w/\",\"target\":1}}]' end\n"
        "function get_request(address, word) return address .. encode_url(word, 2) end\n");
    testing::CPeerProcess server{"qelt_account_server",
                                 {"--local", "--account", "ann:secret", "--framed-file",
                                  "get_online_dictionary " + std::to_string(translated_language) + "=" + script.string()},
                                 2};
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

}  // namespace
}  // namespace qelt::app
