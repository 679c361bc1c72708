/*
 * Generates the units and terms from random engines with fixed seeds, each list on first use and
 * then kept. The order of the draws is part of the result: adding, dropping or moving one changes
 * the units after it.
 */
#include "search_qa_units.h"

#include <random>

#include "synthetic_corpus.h"

namespace qelt::bench {
namespace {

std::string han_text(std::mt19937_64& random, int characters) {
    std::uniform_int_distribution<char32_t> han(0x4E00, 0x4E00 + 3500);
    std::string text;
    for (int i = 0; i < characters; ++i) append_han(text, han(random));
    return text;
}

BENCH_UNIT make_unit(std::mt19937_64& random, const std::vector<std::string>& words) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> length(6, 20);
    std::uniform_int_distribution<int> number(1, 99'999);
    const int count = length(random);
    BENCH_UNIT result;
    std::string& source = result.source;
    std::string& target = result.target;
    // Bold first word: the same codes on both sides.
    const TAG_CODE bold = TAG_BOLD | TAG_VALID_BIT;
    result.source_tags.push_back(tag_with_offset(bold, 0));
    for (int w = 0; w < count; ++w) {
        // Ranks spread evenly on a logarithmic scale, so low ranks come up far more often: a draw
        // of 0 gives rank 0, a draw of 0.5 about the square root of the vocabulary size. The clamp
        // below keeps the index in range.
        const auto rank = static_cast<std::size_t>(std::pow(double(kVocabulary), unit(random))) - 1;
        if (w != 0) source.push_back(' ');
        source += words[std::min(rank, kVocabulary - 1)];
        // Taken before the next space is added, so the bold ends right after the word: offsets 0
        // and 4 for a word of four bytes.
        if (w == 0) result.source_tags.push_back(tag_with_offset(bold | TAG_CLOSING_BIT, source.size()));
    }
    const std::string value = std::to_string(number(random));
    const std::string code = "A" + std::to_string(number(random) % 1000);
    source += " " + value + " (" + code + ").";
    target = han_text(random, 2);
    // Must come before the rest of the target is appended, since the closing offset is the length
    // so far, the first two characters.
    result.target_tags = {tag_with_offset(bold, 0), tag_with_offset(bold | TAG_CLOSING_BIT, target.size())};
    target += han_text(random, count);
    // One translation in ten loses its number; one in twenty its closing bracket.
    if (random() % 10 != 0) target += value;
    target += "（" + code;
    if (random() % 20 != 0) target += "）";
    target += han_text(random, 2) + "。";
    return result;
}

}  // namespace

const std::vector<BENCH_UNIT>& bench_units() {
    static const std::vector<BENCH_UNIT> units = [] {
        std::vector<std::string> words(kVocabulary);
        for (std::size_t i = 0; i < kVocabulary; ++i) words[i] = make_word(i);
        std::mt19937_64 random(20251216);
        std::vector<BENCH_UNIT> made;
        made.reserve(kUnits);
        while (made.size() < kUnits) {
            // Repeated sources, half of them translated differently.
            if (made.size() > 100 && random() % 20 == 0) {
                // A copy, so the original keeps its target. The addition goes at the end, which
                // leaves the code offsets valid. The pick may itself be a repeat.
                BENCH_UNIT repeated = made[random() % made.size()];
                if (random() % 2 == 0) repeated.target += "了";
                made.push_back(std::move(repeated));
                continue;
            }
            made.push_back(make_unit(random, words));
        }
        return made;
    }();
    return units;
}

const std::vector<std::pair<std::string, std::string>>& bench_terms() {
    static const std::vector<std::pair<std::string, std::string>> terms = [] {
        // An engine of its own keeps the terms independent of whether the units were built first.
        std::mt19937_64 random(7);
        std::vector<std::pair<std::string, std::string>> made;
        // Takes every third word from 1000 up to 1000 + 9,999 * 3 = 30,997.
        for (std::size_t i = 0; i < kTerms; ++i) made.emplace_back(make_word(1000 + i * 3), han_text(random, 2));
        return made;
    }();
    return terms;
}

}  // namespace qelt::bench
