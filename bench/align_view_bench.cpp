// The alignment grid over one file of 10,000 sentence pairs made from two generated documents (one
// region, no marks): opening the file with its first page painted (rows of wrapped text measured on
// first sight), a repaint of the page, Page Down, a jump to a random row, a typed character that
// adds a line to a cell, the cell-shifting keys (Insert, Delete joining two cells, Alt+Enter) and
// deleting 5,000 selected rows, each with the rows it changed painted; and a whole-file alignment
// through the grid's row menu beside the aligner alone, in wall and processor time. Each step is
// timed on its own; the counters give the median and the worst time in milliseconds, wall and (cpu_)
// the window thread's processor time, the longest event handler the keys and the alignment ran on
// the window thread, and the peak resident memory; for the alignment also the pages the kernel gave
// each run.
// Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "align/align_commands.h"
#include "align/align_dialog_rules.h"
#include "align/alignment_run.h"
#include "align_wordtools_inputs.h"
#include "alignview/align_editor.h"
#include "alignview/sentence_align_view.h"
#include "memory_measurement.h"
#include "step_times.h"
#include "project/project_file.h"
#include "testing/dialog_script.h"
#include "testing/handler_timer.h"
#include "text/language_support.h"
#include "window_canvas.h"

namespace {

using namespace qelt;

constexpr std::size_t kSentences = 10'000;
constexpr int body_width = 1600;
constexpr int body_height = 900;
// The display position of the source column.
constexpr int source_position = 2;

using clock_type = bench::step_clock;
using bench::elapsed_ms;
using bench::report;
using bench::STEP_TIMES;
using bench::to_ms;

struct GRID_FIXTURE {
    GRID_FIXTURE() : project(new_project_file(PROJECT_ALIGNMENT, 2, 1)) {
        bench::start_memory_measurement();
        project->source_language_support = get_language_support(2);
        project->target_language_support = get_language_support(1);
        reload();
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(body_width, body_height + 40));
        view = new CSentenceAlignView(frame, *project);
        view->Show();
        frame->Show();
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
        bench::touch_canvas(canvas);
    }
    ~GRID_FIXTURE() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    // The file as the import makes it from the two documents: pair i holds sentence i of each.
    void reload() {
        const bench::DOCUMENT_PAIR& documents = bench::document_pair(kSentences);
        file.pairs.clear();
        file.pairs.resize(std::max(documents.sources.size(), documents.targets.size()));
        for (std::size_t i = 0; i < file.pairs.size(); ++i) {
            if (i < documents.sources.size())
                file.pairs[i].source = documents.sources[i];
            if (i < documents.targets.size())
                file.pairs[i].target = documents.targets[i];
        }
    }
    void open() {
        view->set_align_file(&file);
        view->activate();
    }
    void paint(const wxRect& rect) {
        wxMemoryDC dc(canvas);
        view->paint_rows(dc, rect);
    }
    void paint_page() { paint(wxRect(0, 0, body_width, body_height)); }
    // The cell as the user left it: current, in the source column, with the editor open or not.
    void focus(int row, bool edit) {
        view->text_model().close_editors();
        view->model().set_current_row(row, false, true, false);
        view->text_model().set_current_column(source_position);
        view->text_model().begin_edit(row, source_position, edit, false);
    }

    std::unique_ptr<CProjectFile> project;
    CAlignFile file{u"bench"};
    wxFrame* frame = nullptr;
    CSentenceAlignView* view = nullptr;
    wxBitmap canvas{body_width, body_height};
};

// Each opening shows a first page of rows no earlier one showed: the file turned on by more
// rows than a page holds, so that its rows are measured and shaped on first sight every time.
void BM_AlignViewOpen(benchmark::State& state) {
    GRID_FIXTURE fixture;
    STEP_TIMES times;
    for (auto _ : state) {
        fixture.view->set_align_file(nullptr);
        fixture.view->activate();
        std::rotate(fixture.file.pairs.begin(), fixture.file.pairs.begin() + 100, fixture.file.pairs.end());
        times.time([&] {
            fixture.open();
            fixture.paint_page();
        });
    }
    times.report(state);
}

void BM_AlignViewRepaintPageDownAndJump(benchmark::State& state) {
    GRID_FIXTURE fixture;
    fixture.open();
    std::mt19937 random(7);
    STEP_TIMES times;
    int step = 0;
    for (auto _ : state) {
        times.time([&] {
            switch (step++ % 3) {
            case 0: break;
            case 1: fixture.view->text_model().on_key_down(grid::GRID_KEY::page_down, {}); break;
            default:
                fixture.view->select_row(static_cast<int>(random() % fixture.file.pairs.size()));
                break;
            }
            fixture.paint_page();
        });
    }
    times.report(state);
}

void BM_AlignViewTypingAddsALine(benchmark::State& state) {
    GRID_FIXTURE fixture;
    fixture.open();
    fixture.focus(5, true);
    CSentenceAlignView::CAlignEditor& editor = fixture.view->editor();
    editor.GotoPos(editor.GetTextLength());
    STEP_TIMES times;
    for (auto _ : state) {
        const int lines = editor.display_lines();
        // Words until the cell gains a line: the last one is the timed keystroke.
        times.time([&] {
            editor.AddText(" word");
            fixture.paint(wxRect(0, 0, body_width, body_height / 3));
        });
        if (editor.display_lines() == lines)
            times.drop_last();
    }
    times.report(state);
}

// A key pressed in the window, handled at once (what it posts waits for the caller).
void press(wxWindow& window, int code, bool alt = false) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.m_altDown = alt;
    key.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(key);
}

// One of the cell-shifting keys on a row of the one region of 10,000 rows.
template <typename KEY>
void run_cell_shift(benchmark::State& state, bool edit, KEY key) {
    GRID_FIXTURE fixture;
    fixture.open();
    std::mt19937 random(11);
    STEP_TIMES times;
    std::vector<double> longest_handlers;
    for (auto _ : state) {
        const int row = static_cast<int>(random() % 100);
        fixture.focus(row, edit);
        // The page as the user sees it at the key: the rows that going to the cell brought into
        // view were measured and painted then, as a jump's are, not by the key.
        fixture.paint_page();
        std::optional<testing::CHandlerTimer> timer(std::in_place);
        times.time([&] {
            key(fixture);
            fixture.paint_page();
        });
        longest_handlers.push_back(to_ms(timer->longest().duration));
        timer.reset();
        state.PauseTiming();
        if (fixture.file.pairs.size() > kSentences + 50) {
            fixture.reload();
            fixture.open();
        }
        state.ResumeTiming();
    }
    times.report(state);
    // The longest handler of each step: the median step's and the worst.
    report(state, longest_handlers, "handler_");
}

void BM_AlignViewInsert(benchmark::State& state) {
    // Called as the body's key handler calls it: a key event made here does not reach that handler,
    // so this step has no handler time of its own.
    run_cell_shift(state, false, [&state](GRID_FIXTURE& fixture) {
        if (!fixture.view->insert_blank_cell())
            state.SkipWithError("Insert opened no blank cell");
    });
}

void BM_AlignViewDeleteJoin(benchmark::State& state) {
    run_cell_shift(state, true, [&state](GRID_FIXTURE& fixture) {
        CSentenceAlignView::CAlignEditor& editor = fixture.view->editor();
        const int length = editor.GetTextLength();
        editor.GotoPos(length);
        press(editor, WXK_DELETE);
        if (editor.GetTextLength() <= length)
            state.SkipWithError("Delete joined no text to the cell");
    });
}

// The posted move to the row below, its commit and the editor opened there are part of the step.
// Only the posted events run: a yield to the toolkit also ran its paints of the whole window,
// none, one or two of them as its frame clock came due, on top of the step's own paint.
void BM_AlignViewAltEnter(benchmark::State& state) {
    run_cell_shift(state, true, [&state](GRID_FIXTURE& fixture) {
        CSentenceAlignView::CAlignEditor& editor = fixture.view->editor();
        editor.GotoPos(editor.GetTextLength() / 2);
        const int row = fixture.view->model().current_row();
        press(editor, WXK_RETURN, true);
        wxTheApp->ProcessPendingEvents();
        if (fixture.view->model().current_row() != row + 1)
            state.SkipWithError("Alt+Enter did not move on to the row below");
    });
}

// Each step starts further into the file, so that the rows the deletion brings onto the page
// are new to the grid as they are to a user.
void BM_AlignViewDeleteHalfTheRows(benchmark::State& state) {
    GRID_FIXTURE fixture;
    STEP_TIMES times;
    std::size_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reload();
        std::rotate(fixture.file.pairs.begin(), fixture.file.pairs.begin() + static_cast<std::ptrdiff_t>(200 * step++),
                    fixture.file.pairs.end());
        fixture.open();
        // The rows are deleted from the page the user sees.
        fixture.paint_page();
        grid::CVectorSelectionManager& selection = *fixture.view->model().selection();
        selection.clear();
        for (std::size_t row = 0; row < fixture.file.pairs.size(); row += 2)
            selection.selected.push_back(row);
        state.ResumeTiming();
        times.time([&] {
            CAlignGridRows rows = fixture.view->grid_rows();
            rows.delete_rows(selection.selected);
            fixture.view->reload_rows();
            fixture.paint_page();
        });
    }
    times.report(state);
}

// The pages the process has had the kernel give it so far: each one a fault and a page of zeros.
double page_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// The processor time of the thread a task ran on, read as that thread ends: the clock is a
// thread-local object made by the task's first step, destroyed on its thread after the task
// returned and before the window joins the thread.
struct TASK_THREAD_CLOCK {
    std::atomic<double>* ended_ms = nullptr;
    ~TASK_THREAD_CLOCK() {
        if (ended_ms)
            ended_ms->store(to_ms(bench::thread_cpu_time()));
    }
};

// The whole file aligned from the row menu's "全文对齐" with the default options (the task under the
// progress window, the pairs swapped in, the page painted), against the aligner alone on the same
// pairs with the same options: what the window adds is the difference. The two take turns going
// first. On a machine that others share the wall times swing by hundreds of milliseconds between
// runs, so the window's share is also given in processor time: every thread of the run through the
// grid against the aligner's; and, since the aligner's own time swings by tens of milliseconds from
// one run to the next, that of every thread but the task's (the window's share measured within the
// one run), with the task thread's time beside the aligner's. Then the window thread's own
// processor time, and the longest handler by the window thread's processor time in every other step
// (one handler timer at a time; the steps between time them by the wall clock).
void BM_AlignViewAlignWholeFile(benchmark::State& state) {
    constexpr double settle_ms = 500;
    GRID_FIXTURE fixture;
    fixture.view->choose_from_menu = [](wxWindow&, wxMenu&, wxPoint) { return ROW_ALIGN_ALL; };
    std::atomic<double> task_thread_ms = 0;
    fixture.view->task_started = [&task_thread_ms](CTaskProgress&) {
        thread_local TASK_THREAD_CLOCK clock;
        clock.ended_ms = &task_thread_ms;
    };
    const std::uint32_t options_word = align_options_word(ALIGN_RUN_OPTIONS{});
    std::vector<double> aligner_times;
    std::vector<double> window_costs;
    std::vector<double> aligner_cpu_times;
    std::vector<double> window_cpu_costs;
    std::vector<double> window_thread_cpu_times;
    std::vector<double> task_thread_cpu_times;
    std::vector<double> beside_task_cpu_costs;
    std::vector<double> longest_handlers;
    std::vector<double> longest_handlers_cpu;
    std::vector<double> aligner_faults;
    std::vector<double> through_grid_faults;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reload();
        fixture.open();
        // The page as the user saw it before choosing the command: painted in the window and on the
        // canvas (whose glyphs the window's paint does not make), so that neither first paint is
        // taken for the alignment's. After the file's first opening the toolkit's animations repaint
        // the page every frame for up to 0.3 s (none with animations turned off); a user chooses no
        // command within it, and the last of those repaints fell into the first run.
        const auto opened = clock_type::now();
        do {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        } while (elapsed_ms(opened) < settle_ms);
        fixture.paint_page();
        CAlignFile alone(u"alone");
        alone.pairs = fixture.file.pairs;
        const bool aligner_first = step % 2 == 0;
        const bool handlers_by_cpu = step / 2 % 2 == 1;
        ++step;
        state.ResumeTiming();

        const auto align_alone = [&] {
            const auto start = clock_type::now();
            const auto cpu_start = bench::process_cpu_time();
            const double faults_start = page_faults();
            align_region_records(alone, get_all_regions(alone.pairs), fixture.project->dictionary.snapshot().get(),
                                 options_word);
            aligner_cpu_times.push_back(to_ms(bench::process_cpu_time() - cpu_start));
            aligner_faults.push_back(page_faults() - faults_start);
            aligner_times.push_back(elapsed_ms(start));
        };
        if (aligner_first)
            align_alone();

        testing::CDialogScript options;
        options.answer(wxID_OK);
        std::optional<testing::CHandlerTimer> timer;
        if (handlers_by_cpu)
            timer.emplace(&bench::thread_cpu_time);
        else
            timer.emplace();
        const auto start = clock_type::now();
        const auto cpu_start = bench::process_cpu_time();
        const auto window_thread_start = bench::thread_cpu_time();
        const double faults_start = page_faults();
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, fixture.view->GetId(), fixture.view->ClientToScreen(wxPoint(5, 5)));
        fixture.view->GetEventHandler()->ProcessEvent(menu);
        fixture.paint_page();
        window_thread_cpu_times.push_back(to_ms(bench::thread_cpu_time() - window_thread_start));
        const double through_grid_cpu_ms = to_ms(bench::process_cpu_time() - cpu_start);
        task_thread_cpu_times.push_back(task_thread_ms.load());
        beside_task_cpu_costs.push_back(through_grid_cpu_ms - task_thread_cpu_times.back());
        const double through_grid_ms = elapsed_ms(start);
        through_grid_faults.push_back(page_faults() - faults_start);
        (handlers_by_cpu ? longest_handlers_cpu : longest_handlers).push_back(to_ms(timer->longest().duration));
        timer.reset();

        if (!aligner_first)
            align_alone();
        if (fixture.file.pairs.size() != alone.pairs.size())
            state.SkipWithError("the grid's alignment differs from the aligner's");
        window_costs.push_back(through_grid_ms - aligner_times.back());
        window_cpu_costs.push_back(through_grid_cpu_ms - aligner_cpu_times.back());
    }
    report(state, aligner_times, "aligner_");
    report(state, window_costs, "window_");
    report(state, aligner_cpu_times, "aligner_cpu_");
    report(state, window_cpu_costs, "window_cpu_");
    report(state, task_thread_cpu_times, "task_thread_cpu_");
    report(state, beside_task_cpu_costs, "beside_task_cpu_");
    report(state, window_thread_cpu_times, "window_thread_cpu_");
    // The longest handler of each step: the median step's and the worst.
    report(state, longest_handlers, "handler_");
    report(state, longest_handlers_cpu, "handler_cpu_");
    // Pages the kernel gave a run: a run that reuses the memory an earlier one freed takes none.
    report(state, aligner_faults, "aligner_faults_", "pages");
    report(state, through_grid_faults, "grid_faults_", "pages");
}

}  // namespace

BENCHMARK(BM_AlignViewOpen)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AlignViewRepaintPageDownAndJump)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_AlignViewTypingAddsALine)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_AlignViewInsert)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AlignViewDeleteJoin)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AlignViewAltEnter)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AlignViewDeleteHalfTheRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AlignViewAlignWholeFile)->Unit(benchmark::kMillisecond)->Iterations(12);
