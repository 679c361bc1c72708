// The quality checks of 100,000 units with 10,000 terms on one thread; plain and regular-expression
// searches over their sources; committing 10,000 replacements into targets with style codes; and a
// two-word memory search over the 1,000,000-pair memory. bench/search_qa_reference_times.sh times
// grep and pofilter on the same units.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "memory_search_project.h"
#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/tm_word_index.h"
#include "search/memory_search.h"
#include "search/qa_task.h"
#include "search/search_engine.h"
#include "search_qa_project.h"

namespace qelt {
namespace {

void BM_QualityChecks(benchmark::State& state) {
    bench::SEARCH_QA_PROJECT& bench = bench::search_qa_project();
    std::size_t problems = 0;
    for (auto _ : state) {
        const DICTIONARY_SNAPSHOT dictionary = bench.project->dictionary.snapshot();
        CQATask task(*bench.project, bench.file, {dictionary.get()});
        CTaskProgress progress;
        task.run(progress);
        problems = 0;
        for (const CQAProblemCollection& found : task.results()) problems += found.problems.size();
    }
    state.counters["units"] = static_cast<double>(bench.file.records.size());
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_QualityChecks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void search(benchmark::State& state, std::uint16_t flags, std::u16string_view pattern) {
    bench::SEARCH_QA_PROJECT& bench = bench::search_qa_project();
    CSearchAndReplaceDataFileProvider provider(bench.file);
    COMPILED_SEARCH_PARAMETER parameter;
    parameter.flags = flags;
    parameter.set_source_pattern(pattern);
    std::vector<CMatchSegmentInfo> hits;
    for (auto _ : state) search_replace_run(provider, parameter, hits);
    state.counters["hits"] = static_cast<double>(hits.size());
}

// A plain text (the start of a frequent word), and a number followed by a bracketed code.
void BM_PlainSearch(benchmark::State& state) { search(state, 0, u"eaaa"); }
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegexSearch(benchmark::State& state) { search(state, SEARCH_REGEX, u"[0-9]+ \\(A[0-9]+\\)"); }
BENCHMARK(BM_RegexSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommitReplacements(benchmark::State& state) {
    const std::vector<CTranslationRecord> pristine = bench::search_qa_records();
    CDataFile file(u"units.docx");
    CSearchAndReplaceDataFileProvider provider(file);
    for (auto _ : state) {
        state.PauseTiming();
        file.records = pristine;
        CSearchAndReplaceResults results;
        // The full stop of each target, after its codes.
        auto parameter = std::make_unique<COMPILED_SEARCH_PARAMETER>();
        parameter->set_target_pattern(u"\u3002");
        results.run_search(provider, std::move(parameter));
        for (std::size_t i = 0; i < 10'000; ++i) {
            results.hits()[i].flags = HIT_REPLACEMENT_PENDING;
            results.hits()[i].replacement = u"\uFF01";
        }
        state.ResumeTiming();
        results.commit_replacements();
    }
    state.counters["replacements"] = 10'000;
}
BENCHMARK(BM_CommitReplacements)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two words of ranks 40 and 700 (in about 10 % and 1 % of the sources), anywhere in the source.
void BM_MemorySearchTwoWords(benchmark::State& state) {
    CProjectFile& project = bench::memory_search_project(state.range(0) != 0);
    const std::u16string query = bench::two_word_memory_query();
    CTMSearch search(project);
    for (auto _ : state) search.run_search(query, u"", false);
    state.counters["hits"] = static_cast<double>(search.hits().size());
}
BENCHMARK(BM_MemorySearchTwoWords)->ArgName("reference")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What opening the project adds for the two-word search: the word index of both sides of the
// 1,000,000 pairs (the source side shared with the lookups, which would build it anyway).
void BM_MemoryWordIndexBuild(benchmark::State& state) {
    const CDynamicTMDatabase& memory = bench::memory_search_project(false).memory;
    const TM_SIDE_CODES source{[&](std::size_t i) { return CRecordCodes(memory.records[i].source); },
                               memory.source_words.size()};
    const TM_SIDE_CODES target{[&](std::size_t i) { return CRecordCodes(memory.records[i].target); },
                               memory.target_words.size()};
    std::size_t bytes = 0;
    std::size_t source_bytes = 0;
    for (auto _ : state) {
        auto source_words = std::make_shared<const CTMSearchIndex>(memory.records.size(), source.codes_of,
                                                                   index_build_parts(memory.records.size()),
                                                                   source.word_ids);
        source_bytes = source_words->memory_bytes();
        bytes = CTMWordIndex(std::move(source_words), source, target).memory_bytes();
    }
    state.counters["index_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["lookups_share_MB"] = static_cast<double>(source_bytes) / 1e6;
}
BENCHMARK(BM_MemoryWordIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
