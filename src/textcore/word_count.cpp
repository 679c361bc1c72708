/*
 * Each count is one pass over the code points that classifies them through tables. Word counting
 * carries only the class of the previous character from step to step.
 */
#include "textcore/word_count.h"

#include "textcore/character_tables.h"

namespace qelt {

std::size_t count_words(const std::uint32_t* codes, std::size_t count, std::size_t& non_space_count) {
  std::size_t words = 0;
  std::size_t characters = 0;
  WORD_CLASS previous = WORD_CLASS_NONE;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t code = codes[i];
    // This test must come before the table reads below, which use the code itself as index.
    if (code >= UNIT_TABLE_SIZE) {
      ++characters;
      ++words;
      previous = WORD_CLASS_NONE;
      continue;
    }
    if (char_flags[code] & (CHAR_CONTROL | CHAR_SPACE)) {
      previous = WORD_CLASS_NONE;
      continue;
    }
    ++characters;
    const WORD_CLASS word_class = word_class_table[code];
    // Either class ends a run, but one without a word class adds a character and no word.
    if (word_class == WORD_CLASS_NONE || word_class == WORD_CLASS_SINGLE) {
      words += word_class == WORD_CLASS_SINGLE;
      previous = word_class;
      continue;
    }
    // Only a run's first character adds a word: "ab cd" gives two words and four characters, since
    // the space resets `previous`.
    words += previous != WORD_CLASS_RUN;
    previous = WORD_CLASS_RUN;
  }
  non_space_count = characters;
  return words;
}

std::size_t count_marked_characters(const std::uint32_t* codes, std::size_t count) {
  std::size_t marked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Keeps the index inside the script table; codes past its end are not counted.
    if (codes[i] >= SCRIPT_TABLE_SIZE) continue;
    switch (script_table[codes[i]]) {
      case SCRIPT_HAN:
      case SCRIPT_HANGUL:
      case SCRIPT_HIRAGANA:
      case SCRIPT_KATAKANA:
        ++marked;
        break;
      default:
        break;
    }
  }
  return marked;
}

}  // namespace qelt
