#include "app/application.h"

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>

#include "app/frame_texts.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/recent_files.h"
#include "app/startup_objects.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt::app {
namespace {

// Answers every message box with OK and keeps "caption|message".
class CMessages final : public wxModalDialogHook {
public:
    CMessages() { Register(); }
    ~CMessages() override { Unregister(); }
    std::vector<std::string> shown;

protected:
    int Enter(wxDialog* dialog) override {
        std::string text = dialog->GetTitle().utf8_string() + "|";
        if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) text += message->GetMessage().utf8_string();
        shown.push_back(text);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() : startup(STARTUP_FOLDERS{home.path() / "language"}) {}
    ~ApplicationTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
    }

    std::filesystem::path saved_project(const char* name) {
        const std::filesystem::path path = home.path() / name;
        EXPECT_EQ(write_project_file(*new_project_file(PROJECT_REVISION, 2, 1), path), "");
        return path;
    }

    testing::TestHome home;
    CStartupObjects startup;
    CApplication application;
    CMessages messages;
};

TEST_F(ApplicationTest, FirstWindowFromTheCommandLine) {
    const std::filesystem::path path = saved_project("my work.qpa");
    ASSERT_TRUE(application.start_first_window(join_command_line({path.string()})));
    ASSERT_EQ(main_windows().size(), 1u);
    CMainFrame* frame = main_windows().front();
    EXPECT_EQ(frame->GetTitle().utf8_string(), "修订项目 - my work");
    EXPECT_EQ(frame->view()->path(), path);
    EXPECT_EQ(read_recent_files(), std::vector<std::string>{path.string()});
}

TEST_F(ApplicationTest, UnreadableCommandLinePathShowsTheReadersMessageAndNoWindow) {
    const std::filesystem::path path = saved_project("my work.qpa");
    // Unquoted, the path ends at the space.
    EXPECT_FALSE(application.start_first_window(path.string()));
    EXPECT_TRUE(main_windows().empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    // The reader's message about the path cut at the space, captioned "打开文件".
    std::string error;
    EXPECT_FALSE(CProjectFile::load(path.parent_path() / "my", error));
    EXPECT_EQ(messages.shown[0], "打开文件|" + error);
}

TEST_F(ApplicationTest, WithoutAPathTheStartPageDecides) {
    int pages = 0;
    application.set_start_page([&]() -> std::optional<START_COMMAND> {
        ++pages;
        return std::nullopt;
    });
    EXPECT_FALSE(application.start_first_window("\"/tmp/unclosed.qpr"));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(main_windows().empty());

    application.set_start_page([&]() -> std::optional<START_COMMAND> {
        return START_COMMAND{std::string(CREATE_ALIGN_PROJECT), "src=2&tar=1", nullptr};
    });
    EXPECT_TRUE(application.start_first_window(""));
    ASSERT_EQ(main_windows().size(), 1u);
    EXPECT_EQ(main_windows().front()->project()->kind, PROJECT_ALIGNMENT);
    EXPECT_TRUE(read_recent_files().empty());
}

TEST_F(ApplicationTest, AtMost63Windows) {
    for (std::size_t i = 0; i < MAX_MAIN_WINDOWS; ++i)
        application.start_window({std::string(CREATE_TRANSLATION_PROJECT), "src=2&tar=1", nullptr});
    EXPECT_EQ(main_windows().size(), MAX_MAIN_WINDOWS);
    EXPECT_TRUE(messages.shown.empty());
    application.start_window({std::string(CREATE_TRANSLATION_PROJECT), "src=2&tar=1", nullptr});
    EXPECT_EQ(main_windows().size(), MAX_MAIN_WINDOWS);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "OrvaneCAT 2024|无法打开更多的窗口。");
}

TEST_F(ApplicationTest, StartCommandsTravelWithTheirProject) {
    const std::filesystem::path path = saved_project("open.qpa");
    std::string error;
    post_start_command({std::string(OPEN_PROJECT_FILE), path.string(), CProjectFile::load(path, error)});
    post_start_command({"Unknown", "", nullptr});
    testing::pump_events();
    ASSERT_EQ(main_windows().size(), 1u);
    EXPECT_EQ(main_windows().front()->view()->path(), path);
    EXPECT_EQ(main_windows().front()->project()->kind, PROJECT_REVISION);
}

}  // namespace
}  // namespace qelt::app
