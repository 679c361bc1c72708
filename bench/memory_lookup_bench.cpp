// One fuzzy lookup of a typical sentence (8 to 25 words, one word changed from a memory sentence)
// against project memories of 10,000, 100,000 and 1,000,000 synthetic pairs, on every hardware
// thread, on two and on one; the same at a 30% threshold; the first lookup after opening the
// 1,000,000 pairs as a ".qpm" file, its index stored beside it or stale, beside the lookups that
// follow; a pass of many sentences over
// the 1,000,000-pair memory, as match analysis runs it; and the build of the memories' search index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/worker_pool.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_index_file.h"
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

// The value below which `share` of the latencies lie, in milliseconds.
double percentile_milliseconds(std::vector<double> seconds, double share) {
    if (seconds.empty()) return 0.0;
    const auto rank = seconds.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(seconds.size() - 1) * share);
    std::nth_element(seconds.begin(), rank, seconds.end());
    return *rank * 1000.0;
}

double median_milliseconds(std::vector<double> seconds) { return percentile_milliseconds(std::move(seconds), 0.5); }

// One lookup of unit `index` through the manager, in seconds.
double timed_lookup(CTMSearchTaskManager& manager, CProjectFile& project, const CDataFile& file, std::size_t index,
                    const MATCH_CALLBACK& callback) {
    const auto start = std::chrono::steady_clock::now();
    manager.search(project, file, index, callback);
    manager.wait_all();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void set_latency_counters(benchmark::State& state, const std::vector<double>& latencies) {
    state.counters["median_ms"] = median_milliseconds(latencies);
    state.counters["p90_ms"] = percentile_milliseconds(latencies, 0.9);
    state.counters["worst_ms"] = percentile_milliseconds(latencies, 1.0);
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
        latencies.push_back(timed_lookup(manager, *bench.project, *bench.file, index, count));
        index = (index + 1) % bench.file->records.size();
    }
    state.counters["threads"] = static_cast<double>(pool.thread_count());
    set_latency_counters(state, latencies);
    state.counters["matches/lookup"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
    state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FuzzyLookup)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same lookups over the 1,000,000-pair memory at a 30% threshold, where many records come
// near enough to be scored. Argument: worker threads.
void BM_LowThresholdLookup(benchmark::State& state) {
    BenchProject& bench = bench_project(1'000'000);
    CWorkerPool& pool = pool_of(static_cast<std::size_t>(state.range(0)));
    CTMSearchTaskManager manager(nullptr, pool);
    const double rate = bench.project->min_match_rate;
    bench.project->min_match_rate = 0.3;
    std::atomic<std::size_t> matches = 0;
    const MATCH_CALLBACK count = [&](const CReferenceSentenceRecord&) { ++matches; };
    std::vector<double> latencies;
    std::size_t index = 1;
    for (auto _ : state) {
        latencies.push_back(timed_lookup(manager, *bench.project, *bench.file, index, count));
        index = (index + 1) % bench.file->records.size();
    }
    bench.project->min_match_rate = rate;
    state.counters["threads"] = static_cast<double>(pool.thread_count());
    set_latency_counters(state, latencies);
    state.counters["matches/lookup"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LowThresholdLookup)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The 1,000,000-pair memory as a ".qpm" file that a project of its own references, with the query
// sentences as that project's data file.
struct QpmProject {
    std::filesystem::path path;
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile* file = nullptr;

    QpmProject() {
        const BenchProject& bench = bench_project(1'000'000);
        path = std::filesystem::temp_directory_path() / ("qelt_lookup_bench_" + std::to_string(::getpid()) + ".qpm");
        CDynamicTMDatabase exported;
        bench.project->memory.export_to(exported);
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        if (stream != nullptr) {
            exported.write(stream);
            std::fclose(stream);
        }
        auto queries = std::make_unique<CDataFile>(u"queries");
        queries->records = bench.file->records;
        file = queries.get();
        project->root.add_child(std::move(queries));
    }
    ~QpmProject() {
        project->memories.clear();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(stored_index_path(path), ignored);
    }
};

// Alters the digest of the index stored beside the file, so that it reads as the index of other
// records, as after an edit of the image in place.
void make_stored_index_stale(const std::filesystem::path& qpm) {
    constexpr std::streamoff kDigestOffset = 24;  // after magic, version, record count and word ids
    std::fstream stream(stored_index_path(qpm), std::ios::in | std::ios::out | std::ios::binary);
    char byte = 0;
    if (!stream.seekg(kDigestOffset).get(byte)) return;
    stream.seekp(kDigestOffset).put(static_cast<char>(byte ^ 1));
}

// Opens the ".qpm" file and looks up at once, then 30 sentences more; the first lookup against
// the median of the others. Arguments: worker threads; whether the index stored beside the file
// is stale (built from other records), so that opening builds it again, or fits.
void BM_FirstLookupAfterOpening(benchmark::State& state) {
    static QpmProject qpm;
    CWorkerPool& pool = pool_of(static_cast<std::size_t>(state.range(0)));
    const bool stale = state.range(1) != 0;
    const MATCH_CALLBACK ignore = [](const CReferenceSentenceRecord&) {};
    std::vector<double> opening;
    std::vector<double> first;
    std::vector<double> following;
    qpm.project->memories.clear();
    // An opening before the timing stores the index when none is stored yet.
    CTranslationMemoryDatabase(qpm.path);
    for (auto _ : state) {
        CTMSearchTaskManager manager(nullptr, pool);
        // Dropping the memory waits for the storing of an index built on its opening.
        qpm.project->memories.clear();
        if (stale) make_stored_index_stale(qpm.path);
        const auto start = std::chrono::steady_clock::now();
        auto memory = std::make_unique<CTranslationMemoryDatabase>(qpm.path);
        if (!memory->is_loaded()) state.SkipWithError("the .qpm file did not load");
        opening.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        qpm.project->memories.push_back({u"", u"", std::move(memory)});
        first.push_back(timed_lookup(manager, *qpm.project, *qpm.file, 0, ignore));
        for (std::size_t index = 1; index <= 30; ++index) {
            following.push_back(timed_lookup(manager, *qpm.project, *qpm.file, index, ignore));
        }
    }
    state.counters["threads"] = static_cast<double>(pool.thread_count());
    state.counters["open_ms"] = median_milliseconds(opening);
    state.counters["first_ms"] = median_milliseconds(first);
    state.counters["first_worst_ms"] = percentile_milliseconds(first, 1.0);
    state.counters["median_ms"] = median_milliseconds(following);
    state.counters["first_per_median"] = median_milliseconds(first) / median_milliseconds(following);
    std::error_code ignored;
    state.counters["index_file_MB"] = static_cast<double>(std::filesystem::file_size(stored_index_path(qpm.path), ignored)) / 1e6;
    state.counters["image_MB"] = static_cast<double>(std::filesystem::file_size(qpm.path, ignored)) / 1e6;
}
BENCHMARK(BM_FirstLookupAfterOpening)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"threads", "stale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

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
// change does, in one part and in as many as the processors allow; with the bytes it occupies.
// Arguments: memory pairs, whether in parts.
void BM_IndexBuild(benchmark::State& state) {
    const CDynamicTMDatabase& memory = bench_project(static_cast<std::size_t>(state.range(0))).project->memory;
    const std::size_t parts = state.range(1) != 0 ? index_build_parts(memory.records.size()) : 1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const CTMSearchIndex index(memory.records.size(),
                                   [&memory](std::size_t i) { return source_codes(memory.records[i]); }, parts);
        bytes = index.memory_bytes();
    }
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes/record"] = static_cast<double>(bytes) / static_cast<double>(memory.records.size());
}
BENCHMARK(BM_IndexBuild)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qelt
