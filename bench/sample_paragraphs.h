#pragma once
// About 10 MB each of English and of Chinese paragraphs of varied sentences (abbreviations,
// decimals, quotes, brackets), six sentences a paragraph; built once, always the same.

#include <string>
#include <vector>

namespace qelt::bench {

const std::vector<std::string>& english_paragraphs();
const std::vector<std::string>& chinese_paragraphs();

}  // namespace qelt::bench
