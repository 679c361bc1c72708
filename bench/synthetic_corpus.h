#pragma once
// Synthetic sentence pairs for the memory benchmarks: English-like sources of 5 to 40 words over a
// vocabulary of 50,000 words (frequent words far more likely), Chinese targets; always the same
// 1,000,000 pairs.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace qelt::bench {

constexpr std::size_t kPairs = 1'000'000;
constexpr std::size_t kVocabulary = 50'000;

// Distinct words of 4 to 10 letters: the index in base 26, then pseudo-random letters.
inline std::string make_word(std::size_t index) {
    std::string word;
    for (std::size_t value = index, i = 0; i < 4; ++i, value /= 26) word.push_back(static_cast<char>('a' + value % 26));
    std::size_t mix = index * 2654435761u;
    for (std::size_t i = 0; i < index % 7; ++i, mix /= 26) word.push_back(static_cast<char>('a' + mix % 26));
    return word;
}

inline void append_han(std::string& text, char32_t code) {
    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

struct Corpus {
    std::vector<std::string> sources;
    std::vector<std::string> targets;
};

inline const Corpus& corpus() {
    static const Corpus data = [] {
        std::vector<std::string> words(kVocabulary);
        for (std::size_t i = 0; i < kVocabulary; ++i) words[i] = make_word(i);
        std::mt19937_64 random(20240611);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> length(5, 40);
        std::uniform_int_distribution<char32_t> han(0x4E00, 0x4E00 + 3500);
        Corpus result;
        result.sources.reserve(kPairs);
        result.targets.reserve(kPairs);
        for (std::size_t pair = 0; pair < kPairs; ++pair) {
            const int count = length(random);
            std::string source;
            for (int w = 0; w < count; ++w) {
                // Log-uniform ranks: frequent words dominate as in running text.
                const auto rank = static_cast<std::size_t>(std::pow(double(kVocabulary), unit(random))) - 1;
                if (w != 0) source.push_back(' ');
                source += words[std::min(rank, kVocabulary - 1)];
            }
            source.push_back('.');
            std::string target;
            for (int c = 0; c < count * 3 / 2; ++c) append_han(target, han(random));
            target += "\xE3\x80\x82";
            result.sources.push_back(std::move(source));
            result.targets.push_back(std::move(target));
        }
        return result;
    }();
    return data;
}

}  // namespace qelt::bench
