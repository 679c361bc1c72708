// The window thread's part of an edit of the project dictionary: copying the published
// dictionary (its words and entries shared, the edited entry and its chunk copied), changing one
// entry and publishing the copy (the old snapshot is freed on a worker), over dictionaries of
// 10,000 and 100,000 entries. The figure to meet is 16 ms at 100,000 entries; taking a snapshot,
// as every lookup does, is measured beside it.
//   build/bin/qelt_published_dictionary_bench
// BM_PublishOneEntryEdit/<entries>/0 times edits that follow edits, as a translator's do, on one
// dictionary. /1 times the first edit after every entry changed (all made terms or words): the
// worker has freed the old snapshot's entries, which came from the window thread's heap, and
// sorted out that heap's lists of small free blocks, which the window's next large allocation
// would otherwise do.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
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

// One dictionary per size for all repetitions, so that they time edits of a dictionary in use.
// What filling it freed is handed back first, so that the first edit does not pay for the fill.
CPublishedDictionary& filled_dictionary(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<CPublishedDictionary>> dictionaries;
    std::unique_ptr<CPublishedDictionary>& published = dictionaries[count];
    if (!published) {
        published = std::make_unique<CPublishedDictionary>();
        fill(*published, count);
        ::malloc_trim(0);
    }
    return *published;
}

// Changes every entry and returns once the worker has freed the snapshot before the change.
void change_every_entry(CPublishedDictionary& published) {
    std::weak_ptr<const CDynamicDictionaryDatabase> before = published.snapshot();
    published.edit([](CDynamicDictionaryDatabase& dictionary) {
        return dictionary.set_all_terms(!(dictionary.entries.front().flags & DICTIONARY_TERM_FLAG));
    });
    while (!before.expired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The last reference is gone; the worker is still freeing the entries for a little while.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void BM_PublishOneEntryEdit(benchmark::State& state) {
    CPublishedDictionary& published = filled_dictionary(static_cast<std::size_t>(state.range(0)));
    const bool after_whole_change = state.range(1) != 0;
    const std::size_t entries = published.snapshot()->entries.size();
    static std::size_t round = 0;
    for (auto _ : state) {
        if (after_whole_change) {
            state.PauseTiming();
            change_every_entry(published);
            state.ResumeTiming();
        }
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
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

void BM_TakeSnapshot(benchmark::State& state) {
    CPublishedDictionary& published = filled_dictionary(100'000);
    for (auto _ : state) benchmark::DoNotOptimize(published.snapshot());
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace qelt
