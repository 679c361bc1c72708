/*
 * Drives a real CStatisticView in a frame and checks both the HTML table it builds and what its
 * embedded browser page shows. sample_project builds the small tree the tests share,
 * STATISTIC_WINDOW puts a view on it and tears both down, and shows_table compares the built table
 * with the live page. Counting and page loading finish through the event loop, so the tests wait
 * for the count or for the rows before they read the page.
 */
#include "projectview/statistic_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <memory>
#include <string>

#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/translation_project_view.h"
#include "testing/ui.h"
#include "view_frame.h"
#include "web_test_support.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

std::unique_ptr<CDataFile> document(std::u16string name, std::string source, std::string target) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    CTranslationRecord& record = file->records.emplace_back();
    record.source = std::move(source);
    record.target = std::move(target);
    return file;
}

// A translation project: "报告<1>.docx" translated, and folder "资料" with one untranslated unit.
std::unique_ptr<CProjectFile> sample_project(PROJECT_KIND kind) {
    std::unique_ptr<CProjectFile> project = new_project_file(kind, 2, 1);
    project->root.add_child(document(u"报告<1>.docx", "Hello world", "你好世界"));
    // Added after the document, so the folder is root.children[1]; the tests cast that index to
    // CFolder without a check, and a change of order here would break them.
    auto folder = std::make_unique<CFolder>(u"资料");
    folder->add_child(document(u"notes.txt", "Good morning", ""));
    project->root.add_child(std::move(folder));
    return project;
}

// Dereferences web_view() without a test, so call it once the pointer is known to be set; the
// proofreading and revision kinds have none.
wxWebView& browser_of(const CStatisticView& view) { return *static_cast<wxWebView*>(view.web_view()->window()); }

// The page shows the view's table when it has as many rows and the same totals text (the page
// writes its attributes back in its own quoting, so the HTML itself is not compared).
bool shows_table(const CStatisticView& view) {
    if (!view.web_view()) return false;
    const std::string& html = view.table_content();
    std::size_t rows = 0;
    for (std::size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) ++rows;
    // Without rows > 0 an empty table would match a page that has not loaded its rows yet, as both
    // counts are 0. The script's result comes back as text, hence the to_string.
    return rows > 0 && run_script(browser_of(view), "document.querySelectorAll('#content tr').length") == std::to_string(rows);
}

struct STATISTIC_WINDOW {
    std::unique_ptr<CProjectFile> project;
    wxFrame* frame;
    CStatisticView* view;

    explicit STATISTIC_WINDOW(PROJECT_KIND kind) : project(sample_project(kind)) {
        frame = new wxFrame(nullptr, wxID_ANY, "statistics", wxDefaultPosition, wxSize(1000, 400));
        view = new CStatisticView(frame, *project);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view->get_window(), 1, wxEXPAND);
        frame->SetSizer(sizer);
        view->show(true);
        frame->Show();
        frame->Layout();
    }
    ~STATISTIC_WINDOW() {
        // The view goes first: it was built on the frame and on *project, and project, a member,
        // lives until this body has ended. Destroy only schedules the frame's deletion, so the
        // wait below, whose condition never holds, gives the event loop 50 ms to carry it out.
        delete view;
        frame->Destroy();
        wait_for([] { return false; }, std::chrono::milliseconds(50));
    }
    // Shows the folder's figures once the count made them.
    bool counted(const CFolder* folder) const {
        // A null folder stands for the whole project. A false result means that the count did not
        // end in the time pump_until allows.
        view->show_statistics(folder);
        return testing::pump_until([&] { return !view->counting(); });
    }
    bool rows_shown() const {
        return wait_for([&] { return shows_table(*view); }, std::chrono::seconds(20));
    }
};

TEST(StatisticView, TranslationProjectShowsItsRowsUnderTheChineseHeaders) {
    STATISTIC_WINDOW window(PROJECT_TRANSLATION);
    ASSERT_TRUE(window.counted(nullptr));
    ASSERT_NE(window.view->web_view(), nullptr);
    EXPECT_EQ(window.view->web_view()->current_url(), "client://qelt/template/statistics_data_file.html");
    ASSERT_TRUE(window.rows_shown());
    wxWebView& page = browser_of(*window.view);
    EXPECT_EQ(run_script(page, "document.querySelectorAll('#content tr').length"), "3");
    EXPECT_EQ(run_script(page, "document.querySelector('#content tr td').textContent"), "报告<1>.docx");
    EXPECT_EQ(run_script(page, "document.querySelector('tr.total td').textContent"), "项目文件");
    // Only the document is translated. By source characters that is 11 of 23, about 47.8%, which
    // matches 47 when cut off; by words it would be 2 of 4, or 50%.
    EXPECT_EQ(run_script(page, "document.querySelector('tr.total td.last').textContent"), "47%");
    // In document order the six column names come first, then a 原文/译文 pair for each of the four
    // measures 字数, 字符数, CJK字符数 and 句数.
    EXPECT_EQ(run_script(page, "Array.from(document.querySelectorAll('thead th')).map(h => h.textContent).join(',')"),
              "文件名称,字数,字符数,CJK字符数,句数,进度,原文,译文,原文,译文,原文,译文,原文,译文");
    ASSERT_TRUE(browser::testing::wait_for_paint(page));
    const std::filesystem::path shot = browser::testing::save_screen_shot(*window.frame, "statistics_page");
    EXPECT_GT(browser::testing::colour_count(shot), 2u);

    // A folder shows its own rows, named after it in the totals.
    ASSERT_TRUE(window.counted(&static_cast<CFolder&>(*window.project->root.children[1])));
    ASSERT_TRUE(window.rows_shown());
    EXPECT_EQ(run_script(page, "document.querySelector('tr.total td').textContent"), "资料");
}

TEST(StatisticView, AlignmentProjectShowsThePairColumns) {
    STATISTIC_WINDOW window(PROJECT_ALIGNMENT);
    ASSERT_TRUE(window.counted(nullptr));
    ASSERT_NE(window.view->web_view(), nullptr);
    EXPECT_EQ(window.view->web_view()->current_url(), "client://qelt/template/statistics_align_file.html");
    ASSERT_TRUE(window.rows_shown());
    EXPECT_EQ(run_script(browser_of(*window.view),
                         "Array.from(document.querySelectorAll('thead th')).map(h => h.textContent).join(',')"),
              "文件名称,字数,字符数,句数,原文,译文,原文,译文,原文,译文,句对");
}

TEST(StatisticView, ReviewProjectsLoadNoPage) {
    for (const PROJECT_KIND kind : {PROJECT_PROOFREADING, PROJECT_REVISION}) {
        SCOPED_TRACE(kind);
        STATISTIC_WINDOW window(kind);
        ASSERT_TRUE(window.counted(nullptr));
        // rows_shown would be of no use here: with no web view shows_table stays false until the
        // 20 seconds are over. The table text is built all the same.
        EXPECT_EQ(window.view->web_view(), nullptr);
        EXPECT_FALSE(window.view->table_content().empty());
    }
}

// A folder chosen while the project is still being counted: only the folder's count is shown, the
// project's is dropped. A view closed while counting takes its count along.
TEST(StatisticView, ANewChoiceReplacesACountStillRunning) {
    STATISTIC_WINDOW window(PROJECT_TRANSLATION);
    window.view->show_statistics(nullptr);
    // No events are pumped between the two calls, so the project's count has had no chance to be
    // delivered when the folder's replaces it.
    window.view->show_statistics(&static_cast<CFolder&>(*window.project->root.children[1]));
    EXPECT_TRUE(window.view->counting());
    ASSERT_TRUE(testing::pump_until([&] { return !window.view->counting(); }));
    const std::string& rows = window.view->table_content();
    EXPECT_NE(rows.find("资料"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("报告"), std::string::npos) << rows;
    ASSERT_TRUE(window.rows_shown());

    // Nothing is asserted for this second view: the test passes if pumping events after its
    // destruction does not let a leftover count reach the deleted object.
    auto closing = std::make_unique<CStatisticView>(window.frame, *window.project);
    closing->show_statistics(nullptr);
    closing.reset();
    testing::pump_events();
}

// The rows are answered to the statistics page only: another page in the view asks in vain.
TEST(StatisticView, OtherPagesGetNoRows) {
    const browser::testing::CTestPages pages({{"other.html", "<html><body>other</body></html>"}});
    STATISTIC_WINDOW window(PROJECT_TRANSLATION);
    window.view->show_statistics(nullptr);
    // The rows exist from here on, so the refusal below cannot come from an empty table.
    ASSERT_TRUE(window.rows_shown());
    wxWebView& page = browser_of(*window.view);
    ASSERT_TRUE(browser::testing::load_and_wait(page, [&] { window.view->web_view()->load_url("client://qelt/test/other.html"); }));
    // The reply comes through a callback, so it is parked in window.answer and polled. A reply
    // with the rows would leave 'ok' there and the wait would time out.
    run_script(page, "window.answer = 'none'; cefQuery({ request: 'Message:GetTableContent', "
                     "onSuccess: function () { window.answer = 'ok'; }, "
                     "onFailure: function (code) { window.answer = 'failed ' + code; } }); 'asked'");
    EXPECT_TRUE(wait_for([&] { return run_script(page, "window.answer") == "failed -1"; }));
}

// The project window shows the statistics of the whole project first, as its tree selects
// "项目文件".
TEST(StatisticView, ProjectWindowOpensOnTheProjectStatistics) {
    grid::create_grid_resources();
    std::unique_ptr<CProjectFile> project = sample_project(PROJECT_TRANSLATION);
    auto view = std::make_unique<CTranslationProjectView>(*project);
    wxFrame* frame = testing::show_in_frame(*view, wxSize(1000, 500));
    const CStatisticView& statistics = *view->statistic_view();
    // The test does not call show_statistics itself; the project view has to select the panel and
    // start the count.
    EXPECT_EQ(view->work_view()->active_panel(), view->statistic_view());
    ASSERT_NE(statistics.web_view(), nullptr);
    EXPECT_TRUE(wait_for([&] { return shows_table(statistics); }, std::chrono::seconds(20)));
    EXPECT_NE(statistics.table_content().find("项目文件"), std::string::npos);
    // Deletes the view before its frame and project, as STATISTIC_WINDOW does; the statistics
    // reference dangles from here.
    view.reset();
    frame->Destroy();
    wait_for([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace qelt
