// The problem list of the quality-check window changes its rows in place from one unit's problems
// to the next: after every change it must show what a list made afresh for the same problems shows,
// whatever the user did to it before (a group folded, a line picked, the list scrolled).

#include "searchview/qa_panel.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dataview.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid_resources.h"
#include "project/project_file.h"
#include "search/qa_checks.h"
#include "textcore/utf8.h"
#include "testing/cell_ink.h"
#include "testing/frame_wait.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// Plain values that copy freely out of the brace lists of the step tables; collection_of makes the
// problem objects from them, one for each entry.
struct PROBLEM {
    std::uint32_t code;
    std::u16string message;
    std::u16string detail;
};

// Keeps the order given. An empty list gives an empty collection, but the tests pass a null
// pointer to the panel in that case.
CQAProblemCollection collection_of(const std::vector<PROBLEM>& problems) {
    CQAProblemCollection collection;
    for (const PROBLEM& problem : problems)
        collection.problems.push_back(std::make_unique<CSimpleQAProblem>(problem.code, problem.message, problem.detail));
    return collection;
}

// A row as the toolkit's view holds it: its depth, its two texts and whether it shows its lines.
struct SHOWN_ROW {
    // 0 for a group's header, 1 for a problem line below it.
    int depth;
    std::string reason;
    std::string suggestion;
    // False on a line, which has no children to open; on a header, false means that the group is
    // folded.
    bool expanded;
    bool operator==(const SHOWN_ROW&) const = default;
};

// Google Test prints a mismatching row with this. An open header "X" comes out as "0 [X] [] open".
std::ostream& operator<<(std::ostream& out, const SHOWN_ROW& row) {
    return out << row.depth << " [" << row.reason << "] [" << row.suggestion << "]" << (row.expanded ? " open" : "");
}

std::string text_at(GtkTreeModel* model, GtkTreeIter* iter, int column) {
    // The value must start zeroed, because the model call gives it its type and content. The text
    // is copied before the unset frees the string; a null or a non-string value reads as empty.
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(model, iter, column, &value);
    std::string text = G_VALUE_HOLDS_STRING(&value) && g_value_get_string(&value) ? g_value_get_string(&value) : "";
    g_value_unset(&value);
    return text;
}

// Walks the model depth first, a parent before its children, which is the order rows_of builds.
// The lines of a folded group are still in the model and so still listed; the fold shows only in
// the header's expanded flag.
void add_rows(GtkTreeView* view, GtkTreeModel* model, GtkTreeIter* parent, int depth, std::vector<SHOWN_ROW>& rows) {
    GtkTreeIter iter;
    // A null parent means the top level. With no children the first call returns false and nothing
    // is added. The recursion has an iterator of its own, so this one is still valid for the step
    // to the next sibling.
    for (bool more = gtk_tree_model_iter_children(model, &iter, parent); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
        // The caller owns this path, hence the free below once the expanded state has been read.
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        rows.push_back({depth, text_at(model, &iter, 0), text_at(model, &iter, 1),
                        gtk_tree_view_row_expanded(view, path) != FALSE});
        gtk_tree_path_free(path);
        add_rows(view, model, &iter, depth + 1, rows);
    }
}

std::vector<SHOWN_ROW> shown_rows(wxDataViewCtrl& list) {
    GtkTreeView* view = GTK_TREE_VIEW(list.GtkGetTreeView());
    std::vector<SHOWN_ROW> rows;
    add_rows(view, gtk_tree_view_get_model(view), nullptr, 0, rows);
    return rows;
}

// What a list shows of the lines: each group's header, open, with its lines below it.
std::vector<SHOWN_ROW> rows_of(const std::vector<QA_PROBLEM_ITEM>& lines) {
    std::vector<SHOWN_ROW> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A header is added wherever the group differs from that of the line before, so the lines
        // of one group must stand together. Lines of groups 1, 1, 4 give header, line, line,
        // header, line. The test for the first line comes first, as it has no predecessor to read.
        if (i == 0 || lines[i].group != lines[i - 1].group) {
            for (const QA_PROBLEM_GROUP& group : QA_PROBLEM_GROUPS) {
                if (group.id == lines[i].group) rows.push_back({0, std::string(group.header), "", true});
            }
        }
        rows.push_back({1, wide_to_utf8(lines[i].reason), wide_to_utf8(lines[i].suggestion), false});
    }
    return rows;
}

// The list's pixels as they are on the screen.
wxImage shown_pixels(wxDataViewCtrl& list) {
    // The pixels are read through the top-level window's client area, so the list's screen
    // position is turned into that window's coordinates first.
    wxWindow& frame = *wxGetTopLevelParent(&list);
    const wxRect rect(frame.ScreenToClient(list.GetScreenPosition()), list.GetSize());
    wxBitmap bitmap(rect.GetSize());
    {
        // The memory DC lives in a block of its own so that it lets go of the bitmap before the
        // bitmap is converted to an image.
        wxMemoryDC memory(bitmap);
        wxClientDC screen(&frame);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.ConvertToImage();
}

// How many times the toolkit's view of a list has drawn itself.
class CDrawCount {
public:
    explicit CDrawCount(wxDataViewCtrl& list) : view_(list.GtkGetTreeView()) {
        // The signal keeps the address of draws_, so the object must stay where it is; that is why
        // copying is deleted.
        handler_ = g_signal_connect(view_, "draw", G_CALLBACK(on_draw), &draws_);
    }
    CDrawCount(const CDrawCount&) = delete;
    CDrawCount& operator=(const CDrawCount&) = delete;
    // Must run while the view still exists, so a counter has to go out of scope before its window
    // is destroyed.
    ~CDrawCount() { g_signal_handler_disconnect(view_, handler_); }

    // Returns the draws since the last call and starts again from zero.
    int take() { return std::exchange(draws_, 0); }

private:
    static gboolean on_draw(GtkWidget*, cairo_t*, gpointer draws) {
        ++*static_cast<int*>(draws);
        // FALSE lets the signal go on to the view's own drawing; TRUE would end it here and leave
        // the list unpainted.
        return FALSE;
    }

    GtkWidget* view_;
    gulong handler_ = 0;
    int draws_ = 0;
};

// What a step does to the list before its problems change. The one-frame test acts on PICK_A_LINE
// alone; another value in its table would do nothing.
enum class BEFORE { NOTHING, FOLD_FIRST_GROUP, PICK_A_LINE, SCROLL_DOWN };

class QAPanelTest : public ::testing::Test {
protected:
    QAPanelTest() { grid::create_grid_resources(); }

    // A window of a fixed size holding a panel.
    // Side by side, so that neither hides the other on the screen.
    CQAPanel& new_panel(wxFrame*& frame, int x) {
        // The panel is a child of the frame handed back, so destroying the frame destroys the
        // panel too. At 600 wide, windows at x 0 and 620 leave a gap of 20 pixels.
        frame = new wxFrame(nullptr, wxID_ANY, "problems", wxPoint(x, 0), wxSize(600, 450));
        auto* panel = new CQAPanel(frame, *project);
        frame->Show();
        testing::pump_events();
        return *panel;
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
};

// One panel goes through all the steps, so each starts from what the one before left and their
// order matters. A second panel, new in each step, gives the picture to compare with.
TEST_F(QAPanelTest, AfterEachChangeTheProblemListShowsWhatAFreshListShows) {
    // The same mask goes to both panels and to group_qa_problems, so the shown and the expected
    // lines are filtered alike.
    const QA_OPTION_BITS all = 0xFFFF;
    std::vector<PROBLEM> many;
    // All of one code, so they fall into one group; the scrolling step after them needs a list
    // longer than its window.
    for (int n = 0; n < 40; ++n) many.push_back({QA_NUMBER, u"数字 " + utf8_to_wide_replacing(std::to_string(n)), u""});
    const struct {
        const char* what;
        BEFORE before;
        std::vector<PROBLEM> problems;
    } steps[] = {
        {"first unit", BEFORE::NOTHING, {{QA_NUMBER, u"数字12不对", u"应为13"}}},
        {"the same kinds, other texts", BEFORE::NOTHING, {{QA_NUMBER, u"数字7不对", u"应为8"}}},
        {"the same lines", BEFORE::NOTHING, {{QA_NUMBER, u"数字7不对", u"应为8"}}},
        {"a line more", BEFORE::NOTHING, {{QA_NUMBER, u"数字7不对", u"应为8"}, {QA_CODE, u"代码缺少", u""}}},
        {"another group, fewer lines", BEFORE::NOTHING, {{QA_TERM, u"术语\"a\"未正确翻译。", u"对应的译文为\"甲\"。"}}},
        {"more groups",
         BEFORE::NOTHING,
         {{QA_UNTRANSLATED, u"未翻译", u""},
          {QA_TERM, u"术语\"b\"未正确翻译。", u"对应的译文为\"乙\"。"},
          {QA_NUMBER, u"数字3不对", u""},
          {QA_PAIRED_MARK, u"括号'('不匹配", u""}}},
        {"a folded group", BEFORE::FOLD_FIRST_GROUP, {{QA_TERM, u"术语\"c\"未正确翻译。", u""}, {QA_NUMBER, u"数字4不对", u""}}},
        {"fewer groups", BEFORE::NOTHING, {{QA_UNTRANSLATED, u"未翻译", u""}}},
        {"no problems", BEFORE::NOTHING, {}},
        {"problems again", BEFORE::NOTHING, {{QA_PAIRED_MARK, u"括号'('不匹配", u""}, {QA_LENGTH, u"译文过长", u"比例3.0"}}},
        {"a picked line", BEFORE::PICK_A_LINE, {{QA_PAIRED_MARK, u"括号'['不匹配", u""}, {QA_LENGTH, u"译文过长", u"比例3.0"}}},
        {"more lines than the list shows", BEFORE::NOTHING, many},
        {"a scrolled list", BEFORE::SCROLL_DOWN, {{QA_NUMBER, u"数字5不对", u""}}},
    };
    wxFrame* frame = nullptr;
    CQAPanel& panel = new_panel(frame, 0);
    wxDataViewCtrl& list = panel.problem_list();
    for (const auto& [what, before, problems] : steps) {
        SCOPED_TRACE(what);
        const std::vector<SHOWN_ROW> rows = shown_rows(list);
        if (before == BEFORE::FOLD_FIRST_GROUP) {
            ASSERT_FALSE(rows.empty());
            // rows_of expects every header open, so a fold that outlived the change would fail the
            // row comparison.
            list.Collapse(list.GetTopItem());
        } else if (before == BEFORE::PICK_A_LINE) {
            ASSERT_GE(rows.size(), 2u);
            wxDataViewItemArray groups;
            // An invalid item stands for the root, whose children are the groups.
            list.GetModel()->GetChildren(wxDataViewItem(), groups);
            wxDataViewItemArray lines;
            list.GetModel()->GetChildren(groups[0], lines);
            list.Select(lines[0]);
        } else if (before == BEFORE::SCROLL_DOWN) {
            wxDataViewItemArray groups;
            list.GetModel()->GetChildren(wxDataViewItem(), groups);
            wxDataViewItemArray lines;
            list.GetModel()->GetChildren(groups[0], lines);
            // A leftover scroll position is not part of SHOWN_ROW; only the pixel comparison below
            // can find it.
            list.EnsureVisible(lines.back());
        }
        testing::pump_events();
        const CQAProblemCollection collection = collection_of(problems);
        // The collection is declared outside the call because the fresh panel is given the same
        // one further down.
        panel.show_problems(problems.empty() ? nullptr : &collection, all);
        testing::pump_events();
        const std::vector<QA_PROBLEM_ITEM> lines =
            problems.empty() ? std::vector<QA_PROBLEM_ITEM>{} : group_qa_problems(collection, all);
        EXPECT_EQ(panel.shown_problems(), lines);
        EXPECT_EQ(shown_rows(list), rows_of(lines));
        // The line picked before the change must not stay selected, nor pass its selection to a
        // row that took its place.
        EXPECT_EQ(list.GetSelectedItemsCount(), 0);
        const wxImage shown = shown_pixels(list);

        wxFrame* fresh_frame = nullptr;
        CQAPanel& fresh = new_panel(fresh_frame, 620);
        fresh.show_problems(problems.empty() ? nullptr : &collection, all);
        testing::pump_events();
        // The fresh list is checked against the expected rows too; otherwise two lists wrong in
        // the same way would pass the pixel comparison.
        EXPECT_EQ(shown_rows(fresh.problem_list()), rows_of(lines));
        EXPECT_TRUE(testing::same_pixels(shown, shown_pixels(fresh.problem_list())));
        fresh_frame->Destroy();
        // Destroying a frame only queues its deletion; handling the events here removes it before
        // the next step opens another at the same place.
        testing::pump_events();
    }
    frame->Destroy();
    testing::pump_events();
}

// Rows that come or go make the toolkit's view draw the whole list in the frame that shows them,
// and the list itself asks for its whole redraw at its next idle time: the list is drawn once,
// not again a frame later.
TEST_F(QAPanelTest, RowsThatComeOrGoDrawTheListInOneFrame) {
    const QA_OPTION_BITS all = 0xFFFF;
    // Each step changes the number of rows, headers included: from 2 at the start to 3, 2, 4, 2,
    // 0, 2 and 3. A step that only changed texts would not test what happens when rows come or go.
    const struct {
        const char* what;
        BEFORE before;
        std::vector<PROBLEM> problems;
    } steps[] = {
        {"a line more", BEFORE::NOTHING, {{QA_NUMBER, u"数字7不对", u"应为8"}, {QA_NUMBER, u"数字9不对", u""}}},
        {"a line fewer", BEFORE::NOTHING, {{QA_NUMBER, u"数字7不对", u"应为8"}}},
        {"a group more", BEFORE::NOTHING, {{QA_TERM, u"术语\"a\"未正确翻译。", u""}, {QA_NUMBER, u"数字7不对", u""}}},
        {"a group fewer, another group", BEFORE::NOTHING, {{QA_PAIRED_MARK, u"括号'('不匹配", u""}}},
        {"no problems", BEFORE::NOTHING, {}},
        {"problems again", BEFORE::NOTHING, {{QA_LENGTH, u"译文过长", u"比例3.0"}}},
        {"a picked line", BEFORE::PICK_A_LINE, {{QA_NUMBER, u"数字4不对", u""}, {QA_NUMBER, u"数字5不对", u""}}},
    };
    wxFrame* frame = nullptr;
    CQAPanel& panel = new_panel(frame, 0);
    wxDataViewCtrl& list = panel.problem_list();
    const CQAProblemCollection first = collection_of({{QA_NUMBER, u"数字12不对", u"应为13"}});
    panel.show_problems(&first, all);
    testing::pump_events();
    {
        // The block ends the counter before the frame is destroyed, while the view can still be
        // disconnected from.
        CDrawCount draws(list);
        testing::CFrameWait frames(*frame);
        for (const auto& [what, before, problems] : steps) {
            SCOPED_TRACE(what);
            if (before == BEFORE::PICK_A_LINE) {
                wxDataViewItemArray groups;
                list.GetModel()->GetChildren(wxDataViewItem(), groups);
                // The step before must have left a group with a line; stopping here avoids
                // indexing an empty array.
                ASSERT_FALSE(groups.empty());
                wxDataViewItemArray lines;
                list.GetModel()->GetChildren(groups[0], lines);
                ASSERT_FALSE(lines.empty());
                list.Select(lines[0]);
            }
            testing::CFrameWait::rest();
            // Throws away the draws caused by the selection or by the previous step, so that the
            // count below belongs to this change alone.
            draws.take();
            const CQAProblemCollection collection = collection_of(problems);
            panel.show_problems(problems.empty() ? nullptr : &collection, all);
            frames.next_frame();
            // Exactly one: 0 would mean that the new rows were not drawn in this frame, 2 that the
            // list was drawn twice. The second count, after a rest, catches a redraw that comes
            // late.
            EXPECT_EQ(draws.take(), 1) << "in the frame that shows the new rows";
            testing::CFrameWait::rest();
            EXPECT_EQ(draws.take(), 0) << "in the frames after it";
        }
    }
    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
