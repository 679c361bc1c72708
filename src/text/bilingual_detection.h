#pragma once
// Languages of bilingual text: the two sides of text pairs, lines of a mixed text, and lines
// split at a separator with their sides put in the project's order.

#include "base/task_runner.h"
#include "text/text_classifier.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

using LANGUAGE_PAIR = std::pair<uint16_t, uint16_t>;

// The languages of the first and of the second sides, each judged on its sides joined by line
// feeds (about the first 10,000 bytes of each).
LANGUAGE_PAIR detect_language_pair(const CTextClassifier& classifier,
                                   const std::vector<std::pair<std::string, std::string>>& pairs);
LANGUAGE_PAIR detect_language_pair(const CTextClassifier& classifier,
                                   const std::vector<std::pair<std::string_view, std::string_view>>& pairs);
LANGUAGE_PAIR detect_language_pair(const std::vector<std::pair<std::string, std::string>>& pairs);
LANGUAGE_PAIR detect_language_pair(const std::vector<std::pair<std::string_view, std::string_view>>& pairs);

// Sorts the non-empty lines of a mixed two-language text into the two languages, by the
// language profiles when both languages have one, else by the scripts the languages are written
// in; a line that fits both equally follows the line before it. False (outputs empty) when there
// are no lines, or no profiles and no scripts to decide by.
bool separate_bilingual_text(std::string& first_out, std::string& second_out, uint16_t first_language,
                             uint16_t second_language, std::string_view text,
                             const CTextClassifier& classifier = text_classifier());

// Share of the code points of the scripts among those that are not Common (script 24); 1.0 when
// every code point is Common (or there is none).
float script_share(std::string_view text, std::span<const uint8_t> scripts);

// The code points of UTF-8 bytes up to the first malformed or cut-off sequence; returns their
// number.
size_t utf8_to_utf32(std::u32string& out, const char* data, size_t size);

// Whether the sides of the pairs should change places: order > 0 keeps them, < 0 swaps them, 0
// swaps them when the detected languages say the right side is the project's source (the left
// side is not the project's source, and the right side is the source or the left the target).
bool sides_need_swap(const std::vector<std::pair<std::string_view, std::string_view>>& pairs, int order,
                     LANGUAGE_PAIR project_languages, const CTextClassifier& classifier = text_classifier());

// Splits each line at the separator (its last occurrence with from_end, else its first) into two
// trimmed, non-empty sides. Order > 0 keeps the sides, < 0 swaps them, 0 swaps them when the
// detected languages say the right side is the project's source. `splitting` follows the lines
// done out of all; when it asks to stop, the split ends with no pair.
size_t split_bilingual_lines(std::vector<std::pair<std::string_view, std::string_view>>& pairs,
                             const std::vector<std::string_view>& lines, const std::string& separator,
                             bool from_end, int order, LANGUAGE_PAIR project_languages,
                             const CTextClassifier& classifier = text_classifier(), const READ_STEP& splitting = {});

}  // namespace qelt
