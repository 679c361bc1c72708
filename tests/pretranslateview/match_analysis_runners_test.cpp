/*
 * Runs the memory match and similarity analyses from start to finish, from choosing documents
 * through the progress window to the report and its exported document. The fixture supplies a
 * project with two memory pairs, a manual clock and one dialog script that answers the dialogs in
 * the order they appear, so steps must be queued in that order before a run starts. The runners
 * block until the analysis and its dialogs are over and return the exported document, or null when
 * there is none. The tests of cancelling also hold back the worker pool and advance the clock, so
 * that the progress window appears while work is still pending.
 */
#include "pretranslateview/match_analysis_runners.h"

#include "base/tick_source.h"
#include "base/worker_pool.h"
#include "pretranslateview/band_report_dialog.h"
#include "testing/progress_window.h"
#include "project/data_file.h"
#include "project/lookup_test_support.h"
#include "project/test_format_processor.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "widgets/select_file_dialog.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace qelt {
namespace {

// Keeps every thread of the shared pool busy until opened: the memory lookup's tasks wait behind.
class CPoolGate {
public:
    // Submits one blocking task for each thread of the pool. Tasks queued later, such as those of
    // a lookup, cannot start until open() lets these return.
    CPoolGate() {
        for (std::size_t i = 0; i < CWorkerPool::shared().thread_count(); ++i)
            held_.push_back(CWorkerPool::shared().submit([this] {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return open_; });
            }));
    }
    // Opens the gate even when a test never did. The tasks use this object's mutex and condition,
    // so they must end before the members are destroyed.
    ~CPoolGate() { open(); }
    // Can be called again, as the destructor does after a test has opened the gate: the flag is
    // already set and waiting on a finished future returns at once.
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
        // Waits outside the lock, since each task needs the mutex to wake up and see open_.
        for (std::future<void>& task : held_) task.wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::future<void>> held_;
};

void tick_all_rows(wxDialog& dialog, int list_id) {
    auto& list = dynamic_cast<wxListCtrl&>(*dialog.FindWindow(list_id));
    for (long row = 0; row < list.GetItemCount(); ++row) list.CheckItem(row, true);
}

std::vector<std::string> units_of(const CDataFile& file) {
    std::vector<std::string> units;
    for (const CTranslationRecord& unit : file.records) units.push_back(unit.note + "|" + unit.source);
    return units;
}

class MatchAnalysisRunnersTest : public ::testing::Test {
protected:
    MatchAnalysisRunnersTest() {
        testing::register_test_format_processors();
        tree.project->memory.add_record(1, "hello world", "你好世界", "");
        tree.project->memory.add_record(2, "the red house", "红房子", "");
    }
    // The tick source is global and may point at the clock member, so it is reset before the
    // members are destroyed.
    ~MatchAnalysisRunnersTest() override { set_tick_source(nullptr); }

    CDataFile& document(std::u16string name, const std::vector<std::string>& sources) {
        return testing::add_data_file(*tree.own->parent, std::move(name), sources);
    }

    // The report exports everything under the proposed name.
    void export_everything() {
        // The ticked rows include the total row. The second step accepts the name dialog that the
        // export button opens. Call this after queuing the steps for dialogs that come before the
        // report.
        script.press(ID_BAND_EXPORT, [](wxDialog& report) { tick_all_rows(report, ID_BAND_LIST); });
        script.press(wxID_OK);
    }

    CManualTickSource clock{1000};
    testing::LOOKUP_PROJECT tree;
    testing::CDialogScript script;
};

TEST_F(MatchAnalysisRunnersTest, MemoryMatchesOfAFileAreReportedAndExported) {
    CDataFile& file = document(u"doc", {"hello world", "something else entirely", "", "done"});
    file.records[3].target = "完成";
    export_everything();
    std::unique_ptr<CDataFile> result = analyze_file_tm_matches(nullptr, *tree.project, file);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->name, u"result");
    // The returned document belongs to the caller and is not yet in a folder of the project.
    EXPECT_EQ(result->parent, nullptr);
    // The empty sentence and the one with a target are not analysed, so two of the four remain. A
    // sentence without a match is still exported, with an empty note instead of a percentage.
    EXPECT_EQ(units_of(*result), (std::vector<std::string>{"100%|hello world", "|something else entirely"}));
    EXPECT_EQ(script.asked, (std::vector<std::string>{"记忆库匹配分析|", "文件名称|"}));

    // Closed without an export: nothing comes back.
    script.answer(wxID_OK);
    EXPECT_EQ(analyze_file_tm_matches(nullptr, *tree.project, file), nullptr);
}

TEST_F(MatchAnalysisRunnersTest, ATranslatedFileHasNoUntranslatedSentences) {
    CDataFile& file = document(u"doc", {"hello world", "same"});
    file.records[0].target = "你好";
    // A record counts as translated through this flag as well, even with an empty target. With
    // both records translated, a message replaces the report.
    file.records[1].flags |= RECORD_TARGET_IS_SOURCE;
    script.answer(wxID_OK);
    EXPECT_EQ(analyze_file_tm_matches(nullptr, *tree.project, file), nullptr);
    EXPECT_EQ(script.asked, std::vector<std::string>{"记忆库匹配分析|没有未翻译的句子。"});
}

TEST_F(MatchAnalysisRunnersTest, FolderAnalysesRunOverTheTickedDocuments) {
    CFolder& folder = testing::add_folder(tree.project->root, u"analysed");
    testing::add_data_file(folder, u"a.txt", {"the red house", "one two three four"});
    testing::add_data_file(folder, u"b.txt", {"one two three four", "five six"});
    auto tick = [](std::vector<bool> rows) {
        // Captures the rows by value because the returned callback runs later, when the selection
        // dialog is shown. Each listed row is set to ticked or unticked, whatever its state was.
        return [rows](wxDialog& select) {
            wxListCtrl& list = dynamic_cast<widgets::CSelectFileDialog&>(select).list();
            for (std::size_t row = 0; row < rows.size(); ++row) list.CheckItem(static_cast<long>(row), rows[row]);
        };
    };
    // Memory matches of the ticked first document only.
    script.press(wxID_OK, tick({true, false}));
    export_everything();
    std::unique_ptr<CDataFile> matches = analyze_folder_tm_matches(nullptr, *tree.project, folder);
    ASSERT_NE(matches, nullptr);
    EXPECT_EQ(units_of(*matches), (std::vector<std::string>{"100%|the red house", "|one two three four"}));

    // Similarity of both: the sentence they share is alike, the others resemble nothing.
    script.press(wxID_OK, tick({true, true}));
    export_everything();
    std::unique_ptr<CDataFile> alike = run_similarity_analysis(nullptr, *tree.project, folder);
    ASSERT_NE(alike, nullptr);
    // The shared sentence occurs in both documents but gives one unit. Its match is the copy in
    // the other document; the project memory has no such sentence. "the red house" is in the
    // memory, yet has no percentage here, so this analysis compares the documents with each other.
    EXPECT_EQ(units_of(*alike),
              (std::vector<std::string>{"100%|one two three four", "|five six", "|the red house"}));

    // Nothing ticked: no analysis and no report.
    const std::size_t asked = script.asked.size();
    script.press(wxID_OK);
    EXPECT_EQ(run_similarity_analysis(nullptr, *tree.project, folder), nullptr);
    // One more entry means that only the selection dialog appeared, with neither a message nor a
    // report after it.
    EXPECT_EQ(script.asked.size(), asked + 1);
}

TEST_F(MatchAnalysisRunnersTest, ACancelledRunShowsNothing) {
    set_tick_source(&clock);
    CDataFile& file = document(u"doc", {"hello world", "the red house"});
    // Without the gate the two lookups could finish before the progress window is shown, leaving
    // nothing to cancel.
    CPoolGate gate;
    testing::CWhen when;
    // Stays -1 if the steps below never run, so the check at the end also proves that the window
    // was reached.
    int shown_bar = -1;
    when.then(
        [&] {
            // The condition is polled while the run waits, and each poll moves the clock on by the
            // full delay, so the window appears without real waiting.
            clock.advance(widgets::progress_show_delay_ms);
            return testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            widgets::CProgressDialog& dialog = *testing::shown_progress_dialog();
            EXPECT_EQ(dialog.GetTitle().utf8_string(), "记忆库匹配分析");
            shown_bar = dynamic_cast<wxGauge&>(*dialog.FindWindow(widgets::ID_PROGRESS_BAR)).GetRange();
            // The answer is queued before the cancel because cancelling opens the question. The
            // gate opens last: opened earlier, it could let the run finish before it was
            // cancelled.
            script.answer(wxID_YES);
            testing::cancel_shown_progress();
            gate.open();
        });
    EXPECT_EQ(analyze_file_tm_matches(nullptr, *tree.project, file), nullptr);
    EXPECT_EQ(shown_bar, widgets::progress_bar_range);
    EXPECT_EQ(script.asked, std::vector<std::string>{"提示|确认中断当前操作？"});
}

TEST_F(MatchAnalysisRunnersTest, ARunThatEndsWhileTheQuestionIsOpenStillReports) {
    set_tick_source(&clock);
    CDataFile& file = document(u"doc", {"hello world", "the red house"});
    CPoolGate gate;
    testing::CWhen when;
    widgets::CProgressDialog* progress = nullptr;
    // The question is answered "否" only once the analysis has returned behind it.
    script.then([&](wxDialog&) {
        gate.open();
        EXPECT_TRUE(testing::pump_until(
            [&] { return progress->state() == widgets::CProgressDialog::STATE::finished_while_asking; }));
        return wxID_NO;
    });
    script.answer(wxID_OK);  // the report, closed without an export
    when.then(
        [&] {
            clock.advance(widgets::progress_show_delay_ms);
            return testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            // Must be set before the cancel, since the callback of the question reads this
            // pointer.
            progress = testing::shown_progress_dialog();
            testing::cancel_shown_progress();
        });
    EXPECT_EQ(analyze_file_tm_matches(nullptr, *tree.project, file), nullptr);
    // The null result alone would look like a cancelled run; the second entry shows that the
    // report did appear and was merely closed without an export.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"提示|确认中断当前操作？", "记忆库匹配分析|"}));
}

}  // namespace
}  // namespace qelt
