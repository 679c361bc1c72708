#pragma once
// Inputs of the alignment and word-tool benchmarks, shared with the program that writes them out
// for the reference tools (bench/align_wordtools_reference_times.sh).

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "project/dictionary_database.h"
#include "synthetic_corpus.h"
#include "wordtools/word_freq_source.h"

namespace qelt::bench {

inline constexpr std::size_t kDictionaryWords = 5000;
inline constexpr std::size_t kCountingPairs = 450'000;  // about ten million words

// Source word i translates as two Han characters of its own.
inline std::string han_translation(std::size_t word) {
    std::string text;
    append_han(text, static_cast<char32_t>(0x4E00 + (word * 2) % 20000));
    append_han(text, static_cast<char32_t>(0x4E00 + (word * 2 + 1) % 20000));
    return text;
}

// Two documents of parallel sentences: some translations leave out a word, one in sixty merges two
// sentences, one in sixty is missing; a dictionary of every third word.
struct DOCUMENT_PAIR {
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    CDynamicDictionaryDatabase dictionary;
};

inline const DOCUMENT_PAIR& document_pair(std::size_t sentences) {
    static std::map<std::size_t, DOCUMENT_PAIR> made;
    auto found = made.find(sentences);
    if (found != made.end()) return found->second;
    DOCUMENT_PAIR& pair = made[sentences];
    std::mt19937 random(static_cast<unsigned>(sentences));
    std::uniform_int_distribution<int> length(5, 40);
    std::uniform_int_distribution<std::size_t> word(0, kDictionaryWords - 1);
    std::uniform_int_distribution<int> event(0, 59);
    for (std::size_t i = 0; i < sentences; ++i) {
        std::string source;
        std::string target;
        const int count = length(random);
        for (int w = 0; w < count; ++w) {
            const std::size_t index = word(random);
            if (w != 0) source.push_back(' ');
            source += make_word(index);
            if (event(random) > 5) target += han_translation(index);
        }
        source.push_back('.');
        target += "\xE3\x80\x82";
        pair.sources.push_back(std::move(source));
        const int e = event(random);
        if (e == 0) continue;
        if (e == 1 && !pair.targets.empty()) {
            pair.targets.back() += target;
            continue;
        }
        pair.targets.push_back(std::move(target));
    }
    for (std::size_t w = 0; w < kDictionaryWords; w += 3) {
        WORD_ID_STRING ids;
        pair.dictionary.encode(ids, make_word(w));
        pair.dictionary.entries.emplace_back(0, 0, ids, han_translation(w), "");
    }
    pair.dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
    return pair;
}

// The first pairs of the synthetic corpus as a data source.
class CORPUS_SOURCE final : public CWordFreqDataSource {
public:
    explicit CORPUS_SOURCE(std::size_t count) : count_(std::min(count, corpus().sources.size())) {}
    std::uint64_t get_record_count() const override { return count_; }
    std::string get_source_text(std::uint64_t i) const override { return i < count_ ? corpus().sources[i] : ""; }
    std::string get_target_text(std::uint64_t i) const override { return i < count_ ? corpus().targets[i] : ""; }
    std::size_t source_bytes() const {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count_; ++i) bytes += corpus().sources[i].size() + 1;
        return bytes;
    }

private:
    std::size_t count_;
};

}  // namespace qelt::bench
