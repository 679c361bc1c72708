#pragma once
// The lexicon of the languages whose word forms come from links alone (French, German, Russian,
// Spanish): a word list and links from inflected forms to their lemmas, each with a tag whose
// bits 28-31 name the part of speech.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/vocabulary_table.h"

namespace qelt {

struct WORD_LINK {
    std::uint32_t form_id = 0;
    std::uint32_t lemma_id = 0;
    std::uint32_t tag = 0;
};

// (word text, tag) pairs; the texts view the lexicon's vocabulary.
using WORD_TAG_LIST = std::vector<std::pair<std::string_view, std::uint32_t>>;

class CLinkLexicon {
public:
    // Reads the image (vocabulary, u32 link count, 12-byte links ascending by form); false when
    // the vocabulary or the links do not fit, leaving no links.
    bool read(std::string_view image);

    // The lemmas of word (find_lemmas) or its forms (find_forms) whose links pass accept.
    size_t find_lemmas(WORD_TAG_LIST& out, const std::string& word,
                       const std::function<bool(std::uint32_t)>& accept) const;
    size_t find_forms(WORD_TAG_LIST& out, const std::string& word,
                      const std::function<bool(std::uint32_t)>& accept) const;

    const std::vector<WORD_LINK>& links() const { return links_; }

private:
    size_t find_linked(WORD_TAG_LIST& out, const std::vector<WORD_LINK>& list, const std::string& word,
                       const std::function<bool(std::uint32_t)>& accept) const;

    CDynamicVocabulyTable vocabulary_;
    std::vector<WORD_LINK> links_;          // ascending by form_id
    std::vector<WORD_LINK> reverse_links_;  // form and lemma exchanged, ascending by the first
};

}  // namespace qelt
