// The road of a translator through the running program's windows: a new project, a real Word
// document imported through the menu, shown in the tree, saved and opened again.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/project_windows.h"
#include "app/startup_objects.h"
#include "app/window_requests.h"
#include "project/data_file.h"
#include "projectview/translation_project_view.h"
#include "testing/dialog_script.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt::app {
namespace {

const std::filesystem::path kDocument = std::filesystem::path(QELT_TEST_DATA) / "office/word/corpus/mammoth-tables.docx";

class CRecordedRequests final : public IWindowRequests {
public:
    void start_window(START_COMMAND command) override { commands.push_back(std::move(command)); }
    void show_start_page() override {}
    std::vector<START_COMMAND> commands;
};

// The tree's items below an item as "label" lines, nested items indented.
void tree_lines(const wxTreeCtrl& tree, const wxTreeItemId& item, const std::string& indent, std::vector<std::string>& lines) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
        lines.push_back(indent + tree.GetItemText(child).utf8_string());
        tree_lines(tree, child, indent + "  ", lines);
    }
}

std::vector<std::string> tree_lines(const CTranslationProjectView& view) {
    std::vector<std::string> lines;
    tree_lines(*view.tree(), view.tree()->GetRootItem(), "", lines);
    return lines;
}

class ProjectWindowTest : public ::testing::Test {
protected:
    ProjectWindowTest() : startup(STARTUP_FOLDERS{home.path() / "language"}) {
        install_project_windows();
        set_window_requests(&requests);
    }
    ~ProjectWindowTest() override {
        for (CMainFrame* frame : main_windows()) frame->Destroy();
        testing::pump_events();
        set_window_requests(nullptr);
    }

    CMainFrame* show(CMainFrame* frame) {
        frame->Show();
        testing::pump_events();
        frame->update_on_idle();
        return frame;
    }
    static void choose_menu(CMainFrame& frame, int id) {
        wxCommandEvent event(wxEVT_MENU, window_id(id));
        event.SetEventObject(&frame);
        frame.ProcessWindowEvent(event);
        testing::pump_events();
    }
    static std::size_t project_root_size(const CMainFrame& frame) { return frame.project()->root.children.size(); }
    static CTranslationProjectView& view_of(CMainFrame& frame) {
        return dynamic_cast<CTranslationProjectView&>(*frame.view());
    }

    testing::TestHome home;
    CStartupObjects startup;
    CRecordedRequests requests;
    testing::CDialogScript dialogs;
};

TEST_F(ProjectWindowTest, NewProjectAsksItsLanguages) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    dialogs.press(wxID_OK);
    choose_menu(*frame, ID_NEW_TRANSLATION_PROJECT);
    testing::pump_events();
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"新建翻译项目|"});
    ASSERT_EQ(requests.commands.size(), 1u);
    EXPECT_EQ(requests.commands[0].command, "CreateTranslationProject");
    EXPECT_EQ(requests.commands[0].argument, "src=2&tar=1");
}

TEST_F(ProjectWindowTest, ImportedDocumentSurvivesSavingAndReopening) {
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1000, 700);
    CTranslationProjectView& view = view_of(*frame);
    EXPECT_EQ(tree_lines(view), (std::vector<std::string>{"项目文件", "项目词典", "项目记忆库"}));
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_IMPORT_FILE)));

    dialogs.answer(wxID_OK, kDocument);
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_menu(*frame, ID_IMPORT_FILE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入文件|", "导入选项|"}));
    ASSERT_EQ(project_root_size(*frame), 1u);
    const auto& imported = static_cast<const CDataFile&>(*frame->project()->root.children[0]);
    EXPECT_EQ(imported.name, u"mammoth-tables.docx");
    ASSERT_FALSE(imported.records.empty());
    ASSERT_NE(view.selected_item(), nullptr);
    EXPECT_EQ(view.selected_item()->file, &imported);
    EXPECT_EQ(view.get_selected_file(), &imported);
    const std::vector<std::string> lines = tree_lines(view);
    EXPECT_EQ(lines, (std::vector<std::string>{"项目文件", "  mammoth-tables.docx", "项目词典", "项目记忆库"}));
    frame->update_on_idle();
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_EXPORT_FILE)));
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(window_id(ID_FILE_SAVE)));

    const std::filesystem::path shot = testing::save_screenshot(*frame, "project_window");
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(wxImage(shot.string(), wxBITMAP_TYPE_PNG).IsOk());

    const std::filesystem::path path = home.path() / "work.qpr";
    dialogs.answer(wxID_OK, path);
    choose_menu(*frame, ID_FILE_SAVE);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(frame->view()->is_modified(false));
    const std::vector<CTranslationRecord> records = imported.records;

    std::string error;
    std::unique_ptr<CProjectFile> reread = CProjectFile::load(path, error);
    ASSERT_TRUE(reread) << error;
    CMainFrame* reopened = show(new CMainFrame(std::move(reread), path));
    EXPECT_EQ(tree_lines(view_of(*reopened)), lines);
    ASSERT_EQ(project_root_size(*reopened), 1u);
    const auto& again = static_cast<const CDataFile&>(*reopened->project()->root.children[0]);
    EXPECT_EQ(again.records, records);
    ASSERT_TRUE(again.processor);
    EXPECT_EQ(again.processor->format_id, FILE_FORMAT_DOCX);
}

}  // namespace
}  // namespace qelt::app
