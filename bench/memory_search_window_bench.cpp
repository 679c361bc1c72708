// The memory search window over the 1,000,000-pair memory: from the press of "搜索" to the painted
// grid of its hits (the search runs as a task under the progress window), a repaint of a grid of
// 1,000 hits, and, for the comparison, the same searches alone. The queries are the two words of the
// search benchmark (a few hundred hits) and one word whose hits reach the limit of 1,000. Counters give the median and the worst time
// in milliseconds and the longest event handler on the window thread. Runs under xvfb-run.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "grid/wx_text.h"
#include "memory_search_project.h"
#include "search/memory_search.h"
#include "searchview/memory_search_dialog.h"
#include "testing/handler_timer.h"
#include "window_bench_timing.h"

namespace {

using namespace qelt;
using bench::clock_type;
using bench::elapsed_ms;
using bench::report;
using bench::settle;

std::u16string query_of(const benchmark::State& state) {
    return state.range(1) != 0 ? bench::one_word_memory_query() : bench::two_word_memory_query();
}

// The dialog shown without its own loop, the query typed into the source expression.
struct SEARCH_WINDOW {
    SEARCH_WINDOW(bool reference, const std::u16string& query)
        : dialog(nullptr, bench::memory_search_project(reference)) {
        dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(ID_TM_SEARCH_SOURCE)).ChangeValue(grid::to_wx(query));
        dialog.Show();
        settle();
    }
    ~SEARCH_WINDOW() {
        dialog.Hide();
        settle();
    }
    void press_search() {
        wxWindow& button = *dialog.FindWindow(ID_TM_SEARCH_BUTTON);
        wxCommandEvent event(wxEVT_BUTTON, button.GetId());
        event.SetEventObject(&button);
        button.GetEventHandler()->ProcessEvent(event);
    }
    void paint_list() {
        dialog.list().Refresh();
        dialog.list().Update();
    }

    CTMSearchDlg dialog;
};

void BM_MemorySearchWindowToPaintedHits(benchmark::State& state) {
    SEARCH_WINDOW window(state.range(0) != 0, query_of(state));
    std::vector<double> times;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        const auto start = clock_type::now();
        window.press_search();
        window.paint_list();
        times.push_back(elapsed_ms(start));
    }
    state.counters["hits"] = static_cast<double>(window.dialog.hits().size());
    report(state, std::move(times), handlers.longest().duration);
}
BENCHMARK(BM_MemorySearchWindowToPaintedHits)
    ->ArgNames({"reference", "one_word"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_MemorySearchAlone(benchmark::State& state) {
    CProjectFile& project = bench::memory_search_project(state.range(0) != 0);
    const std::u16string query = query_of(state);
    CTMSearch search(project);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = clock_type::now();
        search.run_search(query, u"", false);
        times.push_back(elapsed_ms(start));
    }
    state.counters["hits"] = static_cast<double>(search.hits().size());
    report(state, std::move(times), {});
}
BENCHMARK(BM_MemorySearchAlone)
    ->ArgNames({"reference", "one_word"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_MemorySearchGridRepaint(benchmark::State& state) {
    SEARCH_WINDOW window(false, bench::one_word_memory_query());
    window.press_search();
    settle();
    std::vector<double> times;
    testing::CHandlerTimer handlers;
    for (auto _ : state) {
        const auto start = clock_type::now();
        window.paint_list();
        times.push_back(elapsed_ms(start));
    }
    state.counters["hits"] = static_cast<double>(window.dialog.hits().size());
    report(state, std::move(times), handlers.longest().duration);
}
BENCHMARK(BM_MemorySearchGridRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
