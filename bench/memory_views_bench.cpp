// The project window's memory page over the 1,000,000 pairs of the synthetic corpus as the
// project memory: opening it from the project window's tree to its first painted page, Page Down
// over 1,000 pages, jumps to a random and to the last row, sorting by source, deleting 1,000
// selected records and a find of a missing word; and the phrase search tab taking 10,000 sorted
// hits. Counters give the median and the worst time in milliseconds, the longest event handler on
// the window thread and the resident memory the page adds. Runs under xvfb-run.
//
// The first open in a process pays the toolkit's once-per-process work that the project window's
// own paint has not already done. BM_MemoryPageFirstOpenFromTheTree runs first so that a whole run
// measures it in a fresh process; BM_MemoryPageAsFirstWindow shows the page as the process's very
// first window, which the program never does (run it alone with --benchmark_filter to see that
// cold figure). Their counter fresh_process says whether no window was shown before them.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <gdk/gdk.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/settings_store.h"
#include "display_server_time.h"
#include "editor/phrase_search_view.h"
#include "editor/sentence_editor_page.h"
#include "editor/sentence_editor_view.h"
#include "editor/translation_work_panel.h"
#include "formats/text/txt_format_processor.h"
#include "grid/grid_resources.h"
#include "memory_measurement.h"
#include "memory_search_project.h"
#include "processor_time.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "projectview/memory_view_rows.h"
#include "projectview/project_memory_view.h"
#include "projectview/translation_project_view.h"
#include "synthetic_corpus.h"
#include "testing/handler_timer.h"
#include "window_bench_timing.h"

namespace {

using namespace qelt;
using bench::clock_type;
using bench::elapsed_ms;
using bench::report;
using bench::settle;

CProjectFile& project() { return bench::memory_search_project(false); }

// True once per process: when no window of this program was shown before.
bool first_window_of_process() {
    static bool shown = false;
    return !std::exchange(shown, true);
}

// The memory page in a frame of its own, shown and painted.
struct MEMORY_PAGE {
    explicit MEMORY_PAGE(CProjectFile& project)
        : fresh_process(first_window_of_process()), frame(new wxFrame(nullptr, wxID_ANY, "项目记忆库")) {
        frame->SetClientSize(1200, 800);
        page = new CProjectTranslationMemoryView(frame, project);
        page->SetSize(frame->GetClientSize());
        frame->Show();
        paint();
    }
    ~MEMORY_PAGE() {
        frame->Destroy();
        settle();
    }
    void paint() {
        page->body().Refresh();
        page->body().Update();
    }
    void key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(&page->body());
        page->body().GetEventHandler()->ProcessEvent(event);
        page->body().Update();
    }

    bool fresh_process;
    wxFrame* frame;
    CProjectTranslationMemoryView* page = nullptr;
};

// Notes when a window's paint has been handled: pushed first on the window's handler chain, it
// passes each event on to the window and looks at it afterwards.
class CPaintWatch : public wxEvtHandler {
public:
    explicit CPaintWatch(wxWindow& window) : window_(window) { window_.PushEventHandler(this); }
    ~CPaintWatch() override { window_.RemoveEventHandler(this); }
    CPaintWatch(const CPaintWatch&) = delete;
    CPaintWatch& operator=(const CPaintWatch&) = delete;

    bool ProcessEvent(wxEvent& event) override {
        const bool handled = wxEvtHandler::ProcessEvent(event);
        if (event.GetEventType() == wxEVT_PAINT) painted = true;
        return handled;
    }

    bool painted = false;

private:
    wxWindow& window_;
};

// How long the window thread's loop slept in poll until a timer came due. The toolkit paints a
// window that was shown at its next frame, which it aligns to a grid of frame times as a display
// shows them: that wait is neither the program's work nor the display's.
class CTimerSleep {
public:
    CTimerSleep() : original_(g_main_context_get_poll_func(nullptr)) {
        slept_ = {};
        poll_ = original_;
        g_main_context_set_poll_func(nullptr, &CTimerSleep::poll);
    }
    ~CTimerSleep() { g_main_context_set_poll_func(nullptr, original_); }
    CTimerSleep(const CTimerSleep&) = delete;
    CTimerSleep& operator=(const CTimerSleep&) = delete;

    static double slept_ms() { return std::chrono::duration<double, std::milli>(slept_).count(); }

private:
    static gint poll(GPollFD* descriptors, guint count, gint timeout) {
        if (timeout == 0) return poll_(descriptors, count, timeout);
        const auto start = clock_type::now();
        const gint ready = poll_(descriptors, count, timeout);
        if (ready == 0) slept_ += clock_type::now() - start;
        return ready;
    }

    static inline GPollFunc poll_ = nullptr;
    static inline clock_type::duration slept_{};
    GPollFunc original_;
};

// A document of the project in the sentence editor, made once: 500 units from the middle of the
// corpus, whose pairs the memory page's first rows do not hold.
CDataFile& editor_document() {
    static CDataFile& document = []() -> CDataFile& {
        const bench::Corpus& data = bench::corpus();
        std::vector<TEXT_TRIPLE> units;
        for (std::size_t i = 0; i < 500; ++i) {
            const std::size_t pair = data.sources.size() / 2 + i;
            units.push_back({"", data.targets[pair], data.sources[pair]});
        }
        std::unique_ptr<CDataFile> made = new_text_data_file(nullptr, units);
        made->name = u"document.txt";
        CDataFile& added = *made;
        project().root.add_child(std::move(made));
        return added;
    }();
    return document;
}

// The program's project window: the tree and the work area, shown and painted with "项目文件"
// selected, as a project opens, or with a document open in the sentence editor. The memory page
// is built hidden with the work area.
struct PROJECT_WINDOW {
    PROJECT_WINDOW(CProjectFile& project, bool with_editor)
        : fresh_process(first_window_of_process()), with_editor(with_editor) {
        // As the program makes them before its first window.
        grid::create_grid_resources();
        if (with_editor) {
            editor_document();
            install_work_panel_factory(new_translation_work_panel);
            install_sentence_editor_view();
        }
        view = std::make_unique<CTranslationProjectView>(project);
        frame = new wxFrame(nullptr, wxID_ANY, "项目", wxDefaultPosition, wxSize(1400, 900));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view->create_window(frame), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        rest();
        if (with_editor) {
            view->tree()->SelectItem(view->top_items().front().children.front().item);
            rest();
        }
    }
    ~PROJECT_WINDOW() {
        view.reset();
        frame->Destroy();
        settle();
        if (with_editor) {
            install_work_panel_factory({});
            install_sentence_editor_factory({});
        }
    }
    // A click on "项目记忆库" in the tree, up to the page's header and rows painted as the toolkit
    // paints a window that was shown: at its next frame. Returns the milliseconds the loop slept
    // meanwhile until that frame was due.
    double open_memory_page() {
        CProjectTranslationMemoryView& page = *view->memory_view();
        CPaintWatch header(page.header());
        CPaintWatch body(page.body());
        const CTimerSleep sleep;
        view->tree()->SelectItem(view->top_items().back().item);
        while (!header.painted || !body.painted) g_main_context_iteration(nullptr, TRUE);
        return CTimerSleep::slept_ms();
    }
    void leave_memory_page() {
        view->tree()->SelectItem(view->top_items().front().item);
        rest();
    }
    // The pointer on "项目记忆库" in the tree, where the click is: the display's pointer otherwise
    // rests in the middle of the screen, over the work area, and the page would appear under it,
    // crossing events and the toolkit's cursor updates with it (fourteen round trips to the
    // display an open), which a click on the tree never meets.
    void point_at_memory_item() {
        wxRect rect;
        if (!view->tree()->GetBoundingRect(view->top_items().back().item, rect, true)) return;
        const wxPoint at = view->tree()->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        GdkDisplay* display = gdk_display_get_default();
        gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), gdk_display_get_default_screen(display),
                        at.x, at.y);
        gdk_display_sync(display);
        rest();
    }
    // Waits as a user does between clicks: the toolkit paints a new frame at the soonest one
    // frame's time after the last one, which a click straight after a paint would measure.
    static void rest() {
        for (int i = 0; i < 3; ++i) {
            settle();
            wxMilliSleep(30);
        }
        settle();
    }

    bool fresh_process;
    bool with_editor;
    std::unique_ptr<CTranslationProjectView> view;
    wxFrame* frame = nullptr;
};

// The resident memory an open page adds over the project: after a trim, so that free heap kept
// from before does not hide it.
std::size_t added_resident_bytes(std::size_t before) {
    const std::size_t after = bench::resident_bytes();
    return after - std::min(before, after);
}

double median_of(std::vector<std::size_t> values) {
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

// Processor time beside the wall time: on a loaded machine a step may wait for a processor.
void report_processor(benchmark::State& state, std::vector<double> processor) {
    std::sort(processor.begin(), processor.end());
    state.counters["processor_median_ms"] = processor[processor.size() / 2];
    state.counters["processor_worst_ms"] = processor.back();
}

// The first round on its own: in a fresh process it carries the once-per-process work.
void report_first_round(benchmark::State& state, bool fresh_process, double wall_ms, double processor_ms) {
    state.counters["fresh_process"] = fresh_process ? 1 : 0;
    state.counters["first_round_ms"] = wall_ms;
    state.counters["first_round_processor_ms"] = processor_ms;
}

// Opens of the page from the tree, each to its painted page: the figure leaves out the loop's
// sleep until the toolkit's next frame, which the wall time beside it keeps.
// The display server's processor time for an open is read once the server has done every request
// of it, after the timed stretch.
struct OPEN_TIMES {
    void measure(PROJECT_WINDOW& window) {
        window.point_at_memory_item();
        const std::optional<double> start_server = server_clock.ms();
        const auto start = clock_type::now();
        const double start_processor = bench::thread_cpu_ms();
        const double slept = window.open_memory_page();
        processor.push_back(bench::thread_cpu_ms() - start_processor);
        wall.push_back(elapsed_ms(start));
        painted.push_back(wall.back() - slept);
        gdk_display_sync(gdk_display_get_default());
        if (const std::optional<double> end_server = server_clock.ms(); start_server && end_server)
            server.push_back(*end_server - *start_server);
    }
    void report(benchmark::State& state) {
        std::sort(wall.begin(), wall.end());
        state.counters["with_frame_wait_median_ms"] = wall[wall.size() / 2];
        state.counters["with_frame_wait_worst_ms"] = wall.back();
        report_processor(state, std::move(processor));
        if (!server.empty()) {
            std::sort(server.begin(), server.end());
            state.counters["display_server_median_ms"] = server[server.size() / 2];
            state.counters["display_server_worst_ms"] = server.back();
        }
        bench::report(state, std::move(painted), {});
    }

    bench::CDisplayServerClock server_clock;
    std::vector<double> painted;
    std::vector<double> wall;
    std::vector<double> processor;
    std::vector<double> server;
};

// A new project window for each round, shown and painted (with a document in the sentence editor
// when the argument is 1), and the page opened from its tree for the first time in that window.
// The first round of a fresh process also pays what the toolkit does once per process beyond the
// project window's own paint. longest_idle_handler_ms is the longest of the idle steps in which
// each window readied its hidden page as it appeared.
void BM_MemoryPageFirstOpenFromTheTree(benchmark::State& state) {
    project();
    OPEN_TIMES times;
    bool fresh_process = false;
    std::chrono::nanoseconds longest_idle{};
    for (auto _ : state) {
        std::optional<PROJECT_WINDOW> window;
        {
            // The window readies its hidden memory page in idle steps as it appears.
            testing::CHandlerTimer handlers;
            window.emplace(project(), state.range(0) != 0);
            for (const testing::TIMED_HANDLER& handler : handlers.handlers())
                if (handler.event_type == wxEVT_IDLE) longest_idle = std::max(longest_idle, handler.duration);
        }
        if (times.painted.empty()) fresh_process = window->fresh_process;
        times.measure(*window);
    }
    state.counters["longest_idle_handler_ms"] = std::chrono::duration<double, std::milli>(longest_idle).count();
    report_first_round(state, fresh_process, times.painted.front(), times.processor.front());
    times.report(state);
}
BENCHMARK(BM_MemoryPageFirstOpenFromTheTree)->ArgName("editor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The page in a frame of its own as the process's first window (when run alone): its first round
// pays the toolkit's start (theme, fonts, the first glyphs), which in the program the main frame
// and the project window have paid before the page can be opened. Also the resident memory the
// page adds.
void BM_MemoryPageAsFirstWindow(benchmark::State& state) {
    project();
    std::vector<double> times;
    std::vector<double> processor;
    std::vector<std::size_t> added;
    bool fresh_process = false;
    for (auto _ : state) {
        const std::size_t before = bench::start_memory_measurement();
        const auto start = clock_type::now();
        const double start_processor = bench::thread_cpu_ms();
        MEMORY_PAGE window(project());
        if (times.empty()) fresh_process = window.fresh_process;
        processor.push_back(bench::thread_cpu_ms() - start_processor);
        times.push_back(elapsed_ms(start));
        added.push_back(added_resident_bytes(before));
    }
    // What a page over no record adds (window, buffers, fonts) is the part that does not grow
    // with the rows.
    const auto empty_project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    std::vector<std::size_t> added_empty;
    for (int i = 0; i < 3; ++i) {
        const std::size_t before = bench::start_memory_measurement();
        MEMORY_PAGE window(*empty_project);
        added_empty.push_back(added_resident_bytes(before));
    }
    const double rows = static_cast<double>(project().memory.records.size());
    state.counters["rows"] = rows;
    state.counters["added_resident_mb"] =
        static_cast<double>(*std::max_element(added.begin(), added.end())) / (1024.0 * 1024.0);
    state.counters["empty_page_resident_mb"] = median_of(added_empty) / (1024.0 * 1024.0);
    state.counters["resident_bytes_per_row"] = (median_of(added) - median_of(added_empty)) / rows;
    report_first_round(state, fresh_process, times.front(), processor.front());
    report_processor(state, std::move(processor));
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemoryPageAsFirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The page opened again from the tree of a project window that has shown it before: the rows are
// taken anew, the page shown and painted.
void BM_MemoryPageOpenFromTheTree(benchmark::State& state) {
    PROJECT_WINDOW window(project(), false);
    window.open_memory_page();
    OPEN_TIMES times;
    for (auto _ : state) {
        window.leave_memory_page();
        times.measure(window);
    }
    times.report(state);
}
BENCHMARK(BM_MemoryPageOpenFromTheTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_MemoryPagePageDown(benchmark::State& state) {
    MEMORY_PAGE window(project());
    std::vector<double> times;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        window.page->model().set_current_row(0, false, true, true);
        for (int i = 0; i < 1000; ++i) {
            const auto start = clock_type::now();
            window.key(WXK_PAGEDOWN);
            times.push_back(elapsed_ms(start));
        }
    }
    state.counters["row_after"] = window.page->model().current_row();
    report(state, std::move(times), handlers.longest().duration);
}
BENCHMARK(BM_MemoryPagePageDown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MemoryPageJump(benchmark::State& state) {
    MEMORY_PAGE window(project());
    std::mt19937 random(7);
    const int rows = static_cast<int>(window.page->row_count());
    std::uniform_int_distribution<int> row_of(0, rows - 1);
    std::vector<double> times;
    for (auto _ : state) {
        const int row = state.range(0) != 0 ? rows - 1 : row_of(random);
        const auto start = clock_type::now();
        window.page->model().set_current_row(row, false, true, true);
        window.page->model().ensure_cell_visible(static_cast<std::size_t>(row), 1);
        window.paint();
        times.push_back(elapsed_ms(start));
    }
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemoryPageJump)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The order alone, as the task builds it on the pool.
void BM_MemorySortBySource(benchmark::State& state) {
    const ROW_INDEX index = rows_in_entry_order(project().memory.records.size());
    std::vector<double> times;
    std::vector<double> processor;
    for (auto _ : state) {
        CTaskProgress progress;
        const auto start = clock_type::now();
        const auto start_processor = bench::process_cpu_time();
        benchmark::DoNotOptimize(sorted_memory_rows(project(), index, MEMORY_COLUMN_SOURCE, progress));
        processor.push_back(std::chrono::duration<double, std::milli>(bench::process_cpu_time() - start_processor).count());
        times.push_back(elapsed_ms(start));
    }
    // The whole process's processor time: the sort runs on the pool.
    report_processor(state, std::move(processor));
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemorySortBySource)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 1,000 rows spread over the memory, deleted with their records, the rows following.
void BM_MemoryDelete1000Records(benchmark::State& state) {
    std::vector<double> times;
    std::vector<double> processor;
    for (auto _ : state) {
        ROW_INDEX index = rows_in_entry_order(project().memory.records.size());
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < 1000; ++i) rows.push_back(i * (index.size() / 1000));
        const auto start = clock_type::now();
        const double start_processor = bench::thread_cpu_ms();
        delete_memory_rows(project(), index, rows);
        processor.push_back(bench::thread_cpu_ms() - start_processor);
        times.push_back(elapsed_ms(start));
    }
    report_processor(state, std::move(processor));
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemoryDelete1000Records)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MemoryFindMissingWord(benchmark::State& state) {
    const ROW_INDEX index = rows_in_entry_order(project().memory.records.size());
    std::vector<double> times;
    for (auto _ : state) {
        std::string error;
        const auto start = clock_type::now();
        benchmark::DoNotOptimize(
            find_memory_row(project(), index, FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"nowhereword", std::nullopt, 0, error));
        times.push_back(elapsed_ms(start));
    }
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemoryFindMissingWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 hits reported at once with sorting on: from the search to the shown rows, with the
// longest window handler on the way.
void BM_PhraseSearchTenThousandSortedHits(benchmark::State& state) {
    static CSettingsStore settings;
    settings.set_value("sort_phrase_search", "1");
    publish_program_settings(&settings);
    auto project_file = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const bench::Corpus& data = bench::corpus();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "片段搜索");
    frame->SetClientSize(1200, 400);
    CTranslationMemorySearchView* view = nullptr;
    view = new CTranslationMemorySearchView(frame, *project_file, [&](CTMPhraseSearchEngine&, const std::string&, std::uint32_t id) {
        for (std::size_t i = 0; i < 10000; ++i) {
            CSentencePhraseRecord hit;
            hit.source = data.sources[i * 37 % data.sources.size()];
            hit.target = data.targets[i * 37 % data.targets.size()];
            hit.length = 3;
            view->requests().on_phrase_match(id, hit);
        }
    });
    view->SetSize(frame->GetClientSize());
    frame->Show();
    settle();
    std::vector<double> times;
    std::chrono::nanoseconds longest{};
    for (auto _ : state) {
        testing::CHandlerTimer handlers;
        const auto start = clock_type::now();
        view->search("phrase " + std::to_string(times.size()));
        while (view->row_count() < 10000) wxTheApp->Yield(true);
        view->body().Update();
        times.push_back(elapsed_ms(start));
        longest = std::max(longest, handlers.longest().duration);
    }
    state.counters["rows"] = static_cast<double>(view->row_count());
    frame->Destroy();
    settle();
    publish_program_settings(nullptr);
    report(state, std::move(times), longest);
}
BENCHMARK(BM_PhraseSearchTenThousandSortedHits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
