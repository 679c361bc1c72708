/*
 * Drives the translation work panel in a real frame: its default and stored splitter layout, and
 * the way it passes operations on to the sentence editor. A factory installed before the panel's
 * window is created supplies a logging editor, so tests can compare the order of calls that arrive
 * and make it refuse to end an edit. Without that factory the panel has no editor and must still
 * answer. Layout tests publish a table of stored values before they make a panel, then read the
 * splits and tabs back from the live windows.
 */
#include "editor/translation_work_panel.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/document_preview.h"
#include "editor/memory_match_view.h"
#include "editor/phrase_search_view.h"
#include "editor/sentence_editor_page.h"
#include "editor/tabbed_aux_panel.h"
#include "editor/term_panel.h"
#include "grid/font_cache.h"
#include "project/data_file.h"
#include "projectview/layout_keeper.h"
#include "projectview/multi_panel.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "widgets/folder_tab_ctrl.h"

namespace qelt {
namespace {

// A sentence editor that logs what the work panel asks of it and can refuse to end its edit.
class CLoggingEditor final : public CSentenceEditorPage {
public:
    // The window starts hidden, so a test that later finds it shown knows that the panel showed
    // it.
    CLoggingEditor(wxWindow* parent, std::vector<std::string>& log) : log_(log) {
        auto* window = new wxPanel(parent);
        window->Hide();
        set_page_window(window);
    }
    void activate() override { log_.push_back("editor.activate"); }
    void deactivate() override { log_.push_back("editor.deactivate"); }
    // The call is logged before the answer is given, so a refused attempt leaves an entry too.
    bool end_edit() override {
        log_.push_back("editor.end_edit");
        return !refuse;
    }
    void set_data_file(CDataFile* file) override {
        shown = file;
        log_.push_back("editor.set_data_file");
    }
    std::optional<std::size_t> current_row() const override { return row; }
    std::size_t shown_rows() const override { return rows; }
    void set_tag_level(int level) override { tag_level = level; }
    void reload_rows() override { log_.push_back("editor.reload_rows"); }

    bool refuse = false;
    std::optional<std::size_t> row;
    std::size_t rows = 0;
    int tag_level = -1;
    CDataFile* shown = nullptr;

private:
    // Refers to the fixture's log, which outlives the windows because the fixture's destructor
    // body takes the frame down before its members go.
    std::vector<std::string>& log_;
};

// A window-layout table of the test's own, published as the process's.
class LayoutTable {
public:
    explicit LayoutTable(std::initializer_list<std::pair<const char*, int>> values) {
        grid::CFontCache& cache = grid::create_font_cache(settings_);
        // Negative values wrap in the cast: -1 is handed over as 4294967295 and -2 as 4294967294.
        // The clamping test relies on the panel reading them as negative again.
        for (const auto& [key, value] : values) cache.set_layout_value(key, static_cast<std::uint32_t>(value));
    }
    // Runs before settings_ is destroyed, so the published cache never outlasts the store it was
    // created from, and later tests start without these values.
    ~LayoutTable() { grid::destroy_font_cache(); }

private:
    // Declared before settings_, so the test home is set up before the store is constructed and
    // goes away after it.
    testing::TestHome home_;
    CSettingsStore settings_;
};

class WorkPanelTest : public ::testing::Test {
protected:
    WorkPanelTest() { frame->SetClientSize(1200, 900); }
    // The factory captures this fixture, so it has to be removed before the fixture is gone.
    // Destroy only schedules the deletion of a top-level window; pumping events lets it happen
    // while the log still exists.
    ~WorkPanelTest() override {
        install_sentence_editor_factory({});
        frame->Destroy();
        testing::pump_events();
    }

    // Call this before make_panel: the editor is made while the panel's window is being created,
    // and `editor` stays null until then.
    void install_logging_editor() {
        install_sentence_editor_factory([this](wxWindow* parent, CProjectFile&) {
            editor = new CLoggingEditor(parent, log);
            return editor;
        });
    }

    // The work panel of a project of the kind, shown alone in the frame's client area.
    std::unique_ptr<CTranslationWorkPanel> make_panel(PROJECT_KIND kind) {
        // A second call replaces the project of the first, so tests that make several panels
        // destroy each panel's window before making the next.
        project = new_project_file(kind, 2, 1);
        auto panel = std::make_unique<CTranslationWorkPanel>(*project);
        panel->create_window(frame);
        panel->show(true);
        // The splits are read back from laid-out windows, so the panel gets its full size and the
        // events are pumped before any test measures it.
        panel->get_window()->SetSize(frame->GetClientSize());
        frame->Show();
        testing::pump_events();
        return panel;
    }

    static int percent(const CSplitterWindowImpl& splitter) { return splitter.percent_to_save(); }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "work panel");
    std::unique_ptr<CProjectFile> project;
    std::vector<std::string> log;
    // Not owned; points to the editor that the factory made last.
    CLoggingEditor* editor = nullptr;
};

TEST_F(WorkPanelTest, FreshLayoutGivesTheDefaultSplits) {
    struct Case {
        PROJECT_KIND kind;
        int work_panel;
        bool extra_panel;
    };
    // The percentage is the share of the upper pane: 80 leaves the lower area about a fifth of the
    // height, 60 leaves it two fifths where it also holds the extra panel.
    const Case cases[] = {{PROJECT_TRANSLATION, 80, false}, {PROJECT_PROOFREADING, 60, true}, {PROJECT_REVISION, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto panel = make_panel(c.kind);
        EXPECT_EQ(panel->window()->layout_key(), work_panel_layout(c.kind).key);
        EXPECT_EQ(percent(*panel->window()), c.work_panel);
        const CTranslationMainPanel& main = *panel->main_panel();
        EXPECT_EQ(percent(main), 85);
        EXPECT_EQ(percent(main.translation_view()), 50);
        const CTranslationAuxPanelEx& lower = *panel->lower_area();
        EXPECT_EQ(percent(lower.aux_panel()), 35);
        EXPECT_EQ(lower.extra_panel() != nullptr, c.extra_panel);
        EXPECT_EQ(lower.IsSplit(), c.extra_panel);
        // A splitter that is not split has no share to save: it reports -1 and has an empty layout
        // key.
        EXPECT_EQ(percent(lower), c.extra_panel ? 50 : -1);
        EXPECT_EQ(lower.layout_key(), c.extra_panel ? "extra_panel" : "");
        if (!c.extra_panel) {
            EXPECT_EQ(lower.aux_panel().GetSize(), lower.GetClientSize());
        }
        // Only the first preview pane shows, alone.
        const CPreviewPanel& preview = main.translation_view().preview_panel();
        EXPECT_FALSE(preview.IsSplit());
        EXPECT_TRUE(preview.first_pane()->IsShown());
        EXPECT_FALSE(preview.second_pane()->IsShown());
        EXPECT_EQ(lower.aux_panel().left_panel().selected_tab(), 0);
        EXPECT_EQ(lower.aux_panel().right_panel().selected_tab(), 0);
        // The views that exist fill their places: memory matches in "记忆库", terms beside the view.
        const CTabbedAuxRightPanel& right = lower.aux_panel().right_panel();
        EXPECT_EQ(right.active_page(), static_cast<wxWindow*>(&right.memory_view()));
        EXPECT_TRUE(right.memory_view().IsShown());
        EXPECT_EQ(main.GetWindow2(), static_cast<wxWindow*>(&main.term_panel()));
        panel->destroy();
    }
}

TEST_F(WorkPanelTest, StoredValuesAreClampedIntoTheirRanges) {
    // The 20 for aux_panel is in range and simply replaces the default 35. The others are out of
    // range: 150 acts as 100 %, tab index 7 ends on "AI助手" and -2 on "机器翻译".
    const LayoutTable table{{"work_panel", 150},           {"translation_view", -1}, {"aux_panel", 20},
                            {"aux_right_panel#index", 7}, {"aux_left_panel#index", -2}};
    const auto panel = make_panel(PROJECT_TRANSLATION);
    const CSplitterWindowImpl& work = *panel->window();
    // 100 % leaves the lower area its minimum; a stored -1 collapses the preview to its minimum.
    EXPECT_EQ(work.GetSashPosition(), work.pane_area() - work.GetMinimumPaneSize());
    const CTranslationView& view = panel->main_panel()->translation_view();
    EXPECT_EQ(view.GetSashPosition(), view.GetMinimumPaneSize());
    EXPECT_EQ(percent(panel->lower_area()->aux_panel()), 20);
    const CTabbedAuxRightPanel& right = panel->lower_area()->aux_panel().right_panel();
    EXPECT_EQ(right.strip().tab_text(right.selected_tab()), wxString::FromUTF8("AI助手"));
    EXPECT_EQ(right.active_page(), right.GetChildren()[4]);
    const CTabbedAuxLeftPanel& left = panel->lower_area()->aux_panel().left_panel();
    EXPECT_EQ(left.strip().tab_text(left.selected_tab()), wxString::FromUTF8("机器翻译"));
}

TEST_F(WorkPanelTest, TheLiveLayoutAnswersEveryKeyThePanelKeeps) {
    struct Case {
        PROJECT_KIND kind;
        LAYOUT_VALUES values;
    };
    // A revision project saves its main split under "work_panel@revision" and adds extra_panel,
    // revision_panel and suggestion_panel; the other keys are the same for both kinds.
    const Case cases[] = {
        {PROJECT_TRANSLATION,
         {{"work_panel", 80}, {"translation_panel", 85}, {"translation_view", 50}, {"aux_panel", 35},
          {"aux_left_panel#index", 1}, {"aux_right_panel#index", 2}, {"single_mt_view", 15}, {"assistant_view", 10},
          {"single_llm_view", 15}}},
        {PROJECT_REVISION,
         {{"work_panel@revision", 60}, {"translation_panel", 85}, {"translation_view", 50}, {"aux_panel", 35},
          {"aux_left_panel#index", 1}, {"aux_right_panel#index", 2}, {"extra_panel", 50}, {"single_mt_view", 15},
          {"assistant_view", 10}, {"single_llm_view", 15}, {"revision_panel", 42}, {"suggestion_panel", 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto panel = make_panel(c.kind);
        CTranslationAuxPanel& aux = panel->lower_area()->aux_panel();
        // Fresh panels start on tab 0, so choosing tabs 1 and 2 shows that the saved indexes come
        // from the live windows and not from defaults.
        aux.left_panel().select_tab(1);
        aux.right_panel().select_tab(2);
        const wxWindow& root = *panel->get_window();
        EXPECT_EQ(layout_to_save(c.kind, [&](std::string_view key) { return read_live_layout(root, key); }), c.values);
        panel->destroy();
    }
}

TEST_F(WorkPanelTest, ReviewProjectsReadTheirOwnKeys) {
    // The two work_panel keys hold different values, so reading the wrong one shows up as 30 in
    // place of 45. The extra_panel key has no suffix and still applies to the revision project.
    const LayoutTable table{{"work_panel", 30}, {"work_panel@revision", 45}, {"extra_panel", 70}};
    const auto translation = make_panel(PROJECT_TRANSLATION);
    EXPECT_EQ(percent(*translation->window()), 30);
    translation->destroy();
    const auto revision = make_panel(PROJECT_REVISION);
    EXPECT_EQ(percent(*revision->window()), 45);
    EXPECT_EQ(percent(*revision->lower_area()), 70);
}

TEST_F(WorkPanelTest, SubPanelOperationsReachTheSentenceEditor) {
    install_logging_editor();
    const auto panel = make_panel(PROJECT_TRANSLATION);
    ASSERT_NE(editor, nullptr);
    // The editor panel made the editor its shown page when it was created.
    EXPECT_EQ(log, (std::vector<std::string>{"editor.activate"}));
    EXPECT_TRUE(editor->get_window()->IsShown());
    EXPECT_EQ(panel->editor(), editor);
    log.clear();

    CMultPanelImpl host(frame);
    auto* other_window = new wxPanel(&host);
    other_window->Hide();
    struct COtherPage final : CSubPanelImpl {
        explicit COtherPage(wxWindow* window) { set_page_window(window); }
    } other(other_window);
    // The window was created under the frame; it becomes a child of the host before the host takes
    // the panel as one of its pages.
    panel->get_window()->Reparent(&host);
    host.add_panel(panel.get());
    host.add_panel(&other);
    ASSERT_TRUE(host.set_active_panel(panel.get()));
    CDataFile file(u"a.docx");
    panel->open_data_file(file);
    EXPECT_EQ(editor->shown, &file);
    EXPECT_EQ(panel->data_file(), &file);
    panel->reload_rows();

    // The host asks the shown page to end its edit before it switches. A refusal makes
    // set_active_panel return false and leaves the page visible.
    editor->refuse = true;
    EXPECT_FALSE(host.set_active_panel(&other));
    EXPECT_TRUE(panel->get_window()->IsShown());
    editor->refuse = false;
    CTranslationMemorySearchView& phrases = panel->lower_area()->aux_panel().right_panel().phrase_view();
    // A started search has a nonzero id; 0 stands for no search running, which is what the check
    // after the switch expects.
    EXPECT_NE(phrases.search("bridge"), 0u);
    EXPECT_TRUE(host.set_active_panel(&other));
    EXPECT_FALSE(panel->get_window()->IsShown());
    // The phrase search stops with the page.
    EXPECT_EQ(phrases.requests().current_id(), 0u);
    // The first entry comes from the host activating the panel, since the log was cleared after
    // creation. Of the two end_edit calls the first was refused and the second accepted, so only
    // the second is followed by deactivate.
    EXPECT_EQ(log, (std::vector<std::string>{"editor.activate", "editor.set_data_file", "editor.reload_rows",
                                             "editor.end_edit", "editor.end_edit", "editor.deactivate"}));
}

TEST_F(WorkPanelTest, TheProjectWindowMakesItThroughItsFactoryAndReadsTheEditor) {
    install_logging_editor();
    install_work_panel_factory(new_translation_work_panel);
    project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::unique_ptr<CWorkPanelControl> panel = create_work_panel(*project);
    // The factory is shared by the process, so it is removed as soon as the panel exists; the
    // panel does not need it afterwards.
    install_work_panel_factory({});
    ASSERT_NE(panel, nullptr);
    // The editor comes with the window, so before create_window there is no row to report.
    EXPECT_EQ(panel->current_row(), std::nullopt);
    panel->create_window(frame);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(panel->get_window()->IsShown());
    // Set after the window was created: the panel must ask the editor at each call and not keep a
    // copy from the start.
    editor->row = 5;
    editor->rows = 128;
    EXPECT_EQ(panel->current_row(), 5u);
    EXPECT_EQ(panel->shown_rows(), 128u);
    panel->set_tag_level(2);
    EXPECT_EQ(editor->tag_level, 2);
}

TEST_F(WorkPanelTest, WithoutASentenceEditorTheWorkPanelHasNothingToRefuse) {
    const auto panel = make_panel(PROJECT_PROOFREADING);
    // No factory was installed, so there is no editor. Ending the edit then succeeds, which lets a
    // host switch pages, and the panel still remembers the data file itself.
    EXPECT_EQ(panel->editor(), nullptr);
    CDataFile file(u"a.docx");
    panel->open_data_file(file);
    panel->activate();
    panel->deactivate();
    EXPECT_TRUE(panel->end_edit());
    EXPECT_EQ(panel->data_file(), &file);
    EXPECT_EQ(panel->current_row(), std::nullopt);
    EXPECT_EQ(panel->shown_rows(), 0u);
    panel->set_tag_level(1);
    panel->reload_rows();
}

TEST_F(WorkPanelTest, OperationsAfterTheWindowIsGoneDoNothing) {
    install_logging_editor();
    auto panel = make_panel(PROJECT_TRANSLATION);
    // Drops the entries from creation, so that an empty log at the end proves that no call after
    // destroy reached the editor.
    log.clear();
    EXPECT_TRUE(panel->destroy());
    // Lets pending window deletions finish; the panel object itself lives on and must answer null
    // for its window and editor.
    testing::pump_events();
    EXPECT_EQ(panel->window(), nullptr);
    EXPECT_EQ(panel->editor(), nullptr);
    CDataFile file(u"a.docx");
    panel->open_data_file(file);
    panel->activate();
    panel->reload_rows();
    EXPECT_TRUE(panel->end_edit());
    EXPECT_TRUE(log.empty());
}

TEST_F(WorkPanelTest, ScreenshotShowsTheChineseTabs) {
    install_logging_editor();
    const auto panel = make_panel(PROJECT_PROOFREADING);
    // Passes once a picture has been saved; its contents are not compared.
    const auto path = testing::save_screenshot(*panel->get_window(), "work_panel_proofreading");
    EXPECT_FALSE(path.empty());
}

}  // namespace
}  // namespace qelt
