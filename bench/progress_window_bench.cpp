// The progress window's first appearance: a task runs past the delay under the window, and the
// longest window-thread handler meanwhile is the work of making the window appear (the other
// ticks only move the bar). The first run of the process is reported on its own (the toolkit
// builds its first dialog then), the others as median and worst. Runs under xvfb-run.

#include "testing/handler_timer.h"
#include "window_bench_timing.h"
#include "widgets/progress_dialog.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace qelt;

// Past the delay and a few ticks of the bar.
constexpr int task_steps = 50;
constexpr std::chrono::milliseconds step_time{10};

void BM_ProgressWindowAppears(benchmark::State& state) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    bench::settle();
    std::vector<double> longest_ms;
    for (auto _ : state) {
        const testing::CHandlerTimer handlers;
        widgets::run_with_progress(owner, u"导入记忆库", [](CTaskProgress& progress) {
            progress.set_total(task_steps);
            for (int step = 1; step <= task_steps; ++step) {
                std::this_thread::sleep_for(step_time);
                progress.set_position(step);
            }
        });
        longest_ms.push_back(std::chrono::duration<double, std::milli>(handlers.longest().duration).count());
        bench::settle();
    }
    state.counters["first_ms"] = longest_ms.front();
    longest_ms.erase(longest_ms.begin());
    if (!longest_ms.empty()) {
        std::sort(longest_ms.begin(), longest_ms.end());
        state.counters["median_ms"] = longest_ms[longest_ms.size() / 2];
        state.counters["worst_ms"] = longest_ms.back();
    }
    owner->Destroy();
    bench::settle();
}
BENCHMARK(BM_ProgressWindowAppears)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
