// The road of a translator through the running program's windows: a new project, a real Word
// document imported through the menu, shown in the tree, translated in the sentence editor, saved,
// exported and opened again.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/project_windows.h"
#include "app/startup_objects.h"
#include "app/window_requests.h"
#include "editor/sentence_editor_page.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/translation_work_panel.h"
#include "project/data_file.h"
#include "projectview/translation_project_view.h"
#include "testing/dialog_script.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"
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

// The translator's whole road: the document imported through the menu opens in the sentence
// editor from the tree, three translations are typed with the keyboard moving down a row each,
// Ctrl+S saves, the translated document is exported and LibreOffice reads the translations in it,
// and the saved project opened again holds them.
TEST_F(ProjectWindowTest, TranslatedDocumentIsSavedExportedAndReopened) {
    install_work_panel_factory(new_translation_work_panel);
    install_sentence_editor_view();
    struct Uninstall {
        ~Uninstall() {
            install_work_panel_factory({});
            install_sentence_editor_factory({});
        }
    } uninstall;
    testing::TempDir work;
    CMainFrame* frame = show(new CMainFrame(new_project_file(PROJECT_TRANSLATION, 2, 1)));
    frame->SetSize(1200, 800);
    CTranslationProjectView& view = view_of(*frame);
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_1_new_project").empty());

    dialogs.answer(wxID_OK, kDocument);
    dialogs.answer(wxID_OK);  // "导入选项" with nothing ticked
    choose_menu(*frame, ID_IMPORT_FILE);
    ASSERT_EQ(project_root_size(*frame), 1u);
    auto& imported = static_cast<CDataFile&>(*frame->project()->root.children[0]);
    ASSERT_GE(imported.records.size(), 3u);
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_2_imported").empty());

    // Opened from the tree: the project folder first, then the document.
    view.tree()->SelectItem(view.top_items().front().item);
    testing::pump_events();
    view.tree()->SelectItem(view.top_items().front().children.front().item);
    testing::pump_events();
    auto* panel = dynamic_cast<CTranslationWorkPanel*>(view.work_panel());
    ASSERT_NE(panel, nullptr);
    auto* editor = dynamic_cast<CSentenceEditorView*>(panel->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsShownOnScreen());
    ASSERT_EQ(panel->shown_rows(), imported.records.size());
    ASSERT_EQ(panel->current_row(), 0u);
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_3_opened").empty());

    const std::u16string typed[] = {u"第一句译文", u"第二句译文", u"第三句译文"};
    for (const std::u16string& text : typed) {
        testing::type_text(editor->target_editor(), text);
        testing::send_key(editor->target_editor(), WXK_DOWN);
    }
    const std::string translations[] = {"第一句译文", "第二句译文", "第三句译文"};
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(imported.records[row].target, translations[row]) << row;
    EXPECT_EQ(panel->current_row(), 3u);
    EXPECT_TRUE(frame->view()->is_modified(false));
    EXPECT_FALSE(testing::save_screenshot(*frame, "road_4_translated").empty());

    const std::filesystem::path path = work / "road.qpr";
    dialogs.answer(wxID_OK, path);
    // Ctrl+S as the keyboard sends it: the window's accelerators see only keys that come from
    // the display.
    frame->Raise();
    editor->target_editor().SetFocus();
    testing::pump_events();
    wxUIActionSimulator keyboard;
    keyboard.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(testing::pump_until([&] { return std::filesystem::exists(path); }));
    EXPECT_FALSE(frame->view()->is_modified(false));

    const std::filesystem::path exported = work / "translated.docx";
    dialogs.press(wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxRadioButton&>(*dialog.FindWindow(1003)).SetValue(true); });
    dialogs.answer(wxID_OK, exported);  // the Save dialog opened by OK
    choose_menu(*frame, ID_EXPORT_FILE);
    ASSERT_TRUE(std::filesystem::exists(exported));
    const std::string text = testing::text_seen_by_libreoffice(work, exported);
    for (const std::string& translation : translations) EXPECT_NE(text.find(translation), std::string::npos) << translation;

    std::string error;
    std::unique_ptr<CProjectFile> reread = CProjectFile::load(path, error);
    ASSERT_TRUE(reread) << error;
    CMainFrame* reopened = show(new CMainFrame(std::move(reread), path));
    reopened->SetSize(1200, 800);
    ASSERT_EQ(project_root_size(*reopened), 1u);
    const auto& again = static_cast<const CDataFile&>(*reopened->project()->root.children[0]);
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(again.records[row].target, translations[row]) << row;
    EXPECT_FALSE(testing::save_screenshot(*reopened, "road_5_reopened").empty());
}

}  // namespace
}  // namespace qelt::app
