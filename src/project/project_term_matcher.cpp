#include "project/project_term_matcher.h"

#include <algorithm>
#include <set>

#include "text/japanese_support.h"
#include "text/language_support.h"
#include "text/morphology_dictionary.h"
#include "textcore/tokenizer.h"

namespace qelt {
namespace {

constexpr COVER_COST kWrittenMatchCost = 100;
constexpr COVER_COST kFormMatchCost = 180;

// Word classes of the Japanese lexicon as its language support reports them.
constexpr std::uint32_t kNounClass = 1;
constexpr std::uint32_t kAdjectiveClass = 17;
constexpr std::uint32_t kAdverbClass = 33;
constexpr std::uint32_t kVerbClass = 49;

using WORD_CLASSES = std::set<std::uint32_t>;

// Parts of speech of dictionary entries: nouns, the adjective, the adverb and verbs.
constexpr std::uint16_t kAdjective = 17;
constexpr std::uint16_t kAdverb = 33;
bool is_noun(std::uint16_t part_of_speech) { return part_of_speech >= 1 && part_of_speech <= 7; }
bool is_verb(std::uint16_t part_of_speech) { return part_of_speech >= 49 && part_of_speech <= 51; }

// The form of an inflected match of an entry with this part of speech, 0 when the base form's
// word classes do not allow the entry.
int inflected_form(std::uint16_t part_of_speech, const WORD_CLASSES& classes) {
    if (part_of_speech == 0) return TERM_FORM_ANY_CLASS;
    if (is_noun(part_of_speech)) return classes.contains(kNounClass) ? TERM_FORM_NOUN : 0;
    if (part_of_speech == kAdjective) return classes.contains(kAdjectiveClass) ? TERM_FORM_ADJECTIVE : 0;
    if (part_of_speech == kAdverb) return classes.contains(kAdverbClass) ? TERM_FORM_ADVERB : 0;
    if (is_verb(part_of_speech)) return classes.contains(kVerbClass) ? TERM_FORM_VERB : 0;
    return 0;
}

// Whether a morphology analysis of this category allows an entry with this part of speech.
bool morphology_accepts(std::uint32_t category, std::uint16_t part_of_speech) {
    if (part_of_speech == 0) return true;
    switch (category) {
    case MORPHOLOGY_NOUN: return is_noun(part_of_speech);
    case MORPHOLOGY_VERB: return is_verb(part_of_speech);
    case MORPHOLOGY_ADJECTIVE: return part_of_speech == kAdjective;
    default: return false;
    }
}

bool is_word_with_forms(TOKEN_KIND kind) {
    const std::uint32_t number = token_kind_number(kind);
    return number == TOKEN_LETTERS || number == TOKEN_CONTRACTION || number == TOKEN_HYPHENATED;
}

// Whether the sequence map holds a sequence that is longer than the sequence and begins with it.
bool has_longer_sequence(const std::map<std::vector<std::uint32_t>, std::uint32_t>& sequences,
                         const std::vector<std::uint32_t>& sequence) {
    auto next = sequences.upper_bound(sequence);
    return next != sequences.end() && next->first.size() > sequence.size() &&
           std::equal(sequence.begin(), sequence.end(), next->first.begin());
}

}  // namespace

COVER_COST term_match_cost(const TERM_MATCH& match) {
    const COVER_COST cost = match.form == TERM_FORM_AS_WRITTEN ? kWrittenMatchCost : kFormMatchCost;
    return (match.entry->flags & DICTIONARY_TERM_FLAG) ? cost / 2 : cost;
}

CProjectTermMatcher::CProjectTermMatcher(const CLanguageSupport& language)
    : language(language),
      // Only the Japanese support has a lexicon.
      inflection_table(static_cast<const CJapaneseLexicon*>(language.get_lexicon())),
      morphology(language.get_morphology_dictionary()),
      cached_forms(1) {}

void CProjectTermMatcher::copy_dictionary_list(const CProjectTermMatcher& other) {
    project_dictionary = other.project_dictionary;
    dictionaries.clear();
    for (const CDictionaryDatabase* dictionary : other.dictionaries) {
        if (dictionary != &other.own_dictionary) dictionaries.push_back(dictionary);
    }
}

void CProjectTermMatcher::match(std::string_view text, bool all_positions) {
    tokenize_simple(text, text_tokens.tokens, text_tokens.kinds, true);
    match_tokens(text, text_tokens, all_positions);
}

void CProjectTermMatcher::match_tokens(std::string_view text, const TOKEN_LISTS& simple_tokens, bool all_positions) {
    clear_results();
    forget_words_past_bound();
    if (tokens_to_word_codes(simple_tokens.tokens, simple_tokens.kinds, codes, words, true) == 0) {
        codes.clear();
        return;
    }
    number_text_words();
    collect_word_forms();
    list_searched_dictionaries();
    if (term_source) term_source(own_dictionary, text);
    search(all_positions ? codes.size() : 1);
    for (auto& [span, found_matches] : matches) {
        std::stable_sort(found_matches.begin(), found_matches.end(), [](const TERM_MATCH& a, const TERM_MATCH& b) {
            return term_match_cost(a) < term_match_cost(b);
        });
    }
    if (all_positions) choose_best_cover();
    token_spans.reserve(simple_tokens.tokens.size() + 1);
    for (std::string_view token : simple_tokens.tokens)
        token_spans.emplace_back(static_cast<std::uint64_t>(token.data() - text.data()), token.size());
    token_spans.emplace_back(text.size(), 0);
}

void CProjectTermMatcher::list_searched_dictionaries() {
    searched.clear();
    searched_lookups.clear();
    project_snapshot = project_dictionary != nullptr ? project_dictionary->snapshot() : nullptr;
    if (project_snapshot) {
        searched.push_back(project_snapshot.get());
        searched_lookups.push_back(nullptr);
    }
    searched.insert(searched.end(), dictionaries.begin(), dictionaries.end());
    if (!dictionaries_fixed) {
        searched_lookups.resize(searched.size(), nullptr);
        return;
    }
    if (kept_lookups.size() < dictionaries.size()) kept_lookups.resize(dictionaries.size());
    for (std::size_t i = 0; i < dictionaries.size(); ++i) {
        // The own dictionary changes from text to text.
        if (dictionaries[i] == &own_dictionary) {
            searched_lookups.push_back(nullptr);
            continue;
        }
        KEPT_LOOKUPS& kept = kept_lookups[i];
        if (kept.dictionary != dictionaries[i]) {
            kept = KEPT_LOOKUPS();
            kept.dictionary = dictionaries[i];
        }
        kept.of_words.resize(words.size(), 0);
        kept.forms_found.resize(words.size(), 0);
        kept.of_forms.resize(kept_form_count, 0);
        searched_lookups.push_back(&kept);
    }
}

void CProjectTermMatcher::clear_results() {
    for (std::size_t i = 1; i < text_words.size(); ++i) text_word_ids[text_words[i]] = 0;
    text_words.resize(1);
    word_forms.clear();
    matches.clear();
    codes.clear();
    best_cover.clear();
    token_spans.clear();
}

// Bounds the words a matcher that lives for a whole session keeps, with their forms; the next
// text's words are looked up again.
void CProjectTermMatcher::forget_words_past_bound() {
    if (words.size() <= max_cached_words) return;
    words.clear();
    text_word_ids.clear();
    known_forms.clear();
    cached_forms.assign(1, FORM_KINDS());
    form_numbers.assign(1, 0);
    kept_form_count = 0;
    kept_lookups.clear();
}

// The codes give each word of the text the id a table of the text's own words would: from 1 in
// the order the words first occur, each marked as new to that table.
void CProjectTermMatcher::number_text_words() {
    text_word_ids.resize(words.size(), 0);
    for (WORD_CODE_PAIR& code : codes) {
        if (code.word_id == 0) continue;
        std::uint32_t& id = text_word_ids[code.word_id];
        if (id == 0) {
            id = static_cast<std::uint32_t>(text_words.size());
            text_words.push_back(code.word_id);
        }
        code.word_id = id;
        code.kind |= TOKEN_NEW_WORD;
    }
}

std::string_view CProjectTermMatcher::text_word(std::uint32_t id) const { return words.get_word(text_words[id]); }

void CProjectTermMatcher::collect_word_forms() {
    known_forms.resize(words.size(), 0);
    word_forms.assign(text_words.size(), 0);
    std::set<std::pair<std::string, int>> forms;
    for (const WORD_CODE_PAIR& code : codes) {
        if (code.word_id == 0 || !is_word_with_forms(code.kind) || word_forms[code.word_id] != 0) continue;
        std::uint32_t& cached = known_forms[text_words[code.word_id]];
        if (cached == 0) {
            language.get_word_forms_with_kinds(forms, text_word(code.word_id));
            cached = static_cast<std::uint32_t>(cached_forms.size());
            FORM_KINDS& kinds = cached_forms.emplace_back();
            kinds.reserve(forms.size());
            // A form listed under several kinds keeps the lowest, the cheapest to match.
            for (const auto& [form, kind] : forms) {
                if (kinds.empty() || kinds.back().first != form) kinds.emplace_back(form, kind);
            }
            form_numbers.push_back(kept_form_count);
            kept_form_count += static_cast<std::uint32_t>(kinds.size());
        }
        word_forms[code.word_id] = cached;
    }
}

// Starts the walks at the tokens before last_start.
void CProjectTermMatcher::search(std::size_t last_start) {
    for (std::size_t i = 0; i < searched.size(); ++i) {
        const CDictionaryDatabase& dictionary = *searched[i];
        // The own dictionary is empty unless a term source filled it: nothing to walk.
        if (&dictionary == &own_dictionary && own_dictionary.entries.empty()) continue;
        for (std::size_t start = 0; start < last_start; ++start) match_at(dictionary, searched_lookups[i], start);
    }
    if (inflection_table != nullptr) {
        std::vector<std::uint32_t> sequence;
        for (std::size_t start = 0; start < last_start; ++start) match_inflected_at(start, start, sequence);
    }
    if (morphology != nullptr) match_morphology();
}

// Walks the dictionary's keys from the start token on while longer keys begin with the words
// read so far. The steps still to take wait on a stack of their own rather than on the call
// stack: a term base may hold a key of tens of thousands of words.
void CProjectTermMatcher::match_at(const CDictionaryDatabase& dictionary, KEPT_LOOKUPS* kept, std::size_t start) {
    if (codes[start].word_id == 0) return;  // a term never begins with a separator
    // The first step needs no stack: the walks before it left none.
    key.clear();
    extend_key(dictionary, kept, start, start);
    while (!steps.empty()) {
        const KEY_STEP step = steps.back();
        steps.pop_back();
        // Steps taken since this one was pushed changed only the key's later ids.
        key.resize(step.key_length);
        if (!key.empty()) key.back() = step.last_id;
        extend_key(dictionary, kept, start, step.position);
    }
}

void CProjectTermMatcher::extend_key(const CDictionaryDatabase& dictionary, KEPT_LOOKUPS* kept, std::size_t start,
                                     std::size_t position) {
    // A run of separator tokens is one 0 in the key.
    while (codes[position].word_id == 0) {
        if (key.back() != 0) {
            key.push_back(0);
            if (position + 1 < codes.size() && dictionary.has_longer_entry(key))
                steps.push_back({position + 1, key.size(), 0});
            return;
        }
        if (++position >= codes.size()) return;
    }
    const std::uint32_t id = codes[position].word_id;
    const std::uint32_t forms = id < word_forms.size() ? word_forms[id] : 0;
    // Only a walk's first step, with an empty key, is kept.
    if (!key.empty()) kept = nullptr;
    if (forms == 0) {
        if (kept != nullptr) {
            add_kept_matches(*kept, kept->of_words[text_words[id]], text_word(id), start, position,
                             TERM_FORM_AS_WRITTEN);
        } else {
            add_key_matches(dictionary, start, position, dictionary.get_word_id(std::string(text_word(id))),
                            TERM_FORM_AS_WRITTEN);
        }
        return;
    }
    // The matches of every form of the word land in the same span.
    if (kept == nullptr) {
        for (const auto& [form, kind] : cached_forms[forms])
            add_key_matches(dictionary, start, position, dictionary.get_word_id(form), kind);
        return;
    }
    // Most words find nothing through any form; they are passed over without reading their forms.
    std::uint8_t& found_any = kept->forms_found[text_words[id]];
    if (found_any == 1) return;
    std::uint32_t number = form_numbers[forms];
    bool found_some = false;
    for (const auto& [form, kind] : cached_forms[forms]) {
        std::uint32_t& looked_up = kept->of_forms[number++];
        add_kept_matches(*kept, looked_up, form, start, position, kind);
        found_some = found_some || looked_up != 1;
    }
    found_any = found_some ? 2 : 1;
}

// As add_key_matches for a key of the word alone, looked up the first time the word comes up.
void CProjectTermMatcher::add_kept_matches(KEPT_LOOKUPS& kept, std::uint32_t& looked_up, std::string_view word,
                                           std::size_t start, std::size_t position, int form) {
    if (looked_up == 0) {
        looked_up = 1;
        const std::uint32_t dictionary_id = kept.dictionary->get_word_id(std::string(word));
        bool longer = false;
        found.clear();
        if (dictionary_id != 0) {
            key.push_back(dictionary_id);
            kept.dictionary->find_entries_ex(key, found, longer);
            key.pop_back();
        }
        if (longer || !found.empty()) {
            looked_up = static_cast<std::uint32_t>(kept.steps.size() + 2);
            kept.steps.push_back({dictionary_id, static_cast<std::uint32_t>(kept.entries.size()),
                                  static_cast<std::uint32_t>(found.size()), longer});
            kept.entries.insert(kept.entries.end(), found.begin(), found.end());
        }
    }
    if (looked_up == 1) return;
    const FIRST_STEP& step = kept.steps[looked_up - 2];
    for (std::uint32_t i = 0; i < step.entry_count; ++i)
        add_match({start, position}, *kept.dictionary, *kept.entries[step.first_entry + i], form);
    if (step.longer && position + 1 < codes.size()) steps.push_back({position + 1, 1, step.dictionary_id});
}

// Adds the entries whose key is the key extended by the dictionary word id as matches of span
// (start, position), and a step to the next token when longer keys begin with it.
void CProjectTermMatcher::add_key_matches(const CDictionaryDatabase& dictionary, std::size_t start, std::size_t position,
                                          std::uint32_t dictionary_id, int form) {
    if (dictionary_id == 0) return;  // no key holds the word
    key.push_back(dictionary_id);
    bool longer = false;
    dictionary.find_entries_ex(key, found, longer);
    for (const DICTIONARY_ENTRY* entry : found) add_match({start, position}, dictionary, *entry, form);
    if (longer && position + 1 < codes.size()) steps.push_back({position + 1, key.size(), dictionary_id});
    key.pop_back();
}

void CProjectTermMatcher::match_inflected_at(std::size_t start, std::size_t position,
                                             std::vector<std::uint32_t>& sequence) {
    const std::uint32_t id = codes[position].word_id;
    if (id == 0) return;
    const std::string_view word = text_word(id);
    if (word.empty()) return;
    const std::uint32_t table_id = inflection_table->vocabulary.find_word_id(word);
    if (table_id == 0) return;
    sequence.push_back(table_id);
    std::uint32_t form_id = table_id;
    if (sequence.size() > 1) {
        const auto phrase = inflection_table->phrases.find(sequence);
        form_id = phrase == inflection_table->phrases.end() ? 0 : LEXICON_PHRASE_BIT | phrase->second;
    }
    if (form_id != 0) {
        BASE_FORMS bases;
        std::vector<std::uint32_t> classes;
        for (const LEXICON_RELATION& relation : inflection_table->relations_of(form_id)) {
            if (relation.to_code == relation.from_code) continue;
            std::string base = inflection_table->code_text(relation.to_code);
            if (base.empty() || language.get_lexicon_entry_classes(classes, &relation) == 0) continue;
            bases[std::move(base)].insert(classes.begin(), classes.end());
        }
        match_base_forms(start, position, bases);
    }
    if (position + 1 < codes.size() && has_longer_sequence(inflection_table->phrases, sequence))
        match_inflected_at(start, position + 1, sequence);
    sequence.pop_back();
}

void CProjectTermMatcher::match_base_forms(std::size_t start, std::size_t position,
                                           const BASE_FORMS& bases) {
    WORD_ID_STRING key;
    for (const auto& [base, classes] : bases) {
        for (const CDictionaryDatabase* dictionary : searched) {
            if (!dictionary->encode(key, base)) continue;
            dictionary->find_entries(key, found);
            for (const DICTIONARY_ENTRY* entry : found) {
                const int form = inflected_form(entry->part_of_speech, classes);
                if (form != 0) add_match({start, position}, *dictionary, *entry, form);
            }
        }
    }
}

void CProjectTermMatcher::match_morphology() {
    std::vector<MORPHOLOGY_RESULT> analyses;
    WORD_ID_STRING key;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (token_kind_number(codes[i].kind) != TOKEN_LETTERS) continue;
        const std::string word(text_word(codes[i].word_id));
        if (word.empty() || morphology->analyze_word(analyses, word.c_str()) == 0) continue;
        for (const MORPHOLOGY_RESULT& analysis : analyses) {
            for (const CDictionaryDatabase* dictionary : searched) {
                if (!dictionary->encode(key, analysis.form)) continue;
                dictionary->find_entries(key, found);
                for (const DICTIONARY_ENTRY* entry : found) {
                    if (morphology_accepts(analysis.kind, entry->part_of_speech))
                        add_match({i, i}, *dictionary, *entry, static_cast<int>(analysis.kind));
                }
            }
        }
    }
}

void CProjectTermMatcher::add_match(const TERM_SPAN& span, const CDictionaryDatabase& dictionary,
                                    const DICTIONARY_ENTRY& entry, int form) {
    matches[span].push_back({&dictionary, &entry, form});
}

// Shortest path over the token boundaries: a boundary is reached through a match ending before it
// or by leaving the token before it uncovered.
void CProjectTermMatcher::choose_best_cover() {
    // Without matches every token stays uncovered and nothing is chosen.
    if (matches.empty()) return;
    const std::size_t count = codes.size();
    path_nodes.assign(count + 1, PATH_NODE());
    // Through the raw pointer: a checked access per step costs on the QA checks' path.
    PATH_NODE* const nodes = path_nodes.data();
    nodes[0].reached = true;
    auto span = matches.begin();
    for (std::size_t boundary = 0; boundary < count; ++boundary) {
        const COVER_COST cost = nodes[boundary].cost;
        for (; span != matches.end() && span->first.first == boundary; ++span) {
            const COVER_COST candidate = add_cover_cost(cost, term_match_cost(span->second.front()));
            PATH_NODE& end = nodes[span->first.second + 1];
            if (!end.reached || candidate < end.cost) end = {true, &*span, candidate, boundary};
        }
        PATH_NODE& next = nodes[boundary + 1];
        if (!next.reached) next = {true, nullptr, add_cover_cost(cost, UNCOVERED_TOKEN_COST), boundary};
    }
    for (std::size_t boundary = count; boundary > 0; boundary = nodes[boundary].previous) {
        if (const auto* chosen = nodes[boundary].span) best_cover.emplace(chosen->first, &chosen->second);
    }
}

}  // namespace qelt
