#pragma once
// What the word dialog opened from the source editor's popup does to the project dictionary:
// add a pair, change the translation or part of speech of an entry, or delete an entry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "project/dictionary_database.h"

namespace qelt {

// How the dialog ended: 1 "增加", 2 "修改", 3 "删除"; anything else changes nothing.
enum WORD_DEFINITION_RESULT { WORD_DEFINITION_ADD = 1, WORD_DEFINITION_CHANGE = 2, WORD_DEFINITION_DELETE = 3 };

struct WORD_DEFINITION {
    std::string word;
    std::string translation;
    std::uint16_t part_of_speech = 0;
};

// The position of the entry in the dictionary's own list; none for an entry of another
// dictionary (a term base, a reference project, a rule) or one no longer in the list.
std::optional<std::size_t> project_entry_index(const CDynamicDictionaryDatabase& dictionary, const DICTIONARY_ENTRY* entry);

// Applies the dialog's decision over the entry at `index` (none for a word without an entry);
// true when the dictionary changed. A change keeps the entry's term mark; a change that keeps
// the translation and the part of speech changes nothing.
bool apply_word_definition(CDynamicDictionaryDatabase& dictionary, std::optional<std::size_t> index, int result,
                           const WORD_DEFINITION& definition);

}  // namespace qelt
