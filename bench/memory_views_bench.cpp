// The project window's memory page over the 1,000,000 pairs of the synthetic corpus as the
// project memory: opening it to its first painted page, Page Down over 1,000 pages, jumps to a
// random and to the last row, sorting by source, deleting 1,000 selected records and a find of a
// missing word; and the phrase search tab taking 10,000 sorted hits. Counters give the median and
// the worst time in milliseconds, the longest event handler on the window thread and the resident
// memory the page adds. Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "editor/phrase_search_view.h"
#include "memory_measurement.h"
#include "memory_search_project.h"
#include "processor_time.h"
#include "project/project_file.h"
#include "projectview/memory_view_rows.h"
#include "projectview/project_memory_view.h"
#include "synthetic_corpus.h"
#include "testing/handler_timer.h"
#include "window_bench_timing.h"

namespace {

using namespace qelt;
using bench::clock_type;
using bench::elapsed_ms;
using bench::report;
using bench::settle;

// The memory page in a frame of its own, shown and painted.
struct MEMORY_PAGE {
    explicit MEMORY_PAGE(CProjectFile& project) : frame(new wxFrame(nullptr, wxID_ANY, "项目记忆库")) {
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

    wxFrame* frame;
    CProjectTranslationMemoryView* page = nullptr;
};

CProjectFile& project() { return bench::memory_search_project(false); }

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

void BM_MemoryPageOpenToFirstPaint(benchmark::State& state) {
    project();
    std::vector<double> times;
    std::vector<double> processor;
    std::vector<std::size_t> added;
    for (auto _ : state) {
        const std::size_t before = bench::start_memory_measurement();
        const auto start = clock_type::now();
        const double start_processor = bench::thread_cpu_ms();
        MEMORY_PAGE window(project());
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
    report_processor(state, std::move(processor));
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemoryPageOpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// As the project window opens the page from its tree: the page was made, hidden, with the project
// window's work area, and opening it takes the rows anew, shows the page and paints it.
void BM_MemoryPageOpenFromTheTree(benchmark::State& state) {
    MEMORY_PAGE window(project());
    std::vector<double> times;
    std::vector<double> processor;
    for (auto _ : state) {
        window.page->Hide();
        settle();
        const auto start = clock_type::now();
        const double start_processor = bench::thread_cpu_ms();
        window.page->reset_rows();
        window.page->Show();
        window.paint();
        processor.push_back(bench::thread_cpu_ms() - start_processor);
        times.push_back(elapsed_ms(start));
    }
    report_processor(state, std::move(processor));
    report(state, std::move(times), {});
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
