// An alignment project in the running program's main window: its own project window with the
// files and the dictionary in the tree, two text files imported and aligned through the menu, the
// pairs saved and opened again, and the find keys pressed in its grid.

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "align/align_marks.h"
#include "alignview/align_project_view.h"
#include "app/command_ids.h"
#include "app/find_dialog.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/project_windows.h"
#include "app/startup_objects.h"
#include "grid/grid_resources.h"
#include "project/project_file.h"
#include "searchview/search_and_replace_dlg.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "testing/ui.h"

namespace qelt::app {
namespace {

void choose_menu(CMainFrame& frame, int id) {
    wxCommandEvent event(wxEVT_MENU, window_id(id));
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
    testing::pump_events();
}

std::vector<std::u16string> top_names(CAlignProjectView& view) {
    std::vector<std::u16string> names;
    for (const CTreeViewData& item : view.top_items())
        names.push_back(item.name);
    return names;
}

class AlignProjectWindowTest : public ::testing::Test {
protected:
    AlignProjectWindowTest() : startup(STARTUP_FOLDERS{home.path() / "language"}) {
        grid::create_grid_resources();
        install_project_windows();
    }
    ~AlignProjectWindowTest() override {
        for (CMainFrame* frame : main_windows())
            frame->Destroy();
        testing::pump_events();
    }

    testing::TestHome home;
    CStartupObjects startup;
    testing::CDialogScript dialogs;
};

TEST_F(AlignProjectWindowTest, TwoFilesImportedThroughTheMenuAreAlignedSavedAndOpenedAgain) {
    auto* frame = new CMainFrame(new_project_file(PROJECT_ALIGNMENT, 2, 1));
    frame->SetSize(1000, 700);
    frame->Show();
    testing::pump_events();
    auto* view = dynamic_cast<CAlignProjectView*>(frame->view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(top_names(*view), (std::vector<std::u16string>{u"项目文件", u"项目词典"}));

    const std::filesystem::path folder = testing::test_data_dir() / "catalogue";
    // The two "…" buttons, then "确定".
    dialogs.press_in_turn({1003, 1004, wxID_OK});
    dialogs.answer(wxID_OK, folder / "en.txt");
    dialogs.answer(wxID_OK, folder / "zh.txt");
    choose_menu(*frame, ID_IMPORT_FILE);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"导入文件|", "导入原文|", "导入译文|"}));
    ASSERT_EQ(frame->project()->root.children.size(), 1u);
    auto& file = static_cast<CAlignFile&>(*frame->project()->root.children[0]);
    ASSERT_GT(file.pairs.size(), 200u);
    EXPECT_EQ(view->work_view()->align_view().align_file(), &file);
    file.pairs[0].flags = ALIGN_CONFIRMED;
    file.pairs[3].flags = ALIGN_ERROR;

    const std::filesystem::path path = home.path() / "pairs.qpr";
    dialogs.answer(wxID_OK, path);
    choose_menu(*frame, ID_FILE_SAVE);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string error;
    std::unique_ptr<CProjectFile> reread = CProjectFile::load(path, error);
    ASSERT_TRUE(reread) << error;
    EXPECT_EQ(reread->kind, PROJECT_ALIGNMENT);
    ASSERT_EQ(reread->root.children.size(), 1u);
    EXPECT_EQ(static_cast<const CAlignFile&>(*reread->root.children[0]).pairs, file.pairs);
    auto* reopened = new CMainFrame(std::move(reread), path);
    reopened->Show();
    testing::pump_events();
    EXPECT_NE(dynamic_cast<CAlignProjectView*>(reopened->view()), nullptr);
}

// Ctrl+F, F3 and Ctrl+R pressed in the grid as the user presses them: the menu's keys reach the
// find window, which moves the grid to the matching pair, its next search, and search and replace.
TEST_F(AlignProjectWindowTest, CtrlFF3AndCtrlRPressedInTheGridFindAndReplaceInTheShownFile) {
    auto project = new_project_file(PROJECT_ALIGNMENT, 2, 1);
    auto added = std::make_unique<CAlignFile>(u"pairs");
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {"Zebra.", "斑马。"}, {"Apple, red", "苹果"}, {"Bad", "错"}}) {
        CSentenceRecord record;
        record.source = source;
        record.target = target;
        added->pairs.push_back(record);
    }
    project->root.add_child(std::move(added));
    auto* frame = new CMainFrame(std::move(project));
    frame->SetSize(1000, 700);
    frame->Show();
    testing::pump_events();
    auto* view = dynamic_cast<CAlignProjectView*>(frame->view());
    ASSERT_NE(view, nullptr);
    view->tree()->SelectItem(view->top_items().front().children.front().item);
    testing::pump_events();
    CSentenceAlignView& grid = view->work_view()->align_view();
    ASSERT_NE(grid.align_file(), nullptr);

    ASSERT_TRUE(testing::press_through_display(*frame, grid.body(), 'f', wxMOD_CONTROL, [frame] {
        return frame->find_dialog() != nullptr && frame->find_dialog()->IsShown();
    }));
    CFindDialogWithMessageFilter& find = *frame->find_dialog();
    testing::find_control<wxTextCtrl>(find, ID_FIND_PATTERN)->SetValue("apple");
    testing::click_button(find, ID_FIND_NEXT_BUTTON);
    EXPECT_EQ(grid.text_model().current_row(), 1);
    EXPECT_TRUE(dialogs.asked.empty());
    find.Hide();

    // F3 searches on with what the hidden find window holds, and leaves it hidden.
    testing::find_control<wxTextCtrl>(find, ID_FIND_PATTERN)->SetValue("bad");
    ASSERT_TRUE(testing::press_through_display(*frame, grid.body(), WXK_F3, wxMOD_NONE,
                                               [&grid] { return grid.text_model().current_row() == 2; }));
    EXPECT_FALSE(find.IsShown());
    EXPECT_TRUE(dialogs.asked.empty());

    bool replace_dialog = false;
    dialogs.then([&replace_dialog](wxDialog& dialog) {
        replace_dialog = dynamic_cast<CSearchAndReplaceDlg*>(&dialog) != nullptr;
        return wxID_CANCEL;
    });
    ASSERT_TRUE(testing::press_through_display(*frame, grid.body(), 'r', wxMOD_CONTROL,
                                               [this] { return dialogs.all_answered(); }));
    EXPECT_TRUE(replace_dialog);
}

}  // namespace
}  // namespace qelt::app
