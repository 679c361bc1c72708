#pragma once
// Finds the entries of a set of term bases that occur in a text of the project's source language,
// as written, through the word forms of the language, through the Japanese lexicon's inflections
// or the Korean morphology, and chooses the cheapest cover of the text by non-overlapping terms.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/dictionary_database.h"
#include "project/published_dictionary.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {

class CJapaneseLexicon;
class CLanguageSupport;
class CMorphologyDictionary;

// How the text's words met an entry's key: as written, through a word form of the given kind, or
// through the word class that an inflection or a morphology analysis gave.
inline constexpr int TERM_FORM_AS_WRITTEN = 0;
inline constexpr int TERM_FORM_NOUN = 16;
inline constexpr int TERM_FORM_VERB = 32;
inline constexpr int TERM_FORM_ADJECTIVE = 48;
inline constexpr int TERM_FORM_ADVERB = 64;
inline constexpr int TERM_FORM_ANY_CLASS = 255;  // inflected match of an entry without part of speech

// One entry found in the text; the dictionary and the entry belong to their owners.
struct TERM_MATCH {
    const CDictionaryDatabase* dictionary = nullptr;
    const DICTIONARY_ENTRY* entry = nullptr;
    int form = TERM_FORM_AS_WRITTEN;
};

// First and last token index of a match, both inclusive.
using TERM_SPAN = std::pair<std::uint64_t, std::uint64_t>;
// Byte offset and byte length of a token in the text.
using TOKEN_SPAN = std::pair<std::uint64_t, std::uint64_t>;

// Cover costs: a chosen term costs term_match_cost, a token that no chosen term covers costs
// UNCOVERED_TOKEN_COST. Sums saturate, so an absurdly long text compares as equal, not as cheap.
using COVER_COST = std::uint64_t;
inline constexpr COVER_COST UNCOVERED_TOKEN_COST = 100000;

COVER_COST term_match_cost(const TERM_MATCH& match);
constexpr COVER_COST add_cover_cost(COVER_COST a, COVER_COST b) {
    return b > std::numeric_limits<COVER_COST>::max() - a ? std::numeric_limits<COVER_COST>::max() : a + b;
}

// Fills the matcher's own dictionary with terms for one text (for example from the rule table).
using TERM_SOURCE = std::function<void(CDynamicDictionaryDatabase& dictionary, std::string_view text)>;

// One matcher per owner and language, reused text after text; every match replaces the results,
// which point into the matcher and the dictionaries until the next match. Not for two threads,
// but the published project dictionary may change meanwhile: each match takes its snapshot.
class CProjectTermMatcher {
public:
    // Takes the support's lexicon and morphology once; the support must outlive the matcher.
    explicit CProjectTermMatcher(const CLanguageSupport& language);
    CProjectTermMatcher(const CProjectTermMatcher&) = delete;
    CProjectTermMatcher& operator=(const CProjectTermMatcher&) = delete;

    // Finds the terms of the text. With all_positions false the key walks start at the first token
    // only (morphology still looks at every token) and no cover is chosen.
    void match(std::string_view text, bool all_positions);
    // The same over the text's tokens as tokenize_simple gives them with trailing spaces dropped,
    // for an owner that has them already; they need to last only through the call.
    void match_tokens(std::string_view text, const TOKEN_LISTS& simple_tokens, bool all_positions);

    // The other matcher's project dictionary and list without the other's own dictionary.
    void copy_dictionary_list(const CProjectTermMatcher& other);

    // Searched first when set: each match takes the dictionary as then published and keeps it
    // until the next match. The owner keeps the holder alive.
    const CPublishedDictionary* project_dictionary = nullptr;
    // Searched next, in this order; filled by the owner, who keeps the dictionaries alive.
    std::vector<const CDictionaryDatabase*> dictionaries;
    // Filled by term_source before each match; searched only when listed in dictionaries.
    CDynamicDictionaryDatabase own_dictionary;
    TERM_SOURCE term_source;
    // Set by an owner whose listed dictionaries (the own one aside) stay unchanged for the
    // matcher's life: the entries a key walk finds for its first word are then looked up once per
    // word and form and kept across texts, as the words are.
    bool dictionaries_fixed = false;

    // Results of the last match.
    std::map<TERM_SPAN, std::vector<TERM_MATCH>> matches;  // each vector cheapest first
    std::map<TERM_SPAN, const std::vector<TERM_MATCH>*> best_cover;
    std::vector<WORD_CODE_PAIR> codes;    // word id in words (0 for separators) and kind, per token
    std::vector<TOKEN_SPAN> token_spans;  // one per token, then (text length, 0)

private:
    void clear_results();
    void forget_words_past_bound();
    void number_text_words();
    std::string_view text_word(std::uint32_t id) const;
    void list_searched_dictionaries();
    void collect_word_forms();
    void search(std::size_t last_start);
    struct KEPT_LOOKUPS;
    void match_at(const CDictionaryDatabase& dictionary, KEPT_LOOKUPS* kept, std::size_t start);
    void extend_key(const CDictionaryDatabase& dictionary, KEPT_LOOKUPS* kept, std::size_t start,
                    std::size_t position);
    void add_key_matches(const CDictionaryDatabase& dictionary, std::size_t start, std::size_t position,
                         std::uint32_t dictionary_id, int form);
    void add_kept_matches(KEPT_LOOKUPS& kept, std::uint32_t& looked_up, std::string_view word, std::size_t start,
                          std::size_t position, int form);
    void match_inflected_at(std::size_t start, std::size_t position, std::vector<std::uint32_t>& sequence);
    // Base form texts with the word classes the lexicon gives them.
    using BASE_FORMS = std::map<std::string, std::set<std::uint32_t>>;
    void match_base_forms(std::size_t start, std::size_t position, const BASE_FORMS& bases);
    void match_morphology();
    void add_match(const TERM_SPAN& span, const CDictionaryDatabase& dictionary, const DICTIONARY_ENTRY& entry,
                   int form);
    void choose_best_cover();

    // What the current match searches: the project dictionary's snapshot, then the list, each
    // with its kept lookups where it has them.
    DICTIONARY_SNAPSHOT project_snapshot;
    std::vector<const CDictionaryDatabase*> searched;
    std::vector<KEPT_LOOKUPS*> searched_lookups;

    const CLanguageSupport& language;
    const CJapaneseLexicon* inflection_table = nullptr;
    const CMorphologyDictionary* morphology = nullptr;
    // The words of the texts matched so far, kept across texts (up to max_cached_words) so that
    // a word met before is not stored again. text_words[id in codes] is the word's id in words
    // (entry 0 unused), and text_word_ids the way back for the words of the current text (0: not in it).
    CDynamicVocabulyTable words;
    std::vector<std::uint32_t> text_words{0};
    std::vector<std::uint32_t> text_word_ids;
    // The forms of each word met so far, each form once with its cheapest kind, in byte order.
    // Asking the language for them costs more than the rest of a match, so they are kept across
    // texts: known_forms[id in words] numbers the forms of a word once asked (0: not asked),
    // cached_forms[number] holds them, and word_forms[id in codes] is the number for each word
    // that the current text holds as a word with forms (0: none).
    using FORM_KINDS = std::vector<std::pair<std::string, int>>;
    std::vector<std::uint32_t> known_forms;
    std::vector<std::uint32_t> word_forms;
    std::vector<FORM_KINDS> cached_forms;
    // form_numbers[number] numbers the first form of cached_forms[number] among all kept forms.
    std::vector<std::uint32_t> form_numbers{0};
    std::uint32_t kept_form_count = 0;
    // With dictionaries_fixed, per listed dictionary: what the first step of a key walk found for
    // each kept word without forms (by id in words) and each kept form (by its number), as
    // 0 (not looked up), 1 (nothing) or 2 + the index of its FIRST_STEP.
    struct FIRST_STEP {
        std::uint32_t dictionary_id;
        std::uint32_t first_entry;  // in entries
        std::uint32_t entry_count;
        bool longer;
    };
    struct KEPT_LOOKUPS {
        const CDictionaryDatabase* dictionary = nullptr;
        std::vector<std::uint32_t> of_words;
        // For a kept word with forms: 0 (not looked up), 1 (no form found anything), 2 (some did).
        std::vector<std::uint8_t> forms_found;
        std::vector<std::uint32_t> of_forms;
        std::vector<FIRST_STEP> steps;
        std::vector<const DICTIONARY_ENTRY*> entries;
    };
    std::vector<KEPT_LOOKUPS> kept_lookups;
    // Numbers and codes count too, so the bound is higher than the 100,000 words with forms it
    // once was; about 16 MB at most, what the forms of that many words took.
    static constexpr std::size_t max_cached_words = 250'000;
    TOKEN_LISTS text_tokens;  // of match's text
    std::vector<const DICTIONARY_ENTRY*> found;  // scratch of one lookup
    // The key walk: the key read so far, and the steps still to take, each with the token to go
    // on at and the key's length and last id at that point.
    struct KEY_STEP {
        std::size_t position;
        std::size_t key_length;
        std::uint32_t last_id;
    };
    WORD_ID_STRING key;
    std::vector<KEY_STEP> steps;
    // The boundaries of choose_best_cover's shortest path, kept from text to text.
    struct PATH_NODE {
        bool reached = false;
        // The match chosen to reach the boundary, none when the token before it stays uncovered.
        const std::pair<const TERM_SPAN, std::vector<TERM_MATCH>>* span = nullptr;
        COVER_COST cost = 0;
        std::size_t previous = 0;
    };
    std::vector<PATH_NODE> path_nodes;
};

}  // namespace qelt
