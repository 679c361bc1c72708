#pragma once
// Translated units for the search and quality-check benchmarks: English-like sources with numbers,
// codes, brackets and style codes, Chinese translations that keep most of them, 5 % of the sources
// repeated; and terms over the middle of the vocabulary. Always the same units.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "project/tag_code.h"

namespace qelt::bench {

struct BENCH_UNIT {
    std::string source;
    std::string target;
    std::vector<TAG_CODE> source_tags;
    std::vector<TAG_CODE> target_tags;
};

constexpr std::size_t kUnits = 100'000;
constexpr std::size_t kTerms = 10'000;

const std::vector<BENCH_UNIT>& bench_units();
// (source, translation) of each term.
const std::vector<std::pair<std::string, std::string>>& bench_terms();

}  // namespace qelt::bench
