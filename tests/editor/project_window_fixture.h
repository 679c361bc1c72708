#pragma once
// The program's project window with its real work panel and sentence editor, for window tests of
// what the work panel drives.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <iterator>
#include <memory>

#include "editor/sentence_editor_view.h"
#include "editor/tagged_test_processor.h"
#include "editor/translation_work_panel.h"
#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "projectview/translation_project_view.h"
#include "testing/ui.h"

namespace qelt::testing {

// The program's project window with its real work panel, over a project of one folder "A" that
// holds one document "a.txt".
class ProjectWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        grid::create_grid_resources();
        install_sentence_editor_view();
        install_work_panel_factory(new_translation_work_panel);
        project_ = new_project_file(PROJECT_TRANSLATION, 2, 1);
        auto folder = std::make_unique<CFolder>(u"A");
        auto file = make_document();
        file->name = u"a.txt";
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
        pump_events();
    }
    void TearDown() override {
        view_.reset();
        frame_->Destroy();
        pump_events();
        install_work_panel_factory({});
        install_sentence_editor_factory({});
    }

    // The one document of the project; three English units, the last one translated.
    virtual std::unique_ptr<CDataFile> make_document() {
        auto file = make_tagged_file({{"The bank opens at nine.", {}, 0},
                                      {"The old bridge crosses the river.", {}, 1},
                                      {"Nothing here was translated.", {}, 2}});
        file->records[2].target = "这里没有翻译过。";
        return file;
    }

    CTreeViewData& top(std::size_t index) { return *std::next(view_->top_items().begin(), static_cast<long>(index)); }
    CTreeViewData& folder() { return top(0).children.front(); }
    CTreeViewData& document() { return folder().children.front(); }
    void select(CTreeViewData& item) {
        view_->tree()->SelectItem(item.item);
        pump_events();
    }
    CTranslationWorkPanel* work_panel() const { return static_cast<CTranslationWorkPanel*>(view_->work_panel()); }
    CSentenceEditorView* editor() const {
        CTranslationWorkPanel* panel = work_panel();
        return panel ? dynamic_cast<CSentenceEditorView*>(panel->editor()) : nullptr;
    }

    std::unique_ptr<CProjectFile> project_;
    CDataFile* file_ = nullptr;
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CTranslationProjectView> view_;
};

}  // namespace qelt::testing
