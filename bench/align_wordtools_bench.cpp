// Alignment and word tools on document-sized inputs: two documents of parallel sentences (some
// translations merge two sentences, some sentences have none) aligned with and without the
// dictionary; counting over a large text; phrase extraction; the word search of the match lists.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "align/alignment_run.h"
#include "align_wordtools_inputs.h"
#include "align/sentence_aligner.h"
#include "align/sentence_aligner_search.h"
#include "base/task_runner.h"
#include "memory_measurement.h"
#include "step_times.h"
#include "project/dictionary_database.h"
#include "synthetic_corpus.h"
#include "text/language_support.h"
#include "wordtools/phrase_extraction.h"
#include "wordtools/sentence_match.h"
#include "wordtools/word_counting.h"

namespace qelt::bench {
namespace {

std::vector<SENTENCE_ROW> rows_of(const DOCUMENT_PAIR& pair) {
    std::vector<SENTENCE_ROW> rows(std::max(pair.sources.size(), pair.targets.size()));
    for (std::size_t i = 0; i < pair.sources.size(); ++i) rows[i].source = pair.sources[i];
    for (std::size_t i = 0; i < pair.targets.size(); ++i) rows[i].target = pair.targets[i];
    return rows;
}

void BM_AlignDocuments(benchmark::State& state) {
    const DOCUMENT_PAIR& pair = document_pair(static_cast<std::size_t>(state.range(0)));
    const bool dictionary = state.range(1) != 0;
    const std::vector<SENTENCE_ROW> rows = rows_of(pair);
    DICTIONARY_LOOKUP lookup;
    if (dictionary) {
        lookup = [&pair](std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans) {
            return find_dictionary_spans(pair.dictionary, spans, sentence);
        };
    }
    std::vector<ALIGNED_PAIR> pairs;
    const std::size_t before = start_memory_measurement();
    LATTICE_SEARCH_REPORT report;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            align_sentences_by(LATTICE_SEARCH::SWEEP_FIRST, report, pairs, rows, true, false, lookup));
    }
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes() - before) / 1e6;
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["swept_nodes"] = static_cast<double>(report.swept_nodes);
    state.counters["heap_search"] = report.heap ? 1.0 : 0.0;
    state.counters["heap_expansions"] = static_cast<double>(report.heap_expansions);
}
BENCHMARK(BM_AlignDocuments)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// How soon an alignment of the documents returns once its task is asked to stop: the request comes
// at a point spread over a whole run, from its start to its end; stop_median_ms and stop_worst_ms
// are the times from the request to the return.
void BM_AlignDocumentsStop(benchmark::State& state) {
    const DOCUMENT_PAIR& pair = document_pair(static_cast<std::size_t>(state.range(0)));
    const std::vector<SENTENCE_ROW> rows = rows_of(pair);
    DICTIONARY_LOOKUP lookup;
    if (state.range(1) != 0) {
        lookup = [&pair](std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans) {
            return find_dictionary_spans(pair.dictionary, spans, sentence);
        };
    }
    std::vector<ALIGNED_PAIR> pairs;
    auto start = step_clock::now();
    align_sentences(pairs, rows, true, false, lookup);
    const double whole_ms = elapsed_ms(start);
    std::vector<double> stop_times;
    for (auto _ : state) {
        const double at_ms = whole_ms * static_cast<double>(stop_times.size() % 10) / 10.0;
        CTaskProgress progress;
        std::thread run([&] { align_sentences(pairs, rows, true, false, lookup, &progress); });
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at_ms));
        start = step_clock::now();
        progress.request_stop();
        run.join();
        stop_times.push_back(elapsed_ms(start));
    }
    state.counters["whole_run_ms"] = whole_ms;
    report(state, stop_times, "stop_");
}
BENCHMARK(BM_AlignDocumentsStop)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(20);

// Counting over the first pairs of the synthetic corpus, about ten million words.
void BM_CountWords(benchmark::State& state) {
    const CORPUS_SOURCE source(kCountingPairs);
    const bool collocations = state.range(0) != 0;
    std::vector<WORD_FREQ_RECORD> rows;
    const std::size_t before = start_memory_measurement();
    for (auto _ : state) {
        benchmark::DoNotOptimize(collocations ? count_collocations(source, rows, 3, 2, false)
                                              : count_word_frequency(source, rows, 3, 2, false));
    }
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes() - before) / 1e6;
    state.counters["text_MB"] = static_cast<double>(source.source_bytes()) / 1e6;
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CountWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void extract_phrases_timed(benchmark::State& state, const CWordFreqDataSource& source, std::uint64_t frequency) {
    std::size_t results = 0;
    const std::size_t before = start_memory_measurement();
    for (auto _ : state) {
        EXTRACT_PHRASE_OUTPUT output;
        CTaskProgress progress;
        extract_phrases(source, frequency, output, progress);
        results = output.results.size();
    }
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes() - before) / 1e6;
    state.counters["results"] = static_cast<double>(results);
}

void BM_ExtractPhrases(benchmark::State& state) { extract_phrases_timed(state, CORPUS_SOURCE(100'000), 10); }
BENCHMARK(BM_ExtractPhrases)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twelve records per side cut at random from one long run of a character with another one
// placed in it now and then, searched down to single occurrences: long stretches recur in
// several records, so the candidates are most of their runs, many containing others, and every
// target scores against nearly every source. The argument is the records' length in characters.
class CRepeatedTokenSource final : public CWordFreqDataSource {
public:
    explicit CRepeatedTokenSource(std::size_t length) {
        std::mt19937 random(41);
        const auto cuts = [&random, length](const char* run, const char* other) {
            std::vector<std::string> base(2 * length, run);
            for (std::string& token : base) {
                if (random() % 12 == 0) token = other;
            }
            std::vector<std::string> records;
            for (int r = 0; r < 12; ++r) {
                const std::size_t start = random() % (length / 2 + 1);
                std::string text;
                for (std::size_t i = start; i < start + length - random() % 4; ++i) text += base[i];
                records.push_back(text);
            }
            return records;
        };
        sources_ = cuts("甲", "乙");
        targets_ = cuts("子", "丑");
    }
    std::uint64_t get_record_count() const override { return sources_.size(); }
    std::string get_source_text(std::uint64_t i) const override { return i < sources_.size() ? sources_[i] : ""; }
    std::string get_target_text(std::uint64_t i) const override { return i < targets_.size() ? targets_[i] : ""; }

private:
    std::vector<std::string> sources_;
    std::vector<std::string> targets_;
};

void BM_ExtractPhrasesFromRepeatedTokens(benchmark::State& state) {
    extract_phrases_timed(state, CRepeatedTokenSource(static_cast<std::size_t>(state.range(0))), 1);
}
BENCHMARK(BM_ExtractPhrasesFromRepeatedTokens)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_FindWord(benchmark::State& state) {
    const CORPUS_SOURCE source(100'000);
    const WORD_FREQ_RECORD request{make_word(12), "", 0, 0};
    std::vector<CSourceMatchSegmentInfo> results;
    for (auto _ : state)
        benchmark::DoNotOptimize(find_sentences_with_word(source, *get_language_support(2), request, results, {}));
    state.counters["matches"] = static_cast<double>(results.size());
}
BENCHMARK(BM_FindWord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt::bench
