// "查找和替换" driven as a user does: patterns typed, hits ticked and unticked, replacements previewed,
// withdrawn and written when the dialog closes, the history pane shown and searched from.

#include "searchview/search_and_replace_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tick_source.h"
#include "grid/grid_resources.h"
#include "project/align_file.h"
#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "search/search_history.h"
#include "search/search_review.h"
#include "searchview/get_replace_info_dlg.h"
#include "searchview/search_and_replace_view.h"
#include "searchview/search_sentence_list.h"
#include "searchview/search_settings_view.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/glyph_check.h"
#include "testing/paint_count.h"
#include "testing/ui.h"
#include "testing/window_steps.h"
#include "widgets/folder_tab_ctrl.h"
#include "widgets/progress_dialog.h"

namespace qelt {
namespace {

using testing::click_button;
using testing::click_check_box;
using testing::find_control;

void set_text(wxWindow& dialog, int id, const char* text) {
    auto* field = find_control<wxTextCtrl>(dialog, id);
    ASSERT_NE(field, nullptr);
    field->ChangeValue(wxString::FromUTF8(text));
}

// Enter in a pattern field, as the field sends it.
void press_enter(wxWindow& dialog, int id) {
    wxTextCtrl* field = find_control<wxTextCtrl>(dialog, id);
    ASSERT_NE(field, nullptr);
    wxCommandEvent event(wxEVT_TEXT_ENTER, id);
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

bool enabled(wxWindow& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

// A left click, or a double-click, in the hit grid's body at a point of the body.
void click_body(CSearchSentenceList& grid, const wxPoint& point, bool twice = false) {
    testing::send_mouse(grid.body(), wxEVT_LEFT_DOWN, point.x, point.y);
    testing::send_mouse(grid.body(), wxEVT_LEFT_UP, point.x, point.y);
    if (twice) testing::send_mouse(grid.body(), wxEVT_LEFT_DCLICK, point.x, point.y);
    testing::pump_events();
}

// Pixels of the picture close to the colour of a previewed replacement.
int replacement_pixels(const std::filesystem::path& png) {
    const wxImage image(png.string(), wxBITMAP_TYPE_PNG);
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60) ++count;
        }
    }
    return count;
}

// Translations of a long content, the reading of one of which waits at a gate.
class CHeldContent final : public CSearchAndReplaceContentProvider {
public:
    CHeldContent(std::vector<std::string> targets, std::uint64_t held_at)
        : targets_(std::move(targets)), held_at_(held_at) {}

    std::uint64_t size() const override { return targets_.size(); }
    bool set_source_text(std::uint64_t, const std::string&) override { return false; }
    bool set_target_text(std::uint64_t index, const std::string& text) override {
        targets_[index] = text;
        return true;
    }
    std::string get_source_text(std::uint64_t) const override { return {}; }
    std::string get_target_text(std::uint64_t index) const override {
        // The hit grid paints from the same texts on the window thread, which must never wait.
        if (index == held_at_ && holds && !wxIsMainThread()) {
            reached = true;
            gate.wait();
        }
        return targets_[index];
    }
    std::vector<TAG_CODE> get_target_tags(std::uint64_t index) const override {
        return index < codes.size() ? codes[index] : std::vector<TAG_CODE>{};
    }
    bool set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override {
        if (index >= codes.size()) codes.resize(index + 1);
        codes[index] = tags;
        return true;
    }
    const std::string& target(std::size_t index) const { return targets_[index]; }

    // Whether a reading of the held translation waits.
    std::atomic<bool> holds = true;
    mutable std::atomic<bool> reached = false;
    mutable testing::CGate gate;
    // The translations' style codes, by record; none past the end.
    std::vector<std::vector<TAG_CODE>> codes;

private:
    std::vector<std::string> targets_;
    std::uint64_t held_at_;
};

// The progress window of the running task, when there is one.
widgets::CProgressDialog* progress_window() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<widgets::CProgressDialog*>(window)) return progress;
    }
    return nullptr;
}

// What a test sees of a task held in mid-content: whether the progress window showed before the
// delay, and whether the wait cursor showed from the start.
struct HELD_TASK {
    bool shown_before_the_delay = true;
    bool busy = false;
};

// Watches the task that holds the content; once the test's clock has passed the delay and the
// progress window shows, `at_the_window` acts.
void watch_held_task(testing::CWhen& when, CHeldContent& content, CManualTickSource& clock, HELD_TASK& seen,
                     std::function<void()> at_the_window) {
    when.then([&content] { return content.reached.load(); },
              [&seen] {
                  testing::pump_events();
                  seen.shown_before_the_delay = progress_window() != nullptr && progress_window()->IsShown();
                  seen.busy = wxIsBusy();
              });
    when.then(
        [&clock] {
            clock.advance(widgets::progress_show_delay_ms);
            return progress_window() != nullptr && progress_window()->IsShown();
        },
        std::move(at_the_window));
}

class SearchAndReplaceDialogTest : public ::testing::Test {
protected:
    SearchAndReplaceDialogTest() {
        grid::create_grid_resources();
        frame->Show();
        for (auto& list : search_history().lists) list.clear();
        set_default_search_options(SEARCH_WHOLE_WORD);
    }
    ~SearchAndReplaceDialogTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    // A document of three units; the second has a bold run around its "cat".
    CDataFile& document() {
        auto file = std::make_unique<CDataFile>(u"a.docx");
        const char* units[][2] = {{"The cat sat.", "猫 cat 坐着。"}, {"A black cat.", "一只 cat 黑猫。"}, {"No match.", "无。"}};
        for (const auto& [source, target] : units) {
            CTranslationRecord record;
            record.source = source;
            record.target = target;
            file->records.push_back(record);
        }
        // 一只 is 6 bytes, then the space: the bold run is "cat".
        file->records[1].target_tags = {TAG_BOLD | TAG_VALID_BIT | 7, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 10};
        auto& stored = *file;
        project->root.add_child(std::move(file));
        return stored;
    }

    // Runs the dialog modally with act inside its loop; closes it afterwards when act did not.
    void run(CSearchAndReplaceDlg& dialog, const std::function<void(CSearchAndReplaceDlg&)>& act) {
        dialogs.then([&](wxDialog&) {
            dialog.CallAfter([&] {
                act(dialog);
                if (dialog.IsModal()) dialog.close_dialog();
            });
            return wxID_NONE;
        });
        dialog.ShowModal();
    }

    // Replacement dialog: the text typed and the format box set, then "确定".
    void answer_replacement(const char* text, bool format = false) {
        dialogs.press(wxID_OK, [text, format](wxDialog& box) {
            find_control<wxTextCtrl>(box, ID_REPLACEMENT_TEXT)->ChangeValue(wxString::FromUTF8(text));
            find_control<wxCheckBox>(box, ID_REPLACEMENT_FORMAT)->SetValue(format);
        });
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    testing::CDialogScript dialogs;
};

TEST_F(SearchAndReplaceDialogTest, HitsAreReviewedAndWrittenWithTheirStyleCodesOnClose) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    provider.source_read_only = true;
    int record = -1;
    {
        CSearchAndReplaceDlg dialog(frame, *project, provider, &record);
        CSearchAndReplaceView& view = dialog.result_view();
        CSearchSentenceList& grid = view.hit_grid();
        run(dialog, [&](CSearchAndReplaceDlg& d) {
            // The first dialog of a process: only "全字匹配" ticked; "替换原文" off for a data file.
            EXPECT_FALSE(find_control<wxCheckBox>(d, ID_SEARCH_REGEX)->GetValue());
            EXPECT_FALSE(find_control<wxCheckBox>(d, ID_SEARCH_IGNORE_CASE)->GetValue());
            EXPECT_TRUE(find_control<wxCheckBox>(d, ID_SEARCH_WHOLE_WORD)->GetValue());
            EXPECT_FALSE(enabled(d, ID_SEARCH_REPLACE_SOURCE));
            for (const int id : {ID_SEARCH_SELECT_ALL, ID_SEARCH_CLEAR, ID_SEARCH_REPLACE, ID_SEARCH_WITHDRAW})
                EXPECT_FALSE(enabled(d, id)) << id;

            set_text(d, ID_SEARCH_SOURCE_PATTERN, "cat");
            set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
            press_enter(d, ID_SEARCH_TARGET_PATTERN);
            ASSERT_EQ(grid.hit_count(), 2u);
            EXPECT_EQ(d.GetTitle().utf8_string(), "查找和替换(共2个记录)");
            for (const CMatchSegmentInfo& hit : view.results().hits()) EXPECT_EQ(hit.flags, HIT_TICKED);
            EXPECT_TRUE(enabled(d, ID_SEARCH_REPLACE));
            EXPECT_FALSE(enabled(d, ID_SEARCH_WITHDRAW));

            // A click on the second row's box unticks that hit only; a click in its text only selects.
            const wxRect box = grid.check_box_rect(1);
            ASSERT_FALSE(box.IsEmpty());
            click_body(grid, box.GetPosition() + wxPoint(box.width / 2, box.height / 2));
            EXPECT_EQ(view.results().hits()[0].flags, HIT_TICKED);
            EXPECT_EQ(view.results().hits()[1].flags, 0u);
            click_body(grid, wxPoint(box.GetRight() + 60, box.GetTop() + box.height / 2));
            EXPECT_EQ(view.results().hits()[1].flags, 0u);
            EXPECT_EQ(grid.model().current_row(), 1);

            answer_replacement("dog");
            click_button(d, ID_SEARCH_REPLACE);
            EXPECT_EQ(dialogs.asked.back(), "替换译文|");
            EXPECT_EQ(view.results().hits()[0].replacement, u"dog");
            EXPECT_EQ(view.results().hits()[0].flags, HIT_TICKED | HIT_REPLACEMENT_PENDING);
            EXPECT_EQ(view.results().hits()[1].flags, 0u);
            EXPECT_TRUE(enabled(d, ID_SEARCH_WITHDRAW));
            EXPECT_EQ(file.records[0].target, "猫 cat 坐着。");  // nothing written before the close
            testing::pump_events();
            const std::filesystem::path shot = testing::save_screenshot(d, "search_and_replace_preview");
            EXPECT_EQ(testing::labels_missing_glyphs(d), std::vector<std::string>{});
            ASSERT_FALSE(shot.empty());
            EXPECT_GT(replacement_pixels(shot), 10);

            // "取消替换" answered No keeps the preview; Yes withdraws it and keeps the check marks.
            dialogs.answer(wxID_NO);
            click_button(d, ID_SEARCH_WITHDRAW);
            EXPECT_EQ(view.results().hits()[0].flags, HIT_TICKED | HIT_REPLACEMENT_PENDING);
            dialogs.answer(wxID_YES);
            click_button(d, ID_SEARCH_WITHDRAW);
            EXPECT_EQ(dialogs.asked.back(), "取消替换|确认取消替换结果?");
            EXPECT_EQ(view.results().hits()[0].flags, HIT_TICKED);
            EXPECT_EQ(view.results().hits()[0].replacement, u"");

            // "全选", then the replacement once more, now of both hits; "报告" in the history.
            click_button(d, ID_SEARCH_SELECT_ALL);
            answer_replacement("报告");
            click_button(d, ID_SEARCH_REPLACE);
            for (const CMatchSegmentInfo& hit : view.results().hits()) EXPECT_EQ(hit.replacement, u"报告");

            // "更多..." twice gives the client height back.
            const int height = d.GetClientSize().y;
            click_button(d, ID_SEARCH_MORE);
            ASSERT_TRUE(testing::pump_until([&] { return d.GetClientSize().y == height + SEARCH_HISTORY_PANE_HEIGHT; }));
            EXPECT_TRUE(d.history_pane().IsShown());
            const SEARCH_PARAMETER_LIST& history = d.history_pane().lists().list(SEARCH_TARGET_HISTORY);
            ASSERT_EQ(history.size(), 3u);  // the search, then each of its two replacements
            EXPECT_EQ(history[0].replacement, u"报告");
            EXPECT_EQ(d.history_pane().parameter_grid().model().row_count(), 3u);
            const std::filesystem::path pane = testing::save_screenshot(d, "search_and_replace_history");
            EXPECT_EQ(testing::labels_missing_glyphs(d), std::vector<std::string>{});
            EXPECT_FALSE(pane.empty());
            click_button(d, ID_SEARCH_MORE);
            ASSERT_TRUE(testing::pump_until([&] { return d.GetClientSize().y == height; }));
            EXPECT_FALSE(d.history_pane().IsShown());
        });
    }  // the dialog is gone, as when an entry point returns
    EXPECT_EQ(record, -1);
    // Closing wrote the replacements; the bold run of the second unit now wraps the new text.
    EXPECT_EQ(file.records[0].target, "猫 报告 坐着。");
    EXPECT_EQ(file.records[1].target, "一只 报告 黑猫。");
    EXPECT_EQ(file.records[1].target_tags,
              (std::vector<TAG_CODE>{TAG_BOLD | TAG_VALID_BIT | 7, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 13}));
    EXPECT_EQ(file.records[2].target, "无。");
    EXPECT_EQ(provider.changed_records(), (std::vector<std::uint64_t>{0, 1}));
    // The process keeps the history and the option boxes for the next dialog.
    EXPECT_EQ(search_history().lists[SEARCH_TARGET_HISTORY].size(), 3u);
    EXPECT_EQ(default_search_options(), SEARCH_WHOLE_WORD);
}

// A search held in mid-content: the progress window shows once 300 ms have passed, the hit grid
// stays empty meanwhile, and a confirmed cancel lists the hits found up to then.
TEST_F(SearchAndReplaceDialogTest, CancelledSearchListsTheHitsFoundUpToThen) {
    CManualTickSource clock(1000);
    set_tick_source(&clock);
    CHeldContent content(std::vector<std::string>(8, "一只 cat。"), 3);
    CSearchAndReplaceDlg dialog(frame, *project, content, nullptr);
    CSearchAndReplaceView& view = dialog.result_view();
    testing::CWhen when;
    HELD_TASK held;
    bool repainted_while_held = false;
    std::size_t rows_while_held = 1;
    testing::CPaintCount grid_paints(view.hit_grid().body());
    watch_held_task(when, content, clock, held, [&] {
        rows_while_held = view.hit_grid().hit_count();
        repainted_while_held = grid_paints.repaints();
        dialogs.answer(wxID_YES);
        click_button(*progress_window(), wxID_CANCEL);
        content.gate.open();
    });
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
        click_button(d, ID_SEARCH_RUN);
        EXPECT_EQ(dialogs.asked.back(), "提示|确认中断当前操作？");
        // The held unit was read to its end; the search stopped before the next.
        EXPECT_EQ(view.results().hits().size(), 4u);
        EXPECT_EQ(view.hit_grid().hit_count(), 4u);
        EXPECT_EQ(d.GetTitle().utf8_string(), "查找和替换(共4个记录)");
        EXPECT_FALSE(wxIsBusy());
    });
    set_tick_source(nullptr);
    EXPECT_FALSE(held.shown_before_the_delay);
    // The wait cursor from the start of the search, before any progress window, to its end.
    EXPECT_TRUE(held.busy);
    EXPECT_EQ(rows_while_held, 0u);
    EXPECT_TRUE(repainted_while_held);
}

// Closing with replacements pending writes them: their new texts are made in a task, held here in
// mid-content, and written once it ends. The wait cursor shows from the start, the progress window
// once 300 ms have passed, and the hit grid stays empty meanwhile with nothing written yet. Run to
// its end, every translation gets the new text with its bold run around it. Interrupted, nothing
// is written and the dialog stays open with every hit still pending; the next close writes them.
TEST_F(SearchAndReplaceDialogTest, ClosingWritesThePendingReplacementsInATask) {
    const std::vector<TAG_CODE> bold_cat = {TAG_BOLD | TAG_VALID_BIT | 7, TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 10};
    const std::vector<TAG_CODE> bold_report = {TAG_BOLD | TAG_VALID_BIT | 7,
                                               TAG_BOLD | TAG_VALID_BIT | TAG_CLOSING_BIT | 13};
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "run to its end");
        dialogs.asked.clear();
        CManualTickSource clock(1000);
        set_tick_source(&clock);
        CHeldContent content(std::vector<std::string>(8, "一只 cat。"), 3);
        content.holds = false;
        // 一只 is 6 bytes, then the space: the bold run is "cat".
        content.codes.assign(8, bold_cat);
        CSearchAndReplaceDlg dialog(frame, *project, content, nullptr);
        CSearchAndReplaceView& view = dialog.result_view();
        testing::CWhen when;
        HELD_TASK held;
        std::size_t rows_while_held = 1;
        std::string written_while_held;
        watch_held_task(when, content, clock, held, [&] {
            rows_while_held = view.hit_grid().hit_count();
            written_while_held = content.target(0);
            if (interrupted) {
                dialogs.answer(wxID_YES);
                click_button(*progress_window(), wxID_CANCEL);
            }
            content.gate.open();
        });
        bool open_after_the_first_close = false;
        run(dialog, [&](CSearchAndReplaceDlg& d) {
            set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
            click_button(d, ID_SEARCH_RUN);
            ASSERT_EQ(view.results().hits().size(), 8u);
            answer_replacement("报告");
            click_button(d, ID_SEARCH_REPLACE);
            content.holds = true;
            d.close_dialog();
            open_after_the_first_close = d.IsModal();
            EXPECT_FALSE(wxIsBusy());
            if (!interrupted) return;
            EXPECT_EQ(dialogs.asked.back(), "提示|确认中断当前操作？");
            for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(content.target(i), "一只 cat。") << i;
            EXPECT_EQ(content.codes, std::vector<std::vector<TAG_CODE>>(8, bold_cat));
            EXPECT_EQ(view.hit_grid().hit_count(), 8u);
            for (const CMatchSegmentInfo& hit : view.results().hits()) {
                EXPECT_EQ(hit.flags, HIT_TICKED | HIT_REPLACEMENT_PENDING);
                EXPECT_EQ(hit.replacement, u"报告");
            }
            EXPECT_TRUE(enabled(d, ID_SEARCH_WITHDRAW));
            content.holds = false;
        });  // closed once more when the first close left it open
        set_tick_source(nullptr);
        EXPECT_EQ(open_after_the_first_close, interrupted);
        EXPECT_FALSE(held.shown_before_the_delay);
        EXPECT_TRUE(held.busy);
        EXPECT_EQ(rows_while_held, 0u);
        EXPECT_EQ(written_while_held, "一只 cat。");
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(content.target(i), "一只 报告。") << i;
        EXPECT_EQ(content.codes, std::vector<std::vector<TAG_CODE>>(8, bold_report));
    }
}

// A replacement by format reads each hit's text again and runs as a task, held here in
// mid-content until its progress window shows; a plain replacement is a copy per hit, reads no
// text and shows no progress window. Both preview every hit.
TEST_F(SearchAndReplaceDialogTest, OnlyAFormatPreviewRunsAsATask) {
    for (const bool format : {false, true}) {
        SCOPED_TRACE(format ? "format" : "plain");
        // The dialog before left its option boxes for this one.
        set_default_search_options(SEARCH_WHOLE_WORD);
        CManualTickSource clock(1000);
        set_tick_source(&clock);
        CHeldContent content(std::vector<std::string>(8, "一只 cat。"), 3);
        content.holds = false;
        CSearchAndReplaceDlg dialog(frame, *project, content, nullptr);
        CSearchAndReplaceView& view = dialog.result_view();
        testing::CWhen when;
        bool progress_shown = false;
        bool busy_while_held = false;
        when.then(
            [&] {
                clock.advance(widgets::progress_show_delay_ms);
                return progress_window() != nullptr && progress_window()->IsShown();
            },
            [&] {
                progress_shown = true;
                busy_while_held = wxIsBusy();
                content.gate.open();
            });
        run(dialog, [&](CSearchAndReplaceDlg& d) {
            click_check_box(d, ID_SEARCH_REGEX);
            set_text(d, ID_SEARCH_TARGET_PATTERN, "(c)at");
            click_button(d, ID_SEARCH_RUN);
            ASSERT_EQ(view.results().hits().size(), 8u);
            content.holds = true;
            answer_replacement(format ? "$1og" : "dog", format);
            click_button(d, ID_SEARCH_REPLACE);
            for (const CMatchSegmentInfo& hit : view.results().hits())
                EXPECT_EQ(hit.replacement, format ? u"cog" : u"dog");
            EXPECT_FALSE(wxIsBusy());
            // The commit on closing reads the texts again, in a task of its own.
            content.holds = false;
        });
        set_tick_source(nullptr);
        EXPECT_EQ(progress_shown, format);
        EXPECT_EQ(busy_while_held, format);
        EXPECT_EQ(content.reached.load(), format);
    }
}

TEST_F(SearchAndReplaceDialogTest, PatternsThatCannotBeSearchedAreSaid) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        click_button(d, ID_SEARCH_RUN);
        EXPECT_EQ(dialogs.asked.back(), "查找和替换|查找条件未定义。");
        click_check_box(d, ID_SEARCH_REGEX);
        set_text(d, ID_SEARCH_SOURCE_PATTERN, "(");
        click_button(d, ID_SEARCH_RUN);
        EXPECT_EQ(dialogs.asked.back(), "查找和替换|不正确的正则表达式。");
        EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(ID_SEARCH_SOURCE_PATTERN));
        EXPECT_TRUE(d.history_pane().lists().list(SEARCH_TARGET_HISTORY).empty());
        // Without "正则表达式" the same pattern is plain text; a search that finds nothing still
        // goes into the history.
        click_check_box(d, ID_SEARCH_REGEX);
        click_check_box(d, ID_SEARCH_IGNORE_CASE);
        click_button(d, ID_SEARCH_RUN);
        EXPECT_EQ(d.GetTitle().utf8_string(), "查找和替换");
        EXPECT_EQ(d.history_pane().lists().list(SEARCH_TARGET_HISTORY).size(), 1u);
    });
    // The boxes the dialog closed with open the next one.
    EXPECT_EQ(default_search_options(), SEARCH_IGNORE_CASE | SEARCH_WHOLE_WORD);
    CSearchAndReplaceDlg next(frame, *project, provider, nullptr);
    EXPECT_TRUE(find_control<wxCheckBox>(next, ID_SEARCH_IGNORE_CASE)->GetValue());
    EXPECT_FALSE(find_control<wxCheckBox>(next, ID_SEARCH_REGEX)->GetValue());
}

TEST_F(SearchAndReplaceDialogTest, RegularExpressionReplacementSwapsTheGroups) {
    CAlignFile pairs;
    pairs.pairs.push_back({0, 0, 0, "John Smith", "约翰", ""});
    pairs.pairs.push_back({0, 0, 0, "Ann Lee, Bo Wu", "安", ""});
    CSearchAndReplaceAlignFileProvider provider(pairs);
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    CSearchAndReplaceView& view = dialog.result_view();
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        click_check_box(d, ID_SEARCH_REGEX);
        set_text(d, ID_SEARCH_SOURCE_PATTERN, "(\\w+) (\\w+)");
        click_button(d, ID_SEARCH_RUN);
        ASSERT_EQ(view.results().hits().size(), 3u);
        // Source mode: answered No first, then Yes; the list empties and the button is renamed.
        dialogs.answer(wxID_NO);
        click_check_box(d, ID_SEARCH_REPLACE_SOURCE);
        EXPECT_EQ(dialogs.asked.back(), "查找和替换|确认切换为替换原文?");
        EXPECT_FALSE(view.source_mode());
        EXPECT_EQ(view.results().hits().size(), 3u);
        dialogs.answer(wxID_YES);
        click_check_box(d, ID_SEARCH_REPLACE_SOURCE);
        EXPECT_TRUE(view.source_mode());
        EXPECT_TRUE(view.results().hits().empty());
        EXPECT_EQ(find_control<wxButton>(d, ID_SEARCH_REPLACE)->GetLabel().utf8_string(), "替换原文(&R)");
        EXPECT_FALSE(enabled(d, ID_SEARCH_REPLACE));

        click_button(d, ID_SEARCH_RUN);
        answer_replacement("$2 $1", true);
        click_button(d, ID_SEARCH_REPLACE);
        EXPECT_EQ(dialogs.asked.back(), "替换原文|");
        std::vector<std::u16string> previews;
        for (const CMatchSegmentInfo& hit : view.results().hits()) previews.push_back(hit.replacement);
        EXPECT_EQ(previews, (std::vector<std::u16string>{u"Smith John", u"Lee Ann", u"Wu Bo"}));
    });
    EXPECT_EQ(pairs.pairs[0].source, "Smith John");
    EXPECT_EQ(pairs.pairs[1].source, "Lee Ann, Wu Bo");
    EXPECT_TRUE(provider.commit());
    EXPECT_TRUE(pairs.modified);
}

// The replacement boxes among the top-level windows.
std::vector<wxWindow*> replacement_boxes() {
    std::vector<wxWindow*> boxes;
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<CGetReplaceInfoDlg*>(window) != nullptr) boxes.push_back(window);
    }
    return boxes;
}

TEST_F(SearchAndReplaceDialogTest, TheReplacementBoxIsBuiltBeforeTheFirstPressAndKept) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    ASSERT_TRUE(replacement_boxes().empty());
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        // Built at the window's first pause, hidden, before any press.
        const std::vector<wxWindow*> built = replacement_boxes();
        ASSERT_EQ(built.size(), 1u);
        EXPECT_FALSE(built[0]->IsShown());
        set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
        click_button(d, ID_SEARCH_RUN);
        struct Case {
            const char* text;
            std::u16string replacement;
        };
        for (const Case& press : {Case{"dog", u"dog"}, Case{"cow", u"cow"}}) {
            SCOPED_TRACE(press.text);
            wxDialog* asked = nullptr;
            dialogs.press(wxID_OK, [&asked, &press](wxDialog& box) {
                asked = &box;
                find_control<wxTextCtrl>(box, ID_REPLACEMENT_TEXT)->ChangeValue(press.text);
            });
            click_button(d, ID_SEARCH_REPLACE);
            EXPECT_EQ(asked, built[0]);
            EXPECT_EQ(replacement_boxes(), built);
            EXPECT_EQ(d.result_view().results().hits()[0].replacement, press.replacement);
        }
    });
}

TEST_F(SearchAndReplaceDialogTest, EmptyReplacementIsConfirmedInTheReplacementDialog) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    CSearchAndReplaceView& view = dialog.result_view();
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        set_text(d, ID_SEARCH_TARGET_PATTERN, "cat ");
        click_button(d, ID_SEARCH_RUN);
        ASSERT_EQ(view.results().hits().size(), 2u);
        // "确定" with an empty text asks; No keeps the replacement dialog open.
        dialogs.press(wxID_OK, [](wxDialog& box) {
            EXPECT_FALSE(find_control<wxCheckBox>(box, ID_REPLACEMENT_FORMAT)->IsEnabled());
        });
        dialogs.answer(wxID_NO);
        click_button(d, ID_SEARCH_REPLACE);
        EXPECT_EQ(dialogs.asked.back(), "替换译文|确认删除匹配部分?");
        EXPECT_EQ(dialogs.stayed_open, 1);
        EXPECT_FALSE(enabled(d, ID_SEARCH_WITHDRAW));
        dialogs.press(wxID_OK);
        dialogs.answer(wxID_YES);
        click_button(d, ID_SEARCH_REPLACE);
        for (const CMatchSegmentInfo& hit : view.results().hits()) {
            EXPECT_EQ(hit.flags, HIT_TICKED | HIT_REPLACEMENT_PENDING);
            EXPECT_EQ(hit.replacement, u"");
        }
    });
    EXPECT_EQ(file.records[0].target, "猫 坐着。");
}

TEST_F(SearchAndReplaceDialogTest, DoubleClickOnAHitHandsBackItsRecord) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    int record = -1;
    CSearchAndReplaceDlg dialog(frame, *project, provider, &record);
    CSearchAndReplaceView& view = dialog.result_view();
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
        click_button(d, ID_SEARCH_RUN);
        answer_replacement("dog");
        click_button(d, ID_SEARCH_REPLACE);
        const wxRect box = view.hit_grid().check_box_rect(1);
        click_body(view.hit_grid(), wxPoint(box.GetRight() + 80, box.GetTop() + box.height / 2), true);
        testing::pump_until([&] { return !d.IsModal(); });
        EXPECT_FALSE(d.IsModal());
    });
    EXPECT_EQ(record, 1);
    EXPECT_EQ(file.records[1].target, "一只 dog 黑猫。");
}

// A hit of a search over a folder is no unit of a shown document: a double-click on it leaves
// the dialog open.
TEST_F(SearchAndReplaceDialogTest, DoubleClickOnAFoldersHitDoesNothing) {
    document();
    std::size_t hits = 0;
    bool stayed_open = false;
    dialogs.then([&](wxDialog& shown) {
        auto& d = dynamic_cast<CSearchAndReplaceDlg&>(shown);
        d.CallAfter([&] {
            set_text(d, ID_SEARCH_TARGET_PATTERN, "cat");
            click_button(d, ID_SEARCH_RUN);
            CSearchSentenceList& grid = d.result_view().hit_grid();
            hits = grid.hit_count();
            const wxRect box = grid.check_box_rect(1);
            if (!box.IsEmpty()) click_body(grid, wxPoint(box.GetRight() + 80, box.GetTop() + box.height / 2), true);
            testing::pump_events();
            stayed_open = d.IsModal();
            if (d.IsModal()) d.close_dialog();
        });
        return wxID_NONE;
    });
    CSearchAndReplaceDlg::run_for_project_files(frame, *project, project->root);
    EXPECT_EQ(hits, 2u);
    EXPECT_TRUE(stayed_open);
}

// "替换原文" over a folder follows the project: a translation project's documents keep their
// sources, an alignment project's files change both sides.
TEST_F(SearchAndReplaceDialogTest, AFoldersSourcesCanBeReplacedOnlyInAnAlignmentProject) {
    for (const bool alignment : {false, true}) {
        SCOPED_TRACE(alignment ? "alignment project" : "translation project");
        std::unique_ptr<CProjectFile> folder_project =
            new_project_file(alignment ? PROJECT_ALIGNMENT : PROJECT_TRANSLATION, 2, 1);
        if (alignment) {
            auto file = std::make_unique<CAlignFile>(u"pairs");
            file->pairs.push_back({0, 0, 0, "The cat.", "猫。", ""});
            folder_project->root.add_child(std::move(file));
        } else {
            auto file = std::make_unique<CDataFile>(u"a.docx");
            CTranslationRecord record;
            record.source = "The cat.";
            record.target = "猫。";
            file->records.push_back(record);
            folder_project->root.add_child(std::move(file));
        }
        bool source_box_enabled = !alignment;
        dialogs.then([&](wxDialog& shown) {
            auto& d = dynamic_cast<CSearchAndReplaceDlg&>(shown);
            d.CallAfter([&] {
                source_box_enabled = enabled(d, ID_SEARCH_REPLACE_SOURCE);
                d.close_dialog();
            });
            return wxID_NONE;
        });
        CSearchAndReplaceDlg::run_for_project_files(frame, *folder_project, folder_project->root);
        EXPECT_EQ(source_box_enabled, alignment);
    }
}

TEST_F(SearchAndReplaceDialogTest, DoubleClickInTheHistoryRunsTheSearchAgain) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    SEARCH_PARAMETER earlier;
    earlier.flags = SEARCH_IGNORE_CASE;
    earlier.target_pattern = u"CAT";
    earlier.note = u"旧的";
    search_history().lists[SEARCH_TARGET_HISTORY] = {earlier};
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    CSearchAndReplaceView& view = dialog.result_view();
    run(dialog, [&](CSearchAndReplaceDlg& d) {
        click_button(d, ID_SEARCH_MORE);
        testing::pump_events();
        CSearchParameterListView& history = d.history_pane().parameter_grid();
        ASSERT_EQ(history.model().row_count(), 1u);
        grid::GRID_RECT cell;
        ASSERT_TRUE(history.model().get_cell_rect(cell, 0, 2));
        testing::send_mouse(history.body(), wxEVT_LEFT_DOWN, cell.left + 5, cell.top + 3);
        testing::send_mouse(history.body(), wxEVT_LEFT_UP, cell.left + 5, cell.top + 3);
        testing::send_mouse(history.body(), wxEVT_LEFT_DCLICK, cell.left + 5, cell.top + 3);
        testing::pump_events();
        EXPECT_EQ(view.results().hits().size(), 2u);
        EXPECT_TRUE(find_control<wxCheckBox>(d, ID_SEARCH_IGNORE_CASE)->GetValue());
        EXPECT_FALSE(find_control<wxCheckBox>(d, ID_SEARCH_WHOLE_WORD)->GetValue());
        EXPECT_EQ(find_control<wxTextCtrl>(d, ID_SEARCH_TARGET_PATTERN)->GetValue(), "CAT");
        // Not added again.
        EXPECT_EQ(d.history_pane().lists().list(SEARCH_TARGET_HISTORY).size(), 1u);

        // "设为常用记录" appends once; the frequent tab shows it without that menu item.
        history.run_menu_command(ID_SEARCH_ADD_TO_FREQUENT);
        history.run_menu_command(ID_SEARCH_ADD_TO_FREQUENT);
        EXPECT_EQ(d.history_pane().lists().list(SEARCH_TARGET_FREQUENT).size(), 1u);
        ASSERT_TRUE(d.history_pane().tabs().select(1));
        EXPECT_EQ(history.shown_list(), SEARCH_TARGET_FREQUENT);
        EXPECT_EQ(history.row_menu()->FindItem(ID_SEARCH_ADD_TO_FREQUENT), nullptr);
        dialogs.answer(wxID_YES);
        history.run_menu_command(ID_SEARCH_DELETE_ENTRY);
        EXPECT_EQ(dialogs.asked.back(), "删除记录|确认删除所选的记录?");
        EXPECT_EQ(history.model().row_count(), 0u);
        EXPECT_EQ(history.model().current_row(), -1);
        EXPECT_FALSE(history.row_menu()->IsEnabled(ID_SEARCH_CLEAR_LIST));
    });
    EXPECT_TRUE(search_history().lists[SEARCH_TARGET_FREQUENT].empty());
    EXPECT_TRUE(search_history().changed[SEARCH_TARGET_FREQUENT]);
}

TEST_F(SearchAndReplaceDialogTest, FolderWithoutRecordsHasNothingToSearch) {
    auto folder = std::make_unique<CFolder>(u"空");
    CFolder& empty = *folder;
    project->root.add_child(std::move(folder));
    CSearchAndReplaceDlg::run_for_project_files(frame, *project, empty);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"查找和替换|没有可搜索的内容。"});
}

TEST_F(SearchAndReplaceDialogTest, EmptiedDictionaryTranslationDeletesTheEntry) {
    for (const auto& [source, translation] : {std::pair{"apple", "苹果"}, std::pair{"banana", "香蕉"}, std::pair{"cherry", "樱桃"}})
        ASSERT_TRUE(project->dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
            return dictionary.add_word(source, translation, false, 0, false);
        }));
    project->modified = false;
    int record = -1;
    dialogs.then([&](wxDialog& shown) {
        auto& d = dynamic_cast<CSearchAndReplaceDlg&>(shown);
        d.CallAfter([&] {
            // The dictionary's sources can change: "替换原文" is offered.
            EXPECT_TRUE(enabled(d, ID_SEARCH_REPLACE_SOURCE));
            set_text(d, ID_SEARCH_TARGET_PATTERN, "苹果");
            click_check_box(d, ID_SEARCH_WHOLE_WORD);
            click_button(d, ID_SEARCH_RUN);
            answer_replacement("");
            dialogs.answer(wxID_YES);
            click_button(d, ID_SEARCH_REPLACE);
            d.close_dialog();
        });
        return wxID_NONE;
    });
    const DICTIONARY_SNAPSHOT searched = project->dictionary.snapshot();
    EXPECT_TRUE(CSearchAndReplaceDlg::run_for_dictionary(frame, *project, &record));
    EXPECT_EQ(project->dictionary.snapshot()->entries.size(), 2u);
    EXPECT_EQ(searched->entries.size(), 3u) << "the replacements are published as a new dictionary";
    EXPECT_TRUE(project->modified);
}

// The buttons and boxes of a window, with their labels, that have no access key; a dialog's
// "确定" and "取消" answer Enter and Escape instead.
std::vector<std::string> labels_without_access_key(wxWindow& window) {
    std::vector<std::string> missing;
    for (wxWindow* child : window.GetChildren()) {
        const bool labelled = dynamic_cast<wxButton*>(child) != nullptr || dynamic_cast<wxCheckBox*>(child) != nullptr;
        const bool answers_a_key = child->GetId() == wxID_OK || child->GetId() == wxID_CANCEL;
        if (labelled && !answers_a_key && !child->GetLabel().Contains("&")) missing.push_back(child->GetLabel().utf8_string());
        const std::vector<std::string> inner = labels_without_access_key(*child);
        missing.insert(missing.end(), inner.begin(), inner.end());
    }
    return missing;
}

// Keyboard alone: every button and box of the dialog and of the replacement dialog has an access
// key; in the replacement dialog Enter in the field presses "确定" (the default button, which the
// field leaves Enter to) and Escape cancels, keeping the replacement as it was. The replacement
// dialog is kept between questions: the next one starts from its parameter, not from what was typed.
TEST_F(SearchAndReplaceDialogTest, EveryButtonAndBoxHasAnAccessKeyAndEscapeCancelsTheReplacement) {
    CDataFile& file = document();
    CSearchAndReplaceDataFileProvider provider(file);
    CSearchAndReplaceDlg dialog(frame, *project, provider, nullptr);
    EXPECT_EQ(labels_without_access_key(dialog), std::vector<std::string>{});
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.replacement = u"旧";
    CGetReplaceInfoDlg replacement(frame);
    EXPECT_EQ(labels_without_access_key(replacement), std::vector<std::string>{});
    auto* field = find_control<wxTextCtrl>(replacement, ID_REPLACEMENT_TEXT);
    auto* format = find_control<wxCheckBox>(replacement, ID_REPLACEMENT_FORMAT);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(field->HasFlag(wxTE_PROCESS_ENTER));
    ASSERT_NE(replacement.GetDefaultItem(), nullptr);
    EXPECT_EQ(replacement.GetDefaultItem()->GetId(), wxID_OK);
    dialogs.then([&](wxDialog& shown) {
        shown.CallAfter([&] {
            EXPECT_EQ(field->GetValue().utf8_string(), "旧");
            EXPECT_FALSE(format->IsEnabled());
            field->ChangeValue("新");
            testing::send_char_hook(*field, WXK_ESCAPE);
            if (shown.IsModal()) shown.EndModal(wxID_ABORT);  // Escape did nothing
        });
        return wxID_NONE;
    });
    EXPECT_EQ(replacement.ask("替换译文", parameter), wxID_CANCEL);
    EXPECT_EQ(replacement.GetTitle().utf8_string(), "替换译文");
    EXPECT_EQ(parameter.replacement, u"旧");

    // Asked again, for a regular expression with a format, under the other caption.
    parameter.flags = SEARCH_REGEX | SEARCH_REPLACE_FORMAT;
    bool filled_from_the_parameter = false;
    dialogs.press(wxID_OK, [&](wxDialog&) {
        filled_from_the_parameter =
            field->GetValue().utf8_string() == "旧" && format->IsEnabled() && format->GetValue();
        field->ChangeValue("$1");
    });
    EXPECT_EQ(replacement.ask("替换原文", parameter), wxID_OK);
    EXPECT_TRUE(filled_from_the_parameter);
    EXPECT_EQ(replacement.GetTitle().utf8_string(), "替换原文");
    EXPECT_EQ(parameter.replacement, u"$1");
    EXPECT_NE(parameter.flags & SEARCH_REPLACE_FORMAT, 0u);
}

}  // namespace
}  // namespace qelt
