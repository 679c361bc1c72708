/*
 * Carries a dialog result out as removals and additions on the project dictionary.
 * project_entry_index gives the position that apply_word_definition works on, and a changed entry
 * is removed and added anew, never altered in place.
 */
#include "editor/word_definition.h"

namespace qelt {

// Compares addresses, not contents, so an equal entry in another dictionary or in a copy of this
// one is not found.
std::optional<std::size_t> project_entry_index(const CDynamicDictionaryDatabase& dictionary, const DICTIONARY_ENTRY* entry) {
    for (std::size_t index = 0; index < dictionary.entries.size(); ++index)
        if (static_cast<const DICTIONARY_ENTRY*>(&dictionary.entries[index]) == entry) return index;
    return std::nullopt;
}

bool apply_word_definition(CDynamicDictionaryDatabase& dictionary, std::optional<std::size_t> index, int result,
                           const WORD_DEFINITION& definition) {
    if (result == WORD_DEFINITION_ADD)
        return dictionary.add_word(definition.word, definition.translation, false, definition.part_of_speech, false);
    if ((result != WORD_DEFINITION_CHANGE && result != WORD_DEFINITION_DELETE) || !index ||
        *index >= dictionary.entries.size())
        return false;
    const DYNAMIC_DICTIONARY_RECORD& entry = dictionary.entries[*index];
    if (result == WORD_DEFINITION_CHANGE && entry.translation_value == definition.translation &&
        entry.part_of_speech == definition.part_of_speech)
        return false;
    // Read before the removal, since entry refers into the list that remove_word changes.
    const bool term = (entry.flags & DICTIONARY_TERM_FLAG) != 0;
    dictionary.remove_word(*index);
    if (result == WORD_DEFINITION_CHANGE)
        dictionary.add_word(definition.word, definition.translation, term, definition.part_of_speech, false);
    dictionary.modified = true;
    return true;
}

}  // namespace qelt
