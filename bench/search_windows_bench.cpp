// The windows of "查找和替换" and of the quality checks over the 100,000 units of the search
// benchmark: from the press of "搜索" to the painted hits (a plain word, a regular expression),
// beside the same searches alone; on a grid of 100,000 hits a repaint of a 1920×1080 body, Page
// Down, a tick, "全选" and "清除"; a plain replacement previewed over 100,000 hits; a click in the
// tree of checks over 30,000 listed units; a quality check of the 100,000 units under the
// progress window; and the commit of 100,000 pending replacements as the dialog's closing makes it.
// Counters give the median and the worst time in milliseconds, the window thread's processor time
// in the same steps, the longest event handler on the window thread and how many handlers took
// longer than a frame of 16 ms, on the clock and in processor time (the searches, the format
// preview, the quality check and the commit run as tasks under the progress window); for "搜索",
// also the window's share: the time from the press to the painted hits less the engine's own time
// in the same run; for the tree click, also the display server's processor time in the timed
// click. Runs under xvfb-run on a screen larger than the body, e.g. -screen 0 2560x1600x24.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "project/data_file.h"
#include "search/content_provider.h"
#include "search/qa_task.h"
#include "search/search_engine.h"
#include "search/search_review.h"
#include "display_server_time.h"
#include "processor_time.h"
#include "search_qa_project.h"
#include "searchview/check_tree_box.h"
#include "searchview/qa_check_tree_view.h"
#include "searchview/qa_dialog.h"
#include "searchview/qa_panel.h"
#include "searchview/qa_sentence_list.h"
#include "searchview/search_and_replace_dlg.h"
#include "searchview/search_and_replace_view.h"
#include "searchview/search_sentence_list.h"
#include "testing/dialog_script.h"
#include "testing/frame_wait.h"
#include "testing/handler_timer.h"
#include "testing/ui.h"
#include "window_bench_timing.h"

namespace qelt {
namespace {

using bench::clock_type;
using bench::elapsed_ms;
using bench::report;
using bench::settle;

constexpr int body_width = 1920;
constexpr int body_height = 1080;

// The patterns of the engine's benchmarks: the start of a frequent word (about 23,000 hits), a
// number before a bracketed code (one in every unit), and the full stop of every translation.
constexpr std::u16string_view plain_pattern = u"eaaa";
constexpr std::u16string_view regex_pattern = u"[0-9]+ \\(A[0-9]+\\)";
constexpr std::u16string_view full_stop = u"\u3002";

void click(wxWindow& window, int id) {
    wxWindow& button = *window.FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

// The data file's records, noting when the engine starts a search (it asks for the count before
// reading any record) and when it reads the last source, so that what a window adds to a search
// can be told from the engine's own time, measured in the same run.
class CEngineTimedProvider final : public CSearchAndReplaceContentProvider {
public:
    explicit CEngineTimedProvider(CDataFile& file) : records_(file) {}

    // From the count to the last source read, in milliseconds: on the clock, and the processor
    // time of the engine's thread.
    double engine_ms() const { return std::chrono::duration<double, std::milli>(last_read_ - started_).count(); }
    double engine_cpu_ms() const { return last_read_cpu_ms_ - started_cpu_ms_; }

    std::uint64_t size() const override {
        started_ = clock_type::now();
        started_cpu_ms_ = bench::thread_cpu_ms();
        return records_.size();
    }
    std::string get_source_text(std::uint64_t index) const override {
        if (index + 1 == records_.size()) {
            last_read_ = clock_type::now();
            last_read_cpu_ms_ = bench::thread_cpu_ms();
        }
        return records_.get_source_text(index);
    }
    bool set_source_text(std::uint64_t index, const std::string& text) override {
        return records_.set_source_text(index, text);
    }
    bool set_target_text(std::uint64_t index, const std::string& text) override {
        return records_.set_target_text(index, text);
    }
    std::string get_target_text(std::uint64_t index) const override { return records_.get_target_text(index); }
    std::vector<TAG_CODE> get_source_tags(std::uint64_t index) const override { return records_.get_source_tags(index); }
    std::vector<TAG_CODE> get_target_tags(std::uint64_t index) const override { return records_.get_target_tags(index); }
    bool set_source_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override {
        return records_.set_source_tags(index, tags);
    }
    bool set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) override {
        return records_.set_target_tags(index, tags);
    }
    bool is_source_locked(std::uint64_t index) const override { return records_.is_source_locked(index); }
    bool is_target_locked(std::uint64_t index) const override { return records_.is_target_locked(index); }

private:
    // The engine stamps these on its task's thread; they are read after the task was joined.
    mutable clock_type::time_point started_;
    mutable clock_type::time_point last_read_;
    mutable double started_cpu_ms_ = 0;
    mutable double last_read_cpu_ms_ = 0;
    mutable CSearchAndReplaceDataFileProvider records_;
};

// "查找和替换" over the benchmark's data file, shown without its own loop, its hit grid's body
// 1920×1080.
struct SEARCH_WINDOW {
    SEARCH_WINDOW()
        : provider(bench::search_qa_project().file),
          dialog(nullptr, *bench::search_qa_project().project, provider, nullptr) {
        grid::create_grid_resources();
        dialog.Show();
        settle();
        const wxSize body = grid().body().GetClientSize();
        dialog.SetSize(dialog.GetSize() + wxSize(body_width, body_height) - body);
        settle_painted();
    }
    ~SEARCH_WINDOW() {
        // The search windows of a benchmark leave nothing behind for the next.
        withdraw_replacements(view().results().hits());
        dialog.Hide();
        settle();
    }

    // The toolkit paints at its next frame, which a few rounds of the loop may not reach: a paint
    // left over from setting up would land in the first timed step.
    void settle_painted() {
        settle();
        dialog.Update();
    }

    CSearchAndReplaceView& view() const { return dialog.result_view(); }
    CSearchSentenceList& grid() const { return view().hit_grid(); }

    void set_patterns(std::u16string_view source, std::u16string_view target, bool regex) {
        dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_SEARCH_SOURCE_PATTERN)).ChangeValue(grid::to_wx(source));
        dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_SEARCH_TARGET_PATTERN)).ChangeValue(grid::to_wx(target));
        dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_SEARCH_REGEX)).SetValue(regex);
        dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_SEARCH_WHOLE_WORD)).SetValue(false);
        dynamic_cast<wxCheckBox&>(*dialog.FindWindow(ID_SEARCH_IGNORE_CASE)).SetValue(false);
    }
    void search(std::u16string_view source, std::u16string_view target, bool regex) {
        set_patterns(source, target, regex);
        click(dialog, ID_SEARCH_RUN);
    }
    // The whole body painted into a bitmap of its size.
    void paint_body() {
        wxMemoryDC dc(bitmap);
        grid().paint_rows(dc, wxRect(0, 0, body_width, body_height));
        dc.SelectObject(wxNullBitmap);
    }

    CEngineTimedProvider provider;
    mutable CSearchAndReplaceDlg dialog;
    wxBitmap bitmap{body_width, body_height};
};

// Each timed step on the clock and in the window thread's processor time, which waiting for a
// processor on a loaded machine does not stretch.
struct STEP_CLOCKS {
    void start() {
        wall_start = clock_type::now();
        cpu_start = bench::thread_cpu_ms();
    }
    void stop() {
        wall.push_back(elapsed_ms(wall_start));
        window_cpu.push_back(bench::thread_cpu_ms() - cpu_start);
    }

    std::vector<double> wall;
    std::vector<double> window_cpu;
    clock_type::time_point wall_start;
    double cpu_start = 0;
};

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The times with the longest window handler, and how many handlers took longer than a frame: on
// the clock, and in the window thread's processor time, which tells a handler that worked that
// long from one that waited for a processor.
void report_window(benchmark::State& state, const STEP_CLOCKS& steps, const testing::CHandlerTimer& handlers) {
    constexpr std::chrono::milliseconds frame{16};
    const auto over = std::count_if(handlers.handlers().begin(), handlers.handlers().end(),
                                    [&](const testing::TIMED_HANDLER& handler) { return handler.duration > frame; });
    const auto working_over =
        std::count_if(handlers.handlers().begin(), handlers.handlers().end(),
                      [&](const testing::TIMED_HANDLER& handler) { return handler.processor_time > frame; });
    state.counters["handlers_over_16ms"] = static_cast<double>(over);
    state.counters["handlers_over_16ms_cpu"] = static_cast<double>(working_over);
    if (!steps.window_cpu.empty()) {
        state.counters["window_cpu_median_ms"] = median_of(steps.window_cpu);
        state.counters["window_cpu_worst_ms"] = *std::max_element(steps.window_cpu.begin(), steps.window_cpu.end());
    }
    report(state, steps.wall, handlers.longest().duration);
}

std::u16string_view pattern_of(const benchmark::State& state) {
    return state.range(0) != 0 ? regex_pattern : plain_pattern;
}

void BM_SearchWindowToPaintedHits(benchmark::State& state) {
    SEARCH_WINDOW window;
    const bool regex = state.range(0) != 0;
    window.set_patterns(pattern_of(state), u"", regex);
    STEP_CLOCKS steps;
    std::vector<double> shares;
    std::vector<double> engine;
    std::vector<double> engine_cpu;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        steps.start();
        click(window.dialog, ID_SEARCH_RUN);
        window.paint_body();
        steps.stop();
        engine.push_back(window.provider.engine_ms());
        engine_cpu.push_back(window.provider.engine_cpu_ms());
        shares.push_back(steps.wall.back() - engine.back());
    }
    state.counters["hits"] = static_cast<double>(window.grid().hit_count());
    // On a loaded machine the engine's time on the clock swings far more than the window's share,
    // so the share is taken within each run rather than against BM_SearchAlone; the engine's
    // processor time shows whether its task did more work or waited for a processor.
    state.counters["window_share_median_ms"] = median_of(shares);
    state.counters["window_share_worst_ms"] = *std::max_element(shares.begin(), shares.end());
    state.counters["engine_median_ms"] = median_of(engine);
    state.counters["engine_cpu_median_ms"] = median_of(engine_cpu);
    report_window(state, steps, handlers);
}
BENCHMARK(BM_SearchWindowToPaintedHits)->ArgName("regex")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The engine alone on the same patterns, for the window's share.
void BM_SearchAlone(benchmark::State& state) {
    CSearchAndReplaceDataFileProvider provider(bench::search_qa_project().file);
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.flags = state.range(0) != 0 ? SEARCH_REGEX : 0;
    parameter.set_source_pattern(pattern_of(state));
    std::vector<CMatchSegmentInfo> hits;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = clock_type::now();
        search_replace_run(provider, parameter, hits);
        times.push_back(elapsed_ms(start));
    }
    state.counters["hits"] = static_cast<double>(hits.size());
    report(state, std::move(times), {});
}
BENCHMARK(BM_SearchAlone)->ArgName("regex")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

enum class GRID_STEP { repaint, page_down, tick, select_all, clear };

// One step on the grid of the 100,000 hits of the regular expression, then the body painted.
void BM_HitGridStep(benchmark::State& state) {
    SEARCH_WINDOW window;
    window.search(regex_pattern, u"", true);
    window.settle_painted();
    CSearchSentenceList& grid = window.grid();
    grid.body().SetFocus();
    window.paint_body();
    const auto step = static_cast<GRID_STEP>(state.range(0));
    int row = 0;
    STEP_CLOCKS steps;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        std::optional<wxRect> box;
        if (step == GRID_STEP::tick) {
            // The box of a row on the page shown, a different row each time.
            box = grid.check_box_rect(row);
            row = (row + 1) % 10;
        }
        steps.start();
        switch (step) {
        case GRID_STEP::repaint:
            break;
        case GRID_STEP::page_down:
            testing::deliver_key(grid.body(), WXK_PAGEDOWN);
            break;
        case GRID_STEP::tick:
            testing::send_mouse(grid.body(), wxEVT_LEFT_DOWN, box->GetX() + box->GetWidth() / 2,
                                box->GetY() + box->GetHeight() / 2);
            testing::send_mouse(grid.body(), wxEVT_LEFT_UP, box->GetX() + box->GetWidth() / 2,
                                box->GetY() + box->GetHeight() / 2);
            break;
        case GRID_STEP::select_all:
            click(window.dialog, ID_SEARCH_SELECT_ALL);
            break;
        case GRID_STEP::clear:
            click(window.dialog, ID_SEARCH_CLEAR);
            break;
        }
        window.paint_body();
        steps.stop();
        // "全选" after "清除" and the other way round, so that each press changes every hit.
        if (step == GRID_STEP::select_all) set_all_ticks(window.view().results().hits(), false);
        if (step == GRID_STEP::clear) set_all_ticks(window.view().results().hits(), true);
        settle();
    }
    state.counters["hits"] = static_cast<double>(grid.hit_count());
    report_window(state, steps, handlers);
}
BENCHMARK(BM_HitGridStep)
    ->ArgName("step")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// "替换译文" with a plain replacement of the full stop of every translation: the replacement box
// confirmed, the 100,000 previews computed as a task and the grid painted.
void BM_ReplacementPreview(benchmark::State& state) {
    SEARCH_WINDOW window;
    window.search(u"", full_stop, false);
    window.settle_painted();
    // The window has painted these texts already; the bitmap that stands for it must have too, or
    // the first press draws every glyph of the page for the first time.
    window.paint_body();
    testing::CDialogScript script;
    STEP_CLOCKS steps;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        withdraw_replacements(window.view().results().hits());
        window.view().results().parameter()->replacement = u"\uFF01";
        script.answer(wxID_OK);
        steps.start();
        click(window.dialog, ID_SEARCH_REPLACE);
        window.paint_body();
        steps.stop();
    }
    state.counters["hits"] = static_cast<double>(window.grid().hit_count());
    report_window(state, steps, handlers);
}
BENCHMARK(BM_ReplacementPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The problems of the first 30,000 units that have any, found once per process.
std::vector<CQAProblemCollection> listed_problems() {
    bench::SEARCH_QA_PROJECT& bench = bench::search_qa_project();
    const DICTIONARY_SNAPSHOT dictionary = bench.project->dictionary.snapshot();
    CQATask task(*bench.project, bench.file, {dictionary.get()});
    CTaskProgress progress;
    task.run(progress);
    std::vector<CQAProblemCollection> results = std::move(task.results());
    if (results.size() > 30'000) results.resize(30'000);
    return results;
}

// A click on the box of a check in the tree, up to the end of the frame that shows what the click
// changed: the units listed again through the new filter, the box, and the first unit's problems
// in the problem list. The box alternates, so every other click lists the units again in full.
void BM_QATreeClick(benchmark::State& state) {
    bench::SEARCH_QA_PROJECT& bench = bench::search_qa_project();
    grid::create_grid_resources();
    auto* dialog = new CQADialog(nullptr, *bench.project);
    dialog->SetSize(wxSize(1600, 1000));
    std::vector<CQAProblemCollection> problems = listed_problems();
    CQASentenceList& list = dialog->view().panel().sentence_list();
    // A user clicks seconds after the results show: the window has been idle, and each idle step,
    // while it readies the pages the boxes would list, holds off the user's input.
    std::vector<testing::TIMED_HANDLER> idle_steps;
    {
        testing::CHandlerTimer idle;
        dialog->show_results(bench.file, std::move(problems));
        settle();
        for (int round = 0; round < 10'000 && list.readying(); ++round) wxTheApp->ProcessIdle();
        std::copy_if(idle.handlers().begin(), idle.handlers().end(), std::back_inserter(idle_steps),
                     [](const testing::TIMED_HANDLER& handler) { return handler.event_type == wxEVT_IDLE; });
    }
    CCheckTreeView& tree = dialog->view().check_tree();
    const std::size_t listed = list.row_count();
    const std::optional<wxPoint> box = testing::check_box_point(tree, "术语");
    if (!box) {
        state.SkipWithError("the tree has no box for 术语");
        dialog->Destroy();
        return;
    }
    STEP_CLOCKS steps;
    testing::CHandlerTimer handlers;
    const bench::CDisplayServerClock server_clock;
    std::vector<double> server;
    {
        testing::CFrameWait frames(*dialog);
        frames.quiet();
        for (auto _ : state) {
            const std::optional<double> server_start = server_clock.ms();
            steps.start();
            tree.on_click(*box);
            frames.next_frame();
            steps.stop();
            if (const std::optional<double> server_end = server_clock.ms(); server_start && server_end)
                server.push_back(*server_end - *server_start);
            testing::CFrameWait::rest();
        }
    }
    if (!server.empty()) {
        state.counters["display_server_median_ms"] = median_of(server);
        state.counters["display_server_worst_ms"] = *std::max_element(server.begin(), server.end());
    }
    state.counters["listed"] = static_cast<double>(listed);
    const auto ms = [](std::chrono::nanoseconds time) { return std::chrono::duration<double, std::milli>(time).count(); };
    std::chrono::nanoseconds idle_worst{};
    std::chrono::nanoseconds idle_cpu_worst{};
    for (const testing::TIMED_HANDLER& step : idle_steps) {
        idle_worst = std::max(idle_worst, step.duration);
        idle_cpu_worst = std::max(idle_cpu_worst, step.processor_time);
    }
    state.counters["idle_steps"] = static_cast<double>(idle_steps.size());
    state.counters["idle_step_worst_ms"] = ms(idle_worst);
    state.counters["idle_step_cpu_worst_ms"] = ms(idle_cpu_worst);
    report_window(state, steps, handlers);
    dialog->Destroy();
    settle();
}
BENCHMARK(BM_QATreeClick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// "质量检查" of the 100,000 units as the main window runs it: the task under the progress window
// over the main window, then the results listed in the quality-check window, shown already as it
// is for every run after the first. What counts is the window thread meanwhile: its handlers
// while the task runs and the listing after it.
void BM_QARunUnderProgress(benchmark::State& state) {
    bench::SEARCH_QA_PROJECT& bench = bench::search_qa_project();
    grid::create_grid_resources();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1600, 1000));
    frame->Show();
    auto* dialog = new CQADialog(frame, *bench.project);
    dialog->SetSize(wxSize(1600, 1000));
    dialog->show_results(bench.file, {});
    settle();
    const DICTIONARY_SNAPSHOT dictionary = bench.project->dictionary.snapshot();
    CQASentenceList& list = dialog->view().panel().sentence_list();
    STEP_CLOCKS steps;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        steps.start();
        dialog->run_check(bench.file, {dictionary.get()});
        list.Refresh();
        list.Update();
        steps.stop();
    }
    state.counters["listed"] = static_cast<double>(list.row_count());
    report_window(state, steps, handlers);
    dialog->Destroy();
    frame->Destroy();
    settle();
}
BENCHMARK(BM_QARunUnderProgress)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every translation's full stop replaced, searched and marked on the results directly, shown in
// the grid, then committed as closing the window commits it: the 100,000 new texts made as a task
// under the progress window and written into the data file on the window thread, from a handler
// as the close is. Each round puts the full stops back afterwards, untimed and without a handler.
void BM_CommitReplacements(benchmark::State& state) {
    SEARCH_WINDOW window;
    CSearchAndReplaceResults& results = window.view().results();
    // A private-use character, which no text of the data file holds, so that putting the full
    // stops back changes nothing else.
    constexpr std::u16string_view marker = u"\uE000";
    const auto replace_all = [&](std::u16string_view pattern, std::u16string_view replacement) {
        SEARCH_PATTERN_ERROR error = SEARCH_PATTERN_ERROR::none;
        results.run_search(window.provider, make_search_parameter(u"", pattern, 0, error));
        set_all_ticks(results.hits(), true);
        apply_plain_replacement(results.hits(), replacement, false);
    };
    STEP_CLOCKS steps;
    std::size_t committed = 0;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        state.PauseTiming();
        replace_all(full_stop, marker);
        committed = results.hits().size();
        window.grid().show_hits(results.hits());
        state.ResumeTiming();
        bool done = false;
        steps.start();
        window.dialog.CallAfter([&] { done = window.view().commit_replacements(); });
        testing::pump_until([&] { return done; });
        steps.stop();
        state.PauseTiming();
        replace_all(marker, full_stop);
        results.commit_replacements();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(committed);
    report_window(state, steps, handlers);
}
BENCHMARK(BM_CommitReplacements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace qelt
