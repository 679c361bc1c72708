#pragma once
// Lexicon images made in a test: the English lexicon and the link lexicon of the other
// languages, with ids given to the words in the order they are listed.

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qelt::testing {

struct ENGLISH_LEXICON_SPEC {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::uint32_t>> word_tags;             // word, tag
    std::vector<std::tuple<std::uint32_t, std::string, std::string>> links;  // tag, lemma, form
};

std::string make_vocabulary_image(const std::vector<std::string>& words);
std::string make_english_lexicon_image(const ENGLISH_LEXICON_SPEC& spec);

struct LINK_LEXICON_SPEC {
    std::vector<std::string> words;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> links;  // form id, lemma id, tag
};

std::string make_link_lexicon_image(const LINK_LEXICON_SPEC& spec);

}  // namespace qelt::testing
