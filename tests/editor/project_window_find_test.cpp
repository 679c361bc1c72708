#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <optional>
#include <string>

#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/tagged_test_processor.h"
#include "editor/translation_work_panel.h"
#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "projectview/translation_project_view.h"
#include "search/row_search.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// The program's project window with its real work panel, over a project of one folder "A" that
// holds one document.
class ProjectWindowFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid::create_grid_resources();
        install_sentence_editor_view();
        install_work_panel_factory(new_translation_work_panel);
        project_ = new_project_file(PROJECT_TRANSLATION, 2, 1);
        auto folder = std::make_unique<CFolder>(u"A");
        auto file = testing::make_tagged_file({{"The bank opens at nine.", {}, 0},
                                               {"The old bridge crosses the river.", {}, 1},
                                               {"Nothing here was translated.", {}, 2}});
        file->name = u"a.txt";
        file->records[2].target = "这里没有翻译过。";
        file_ = file.get();
        folder->add_child(std::move(file));
        project_->root.add_child(std::move(folder));

        frame_ = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("项目"), wxDefaultPosition, wxSize(1200, 800));
        view_ = std::make_unique<CTranslationProjectView>(*project_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view_->create_window(frame_), 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        testing::pump_events();
    }
    void TearDown() override {
        view_.reset();
        frame_->Destroy();
        testing::pump_events();
        install_work_panel_factory({});
        install_sentence_editor_factory({});
    }

    CTreeViewData& top(std::size_t index) { return *std::next(view_->top_items().begin(), static_cast<long>(index)); }
    CTreeViewData& folder() { return top(0).children.front(); }
    CTreeViewData& document() { return folder().children.front(); }
    void select(CTreeViewData& item) {
        view_->tree()->SelectItem(item.item);
        testing::pump_events();
    }
    CSentenceEditorView* editor() const {
        auto* panel = static_cast<CTranslationWorkPanel*>(view_->work_panel());
        return panel ? dynamic_cast<CSentenceEditorView*>(panel->editor()) : nullptr;
    }

    std::unique_ptr<CProjectFile> project_;
    CDataFile* file_ = nullptr;
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CTranslationProjectView> view_;
};

TEST_F(ProjectWindowFindTest, FindSearchesTheShownDocumentFromItsCurrentUnit) {
    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->data_file(), file_);
    view->select_and_edit(0);
    testing::pump_events();

    TEXT_REGEX river;
    ASSERT_EQ(compile_text_regex(u"cross\\w+ the (river|sea)", river), "");
    const struct {
        const char* name;
        std::uint32_t options;
        std::u16string pattern;
        std::optional<TEXT_REGEX> expression;
        std::string message;
        int current;
    } cases[] = {
        {"source, downwards", FIND_DOWN | FIND_IN_SOURCE, u"BRIDGE", std::nullopt, "", 1},
        {"nothing further down without wrapping", FIND_DOWN | FIND_IN_SOURCE, u"bank", std::nullopt,
         "找不到指定的内容。", 1},
        {"wrapping around", FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"bank", std::nullopt, "", 0},
        {"the translation", FIND_DOWN | FIND_IN_TARGET, u"翻译", std::nullopt, "", 2},
        {"upwards with a regular expression", FIND_REGEX | FIND_IN_SOURCE, u"", river, "", 1},
        {"no unit holds it", FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"harbour", std::nullopt,
         "找不到指定的内容。", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view_->find(c.options, c.pattern, c.expression), c.message);
        EXPECT_EQ(view->current_record_index(), c.current);
    }
    EXPECT_TRUE(view->target_editor().IsShown());  // a found unit is open for editing
}

TEST_F(ProjectWindowFindTest, FindOnTheTopItemsAndFoldersSearchesNothing) {
    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(2);
    testing::pump_events();
    // The project dictionary's and memory's pages search their own entries, which hold no "bank".
    struct Case {
        CTreeViewData* item;
        const char* message;
    };
    for (const Case& c : {Case{&top(0), ""}, Case{&folder(), ""}, Case{&top(1), "找不到指定的内容。"},
                          Case{&top(2), "找不到指定的内容。"}}) {
        SCOPED_TRACE(view_->tree()->GetItemText(c.item->item).utf8_string());
        select(*c.item);
        EXPECT_EQ(view_->find(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"bank", std::nullopt), c.message);
        EXPECT_EQ(view_->selected_item(), c.item);
    }
    // The document, shown again, is still on the unit it was left on.
    select(document());
    EXPECT_EQ(view->current_record_index(), 2);
}

}  // namespace
}  // namespace qelt
