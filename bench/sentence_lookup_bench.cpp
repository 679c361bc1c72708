// The lookups of the current unit over a project memory of 1,000,000 synthetic pairs on two
// worker threads: from a unit change to the complete match list (the 200 ms the lookups wait for
// newer unit changes included; the figure beyond them is reported apart), the longest handler
// on the window's thread while the translator walks 1,000 units with the Down key, and the fill
// of untranslated units from the memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/task_runner.h"
#include "base/worker_pool.h"
#include "editor/memory_fill.h"
#include "editor/project_lookup_sources.h"
#include "editor/sentence_lookup.h"
#include "platform/message_sink.h"
#include "project/tm_search_task_manager.h"
#include "synthetic_lookup_project.h"

namespace qelt {
namespace {

using clock_type = std::chrono::steady_clock;

double milliseconds_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

CWorkerPool& two_threads() {
    static CWorkerPool pool(2);
    return pool;
}

// The window's side: messages handled on this thread, each handler timed.
struct CTimedWindow {
    explicit CTimedWindow(CProjectLookupSources& sources) {
        LOOKUP_RECEIVERS receivers;
        receivers.set_match_rows = [this](const auto& shown) { rows = shown.size(); };
        lookup = std::make_unique<CSentenceLookup>(sources, queue, receivers, tick_source(), two_threads());
    }
    void handle(const platform::POSTED_MESSAGE& posted) {
        const auto start = clock_type::now();
        lookup->handle_message(posted.message, posted.payload);
        longest_handler_ms = std::max(longest_handler_ms, milliseconds_since(start));
        const auto* id = std::any_cast<std::uint32_t>(&posted.payload);
        if (posted.message == WM_MT_REQUEST_READY && id != nullptr && *id == request)
            search_started = true;
    }
    // The machine-translation hand-over, which has nothing to run here, comes once the worker has
    // started the memory search: until then a finished search is the previous unit's.
    void move_to(std::size_t unit, const CDataFile& file) {
        const auto start = clock_type::now();
        lookup->stop_lookup();
        search_started = false;
        request = lookup->start_lookup(file.records[unit].source, unit, LOOKUP_MEMORY | LOOKUP_MACHINE);
        longest_handler_ms = std::max(longest_handler_ms, milliseconds_since(start));
    }

    platform::CMessageQueue queue;
    std::uint32_t request = 0;
    bool search_started = false;
    std::size_t rows = 0;
    double longest_handler_ms = 0;
    std::unique_ptr<CSentenceLookup> lookup;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Milliseconds beyond the lookups' waits until the last merge and until the search had ended
// with every match it reported merged.
struct LOOKUP_TIMES {
    double last_merge = 0;
    double complete = 0;
};

LOOKUP_TIMES look_up(CTimedWindow& window, CProjectLookupSources& sources, const CDataFile& file, std::size_t unit) {
    constexpr double waits = LOOKUP_DELAY + MEMORY_LOOKUP_DELAY;
    const auto start = clock_type::now();
    window.move_to(unit, file);
    LOOKUP_TIMES times;
    for (;;) {
        if (auto posted = window.queue.take(std::chrono::milliseconds(1))) {
            window.handle(*posted);
            if (posted->message == WM_LOOKUP_RESULTS_READY)
                times.last_merge = std::max(0.0, milliseconds_since(start) - waits);
            continue;
        }
        if (window.search_started && sources.memory_search_finished() && window.queue.size() == 0)
            break;
    }
    times.complete = milliseconds_since(start) - waits;
    return times;
}

void BM_UnitChangeToMatchList(benchmark::State& state) {
    bench::BenchProject& bench = bench::bench_project(1'000'000);
    CProjectLookupSources sources(*bench.project, two_threads());
    sources.set_data_file(bench.file);
    CTimedWindow window(sources);
    // The first lookup builds the memory's search index (the memory lookup benchmark measures it
    // after opening a file); it is reported apart, to its end beyond the waits, from the lookups
    // of a working session.
    state.counters["first_lookup_complete_ms"] = look_up(window, sources, *bench.file, 0).complete;
    std::vector<double> beyond_wait;
    std::size_t unit = 1;
    for (auto _ : state) {
        beyond_wait.push_back(look_up(window, sources, *bench.file, unit).last_merge);
        unit = (unit + 1) % bench.file->records.size();
    }
    state.counters["beyond_wait_median_ms"] = median(beyond_wait);
    state.counters["beyond_wait_worst_ms"] = *std::max_element(beyond_wait.begin(), beyond_wait.end());
    state.counters["longest_handler_ms"] = window.longest_handler_ms;
}
BENCHMARK(BM_UnitChangeToMatchList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The Down key repeats about every 30 ms; only where the translator stops does a lookup run.
void BM_WalkUnitsWithDown(benchmark::State& state) {
    bench::BenchProject& bench = bench::bench_project(1'000'000);
    CProjectLookupSources sources(*bench.project, two_threads());
    sources.set_data_file(bench.file);
    CTimedWindow window(sources);
    for (auto _ : state) {
        for (std::size_t unit = 0; unit < 1000; ++unit) {
            window.move_to(unit, *bench.file);
            const auto until = clock_type::now() + std::chrono::milliseconds(unit % 100 == 99 ? 400 : 30);
            while (clock_type::now() < until) {
                if (auto posted = window.queue.take(std::chrono::milliseconds(1)))
                    window.handle(*posted);
            }
        }
    }
    state.counters["longest_handler_ms"] = window.longest_handler_ms;
    state.counters["work_cycles"] = static_cast<double>(window.lookup->work_cycles());
}
BENCHMARK(BM_WalkUnitsWithDown)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Filling the query units from the memory, as the fill runs off the window's thread; compare its
// sentences per second with the memory lookup benchmark's project pass on two threads.
void BM_FillFromMemory(benchmark::State& state) {
    bench::BenchProject& bench = bench::bench_project(1'000'000);
    // The first 300 query units, in a document of their own (it stays in the project: this runs last).
    auto units = std::make_unique<CDataFile>(u"fill");
    units->records.assign(bench.file->records.begin(), bench.file->records.begin() + 300);
    CDataFile& file = *units;
    bench.project->root.add_child(std::move(units));
    CTMSearchTaskManager memory(nullptr, two_threads());
    std::size_t filled = 0;
    std::size_t passed = 0;
    for (auto _ : state) {
        CTaskProgress progress;
        const MEMORY_FILL_RESULT result =
            find_memory_fills(*bench.project, file, memory_fill_units(file, 0), memory, progress);
        filled += result.fills.size();
        passed += progress.position();
    }
    state.counters["filled"] = static_cast<double>(filled);
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(passed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillFromMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace qelt
