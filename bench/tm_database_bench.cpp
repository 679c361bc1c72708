// A memory of 1,000,000 synthetic sentence pairs: English-like sources of 5 to 40 words over a
// vocabulary of 50,000 words (frequent words far more likely), Chinese targets. Reports the bulk
// build, the ".qpm" export and write, the mapped read, and the resident memory of the loaded
// memory against the file size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "processor_limit.h"
#include "project/tm_database.h"
#include "synthetic_corpus.h"

namespace qelt {
namespace {

using bench::corpus;
using bench::Corpus;
using bench::kPairs;

// Pairs each source with the target at the same index. Every call makes a new list, because
// add_pairs() is handed the list as an rvalue and a used one cannot serve the next iteration.
std::vector<CDynamicTMDatabase::TEXT_PAIR> corpus_items() {
    const Corpus& data = corpus();
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    items.reserve(kPairs);
    for (std::size_t i = 0; i < kPairs; ++i) items.emplace_back(data.sources[i], data.targets[i]);
    return items;
}

// Built on the first call and shared by the export and write benchmarks, and by the read benchmark
// when it has to make its file. Callers reach it before their timed loops, so the build is not in
// their times.
const CDynamicTMDatabase& built_memory() {
    static const CDynamicTMDatabase memory = [] {
        CDynamicTMDatabase database;
        database.source_language = 2;
        database.target_language = 1;
        database.add_pairs(corpus_items());
        return database;
    }();
    return memory;
}

// The process id keeps simultaneous runs from sharing a file; the static keeps one path for
// writing, reading and removing.
const std::filesystem::path& qpm_file() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qelt_bench_" + std::to_string(::getpid()) + ".qpm");
    return file;
}

bool write_qpm(const CDynamicTMDatabase& exported) {
    std::FILE* stream = std::fopen(qpm_file().c_str(), "wb");
    if (stream == nullptr) return false;
    const bool written = exported.write(stream);
    // The close comes first in the condition so that the stream is closed even after a failed
    // write. Its result counts too, since buffered bytes may only reach the file then.
    return std::fclose(stream) == 0 && written;
}

// The first two fields of statm are the total and the resident size in pages: 25,600 resident
// pages of 4096 bytes give 100. An unreadable file gives 0.
double resident_megabytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Argument: the processors the build may use.
void BM_BulkBuild(benchmark::State& state) {
    // Asked for before the processor limit and the loop, so that preparing the corpus falls under
    // neither.
    corpus();
    const bench::CProcessorLimit limit(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CDynamicTMDatabase::TEXT_PAIR> items = corpus_items();
        CDynamicTMDatabase database;
        state.ResumeTiming();
        const std::size_t added = database.add_pairs(std::move(items));
        benchmark::DoNotOptimize(added);
        state.counters["records"] = double(added);
        state.counters["source_words"] = double(database.source_words.size() - 1);
    }
}
// Wall time is reported because the main thread's processor time would leave out work done on
// other threads.
BENCHMARK(BM_BulkBuild)->ArgName("processors")->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportToQpmOrder(benchmark::State& state) {
    const CDynamicTMDatabase& memory = built_memory();
    for (auto _ : state) {
        CDynamicTMDatabase exported;
        memory.export_to(exported);
        benchmark::DoNotOptimize(exported.records.data());
    }
}
BENCHMARK(BM_ExportToQpmOrder)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WriteQpm(benchmark::State& state) {
    // Exported once before the loop, which then times only opening, writing and closing the file.
    CDynamicTMDatabase exported;
    built_memory().export_to(exported);
    for (auto _ : state) {
        if (!write_qpm(exported)) state.SkipWithError("writing the .qpm file failed");
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(qpm_file())) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WriteQpm)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadQpm(benchmark::State& state) {
    // Uses the file BM_WriteQpm left, or writes it when this benchmark is run alone through a
    // filter.
    if (!std::filesystem::exists(qpm_file())) {
        CDynamicTMDatabase exported;
        built_memory().export_to(exported);
        write_qpm(exported);
    }
    const double file_mb = double(std::filesystem::file_size(qpm_file())) / (1024.0 * 1024.0);
    for (auto _ : state) {
        const double before = resident_megabytes();
        const CTranslationMemoryDatabase memory(qpm_file());
        if (!memory.is_loaded()) state.SkipWithError("the .qpm file did not load");
        state.PauseTiming();
        // Taken while the memory is still alive, so the growth includes what it holds; growth of
        // 150 over a 100 MB file is reported as a ratio of 1.5.
        const double loaded = resident_megabytes() - before;
        state.counters["records"] = double(memory.database().records.size());
        state.counters["file_MB"] = file_mb;
        state.counters["resident_MB"] = loaded;
        state.counters["resident_per_file"] = loaded / file_mb;
        state.ResumeTiming();
    }
    std::filesystem::remove(qpm_file());
}
BENCHMARK(BM_ReadQpm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
