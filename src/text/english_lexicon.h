#pragma once
// The English lexicon: parts of speech of lemmas and the inflected forms it records, with
// suffix rules for the regular forms it leaves out and for finding the lemma of a form.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/vocabulary_table.h"

namespace qelt {

// Part of speech in bits 24-31 (1 and 2 noun, 3 verb, 4 adjective, 5 adverb), form in bits
// 16-18 (verbs: 1 third person, 2 present participle, 3 past tense, 4 past participle;
// adjectives and adverbs: 6 comparative, 7 superlative), 0x200 not a verb form, 0x4 plural.
using MORPH_TAG = std::uint32_t;

inline constexpr MORPH_TAG MORPH_POS_MASK = 0xFF000000;
inline constexpr MORPH_TAG MORPH_FORM_MASK = 0x00070000;
inline constexpr MORPH_TAG MORPH_KIND_MASK = 0xFF070204;
inline constexpr MORPH_TAG MORPH_NOT_VERB_FORM = 0x200;
inline constexpr MORPH_TAG MORPH_PLURAL = 0x4;
inline constexpr MORPH_TAG MORPH_ADJECTIVE = 0x04000000;
inline constexpr MORPH_TAG MORPH_ADVERB = 0x05000000;

constexpr std::uint32_t morph_pos(MORPH_TAG tag) { return tag >> 24; }
constexpr std::uint32_t morph_form(MORPH_TAG tag) { return (tag >> 16) & 7; }

struct WORD_TAG {
    std::uint32_t word_id = 0;
    MORPH_TAG tag = 0;
    auto operator<=>(const WORD_TAG&) const = default;
};

struct FORM_LINK {
    MORPH_TAG tag = 0;
    std::uint32_t lemma_id = 0;
    std::uint32_t form_id = 0;
};

using LEMMA_LIST = std::vector<std::pair<std::uint32_t, MORPH_TAG>>;
using FORM_LIST = std::vector<std::string>;

class CEnglishLexicon {
public:
    // Reads an "english.lex" image from position, advancing it; false for a wrong magic or
    // version or records that do not fit, leaving the lists not yet read empty.
    bool read(const std::uint8_t* image, size_t size, size_t& position);

    size_t find_noun_lemmas(LEMMA_LIST& out, const std::string& word) const;
    size_t find_verb_lemmas(LEMMA_LIST& out, const std::string& word) const;
    // pos is MORPH_ADJECTIVE or MORPH_ADVERB.
    size_t find_graded_lemmas(LEMMA_LIST& out, const std::string& word, MORPH_TAG pos) const;
    size_t get_word_tags(std::vector<MORPH_TAG>& out, const std::string& word) const;

    size_t get_plurals(FORM_LIST& out, const std::string& lemma) const;
    size_t get_third_persons(FORM_LIST& out, const std::string& lemma) const;
    size_t get_present_participles(FORM_LIST& out, const std::string& lemma) const;
    size_t get_past_tenses(FORM_LIST& out, const std::string& lemma) const;
    size_t get_past_participles(FORM_LIST& out, const std::string& lemma) const;
    size_t get_comparatives(FORM_LIST& out, const std::string& lemma, MORPH_TAG pos) const;
    size_t get_superlatives(FORM_LIST& out, const std::string& lemma, MORPH_TAG pos) const;

    // The text of a word id; empty for an id outside the vocabulary.
    std::string_view word_text(std::uint32_t id) const { return vocabulary_.get_word(id); }

private:
    template <typename Test>
    size_t get_forms(FORM_LIST& out, const std::string& lemma, Test test, std::string (*rule)(std::string_view)) const;
    // Whether the lexicon records a form of lemma whose tag, masked to its kind, is kind.
    bool records_form_of_kind(std::uint32_t lemma_id, MORPH_TAG kind) const;
    // Adds (candidate id, make_tag(tag)) for each lemma tag of a candidate that accept takes,
    // unless the lexicon records a form of that kind (fixed_kind, or else the new tag's kind).
    template <typename Accept, typename MakeTag>
    void add_candidates(LEMMA_LIST& out, const std::vector<std::string>& candidates, Accept accept,
                        MakeTag make_tag, MORPH_TAG fixed_kind) const;

    CDynamicVocabulyTable vocabulary_;
    std::vector<WORD_TAG> word_tags_;
    std::vector<FORM_LINK> form_links_;
    std::vector<FORM_LINK> lemma_links_;  // lemma_id and form_id exchanged, sorted
};

// Suffix rules of the regular forms; an empty word gives an empty string.
std::string make_plural(std::string_view word);
std::string make_third_person(std::string_view word);
std::string make_present_participle(std::string_view word);
std::string make_past(std::string_view word);
std::string make_comparative(std::string_view word);
std::string make_superlative(std::string_view word);

// Lemma candidates of a form, in rule order.
size_t strip_plural(std::vector<std::string>& out, std::string_view word);
size_t strip_third_person(std::vector<std::string>& out, std::string_view word);
size_t strip_present_participle(std::vector<std::string>& out, std::string_view word);
size_t strip_past(std::vector<std::string>& out, std::string_view word);
size_t strip_comparative(std::vector<std::string>& out, std::string_view word);
size_t strip_superlative(std::vector<std::string>& out, std::string_view word);

}  // namespace qelt
