#include "alignview/align_project_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include "align/align_marks.h"
#include "grid/grid_resources.h"
#include "project/file_imports.h"
#include "project/project_file.h"
#include "search/row_search.h"
#include "testing/dialog_script.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using TEXTS = std::vector<std::string>;

constexpr std::uint16_t CHINESE = 1;
constexpr std::uint16_t ENGLISH = 2;

CSentenceRecord pair(std::string source, std::string target, std::uint32_t flags = 0) {
    CSentenceRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    record.flags = flags;
    return record;
}

class AlignProjectViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid::create_grid_resources();
        project_ = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        auto folder = std::make_unique<CFolder>(u"Folder");
        auto file = std::make_unique<CAlignFile>(u"pairs");
        file->pairs = {pair("Zebra.", "斑马。", ALIGN_CONFIRMED), pair("Apple, red", "苹果"), pair("Bad", "错", ALIGN_ERROR)};
        file_ = file.get();
        folder->add_child(std::move(file));
        folder_ = folder.get();
        project_->root.add_child(std::move(folder));
        project_->root.add_child(std::make_unique<CFolder>(u"Empty"));
        project_->modified = false;

        frame_ = new wxFrame(nullptr, wxID_ANY, "alignment project", wxDefaultPosition, wxSize(1200, 700));
        view_ = std::make_unique<CAlignProjectView>(*project_);
        view_->create_window(frame_);
        view_->choose_from_menu = [this](wxWindow&, wxMenu&, wxPoint) { return menu_answer_; };
        frame_->Show();
        testing::pump_events();
    }
    void TearDown() override {
        view_.reset();
        frame_->Destroy();
        testing::pump_events();
    }

    CTreeViewData& top(int index) { return *std::next(view_->top_items().begin(), index); }
    CTreeViewData& folder_node() { return top(0).children.front(); }
    CTreeViewData& empty_folder_node() { return top(0).children.back(); }
    CTreeViewData& file_node() { return folder_node().children.front(); }
    void select(CTreeViewData& node) {
        view_->tree()->SelectItem(node.item);
        testing::pump_events();
    }

    std::unique_ptr<CProjectFile> project_;
    CFolder* folder_ = nullptr;
    CAlignFile* file_ = nullptr;
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CAlignProjectView> view_;
    int menu_answer_ = 0;
};

TEST_F(AlignProjectViewTest, TheTreeHasTheFilesAndTheDictionaryAndOpensWhatIsSelected) {
    ASSERT_EQ(view_->top_items().size(), 2u);
    EXPECT_EQ(top(0).name, u"项目文件");
    EXPECT_EQ(top(1).name, u"项目词典");
    CAlignWorkView& work = *view_->work_view();
    EXPECT_EQ(work.active_panel(), &work.statistics_page());
    select(file_node());
    EXPECT_EQ(work.active_panel(), &work.align_view());
    EXPECT_EQ(work.align_view().align_file(), file_);
    EXPECT_EQ(work.align_view().text_model().row_count(), 3u);
    select(top(1));
    EXPECT_EQ(work.active_panel(), &work.dictionary_page());
    select(folder_node());
    EXPECT_EQ(work.active_panel(), &work.statistics_page());
}

TEST_F(AlignProjectViewTest, CommandsFollowTheSelectedItem) {
    struct Case {
        const char* name;
        std::function<CTreeViewData&()> node;
        int command;
        int enabled;
    };
    const Case cases[] = {
        {"export of an empty folder", [&]() -> CTreeViewData& { return empty_folder_node(); }, ALIGN_CMD_EXPORT_FILE, 0},
        {"export of a folder with a file", [&]() -> CTreeViewData& { return folder_node(); }, ALIGN_CMD_EXPORT_FILE, 1},
        {"export of the project files", [&]() -> CTreeViewData& { return top(0); }, ALIGN_CMD_EXPORT_FILE, 1},
        {"import next to a file", [&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_IMPORT_FILE, 1},
        {"no import into the dictionary", [&]() -> CTreeViewData& { return top(1); }, ALIGN_CMD_IMPORT_FILE, 0},
        {"word tools wait for their windows", [&]() -> CTreeViewData& { return file_node(); }, ALIGN_CMD_WORD_FREQUENCY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.node());
        EXPECT_EQ(view_->is_command_enabled(c.command), c.enabled);
    }
}

TEST_F(AlignProjectViewTest, FindSearchesTheShownFileOnlyAndReportsWhatItMissed) {
    select(folder_node());
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"apple", std::nullopt), "");
    select(file_node());
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"apple", std::nullopt), "");
    EXPECT_EQ(view_->work_view()->align_view().text_model().current_row(), 1);
    EXPECT_EQ(view_->find(FIND_DOWN | FIND_IN_SOURCE, u"pear", std::nullopt), CONTENT_NOT_FOUND);
}

TEST_F(AlignProjectViewTest, DeletingTheOnlyFileOfAFolderSelectsTheFolder) {
    select(file_node());
    menu_answer_ = ALIGN_FILE_DELETE;
    testing::CDialogScript script;
    script.answer(wxID_YES);
    view_->on_tree_context_menu(wxPoint(10, 10), file_node());
    EXPECT_EQ(script.asked, (TEXTS{"项目文件|确认删除所选的文件?"}));
    EXPECT_TRUE(folder_->children.empty());
    EXPECT_TRUE(folder_node().children.empty());
    EXPECT_EQ(view_->selected_item(), &folder_node());
    EXPECT_EQ(view_->work_view()->align_view().align_file(), nullptr);
    EXPECT_TRUE(project_->modified);
}

TEST_F(AlignProjectViewTest, ExportsTheFileAsTextAndCsvWithExactBytes) {
    select(file_node());
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"text", "pairs.txt", bom + "Apple, red\t苹果\r\n" "Zebra.\t斑马。\r\n"},
        {"csv", "pairs.csv", bom + "\"Apple, red\",苹果\r\n" "Zebra.,斑马。\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CDialogScript script;
        script.answer(wxID_OK, dir / c.file);
        script.answer(wxID_OK);
        view_->on_command(ALIGN_CMD_EXPORT_FILE);
        EXPECT_EQ(script.asked, (TEXTS{"导出对齐文件|", "导出选项|"}));
        EXPECT_EQ(testing::read_file_bytes(dir / c.file), c.expected);
    }
}

TEST_F(AlignProjectViewTest, ExportsAFolderAsAMemoryThatReadsBack) {
    select(folder_node());
    testing::TempDir dir;
    testing::CDialogScript script;
    script.answer(wxID_OK);
    script.answer(wxID_OK, dir / "pairs.qpm");
    view_->on_command(ALIGN_CMD_EXPORT_FILE);
    EXPECT_EQ(script.asked, (TEXTS{"导出选项|", "导出记忆库|"}));
    std::vector<MEMORY_TRIPLE> records;
    EXPECT_EQ(import_tm_file(*project_, dir / "pairs.qpm", records), "");
    ASSERT_EQ(records.size(), 2u);

    // Nothing to export: the message, and no file dialog.
    select(empty_folder_node());
    testing::CDialogScript nothing;
    nothing.answer(wxID_OK);
    nothing.answer(wxID_OK);
    menu_answer_ = ALIGN_FOLDER_EXPORT_MEMORY;
    view_->on_tree_context_menu(wxPoint(10, 10), empty_folder_node());
    EXPECT_EQ(nothing.asked, (TEXTS{"导出选项|", "导出记忆库|没有可导出的内容。"}));
}

TEST_F(AlignProjectViewTest, ImportsTwoFilesAlignedAsANewSelectedFile) {
    testing::TempDir dir;
    testing::write_file_bytes(dir / "en.txt", "Open the file.\nSave all files and exit.\nQuit.\n");
    testing::write_file_bytes(dir / "zh.txt", "打开文件。\n保存所有文件并退出。\n退出。\n");
    select(file_node());
    testing::CDialogScript script;
    script.then([&](wxDialog& dialog) {
        dialog.CallAfter([&dialog] {
            for (const int id : {1003, 1004, static_cast<int>(wxID_OK)}) {
                wxCommandEvent click(wxEVT_BUTTON, id);
                dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
            }
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    });
    script.answer(wxID_OK, dir / "en.txt");
    script.answer(wxID_OK, dir / "zh.txt");
    view_->on_command(ALIGN_CMD_IMPORT_FILE);
    ASSERT_EQ(folder_->children.size(), 2u);
    auto& added = static_cast<CAlignFile&>(*folder_->children.back());
    EXPECT_EQ(added.name, u"Untitled");
    ASSERT_EQ(added.pairs.size(), 3u);
    EXPECT_EQ(added.pairs[1].source, "Save all files and exit.");
    EXPECT_EQ(added.pairs[1].target, "保存所有文件并退出。");
    EXPECT_EQ(view_->selected_item(), &folder_node().children.back());
    EXPECT_EQ(view_->work_view()->align_view().align_file(), &added);
    EXPECT_TRUE(project_->modified);
    testing::save_screenshot(*frame_, "align_project_window");
}

TEST(AlignProjectViewFactory, AlignmentProjectsGetTheirOwnWindow) {
    install_align_project_view();
    auto project = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
    const std::unique_ptr<CView> view = create_project_view(*project);
    EXPECT_NE(dynamic_cast<CAlignProjectView*>(view.get()), nullptr);
}

}  // namespace
}  // namespace qelt
