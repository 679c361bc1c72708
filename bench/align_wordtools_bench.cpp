// Alignment and word tools on document-sized inputs: two documents of parallel sentences (some
// translations merge two sentences, some sentences have none) aligned with and without the
// dictionary; counting over a large text; phrase extraction; the word search of the match lists.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "align/alignment_run.h"
#include "align/sentence_aligner.h"
#include "memory_measurement.h"
#include "project/dictionary_database.h"
#include "synthetic_corpus.h"

namespace qelt::bench {
namespace {

constexpr std::size_t kWords = 5000;

// Source word i translates as two Han characters of its own.
std::string han_translation(std::size_t word) {
    std::string text;
    append_han(text, static_cast<char32_t>(0x4E00 + (word * 2) % 20000));
    append_han(text, static_cast<char32_t>(0x4E00 + (word * 2 + 1) % 20000));
    return text;
}

struct DOCUMENT_PAIR {
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    CDynamicDictionaryDatabase dictionary;
};

const DOCUMENT_PAIR& document_pair(std::size_t sentences) {
    static std::map<std::size_t, DOCUMENT_PAIR> made;
    auto found = made.find(sentences);
    if (found != made.end()) return found->second;
    DOCUMENT_PAIR& pair = made[sentences];
    std::mt19937 random(static_cast<unsigned>(sentences));
    std::uniform_int_distribution<int> length(5, 40);
    std::uniform_int_distribution<std::size_t> word(0, kWords - 1);
    std::uniform_int_distribution<int> event(0, 59);
    for (std::size_t i = 0; i < sentences; ++i) {
        std::string source;
        std::string target;
        const int count = length(random);
        for (int w = 0; w < count; ++w) {
            const std::size_t index = word(random);
            if (w != 0) source.push_back(' ');
            source += make_word(index);
            // Translations leave out a word now and then.
            if (event(random) > 5) target += han_translation(index);
        }
        source.push_back('.');
        target += "\xE3\x80\x82";
        pair.sources.push_back(std::move(source));
        const int e = event(random);
        if (e == 0) continue;  // no translation
        if (e == 1 && !pair.targets.empty()) {
            pair.targets.back() += target;  // merged into the translation before
            continue;
        }
        pair.targets.push_back(std::move(target));
    }
    for (std::size_t w = 0; w < kWords; w += 3) {
        WORD_ID_STRING ids;
        pair.dictionary.encode(ids, make_word(w));
        pair.dictionary.entries.emplace_back(0, 0, ids, han_translation(w), "");
    }
    std::stable_sort(pair.dictionary.entries.begin(), pair.dictionary.entries.end(),
                     [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
    return pair;
}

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
    for (auto _ : state) benchmark::DoNotOptimize(align_sentences(pairs, rows, true, false, lookup));
    state.counters["peak_MB"] = static_cast<double>(peak_resident_bytes() - before) / 1e6;
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_AlignDocuments)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt::bench
