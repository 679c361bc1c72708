#pragma once
// The rules of the phrase extraction window that need no window: the minimum frequency asked
// before an extraction, the phrase list's sort orders, corrections of a phrase or translation,
// and the checked pairs the window leaves in the project dictionary when it closes.

#include <string>
#include <string_view>
#include <vector>

#include "wordtools/phrase_extraction.h"

namespace qelt {

class CDynamicDictionaryDatabase;

inline constexpr const char* EXTRACT_PHRASES_CAPTION = "短语提取";
inline constexpr const char* NO_SUITABLE_PHRASES = "没有合适的条件的短语。";
inline constexpr const char* CLEAR_ALL_CHECKS = "取消所有选择状态?";
inline constexpr int DEFAULT_PHRASE_FREQUENCY = 10;

// Header sections of the phrase list; the number column sorts nothing.
inline constexpr int PHRASE_COLUMN_CHECK = 1;
inline constexpr int PHRASE_COLUMN_NUMBER = 2;
inline constexpr int PHRASE_COLUMN_PHRASE = 3;
inline constexpr int PHRASE_COLUMN_TRANSLATION = 4;

// Orders the rows by a clicked column: checked rows first, then phrases, then translations, all
// ascending in byte order, starting from the clicked column. False, and the rows unchanged, for a
// column that does not sort.
bool sort_phrase_rows(std::vector<CExtractPhraseResult*>& rows, int column);

// Takes a corrected phrase (PHRASE_COLUMN_PHRASE) or translation (PHRASE_COLUMN_TRANSLATION),
// without surrounding white space, into the record and its words into that side's pool; a change
// clears the term mark. False when the text stays the same. The pools must not be read meanwhile.
bool edit_phrase_text(CExtractPhraseResult& record, int column, std::string_view typed,
                      EXTRACT_PHRASE_OUTPUT& output);

// Unchecks every pair; true when one was checked.
bool clear_phrase_checks(std::vector<CExtractPhraseResult>& results);

// The checked pairs with both texts into the dictionary, terms where marked, in the order of the
// results; true when the dictionary changed.
bool add_checked_phrases(CDynamicDictionaryDatabase& dictionary, const std::vector<CExtractPhraseResult>& results);

}  // namespace qelt
