// The "项目记忆库" page under the real toolkit: edits, sorting and find as tasks, deleting and
// clearing after a question, and the page's keys and menu.
#include "projectview/project_memory_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tick_source.h"
#include "grid/grid_editor_model.h"
#include "grid/grid_header_ctrl.h"
#include "project/project_file.h"
#include "projectview/memory_view_rows.h"
#include "projectview/page_grid_steps.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/progress_window.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Gives each test its own project with six records and a page showing them. The sources are
// deliberately out of alphabetical order, so a sort visibly moves rows, and row n starts on record
// n.
class ProjectMemoryViewTest : public ::testing::Test {
protected:
    ProjectMemoryViewTest() {
        std::uint32_t key = 1;
        for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
                 {"delta river", "三角洲河流"}, {"alpha bridge", "甲桥"}, {"echo road", "回声路"},
                 {"charlie tower", "丙塔"}, {"bravo gate", "乙门"}, {"foxtrot hill", "狐步山"}})
            project->memory.add_record(key++, source, target, "");
        project->clear_all_modified();
        frame->SetClientSize(900, 400);
        frame->Show();
        view = new CProjectTranslationMemoryView(frame, *project);
        view->SetSize(frame->GetClientSize());
        menu = std::make_unique<testing::CRowMenuScript>(*view);
        testing::pump_events();
    }
    ~ProjectMemoryViewTest() override {
        // A test may have installed a clock that lived in its body and is gone by now, so it is
        // taken out before any more events run.
        set_tick_source(nullptr);
        frame->Destroy();
        testing::pump_events();
    }

    // Follows the row to its record and reads the stored text, so it shows both a wrong mapping
    // and a wrong edit.
    std::string shown(std::size_t row, std::uint32_t column) {
        return memory_cell_text(project->memory, view->record_of_row(row), column);
    }
    std::vector<std::string> shown_sources() {
        std::vector<std::string> sources;
        for (std::size_t row = 0; row < view->row_count(); ++row) sources.push_back(shown(row, MEMORY_COLUMN_SOURCE));
        return sources;
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "项目记忆库");
    CProjectTranslationMemoryView* view = nullptr;
    std::unique_ptr<testing::CRowMenuScript> menu;
};

TEST_F(ProjectMemoryViewTest, ShowsEveryRecordWithItsNumber) {
    ASSERT_EQ(view->row_count(), 6u);
    grid::CGridColumn* number = view->model().find_column(MEMORY_COLUMN_NUMBER);
    // The number counts from 1, so row 5 shows "6".
    EXPECT_EQ(number->get_cell_text(view->model().data_source(), 5, true), u"6");
    grid::CGridColumn* target = view->model().find_column(MEMORY_COLUMN_TARGET);
    EXPECT_EQ(target->get_cell_text(view->model().data_source(), 0, true), u"三角洲河流");
    EXPECT_EQ(view->model().current_row(), 0);
    testing::save_screenshot(*frame, "project_memory_view");
}

// The hidden page is readied a bounded number of steps and stays hidden, so the idle passes that
// run them come to an end.
TEST_F(ProjectMemoryViewTest, ReadyingTheHiddenPageEndsAndNeverShowsIt) {
    view->Hide();
    // Counts the calls, including the last one, which returns false; the cap of 100 ends the loop
    // if the page never finishes. For a body 350 pixels high the limit below is 1 + (350 + 159) /
    // 160 = 4.
    int steps = 1;
    while (view->prepare_step() && steps < 100) ++steps;
    // The header, then a band of rows a step over the body's height.
    EXPECT_LE(steps, 1 + (view->body().GetClientSize().y + 159) / 160);
    // More than one step shows that there was work to do and that it was split up.
    EXPECT_GT(steps, 1);
    EXPECT_FALSE(view->prepare_step());
    EXPECT_FALSE(view->IsShown());
    view->Show();
    testing::pump_events();
    EXPECT_EQ(view->row_count(), 6u);
}

// Each open of the page shows the records in the memory's order, whatever the page or anything
// else did to the rows or the records since the last open.
TEST_F(ProjectMemoryViewTest, OpeningAgainShowsEveryRecordInTheMemorysOrder) {
    // Reads the records anew at each call, so the expected order includes whatever the case has
    // just changed.
    const auto memory_order = [&] {
        std::vector<std::string> sources;
        for (std::size_t record = 0; record < project->memory.records.size(); ++record)
            sources.push_back(memory_cell_text(project->memory, record, MEMORY_COLUMN_SOURCE));
        return sources;
    };
    struct Case {
        const char* name;
        std::function<void()> before_open;
    };
    // The cases run one after another on the same project and their changes add up. An ASSERT
    // inside one of these lambdas leaves the lambda only, not the test.
    const Case cases[] = {
        {"nothing", [] {}},
        {"sorted on the page", [&] { ASSERT_TRUE(view->sort_by(MEMORY_COLUMN_SOURCE)); }},
        {"rows deleted on a sorted page",
         [&] {
             // Sorting and then deleting leaves the page with both another order and fewer rows
             // than it opened with.
             ASSERT_TRUE(view->sort_by(MEMORY_COLUMN_TARGET));
             testing::select_rows(*view, {0});
             testing::CDialogScript dialogs;
             dialogs.answer(wxID_YES);
             view->delete_selected_records();
         }},
        {"a record added elsewhere", [&] { project->memory.add_record(100, "golf lake", "高尔夫湖", ""); }},
        {"a record deleted elsewhere", [&] { project->memory.delete_record(2); }},
        {"the records reordered elsewhere",
         [&] { std::reverse(project->memory.records.begin(), project->memory.records.end()); }},
        {"a record replaced elsewhere",
         [&] { project->memory.replace_records({{1, {"hotel square", "酒店广场"}}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the page back in step with the memory after the previous case; the second
        // reset_rows is the opening under test.
        view->reset_rows();
        c.before_open();
        view->reset_rows();
        EXPECT_EQ(shown_sources(), memory_order());
        EXPECT_EQ(view->model().current_row(), 0);
    }
}

TEST_F(ProjectMemoryViewTest, EditsAreStoredTrimmedOrRefused) {
    testing::CDialogScript dialogs;
    // The outer spaces go and the three inner ones shrink to one, giving "alpha bridges".
    EXPECT_TRUE(testing::type_into_cell(*view, 1, MEMORY_COLUMN_SOURCE, "  alpha   bridges  "));
    EXPECT_EQ(shown(1, MEMORY_COLUMN_SOURCE), "alpha bridges");
    EXPECT_TRUE(project->memory.modified);
    EXPECT_TRUE(project->modified);

    dialogs.answer(wxID_OK);
    // Blank text is nothing once trimmed, so it is refused like an empty source.
    EXPECT_FALSE(testing::type_into_cell(*view, 2, MEMORY_COLUMN_SOURCE, "   "));
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目记忆库|原文为空。"}));
    EXPECT_EQ(shown(2, MEMORY_COLUMN_SOURCE), "echo road");
    // The refused editor stays open; leaving the page drops what was typed.
    ASSERT_NE(view->editor_model().open_editor(), nullptr);
    view->deactivate();
    EXPECT_EQ(view->editor_model().open_editor(), nullptr);
    // Succeeds because deactivate has dropped the refused text; there is nothing left to store.
    EXPECT_TRUE(view->end_edit());
    EXPECT_EQ(shown(2, MEMORY_COLUMN_SOURCE), "echo road");
}

TEST_F(ProjectMemoryViewTest, EscapeLeavesTheCellWithoutKeepingTheEdit) {
    auto* editor = testing::open_cell_with_f2(*view, 4, MEMORY_COLUMN_TARGET);
    ASSERT_NE(editor, nullptr);
    // Replaces the whole text, so an edit kept by mistake would read 不要 in place of 乙门.
    editor->SelectAll();
    editor->WriteText(wxString::FromUTF8("不要"));
    testing::send_key(*editor, WXK_ESCAPE);
    EXPECT_TRUE(view->end_edit());
    EXPECT_EQ(shown(4, MEMORY_COLUMN_TARGET), "乙门");
    EXPECT_FALSE(project->memory.modified);
}

// After the sort a row number is no longer a record number: row 1 is "bravo gate", record 4, and
// row 4 is "echo road", record 2. Deletion has to translate the rows and then correct the
// remaining ones; "foxtrot hill", once record 5, cannot keep that index in a memory of four.
TEST_F(ProjectMemoryViewTest, DeletingSelectedRowsAfterASortKeepsEveryOtherRowOnItsRecord) {
    ASSERT_TRUE(view->sort_by(MEMORY_COLUMN_SOURCE));
    EXPECT_EQ(shown_sources(), (std::vector<std::string>{"alpha bridge", "bravo gate", "charlie tower", "delta river",
                                                         "echo road", "foxtrot hill"}));
    std::vector<std::pair<std::string, std::string>> before;
    for (std::size_t row = 0; row < view->row_count(); ++row)
        before.emplace_back(shown(row, MEMORY_COLUMN_SOURCE), shown(row, MEMORY_COLUMN_TARGET));

    testing::select_rows(*view, {1, 4});
    // The selection is made once, so both refusals must leave it intact for the round that answers
    // Yes.
    for (const int answer : {wxID_NO, wxID_CANCEL, wxID_YES}) {
        SCOPED_TRACE(answer);
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        view->delete_selected_records();
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目记忆库|确认删除所选的记录?"}));
        EXPECT_EQ(view->row_count(), answer == wxID_YES ? 4u : 6u);
    }
    // The higher index goes first. Erasing 1 first would shift the list, and 4 would then mean
    // "foxtrot hill".
    before.erase(before.begin() + 4);
    before.erase(before.begin() + 1);
    for (std::size_t row = 0; row < view->row_count(); ++row) {
        EXPECT_EQ(shown(row, MEMORY_COLUMN_SOURCE), before[row].first);
        EXPECT_EQ(shown(row, MEMORY_COLUMN_TARGET), before[row].second);
    }
    EXPECT_EQ(project->memory.records.size(), 4u);
    EXPECT_TRUE(project->modified);
    // No current row and no selection remain, so a repeated delete has no rows to act on.
    EXPECT_EQ(view->model().current_row(), -1);
    EXPECT_TRUE(view->model().selection()->selected.empty());
}

// A second sort by the same column keeps the direction; it does not reverse the rows.
TEST_F(ProjectMemoryViewTest, SortingByTargetTwiceGivesOneOrder) {
    ASSERT_TRUE(view->sort_by(MEMORY_COLUMN_TARGET));
    const std::vector<std::string> once = shown_sources();
    ASSERT_TRUE(view->sort_by(MEMORY_COLUMN_TARGET));
    EXPECT_EQ(shown_sources(), once);
    // The number and note titles sort nothing.
    EXPECT_FALSE(view->sort_by(MEMORY_COLUMN_NOTE));
}

// A click on a column's title sorts by that column, as the sort command does.
TEST_F(ProjectMemoryViewTest, ClickingTheSourceTitleSortsTheRows) {
    const grid::CHeaderSection* source = view->model().header.find_section(MEMORY_COLUMN_SOURCE);
    ASSERT_NE(source, nullptr);
    // Header coordinates: 10 pixels inside the section's left edge and, below, 5 above the
    // header's lower edge.
    const int x = source->rect.left + 10;
    const int y = view->model().header.height() - 5;
    grid::CGridHeaderCtrl& header = view->header();
    // Motion, press and release arrive in the order a real click sends them.
    testing::send_mouse(header, wxEVT_MOTION, x, y);
    testing::send_mouse(header, wxEVT_LEFT_DOWN, x, y);
    testing::send_mouse(header, wxEVT_LEFT_UP, x, y);
    EXPECT_EQ(shown_sources(), (std::vector<std::string>{"alpha bridge", "bravo gate", "charlie tower", "delta river",
                                                         "echo road", "foxtrot hill"}));
}

// A sort that takes long shows the progress window; cancelling keeps the rows as they were.
TEST_F(ProjectMemoryViewTest, LongSortShowsProgressAndCancelKeepsTheOrder) {
    // This clock moves only when the test advances it, so the delay before the progress window
    // does not depend on the machine's speed.
    CManualTickSource clock{1000};
    set_tick_source(&clock);
    testing::CGate held;
    // Holds the task at its start. Six records would otherwise be sorted long before a progress
    // window was due.
    view->task_started = [&](CTaskProgress&) { held.wait(); };
    testing::CWhen when;
    testing::CDialogScript dialogs;
    dialogs.answer(wxID_YES);  // "interrupt?"
    bool shown_progress = false;
    // The first function is the condition, the second what to do once it holds. Each check of the
    // condition advances the clock by the full delay, which makes the window due.
    when.then(
        [&] {
            clock.advance(widgets::progress_show_delay_ms);
            return testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            shown_progress = true;
            // The cancel comes before the gate opens, so the released task finds the stop already
            // requested; the other way round the sort might finish first.
            testing::cancel_shown_progress();
            held.open();
        });
    const std::vector<std::string> before = shown_sources();
    // A cancelled sort reports false, and the rows compared below have not moved.
    EXPECT_FALSE(view->sort_by(MEMORY_COLUMN_SOURCE));
    EXPECT_TRUE(shown_progress);
    EXPECT_EQ(shown_sources(), before);
}

TEST_F(ProjectMemoryViewTest, FindOpensTheFoundRowOrSaysNothingWasFound) {
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"nowhere", std::nullopt),
              "找不到指定的内容。");
    // 丙塔 belongs to "charlie tower", the fourth record, hence row 3 for both the page and its
    // editor.
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_TARGET, u"丙塔", std::nullopt), "");
    EXPECT_EQ(view->model().current_row(), 3);
    grid::CGridInplaceEditor* editor = view->editor_model().open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->row, 3);
}

// The find held at a gate as a task: the progress window shows after 300 ms of the test's clock,
// and a confirmed cancel says nothing and leaves the current row and the open cell as they were,
// though the row it would have found ("foxtrot hill") lies below.
TEST_F(ProjectMemoryViewTest, FindHeldAtAGateShowsProgressAndCancelLeavesTheRowAndTheOpenCell) {
    wxTextCtrl* open = testing::open_cell_with_f2(*view, 2, MEMORY_COLUMN_TARGET);
    ASSERT_NE(open, nullptr);
    // Kept to compare with the editor's text after the cancelled find.
    const wxString open_text = open->GetValue();
    CManualTickSource clock{1000};
    set_tick_source(&clock);
    testing::CGate held;
    bool stop_seen_at_release = false;
    view->task_started = [&](CTaskProgress& progress) {
        held.wait();
        // Read after the wait, so it proves that the stop request was already in place when the
        // find was let go.
        stop_seen_at_release = progress.stop_requested();
    };
    testing::CWhen when;
    testing::CDialogScript dialogs;
    bool shown_progress = false;
    testing::interrupt_when_progress_shows(when, clock, dialogs, [&] { held.open(); }, shown_progress);
    // Empty although nothing was found: a cancelled find must not claim that the text is missing.
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"hill", std::nullopt), "");
    EXPECT_TRUE(shown_progress);
    EXPECT_TRUE(stop_seen_at_release);
    EXPECT_EQ(view->model().current_row(), 2);
    // Compares the control itself, so closing the cell and opening a new editor on it would fail
    // too.
    ASSERT_EQ(dynamic_cast<wxTextCtrl*>(view->editor_model().open_editor()), open);
    EXPECT_EQ(open->GetValue(), open_text);
    EXPECT_TRUE(open->IsShown());

    // Let go on, the same find opens the row it finds.
    set_tick_source(nullptr);
    // Removes the hook, and with the clock reset above the second find runs as it would for a
    // user.
    view->task_started = {};
    EXPECT_EQ(view->search_content(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"hill", std::nullopt), "");
    // "foxtrot hill" is the last record, so the find does move the row when it is not cancelled.
    EXPECT_EQ(view->model().current_row(), 5);
}

TEST_F(ProjectMemoryViewTest, RowMenuDeletesOrClearsAfterAskingAndNeverShowsOnAnEmptyMemory) {
    testing::select_rows(*view, {0});
    // Both openings of the menu choose clearing; the first is answered No and the second Yes, so
    // the memory survives exactly one of them.
    menu->answers = {CProjectTranslationMemoryView::ID_CLEAR_MEMORY, CProjectTranslationMemoryView::ID_CLEAR_MEMORY};
    // The keyboard opens the menu as the right button does.
    for (const int answer : {wxID_NO, wxID_YES}) {
        testing::CDialogScript dialogs;
        dialogs.answer(answer);
        testing::send_key(view->body(), WXK_F10, true);
        EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"项目记忆库|清除项目记忆库中的所有记录?"}));
    }
    ASSERT_EQ(menu->menus.size(), 2u);
    EXPECT_EQ(menu->menus[1], (std::vector<std::string>{"删除记录", "-", "清除记忆库"}));
    EXPECT_EQ(project->memory.records.size(), 0u);
    EXPECT_EQ(view->row_count(), 0u);
    EXPECT_EQ(view->model().current_row(), -1);
    // With no records left, neither the menu key nor the direct call may add a third menu to the
    // two recorded.
    testing::send_key(view->body(), WXK_WINDOWS_MENU);
    view->show_row_menu(wxDefaultPosition);
    EXPECT_EQ(menu->menus.size(), 2u);
}

}  // namespace
}  // namespace qelt
