#pragma once
// Editing and queries of the project dictionary. The editing operations are members of
// CDynamicDictionaryDatabase (project/dictionary_database.h) and are defined here.

#include <cstddef>
#include <string_view>
#include <vector>

#include "project/dictionary_database.h"

namespace qelt {

// Entry order: word ids (unsigned, a proper prefix first), part of speech, translation bytes,
// then flags when the notes are equal, else the notes' bytes.
bool dictionary_entry_less(const DICTIONARY_ENTRY& a, const DICTIONARY_ENTRY& b);

// The entries whose source is the given text and whose translation equals the given one, in
// entry order; nothing when a word of the source is not in the dictionary.
std::size_t find_dictionary_entries(std::vector<const DICTIONARY_ENTRY*>& found,
                                    const CDynamicDictionaryDatabase& dictionary, std::string_view source,
                                    std::string_view translation);

}  // namespace qelt
