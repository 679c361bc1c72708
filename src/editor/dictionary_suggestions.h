#pragma once
// What the sentence editor offers from the dictionary entries of the current unit: the words the
// target editor completes, and the translations the hover popup over the source lists.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/project_term_matcher.h"

namespace qelt {

// At most this many translations in one popup.
inline constexpr std::size_t POPUP_TRANSLATION_LIMIT = 25;

// A completion: the text offered and its upper-cased key.
struct COMPLETION_CANDIDATE {
    std::string text;
    std::string key;
    bool operator==(const COMPLETION_CANDIDATE&) const = default;
};

// Every translation of every entry of the parse, notes stripped, each once, sorted by key and
// then by text (bytewise, a prefix before the longer text).
std::vector<COMPLETION_CANDIDATE> build_completion_candidates(const std::map<TERM_SPAN, std::vector<TERM_MATCH>>& matches);

// The candidates whose key starts with the upper-cased prefix, in list order, joined by TAB as
// the completion list wants them; empty when none does (or the prefix is empty).
std::string completion_list(const std::vector<COMPLETION_CANDIDATE>& candidates, std::string_view prefix);

// The translations of the entries as the popup lists them: each once (the first kept, in order),
// at most POPUP_TRANSLATION_LIMIT; empty ones left out.
// `shown`, when given, receives the entry each translation came from.
std::vector<std::u16string> popup_translations(const std::vector<const DICTIONARY_ENTRY*>& entries,
                                               std::vector<const DICTIONARY_ENTRY*>* shown = nullptr);

}  // namespace qelt
