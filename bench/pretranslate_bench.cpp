// Analyses and pre-translation over the 1,000,000-pair synthetic memory on two threads: memory
// match analysis and similarity analysis of the 10,000 query sentences (compare sentences/s with
// BM_ProjectPass of the memory lookup benchmark), pre-translation of units that an exact match
// settles and of units that need the similar-sentence pass, and the anchor chain of a long
// repetitive sentence. Peak memory is reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "base/worker_pool.h"
#include "memory_measurement.h"
#include "pretranslate/match_analysis.h"
#include "pretranslate/pretranslate_run.h"
#include "pretranslate/similar_replacement.h"
#include "project/data_file.h"
#include "project/memory_lookup.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "synthetic_lookup_project.h"
#include "text/language_support.h"

namespace qelt {
namespace {

using bench::BenchProject;
using bench::bench_document;
using bench::bench_project;

constexpr std::size_t kThreads = 2;

CWorkerPool& two_threads() {
    static CWorkerPool pool(kThreads);
    return pool;
}

void report(benchmark::State& state, std::size_t units) {
    state.counters["units/s"] = benchmark::Counter(static_cast<double>(state.iterations() * units),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(bench::peak_resident_bytes()) / 1e6;
}

void BM_MatchAnalysis(benchmark::State& state) {
    BenchProject& bench = bench_project(1'000'000);
    CTMSearchTaskManager lookup(nullptr, two_threads());
    const CDataFileSentenceDatasource source({bench.file});
    std::vector<MATCH_ANALYSIS_RECORD> records;
    for (auto _ : state) {
        CTaskProgress progress;
        analyze_tm_matches(*bench.project, source, lookup, records, progress);
    }
    report(state, bench.file->records.size());
}
BENCHMARK(BM_MatchAnalysis)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_SimilarityAnalysis(benchmark::State& state) {
    BenchProject& bench = bench_project(1'000'000);
    const CDataFileSentenceDatasource source({bench.file});
    std::vector<MATCH_ANALYSIS_RECORD> records;
    for (auto _ : state) {
        CTaskProgress progress;
        analyze_similarity(source, records, progress, two_threads(), kThreads);
    }
    report(state, bench.file->records.size());
}
BENCHMARK(BM_SimilarityAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Argument: 1 units settled by exact matches, 0 units that need the similar pass.
void BM_Pretranslate(benchmark::State& state) {
    BenchProject& bench = bench_project(1'000'000);
    const bool exact = state.range(0) == 1;
    CDataFile& file = bench_document(bench, exact, exact ? 11'242 : 1'000);
    // The memory's index is built as a project opens, not by the run: alone, this benchmark
    // would time its build too.
    search_index_of(bench.project->memory);
    CProjectTermMatcher panel(*get_language_support(2));
    PRETRANSLATE_SERVICES services;
    services.pool = &two_threads();
    for (auto _ : state) {
        state.PauseTiming();
        for (CTranslationRecord& record : file.records) {
            record.target.clear();
            record.target_tags.clear();
        }
        state.ResumeTiming();
        PRETRANSLATE_OPTIONS options;
        options.use_terms = options.use_rules = 0;
        CPretranslateRun run(*bench.project, file, panel, options, services);
        CTaskProgress progress;
        run.run(progress);
        state.counters["filled"] = static_cast<double>(run.done_count());
    }
    report(state, file.records.size());
}
BENCHMARK(BM_Pretranslate)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_AnchorChainRepetitive(benchmark::State& state) {
    const std::vector<WORD_CODE> words(2000, 7);
    for (auto _ : state) benchmark::DoNotOptimize(anchor_chain(words, words));
}
BENCHMARK(BM_AnchorChainRepetitive)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
