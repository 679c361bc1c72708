// One fuzzy lookup of a typical sentence (8 to 25 words, one word changed from a memory sentence)
// against project memories of 10,000, 100,000 and 1,000,000 synthetic pairs, on every hardware
// thread, on two and on one; a pass of many sentences over the 1,000,000-pair memory, as match
// analysis runs it; and the build of the memories' search index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "synthetic_lookup_project.h"

namespace qelt {
namespace {

using bench::BenchProject;
using bench::bench_project;

CWorkerPool& pool_of(std::size_t threads) {
    static std::map<std::size_t, std::unique_ptr<CWorkerPool>> pools;
    auto& pool = pools[threads];
    if (!pool) pool = std::make_unique<CWorkerPool>(threads);
    return *pool;
}

double median_milliseconds(std::vector<double> seconds) {
    if (seconds.empty()) return 0.0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle * 1000.0;
}

// Arguments: memory pairs, worker threads (0: one per hardware thread). The first lookup, which
// builds the memory's index, runs before the timing (BM_IndexBuild measures the build).
void BM_FuzzyLookup(benchmark::State& state) {
    BenchProject& bench = bench_project(static_cast<std::size_t>(state.range(0)));
    CWorkerPool& pool = pool_of(static_cast<std::size_t>(state.range(1)));
    CTMSearchTaskManager manager(nullptr, pool);
    std::atomic<std::size_t> matches = 0;
    const MATCH_CALLBACK count = [&](const CReferenceSentenceRecord&) { ++matches; };
    manager.search(*bench.project, *bench.file, 0, count);
    manager.wait_all();
    matches = 0;
    std::vector<double> latencies;
    std::size_t index = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        manager.search(*bench.project, *bench.file, index, count);
        manager.wait_all();
        latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        index = (index + 1) % bench.file->records.size();
    }
    state.counters["threads"] = static_cast<double>(pool.thread_count());
    state.counters["median_ms"] = median_milliseconds(std::move(latencies));
    state.counters["matches/lookup"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FuzzyLookup)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Every query sentence in turn over the 1,000,000-pair memory, as one pass of match analysis.
// Argument: worker threads (0: one per hardware thread).
void BM_ProjectPass(benchmark::State& state) {
    BenchProject& bench = bench_project(1'000'000);
    CWorkerPool& pool = pool_of(static_cast<std::size_t>(state.range(0)));
    CTMSearchTaskManager manager(nullptr, pool);
    std::atomic<std::size_t> matches = 0;
    const MATCH_CALLBACK count = [&](const CReferenceSentenceRecord&) { ++matches; };
    const std::size_t sentences = bench.file->records.size();
    for (auto _ : state) {
        for (std::size_t index = 0; index < sentences; ++index) {
            manager.search(*bench.project, *bench.file, index, count);
            manager.wait_all();
        }
    }
    state.counters["threads"] = static_cast<double>(pool.thread_count());
    state.counters["matches/sentence"] =
        static_cast<double>(matches) / static_cast<double>(state.iterations() * sentences);
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(state.iterations() * sentences),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectPass)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Building the search index of a memory of 10,000 to 1,000,000 pairs, as the first lookup after a
// change does; with the bytes it occupies.
void BM_IndexBuild(benchmark::State& state) {
    const CDynamicTMDatabase& memory = bench_project(static_cast<std::size_t>(state.range(0))).project->memory;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const CTMSearchIndex index(memory.records.size(), [&memory](std::size_t i) { return source_codes(memory.records[i]); });
        bytes = index.memory_bytes();
    }
    state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes/record"] = static_cast<double>(bytes) / static_cast<double>(memory.records.size());
}
BENCHMARK(BM_IndexBuild)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
