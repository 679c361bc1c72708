// The window thread's part of an edit of the project dictionary: copying the published
// dictionary (its entries shared, the edited one copied), changing one entry and publishing the
// copy (the old snapshot is freed on a worker), over dictionaries of 10,000 and 100,000 entries. The figure to meet is
// 16 ms at 100,000 entries; taking a snapshot, as every lookup does, is measured beside it.
//   build/bin/qelt_published_dictionary_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/project_dictionary.h"
#include "project/published_dictionary.h"

namespace qelt {
namespace {

// Two-word sources over a vocabulary of a few thousand words, Chinese translations of a few
// characters and a note on every tenth entry, as a grown project dictionary holds them.
std::string word(std::size_t n) {
    static const char* const syllables[] = {"ka", "lo", "mi", "ter", "san", "vo", "dre", "pul", "nix", "tor"};
    std::string text;
    for (std::size_t k = n % 3000 + 1; k != 0; k /= 10) text += syllables[k % 10];
    return text;
}

void fill(CPublishedDictionary& published, std::size_t count) {
    published.edit([count](CDynamicDictionaryDatabase& dictionary) {
        std::vector<DICTIONARY_IMPORT_ITEM> records(count);
        for (std::size_t i = 0; i < count; ++i) {
            records[i].source = word(i) + " " + word(i * 7 + 13);
            records[i].translation = "术语译文" + std::to_string(i);
            if (i % 10 == 0) records[i].note = "来自客户的术语表";
        }
        return dictionary.add_records(records) != 0;
    });
}

void BM_PublishOneEntryEdit(benchmark::State& state) {
    CPublishedDictionary published;
    fill(published, static_cast<std::size_t>(state.range(0)));
    const std::size_t entries = published.snapshot()->entries.size();
    static std::size_t round = 0;
    for (auto _ : state) {
        const std::size_t edit = ++round;
        const std::size_t at = edit * 7919 % entries;
        published.edit([at, edit](CDynamicDictionaryDatabase& dictionary) {
            DYNAMIC_DICTIONARY_RECORD& entry = dictionary.entries.edit(at);
            entry.translation_value = "改过的译文" + std::to_string(edit);
            entry.update_views();
            return true;
        });
    }
    state.counters["entries"] = static_cast<double>(entries);
}
// One edit per repetition, so that the median and the maximum are those of single edits.
BENCHMARK(BM_PublishOneEntryEdit)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_TakeSnapshot(benchmark::State& state) {
    CPublishedDictionary published;
    fill(published, 100'000);
    for (auto _ : state) benchmark::DoNotOptimize(published.snapshot());
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace qelt
