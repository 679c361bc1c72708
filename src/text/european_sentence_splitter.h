#pragma once
// Sentence splitting of the languages written with spaces and Latin or Cyrillic letters: full
// stops, question and exclamation marks end sentences unless an abbreviation or a decimal
// number holds them; closing brackets and quotes go with the sentence they close.

#include <string_view>
#include <vector>

#include "text/language_support.h"

namespace qelt {

struct EUROPEAN_SPLIT_STYLE {
    // Straight double quotes are not counted and always close the sentence they follow.
    bool german_double_quotes = false;
    // A horizontal ellipsis before an upper-case letter ends a sentence.
    bool ellipsis_ends_sentence = false;
};

// Fills starts (byte offsets, first 0) without the segmentation rules; returns their number,
// 0 for an empty or unreadable text.
size_t split_european_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks,
                                const ABBREVIATION_SET& abbreviations, EUROPEAN_SPLIT_STYLE style);

}  // namespace qelt
