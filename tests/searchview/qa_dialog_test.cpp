// The quality-check window: a run over a document with planted problems under its progress window,
// the tree's boxes filtering the units, the problems of the current unit grouped by check, and the
// unit numbers following a merge in the document.

#include "searchview/qa_dialog.h"

#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tick_source.h"
#include "grid/dc_text_measurer.h"
#include "grid/grid_resources.h"
#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "searchview/check_tree_box.h"
#include "searchview/qa_check_tree_view.h"
#include "searchview/qa_panel.h"
#include "searchview/qa_sentence_list.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/frame_wait.h"
#include "testing/gate.h"
#include "testing/held_workers.h"
#include "testing/glyph_check.h"
#include "testing/paint_count.h"
#include "testing/progress_window.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "widgets/progress_dialog.h"

namespace qelt {
namespace {

// Units with planted problems: a changed number, an untranslated unit and two translations of one
// source.
std::unique_ptr<CDataFile> planted_file() {
    auto file = std::make_unique<CDataFile>(u"a.docx");
    const char* units[][2] = {
        {"Chapter 12 begins.", "第13章开始。"},
        {"All is well.", "一切都好。"},
        {"Not translated yet.", ""},
        {"Bold text here.", "这里是粗体文字。"},
        {"Same source.", "相同的原文。"},
        {"Same source.", "同样的原文。"},
        {"Fine.", "好。"},
    };
    for (const auto& [source, target] : units) {
        CTranslationRecord record;
        record.source = source;
        record.target = target;
        file->records.push_back(record);
    }
    return file;
}

std::vector<std::size_t> listed_records(const CQASentenceList& list) {
    std::vector<std::size_t> records;
    for (std::size_t row = 0; row < list.row_count(); ++row)
        records.push_back(list.collection_at(static_cast<int>(row))->record_index);
    return records;
}

// A click on the box of a tree item, where the tree draws it.
void click_box(CCheckTreeView& tree, std::string_view label) {
    const std::optional<wxPoint> point = testing::check_box_point(tree, label);
    ASSERT_TRUE(point) << "no box beside " << label;
    ASSERT_TRUE(tree.on_click(*point));
}

class QADialogTest : public ::testing::Test {
protected:
    QADialogTest() {
        grid::create_grid_resources();
        frame->Show();
    }
    ~QADialogTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(1000, 700));
    testing::CDialogScript dialogs;
};

TEST_F(QADialogTest, RunListsTheUnitsWithProblemsAndTheTreeFiltersThem) {
    const std::unique_ptr<CDataFile> file = planted_file();
    std::vector<CQAProblemCollection> results;
    EXPECT_TRUE(run_qa_task(frame, results, *project, *file, {}));
    std::vector<std::size_t> found;
    for (const CQAProblemCollection& c : results) found.push_back(c.record_index);
    for (const std::size_t planted : {0u, 2u, 4u, 5u})
        EXPECT_NE(std::find(found.begin(), found.end(), planted), found.end()) << planted;

    CQADialog* dialog = new CQADialog(frame, *project);
    std::vector<std::size_t> visited;
    dialog->on_goto_record = [&](std::size_t record) { visited.push_back(record); };
    dialog->show_results(*file, std::move(results));
    testing::pump_events();
    EXPECT_TRUE(dialog->IsShown());
    CQAView& view = dialog->view();
    CQASentenceList& list = view.panel().sentence_list();
    const std::vector<std::size_t> all = listed_records(list);
    EXPECT_EQ(all, found);
    EXPECT_EQ(list.model().current_row(), 0);
    ASSERT_FALSE(view.panel().shown_problems().empty());
    EXPECT_EQ(view.panel().shown_problems()[0].group, 4);  // the number: "非译成分检查"

    // "未翻译" off: the untranslated unit leaves the list; on again, it is back.
    click_box(view.check_tree(), "未翻译");
    EXPECT_EQ(view.option_word() & QA_UNTRANSLATED, 0u);
    std::vector<std::size_t> without = listed_records(list);
    EXPECT_EQ(std::find(without.begin(), without.end(), 2u), without.end());
    click_box(view.check_tree(), "未翻译");
    EXPECT_EQ(listed_records(list), all);

    // Every group off: nothing listed, no current row, no problems shown.
    for (const char* group : {"术语", "拼写", "样式码", "非译成分", "标点符号", "译文长度", "一句多译", "其他"}) {
        if (view.check_tree().checks().items()[view.check_tree().checks().find(group)].state != QA_ITEM_UNCHECKED)
            click_box(view.check_tree(), group);
    }
    EXPECT_EQ(list.row_count(), 0u);
    EXPECT_EQ(list.model().current_row(), -1);
    EXPECT_TRUE(view.panel().shown_problems().empty());
    click_box(view.check_tree(), "非译成分");
    click_box(view.check_tree(), "一句多译");
    EXPECT_EQ(listed_records(list), (std::vector<std::size_t>{0, 4, 5}));
    const std::filesystem::path shot = testing::save_screenshot(*dialog, "qa_window");
    EXPECT_EQ(testing::labels_missing_glyphs(*dialog), std::vector<std::string>{});
    EXPECT_FALSE(shot.empty());

    // A merge of units 1 and 2 in the document: the numbers after it go one lower.
    dialog->on_record_removed(2);
    EXPECT_EQ(listed_records(list), (std::vector<std::size_t>{0, 3, 4}));
    EXPECT_EQ(list.model().data_source().get_count(), 3u);

    // A double-click on the current unit sends the editor there.
    list.model().set_current_row(1, false, true, true);
    grid::GRID_RECT cell;
    ASSERT_TRUE(list.model().get_cell_rect(cell, 1, 1));
    testing::send_mouse(list.body(), wxEVT_LEFT_DCLICK, cell.left + 4, cell.top + 3);
    EXPECT_EQ(visited, std::vector<std::size_t>{3});

    // Closing hides the window; the next run shows the same window with the new results.
    dialog->Close();
    testing::pump_events();
    EXPECT_FALSE(dialog->IsShown());
    std::vector<CQAProblemCollection> again;
    run_qa_task(frame, again, *project, *file, {});
    dialog->show_results(*file, std::move(again));
    EXPECT_TRUE(dialog->IsShown());

    // The window paints the units of the checked document: it goes before the document does.
    dialog->Destroy();
    testing::pump_events();
}

// Untranslated units first, units with a changed number after them, every text different: the
// first page lists only untranslated units, and with "未翻译" off a page of texts not shown before.
std::unique_ptr<CDataFile> pages_file() {
    auto file = std::make_unique<CDataFile>(u"pages.docx");
    const auto add = [&](std::string source, std::string target) {
        CTranslationRecord record;
        record.source = source;
        record.target = target;
        file->records.push_back(record);
    };
    for (int n = 0; n < 40; ++n) add(std::string("Untranslated unit ") + char('a' + n / 26) + char('a' + n % 26), "");
    for (int n = 1; n <= 40; ++n) add("Chapter " + std::to_string(n) + " begins.", "第" + std::to_string(n + 1) + "章开始。");
    return file;
}

// The first click on a box listed a page of texts never painted, their shaping and glyphs a
// frame's time: while the window is idle after a run, the page each box would list is readied,
// so the click shapes nothing new. A click before that stops it, and the list shows what the click
// asked for, readied or not.
TEST_F(QADialogTest, ThePagesTheBoxesWouldListAreReadiedWhileIdleUntilAClick) {
    const std::unique_ptr<CDataFile> file = pages_file();
    for (const bool idle_first : {true, false}) {
        SCOPED_TRACE(idle_first ? "idle before the click" : "a click at once");
        std::vector<CQAProblemCollection> results;
        ASSERT_TRUE(run_qa_task(frame, results, *project, *file, {}));
        CQADialog* dialog = new CQADialog(frame, *project);
        dialog->show_results(*file, std::move(results));
        CQAView& view = dialog->view();
        CQASentenceList& list = view.panel().sentence_list();
        EXPECT_TRUE(list.readying());
        const std::vector<std::size_t> all = listed_records(list);
        ASSERT_EQ(all.size(), 80u);
        if (idle_first) {
            ASSERT_TRUE(testing::pump_until([&] { return !list.readying(); }));
            EXPECT_EQ(listed_records(list), all);
            EXPECT_EQ(list.model().current_row(), 0);
        }
        const grid::CDcTextMeasurer& measurer = list.measurer_of(QA_COLUMN_SOURCE);
        const std::size_t shaped = measurer.remembered();
        click_box(view.check_tree(), "未翻译");
        EXPECT_FALSE(list.readying());
        testing::pump_events();
        EXPECT_FALSE(list.readying());
        ASSERT_EQ(list.row_count(), 40u);
        EXPECT_EQ(list.collection_at(0)->record_index, 40u);
        if (idle_first) {
            EXPECT_EQ(measurer.remembered(), shaped);
        } else {
            EXPECT_GT(measurer.remembered(), shaped);
        }
        dialog->Destroy();
        testing::pump_events();
    }
}

// A term base whose look-up of one word waits at a gate: the check of the unit holding it stays
// in work until the test opens the gate.
class CHeldTermBase final : public CDynamicDictionaryDatabase {
public:
    explicit CHeldTermBase(std::string held) : held_(std::move(held)) {
        std::vector<DICTIONARY_IMPORT_ITEM> items = {{0x8000, 0, "unrelated term", "无关术语", ""}};
        add_records(items);
    }
    std::uint32_t get_word_id(const std::string& word) const override {
        if (word == held_) {
            reached = true;
            gate.wait();
        }
        return CDynamicDictionaryDatabase::get_word_id(word);
    }

    mutable std::atomic<bool> reached = false;
    mutable testing::CGate gate;

private:
    std::string held_;
};

// A run held in mid-document: no progress window before 300 ms, then the window; a confirmed
// cancel ends the run after the held unit, with the problems found up to then.
// Eight units, two untranslated; the fifth holds the word "held".
std::unique_ptr<CDataFile> held_file() {
    auto file = std::make_unique<CDataFile>(u"held.docx");
    const char* units[][2] = {{"One.", "一。"},          {"Two.", ""},     {"Three.", "三。"}, {"Four.", "四。"},
                              {"The held unit.", "停住的句子。"}, {"Six.", "六。"}, {"Seven.", ""},  {"Eight.", "八。"}};
    for (const auto& [source, target] : units) {
        CTranslationRecord record;
        record.source = source;
        record.target = target;
        file->records.push_back(record);
    }
    return file;
}

TEST_F(QADialogTest, ACancelledRunKeepsTheProblemsFoundUpToThen) {
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    const std::unique_ptr<CDataFile> held = held_file();
    CDataFile& file = *held;
    CHeldTermBase terms("held");
    testing::CWhen when;
    bool shown_before_the_delay = true;
    bool busy_while_held = false;
    when.then([&] { return terms.reached.load(); },
              [&] {
                  testing::pump_events();
                  shown_before_the_delay = testing::shown_progress_dialog() != nullptr;
                  busy_while_held = wxIsBusy();
              });
    when.then(
        [&] {
            clock.advance(widgets::progress_show_delay_ms);
            return testing::shown_progress_dialog() != nullptr;
        },
        [&] {
            dialogs.answer(wxID_YES);
            testing::cancel_shown_progress();
            terms.gate.open();
        });
    std::vector<CQAProblemCollection> results;
    const bool completed = run_qa_task(frame, results, *project, file, {&terms});
    set_tick_source(nullptr);
    EXPECT_FALSE(shown_before_the_delay);
    // The wait cursor from the start of the run, before any progress window, to its end.
    EXPECT_TRUE(busy_while_held);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_FALSE(completed);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"提示|确认中断当前操作？"});
    std::vector<std::size_t> found;
    for (const CQAProblemCollection& c : results) found.push_back(c.record_index);
    EXPECT_EQ(found, std::vector<std::size_t>{1});  // "Seven." was never checked
}

// A run held in mid-document under the window that shows the last results: the window keeps them
// and repaints meanwhile. Once the run ends, Escape hides the window, as closing it does.
TEST_F(QADialogTest, TheWindowRepaintsWhileARunIsHeldAndEscapeHidesIt) {
    const std::unique_ptr<CDataFile> file = held_file();
    auto* dialog = new CQADialog(frame, *project);
    dialog->run_check(*file, {});
    ASSERT_TRUE(dialog->IsShown());
    CQASentenceList& list = dialog->view().panel().sentence_list();
    const std::vector<std::size_t> listed = listed_records(list);
    ASSERT_EQ(listed, (std::vector<std::size_t>{1, 6}));
    CHeldTermBase terms("held");
    testing::CPaintCount paints(list.body());
    testing::CWhen when;
    bool repainted_while_held = false;
    std::vector<std::size_t> listed_while_held;
    when.then([&] { return terms.reached.load(); },
              [&] {
                  listed_while_held = listed_records(list);
                  repainted_while_held = paints.repaints();
                  terms.gate.open();
              });
    dialog->run_check(*file, {&terms});
    EXPECT_TRUE(repainted_while_held);
    EXPECT_EQ(listed_while_held, listed);
    EXPECT_EQ(listed_records(list), listed);
    ASSERT_TRUE(dialog->IsShown());
    testing::press_escape(*dialog);
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
}

// The last results' pages are readied while idle, and the progress window's loop of the next run
// goes idle between its updates: the readying stops when the run starts, and the new results ready
// their own pages.
TEST_F(QADialogTest, TheNextRunStopsTheReadyingOfTheLastResults) {
    const std::unique_ptr<CDataFile> file = pages_file();
    CQADialog* dialog = new CQADialog(frame, *project);
    dialog->run_check(*file, {});
    CQASentenceList& list = dialog->view().panel().sentence_list();
    ASSERT_TRUE(list.readying());
    const auto shaped = [&] { return list.measurer_of(QA_COLUMN_SOURCE).remembered(); };
    CHeldTermBase terms("begins");
    testing::CWhen when;
    std::optional<bool> readying_in_run;
    std::optional<std::size_t> shaped_in_run;
    when.then([&] { return terms.reached.load(); },
              [&] {
                  // The dialog may draw the last results' page for the first time only now, which
                  // shapes the texts on show; the readying would shape those of the other pages.
                  testing::CFrameWait(*dialog).next_frame();
                  const std::size_t before = shaped();
                  testing::pump_events();
                  readying_in_run = list.readying();
                  shaped_in_run = shaped() - before;
                  terms.gate.open();
              });
    dialog->run_check(*file, {&terms});
    ASSERT_TRUE(readying_in_run.has_value());
    EXPECT_FALSE(*readying_in_run);
    EXPECT_EQ(shaped_in_run, 0u);
    EXPECT_EQ(list.row_count(), 80u);
    EXPECT_TRUE(list.readying());
    dialog->Destroy();
    testing::pump_events();
}

// A problem that notes the thread it is freed on.
class CNotedProblem final : public CQAProblemRecord {
public:
    explicit CNotedProblem(std::atomic<std::thread::id>& freed_on) : CQAProblemRecord(QA_NUMBER), freed_on_(freed_on) {}
    ~CNotedProblem() override { freed_on_ = std::this_thread::get_id(); }
    const std::u16string& get_message() const override { return message_; }
    bool is_same(const CQAProblemRecord&) const override { return false; }

private:
    std::atomic<std::thread::id>& freed_on_;
    std::u16string message_ = u"noted";
};

// Freeing the results of a large file held up the window thread at every run after the first: new
// results, or none, leave freeing the old ones to a worker. Held while every worker is busy, they
// outlive the change.
TEST_F(QADialogTest, NewResultsLeaveFreeingTheOldOnesToAWorker) {
    const std::unique_ptr<CDataFile> file = planted_file();
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "cleared" : "new results");
        auto* list = new CQASentenceList(frame, *project);
        std::atomic<std::thread::id> freed_on{};
        std::vector<CQAProblemCollection> old(1);
        old[0].problems.push_back(std::make_unique<CNotedProblem>(freed_on));
        list->set_results(*file, std::move(old), QA_NUMBER);
        ASSERT_EQ(list->row_count(), 1u);

        testing::CHeldWorkers workers;
        if (cleared) {
            list->clear_results();
        } else {
            list->set_results(*file, {}, QA_NUMBER);
        }
        EXPECT_EQ(list->row_count(), 0u);
        EXPECT_EQ(freed_on.load(), std::thread::id());

        workers.release();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (freed_on.load() == std::thread::id() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_NE(freed_on.load(), std::thread::id());
        EXPECT_NE(freed_on.load(), std::this_thread::get_id());
        list->Destroy();
    }
}

TEST(CheckBoxImages, EightPicturesOfTheAskedSize) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    const std::unique_ptr<wxImageList> images = create_check_box_images(*frame, 14, *wxWHITE);
    EXPECT_EQ(images->GetImageCount(), 8);
    EXPECT_EQ(images->GetSize(), wxSize(14, 14));
    frame->Destroy();
}

}  // namespace
}  // namespace qelt
