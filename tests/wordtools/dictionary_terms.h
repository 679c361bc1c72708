#pragma once
// What the project dictionary holds for a pair, as the word tools' closing rules see it.

#include <vector>

#include "dictionary/project_dictionary.h"
#include "project/dictionary_database.h"

namespace qelt {

// Whether each entry with this source and translation is a term, in entry order.
inline std::vector<bool> terms_of(const CDynamicDictionaryDatabase& dictionary, const char* source,
                                  const char* translation) {
    std::vector<const DICTIONARY_ENTRY*> found;
    find_dictionary_entries(found, dictionary, source, translation);
    std::vector<bool> terms;
    for (const DICTIONARY_ENTRY* entry : found) terms.push_back((entry->flags & DICTIONARY_TERM_FLAG) != 0);
    return terms;
}

}  // namespace qelt
