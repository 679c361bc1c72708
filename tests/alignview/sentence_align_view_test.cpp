#include "alignview/sentence_align_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <wx/timer.h>

#include "align/align_dialog_rules.h"
#include "align/align_marks.h"
#include "alignview/align_editor.h"
#include "base/tick_source.h"
#include "grid/grid_resources.h"
#include "project/project_file.h"
#include "search/row_search.h"
#include "testing/dialog_script.h"
#include "testing/glyph_check.h"
#include "testing/held_language.h"
#include "testing/language_ids.h"
#include "testing/progress_window.h"
#include "testing/ui.h"
#include "text/language_support.h"
#include "widgets/progress_dialog.h"

namespace qelt {
namespace {

using testing::CHINESE;
using testing::ENGLISH;
constexpr int SOURCE_POSITION = 2;
constexpr int TARGET_POSITION = 3;
constexpr int NOTE_POSITION = 4;

std::string text_of(wxStyledTextCtrl& editor) {
    const wxCharBuffer raw = editor.GetTextRaw();
    return std::string(raw.data(), static_cast<std::size_t>(editor.GetTextLength()));
}

// The labels of a menu as shown: "text" for an item that can be chosen, "(text)" for one that
// cannot, "-" for a separator, a sub-menu's items indented.
std::vector<std::string> menu_lines(const wxMenu& menu, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        const std::string label = item->GetItemLabel().utf8_string();
        lines.push_back(indent + (item->IsEnabled() ? label : "(" + label + ")"));
        if (item->IsSubMenu())
            for (const std::string& line : menu_lines(*item->GetSubMenu(), indent + "  "))
                lines.push_back(line);
    }
    return lines;
}

// Runs a step on the window thread every few milliseconds (inside a progress window's own loop too)
// until it says it is done.
class CPoll final : public wxTimer {
public:
    explicit CPoll(std::function<bool()> step) : step_(std::move(step)) { Start(5); }
    void Notify() override {
        if (step_())
            Stop();
    }

private:
    std::function<bool()> step_;
};

widgets::CProgressDialog* shown_progress_window() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* progress = dynamic_cast<widgets::CProgressDialog*>(window);
        if (progress && progress->IsShown())
            return progress;
    }
    return nullptr;
}

class SentenceAlignViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid::create_grid_resources();
        project_ = new_project_file(PROJECT_ALIGNMENT, ENGLISH, CHINESE);
        project_->source_language_support = get_language_support(ENGLISH);
        project_->target_language_support = get_language_support(CHINESE);
        frame_ = new wxFrame(nullptr, wxID_ANY, "alignment", wxDefaultPosition, wxSize(1200, 700));
        view_ = new CSentenceAlignView(frame_, *project_);
        view_->Show();
        view_->choose_from_menu = [this](wxWindow&, wxMenu& menu, wxPoint) {
            shown_menu_ = menu_lines(menu);
            return menu_answer_;
        };
        frame_->Show();
        testing::pump_events();
    }
    void TearDown() override {
        frame_->Destroy();
        testing::pump_events();
    }

    void show(std::vector<std::pair<std::string, std::string>> pairs, std::vector<std::uint32_t> flags = {}) {
        file_.pairs.clear();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            CSentenceRecord record;
            record.source = pairs[i].first;
            record.target = pairs[i].second;
            record.flags = i < flags.size() ? flags[i] : 0;
            file_.pairs.push_back(record);
        }
        file_.modified = false;
        view_->set_align_file(&file_);
        view_->activate();
        testing::pump_events();
    }
    std::vector<std::string> column(std::uint32_t id) {
        std::vector<std::string> texts;
        for (CSentenceRecord& record : file_.pairs)
            texts.push_back(*align_cell_text(record, id));
        return texts;
    }
    grid::CScintillaTextGridModel& model() { return view_->text_model(); }
    // Makes a cell current with the keyboard on the body, as a click does.
    void focus_cell(int row, int position) {
        grid::GRID_RECT rect;
        ASSERT_TRUE(model().get_cell_rect(rect, static_cast<std::size_t>(row), position));
        testing::send_mouse(view_->body(), wxEVT_LEFT_DOWN, rect.left + 5, rect.top + 3);
        testing::send_mouse(view_->body(), wxEVT_LEFT_UP, rect.left + 5, rect.top + 3);
        testing::pump_events();
        view_->body().SetFocus();
    }
    // Opens the editor on the current cell (F2) with the caret at a byte offset.
    void open_editor_at(int caret) {
        testing::send_key(view_->body(), WXK_F2);
        testing::pump_events();
        ASSERT_TRUE(view_->editor().IsShown());
        view_->editor().GotoPos(caret);
    }

    std::unique_ptr<CProjectFile> project_;
    CAlignFile file_{u"pairs"};
    wxFrame* frame_ = nullptr;
    CSentenceAlignView* view_ = nullptr;
    std::vector<std::string> shown_menu_;
    int menu_answer_ = 0;
};

using TEXTS = std::vector<std::string>;

TEST_F(SentenceAlignViewTest, ShowingAFileLeavesNoCurrentRowAndNoSelection) {
    show({});
    EXPECT_EQ(model().row_count(), 0u);
    EXPECT_EQ(model().current_row(), -1);
    show({{"One.", "一。"}, {"Two.", "二。"}});
    EXPECT_EQ(model().row_count(), 2u);
    EXPECT_EQ(model().current_row(), -1);
    EXPECT_TRUE(model().selection()->selected.empty());
}

TEST_F(SentenceAlignViewTest, InsertAndAltArrowsShiftTheCurrentColumn) {
    show({{"S0", "T0"}, {"S1", "T1"}, {"S2", "T2"}, {"S3", "T3"}}, {0, 0, 0, ALIGN_CONFIRMED});
    focus_cell(1, SOURCE_POSITION);
    testing::send_key(view_->body(), WXK_INSERT);
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"S0", "", "S1", "S2", "S3"}));
    EXPECT_EQ(column(ALIGN_COLUMN_TARGET), (TEXTS{"T0", "T1", "T2", "", "T3"}));
    EXPECT_EQ(file_.pairs[4].flags, std::uint32_t{ALIGN_CONFIRMED});
    EXPECT_TRUE(file_.modified);
    EXPECT_EQ(model().row_count(), 5u);

    // Alt+Up from row 2 into the blank cell above.
    focus_cell(2, SOURCE_POSITION);
    testing::send_key(view_->body(), WXK_UP, false, false, true);
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"S0", "S1", "", "S2", "S3"}));
    EXPECT_EQ(model().current_row(), 1);
    // Alt+Down onto a text does nothing.
    focus_cell(3, SOURCE_POSITION);
    testing::send_key(view_->body(), WXK_DOWN, false, false, true);
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"S0", "S1", "", "S2", "S3"}));
    EXPECT_EQ(model().current_row(), 3);
    // Insert with the note column current does nothing.
    focus_cell(0, NOTE_POSITION);
    testing::send_key(view_->body(), WXK_INSERT);
    EXPECT_EQ(model().row_count(), 5u);
}

TEST_F(SentenceAlignViewTest, AltEnterSplitsTheOpenCellAndMovesDown) {
    show({{"One. Two.", "一。"}, {"Three.", "二。"}, {"", "三。"}});
    focus_cell(0, SOURCE_POSITION);
    open_editor_at(5);
    testing::send_key(view_->editor(), WXK_RETURN, false, false, true);
    testing::pump_events();
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"One.", "Two.", "Three."}));
    EXPECT_EQ(column(ALIGN_COLUMN_TARGET), (TEXTS{"一。", "二。", "三。"}));
    EXPECT_EQ(model().current_row(), 1);

    // At the end of the text the key changes nothing and never reaches the grid as Enter.
    focus_cell(2, SOURCE_POSITION);
    open_editor_at(6);
    testing::send_key(view_->editor(), WXK_RETURN, false, false, true);
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"One.", "Two.", "Three."}));
    EXPECT_EQ(model().current_row(), 2);
    EXPECT_EQ(text_of(view_->editor()), "Three.");
}

TEST_F(SentenceAlignViewTest, DeleteAtTheEndJoinsTheNextCellUnlessItIsConfirmed) {
    show({{"Hello", "你好"}, {"world.", "世界。"}, {"Next.", "下一个。"}, {"Kept.", "保留。"}},
         {0, 0, 0, ALIGN_CONFIRMED});
    focus_cell(0, SOURCE_POSITION);
    open_editor_at(5);
    testing::send_key(view_->editor(), WXK_DELETE);
    EXPECT_EQ(text_of(view_->editor()), "Hello world.");
    EXPECT_EQ(view_->editor().GetCurrentPos(), 5);
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"Hello world.", "Next.", "", "Kept."}));

    focus_cell(0, TARGET_POSITION);
    open_editor_at(6);
    testing::send_key(view_->editor(), WXK_DELETE);
    EXPECT_EQ(text_of(view_->editor()), "你好世界。");
    EXPECT_EQ(column(ALIGN_COLUMN_TARGET), (TEXTS{"你好世界。", "下一个。", "", "保留。"}));

    // Before a confirmed row it is a plain Delete: nothing is pulled up.
    focus_cell(2, TARGET_POSITION);
    open_editor_at(0);
    testing::send_key(view_->editor(), WXK_DELETE);
    EXPECT_EQ(column(ALIGN_COLUMN_TARGET), (TEXTS{"你好世界。", "下一个。", "", "保留。"}));
}

// A join is in the file at once: Ctrl+Z in the open cell takes back the typing after it but not the
// text pulled up, which the next commit would otherwise write over with the cell as it was.
TEST_F(SentenceAlignViewTest, CtrlZAfterDeleteJoinTakesBackTheTypingButNotTheJoin) {
    show({{"Hello", "你好"}, {"world.", "世界。"}, {"Next.", "下一个。"}});
    focus_cell(0, SOURCE_POSITION);
    open_editor_at(5);
    testing::send_key(view_->editor(), WXK_DELETE);
    testing::type_text(view_->editor(), u"!");
    EXPECT_EQ(text_of(view_->editor()), "Hello! world.");
    testing::send_key(view_->editor(), 'Z', false, true);
    testing::send_key(view_->editor(), 'Z', false, true);
    EXPECT_EQ(text_of(view_->editor()), "Hello world.");
    testing::type_text(view_->editor(), u"?");
    ASSERT_TRUE(view_->end_edit());
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"Hello? world.", "Next.", ""}));
}

TEST_F(SentenceAlignViewTest, TypingIsUndoneWithCtrlZAndAnUnchangedCellKeepsTheFileUnmodified) {
    show({{"Source text", "译文"}});
    focus_cell(0, SOURCE_POSITION);
    open_editor_at(11);
    testing::type_text(view_->editor(), u" more");
    EXPECT_EQ(text_of(view_->editor()), "Source text more");
    testing::send_key(view_->editor(), 'Z', false, true);
    EXPECT_EQ(text_of(view_->editor()), "Source text");
    ASSERT_TRUE(view_->end_edit());
    EXPECT_FALSE(file_.modified);

    view_->editor().SetText(" Edited text \n");
    view_->editor().modified = true;
    ASSERT_TRUE(view_->end_edit());
    EXPECT_EQ(file_.pairs[0].source, "Edited text");
    EXPECT_TRUE(file_.modified);
}

TEST_F(SentenceAlignViewTest, RowMenuItemsFollowSelectionAndRegions) {
    show({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_EQ(shown_menu_, (TEXTS{"拆分句子(&S)", "(拆分当前句子(&T))", "-", "全文对齐(&A)"}));

    focus_cell(1, SOURCE_POSITION);
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_EQ(shown_menu_, (TEXTS{"设置标记(&M)", "  链接(&L)", "  确认(&C)", "  错误(&E)", "删除标记(&R)", "-", "删除记录(&D)",
                                  "-", "拆分句子(&S)", "拆分当前句子(&T)", "-", "全文对齐(&A)"}));

    // A marked row makes the current row's region partial.
    file_.pairs[1].flags = ALIGN_LINKED;
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_NE(std::find(shown_menu_.begin(), shown_menu_.end(), "部分对齐(&P)"), shown_menu_.end());

    // The menu is kept from one showing to the next only while its items stay the same: back to
    // the first state, then only the current row's item changes.
    show({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_EQ(shown_menu_, (TEXTS{"拆分句子(&S)", "(拆分当前句子(&T))", "-", "全文对齐(&A)"}));
    model().set_current_row(1, false, false, false);
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_EQ(shown_menu_, (TEXTS{"拆分句子(&S)", "拆分当前句子(&T)", "-", "全文对齐(&A)"}));

    // The menu key opens it as well.
    shown_menu_.clear();
    testing::send_key(view_->body(), WXK_WINDOWS_MENU);
    EXPECT_FALSE(shown_menu_.empty());
    shown_menu_.clear();
    testing::send_key(view_->body(), WXK_F10, true);
    EXPECT_FALSE(shown_menu_.empty());
}

TEST_F(SentenceAlignViewTest, MarksGoToEverySelectedRowAndOnlyChangesMarkTheFile) {
    show({{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}, {0, ALIGN_ERROR, 0, 0});
    model().selection()->select_range(0, 2);
    menu_answer_ = ROW_MARK_ERROR;
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(file_.pairs[row].flags, std::uint32_t{ALIGN_ERROR});
    EXPECT_EQ(file_.pairs[3].flags, 0u);
    EXPECT_TRUE(file_.modified);
    file_.modified = false;
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_FALSE(file_.modified);
}

TEST_F(SentenceAlignViewTest, DeletingRecordsAsksFirstAndKeepsTheRestInOrder) {
    show({{"R0", ""}, {"R1", ""}, {"R2", ""}, {"R3", ""}, {"R4", ""}, {"R5", ""}, {"R6", ""}, {"R7", ""}});
    model().selection()->set_selected(2, true);
    model().selection()->set_selected(5, true);
    menu_answer_ = ROW_DELETE_RECORDS;
    {
        testing::CDialogScript script;
        script.answer(wxID_NO);
        view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
        EXPECT_EQ(script.asked, (TEXTS{"双语对齐|确认删除所选的记录?"}));
        EXPECT_EQ(file_.pairs.size(), 8u);
    }
    testing::CDialogScript script;
    script.answer(wxID_YES);
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    EXPECT_EQ(column(ALIGN_COLUMN_SOURCE), (TEXTS{"R0", "R1", "R3", "R4", "R6", "R7"}));
    EXPECT_EQ(model().row_count(), 6u);
    EXPECT_EQ(model().current_row(), -1);
    EXPECT_TRUE(file_.modified);
}

TEST_F(SentenceAlignViewTest, AlignAllAsksTheOptionsAndCancelChangesNothing) {
    show({{"One.", ""}, {"Two.", "一。"}, {"", "二。"}});
    menu_answer_ = ROW_ALIGN_ALL;
    {
        testing::CDialogScript script;
        script.answer(wxID_CANCEL);
        view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
        EXPECT_EQ(script.asked, (TEXTS{"对齐选项|"}));
        EXPECT_EQ(file_.pairs.size(), 3u);
        EXPECT_FALSE(file_.modified);
    }
    testing::CDialogScript script;
    script.answer(wxID_OK);
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    ASSERT_EQ(file_.pairs.size(), 2u);
    EXPECT_EQ(file_.pairs[0].source, "One.");
    EXPECT_EQ(file_.pairs[0].target, "一。");
    EXPECT_EQ(model().row_count(), 2u);
}

// A region of more than twenty thousand pairs is refused after the options and before any task:
// aligning that region and aligning the whole file both say so, start no task (so no progress
// window) and leave the pairs as they were.
TEST_F(SentenceAlignViewTest, ARegionOfTooManyPairsIsRefusedBeforeItsTask) {
    const std::size_t too_many = MAX_REGION_RECORDS + 1;
    std::vector<std::pair<std::string, std::string>> pairs(too_many + 2, {"Sentence.", "句子。"});
    // The confirmed pair closes the first region, so that region is not the whole file.
    std::vector<std::uint32_t> flags(pairs.size(), 0);
    flags[too_many] = ALIGN_CONFIRMED;
    show(pairs, flags);
    ASSERT_EQ(get_region_at(file_.pairs, 0), (ALIGN_REGION{0, too_many}));
    const std::vector<CSentenceRecord> before = file_.pairs;
    bool task_ran = false;
    view_->task_started = [&task_ran](CTaskProgress&) { task_ran = true; };
    for (const int command : {int{ROW_ALIGN_REGION}, int{ROW_ALIGN_ALL}}) {
        SCOPED_TRACE(command);
        view_->select_row(0);
        menu_answer_ = command;
        testing::CDialogScript script;
        script.answer(wxID_OK);
        script.answer(wxID_OK);
        view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
        EXPECT_EQ(script.asked, (TEXTS{"对齐选项|", "双语对齐|句子太多，请拆分后重新对齐。"}));
        EXPECT_FALSE(task_ran);
        EXPECT_EQ(file_.pairs, before);
        EXPECT_FALSE(file_.modified);
        EXPECT_EQ(model().row_count(), before.size());
    }
}

TEST_F(SentenceAlignViewTest, AlignmentHeldAtAGateShowsProgressRepaintsAndCancelsToTheOldPairs) {
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    show({{"One.", ""}, {"Two.", "一。"}, {"", "二。"}});
    const std::vector<CSentenceRecord> before = file_.pairs;
    std::atomic<bool> entered = false;
    view_->task_started = [&entered](CTaskProgress& progress) {
        entered = true;
        while (!progress.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    bool progress_shown = false;
    bool painted_meanwhile = false;
    bool busy_meanwhile = false;
    CPoll poll([&] {
        if (!entered)
            return false;
        busy_meanwhile = wxIsBusy();
        widgets::CProgressDialog* progress = shown_progress_window();
        if (!progress) {
            clock.advance(widgets::progress_show_delay_ms);
            return false;
        }
        progress_shown = progress->GetTitle().utf8_string() == "双语对齐";
        // The grid still shows the pairs it had, and paints them.
        view_->Refresh();
        view_->Update();
        painted_meanwhile = model().row_count() == 3 && !testing::save_screenshot(*view_, "align_grid_during_run").empty();
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        progress->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(cancel);
        return true;
    });
    testing::CDialogScript script;
    script.answer(wxID_OK);
    script.answer(wxID_YES);
    menu_answer_ = ROW_ALIGN_ALL;
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    set_tick_source(nullptr);
    EXPECT_TRUE(progress_shown);
    EXPECT_TRUE(painted_meanwhile);
    // The wait cursor shows while the task runs and goes with it.
    EXPECT_TRUE(busy_meanwhile);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(script.asked, (TEXTS{"对齐选项|", "提示|确认中断当前操作？"}));
    EXPECT_EQ(file_.pairs, before);
    EXPECT_FALSE(file_.modified);
    EXPECT_EQ(model().row_count(), 3u);
}

// Once a grid shows a file, the options dialog and the progress window of its first alignment are
// built while the program is idle, hidden; the alignment then asks and runs under those two.
TEST_F(SentenceAlignViewTest, AShownGridReadiesTheWindowsOfItsFirstAlignmentWhileIdle) {
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<widgets::CProgressDialog*>(window))
            window->Destroy();
    testing::pump_events();
    const auto progress_windows = [] {
        std::vector<widgets::CProgressDialog*> windows;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* progress = dynamic_cast<widgets::CProgressDialog*>(window); progress && !progress->IsBeingDeleted())
                windows.push_back(progress);
        return windows;
    };
    ASSERT_TRUE(progress_windows().empty());
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{{"One.", ""}, {"Two.", "一。"}, {"", "二。"}}) {
        CSentenceRecord record;
        record.source = source;
        record.target = target;
        file_.pairs.push_back(record);
    }
    // Shown without a file, or given one while hidden, the grid readies nothing.
    view_->Hide();
    auto* view = new CSentenceAlignView(frame_, *project_);
    view->choose_from_menu = [](wxWindow&, wxMenu&, wxPoint) { return ROW_ALIGN_ALL; };
    view->SetSize(frame_->GetClientSize());
    view->Show();
    testing::pump_events();
    view->Hide();
    view->set_align_file(&file_);
    view->activate();
    testing::pump_events();
    EXPECT_EQ(wxWindow::FindWindowByName("QELT_AlignOptionsDialog", view), nullptr);
    EXPECT_TRUE(progress_windows().empty());

    view->Show();
    testing::pump_events();
    wxWindow* options = wxWindow::FindWindowByName("QELT_AlignOptionsDialog", view);
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->IsShown());
    const std::vector<widgets::CProgressDialog*> readied = progress_windows();
    ASSERT_EQ(readied.size(), 1u);
    EXPECT_FALSE(readied[0]->IsShown());

    CManualTickSource clock(1000);
    set_tick_source(&clock);
    std::atomic<bool> release = false;
    view->task_started = [&release](CTaskProgress&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    widgets::CProgressDialog* shown = nullptr;
    CPoll poll([&] {
        shown = shown_progress_window();
        if (!shown) {
            clock.advance(widgets::progress_show_delay_ms);
            return false;
        }
        release = true;
        return true;
    });
    testing::CDialogScript script;
    wxDialog* asked = nullptr;
    script.then([&asked](wxDialog& dialog) {
        asked = &dialog;
        return wxID_OK;
    });
    view->on_context_menu(view->ClientToScreen(wxPoint(50, 50)));
    set_tick_source(nullptr);
    EXPECT_EQ(asked, options);
    EXPECT_EQ(shown, readied[0]);
    EXPECT_EQ(file_.pairs.size(), 2u);
    EXPECT_EQ(progress_windows(), readied);
}

// The split is held at a gate inside its second region: cancelled there, it splits no later region
// and the grid keeps the old pairs.
TEST_F(SentenceAlignViewTest, SplitHeldAtAGateCancelsWithoutSplittingTheRegionsLeft) {
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    testing::CHeldLanguage held(*get_language_support(ENGLISH), "Held. Here.");
    project_->source_language_support = &held;
    show({{"A. B.", "甲。乙。"}, {"Held. Here.", "停。这里。"}, {"C. D.", "丙。丁。"}, {"E. F.", "戊。己。"}},
         {0, ALIGN_LINKED, ALIGN_LINKED, ALIGN_LINKED});
    const std::vector<CSentenceRecord> before = file_.pairs;
    testing::CDialogScript script;
    script.answer(wxID_OK);
    testing::CWhen when;
    bool busy_meanwhile = false;
    when.then([&held] { return held.arrived.is_open(); }, [&busy_meanwhile] { busy_meanwhile = wxIsBusy(); });
    bool progress_shown = false;
    testing::interrupt_when_progress_shows(when, clock, script, [&held] { held.release.open(); }, progress_shown);
    menu_answer_ = ROW_SPLIT_SENTENCES;
    view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
    set_tick_source(nullptr);
    project_->source_language_support = get_language_support(ENGLISH);
    EXPECT_TRUE(busy_meanwhile);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(script.asked, (TEXTS{"拆分句子|", "提示|确认中断当前操作？"}));
    EXPECT_EQ(held.split, (TEXTS{"A. B.", "Held. Here."}));
    EXPECT_EQ(file_.pairs, before);
    EXPECT_FALSE(file_.modified);
    EXPECT_EQ(model().row_count(), 4u);
}

// Edits posted to the window before an alignment began are handled inside the task's loop while
// the task reads the pairs where they are: a commit that would change a pair is refused and the
// editor keeps its text, one that changes nothing goes through, and the task's list lands whole.
// Interrupted there, the task leaves the editor's text to be stored afterwards.
TEST_F(SentenceAlignViewTest, EditsPostedWhileATaskReadsThePairsChangeNoneOfThemAndTheResultLandsWhole) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        // Alt+Enter at byte 5 of row 0's source (its move to the row below posted), else a new text
        // in that cell and Enter (the grid key the editor posts).
        bool split;
        bool interrupt;
        int row_meanwhile;
        std::string editor_meanwhile;
    };
    const Case cases[] = {
        {"the grid key the editor posts", {{"One.", ""}, {"Two.", "一。"}, {"", "二。"}}, false, false, 0, "Edited."},
        {"the same, the task interrupted", {{"One.", ""}, {"Two.", "一。"}, {"", "二。"}}, false, true, 0, "Edited."},
        {"Alt+Enter's move", {{"One. Two.", ""}, {"", "一。"}, {"", "二。"}}, true, false, 1, "(closed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.pairs);
        focus_cell(0, SOURCE_POSITION);
        open_editor_at(5);
        CSentenceAlignView::CAlignEditor& editor = view_->editor();
        if (c.split) {
            testing::deliver_key(editor, WXK_RETURN, false, false, true);
        } else {
            editor.SetText("Edited.");
            editor.modified = true;
            testing::deliver_key(editor, WXK_RETURN);
        }
        ASSERT_EQ(model().current_row(), 0);
        const std::vector<CSentenceRecord> before = file_.pairs;

        CManualTickSource clock(1000);
        set_tick_source(&clock);
        testing::CGate arrived;
        testing::CGate release;
        view_->task_started = [&arrived, &release](CTaskProgress&) {
            arrived.open();
            release.wait();
        };
        std::vector<CSentenceRecord> pairs_meanwhile;
        int row_meanwhile = -1;
        std::string editor_meanwhile;
        testing::CDialogScript script;
        script.answer(wxID_OK);
        testing::CWhen when;
        when.then([&arrived] { return arrived.is_open(); },
                  [&] {
                      // What the loop has not handled yet of the posted edit is handled now.
                      wxTheApp->ProcessPendingEvents();
                      pairs_meanwhile = file_.pairs;
                      row_meanwhile = model().current_row();
                      editor_meanwhile = editor.IsShown() ? text_of(editor) : "(closed)";
                      if (!c.interrupt)
                          release.open();
                  });
        bool progress_shown = false;
        if (c.interrupt)
            testing::interrupt_when_progress_shows(when, clock, script, [&release] { release.open(); }, progress_shown);
        menu_answer_ = ROW_ALIGN_ALL;
        view_->on_context_menu(view_->ClientToScreen(wxPoint(50, 50)));
        set_tick_source(nullptr);
        view_->task_started = nullptr;

        EXPECT_EQ(pairs_meanwhile, before);
        EXPECT_EQ(row_meanwhile, c.row_meanwhile);
        EXPECT_EQ(editor_meanwhile, c.editor_meanwhile);
        EXPECT_EQ(progress_shown, c.interrupt);
        if (c.interrupt) {
            EXPECT_EQ(file_.pairs, before);
            ASSERT_TRUE(view_->end_edit());
            EXPECT_EQ(file_.pairs[0].source, "Edited.");
            continue;
        }
        const std::optional<std::vector<CSentenceRecord>> aligned =
            align_region_records(before, get_all_regions(before), nullptr, align_options_word(ALIGN_RUN_OPTIONS{}));
        ASSERT_TRUE(aligned.has_value());
        EXPECT_EQ(file_.pairs, *aligned);
        EXPECT_TRUE(file_.modified);
        EXPECT_EQ(model().row_count(), aligned->size());
    }
}

TEST_F(SentenceAlignViewTest, SearchMovesToTheMatchingRow) {
    show({{"apple", "苹果"}, {"pear", "梨"}, {"Apple pie", "苹果派"}});
    EXPECT_EQ(view_->search_content(FIND_DOWN | FIND_IN_SOURCE, u"apple", std::nullopt), "");
    EXPECT_EQ(model().current_row(), 2);
    EXPECT_EQ(view_->search_content(FIND_DOWN | FIND_IN_SOURCE, u"plum", std::nullopt), CONTENT_NOT_FOUND);
    EXPECT_EQ(model().current_row(), 2);
    EXPECT_EQ(view_->search_content(FIND_DOWN | FIND_WRAP_AROUND, u"apple", std::nullopt), CONTENT_NOT_FOUND);
}

// The expression engine gives up on the long second row: the third row's match lies past rows that
// were not searched, so the find says why instead of moving there or saying "not found".
TEST_F(SentenceAlignViewTest, SearchSaysWhenTheExpressionEngineGaveUp) {
    // The "c" after the run of a's makes the engine search row 1, where it backtracks without end.
    show({{"x", "甲"}, {std::string(200, 'a') + "bc", "乙"}, {"aac", "丙"}});
    std::optional<TEXT_REGEX> expression;
    ASSERT_TRUE(compile_find_pattern(FIND_REGEX, u"(a+)+c", expression));
    view_->select_row(0);
    EXPECT_EQ(view_->search_content(FIND_REGEX | FIND_DOWN | FIND_IN_SOURCE, u"(a+)+c", expression),
              REGEX_SEARCH_ERROR);
    EXPECT_EQ(model().current_row(), 0);
}

TEST_F(SentenceAlignViewTest, MarkIconsAndWrappedRowsOnScreen) {
    show({{"A short sentence.", "短句。"},
          {"A much longer sentence that runs on and on so that it has to wrap inside its cell at least once, "
           "which makes the row taller than the others.",
           "一个很长的句子，一直写下去，在单元格里至少要换一次行，所以这一行比其他行高。"},
          {"Confirmed.", "确认。"},
          {"Error.", "错误。"}},
         {ALIGN_LINKED, 0, ALIGN_CONFIRMED | ALIGN_ERROR, ALIGN_ERROR});
    frame_->SetSize(900, 500);
    testing::pump_events();
    EXPECT_GT(model().get_row_height(1), model().get_row_height(0));
    // Without a font cache the cells are drawn in the interface font: it draws every character shown.
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (const CSentenceRecord& record : file_.pairs) {
        EXPECT_EQ(testing::missing_glyphs(font, wxString::FromUTF8(record.source + record.target)), std::u32string());
    }
    EXPECT_EQ(testing::labels_missing_glyphs(*view_), TEXTS{});
    const std::filesystem::path shot = testing::save_screenshot(*view_, "align_grid_marks");
    EXPECT_FALSE(shot.empty());
}

}  // namespace
}  // namespace qelt
