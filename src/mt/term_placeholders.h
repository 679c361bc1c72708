#pragma once
// Terms taken out of an engine's hands: before translation each project term of a sentence that
// has a translation becomes a numbered placeholder " {*N} " and its translation is set aside;
// afterwards the placeholders in the engine's output, as engines hand them back (full-width
// braces or digits, spaces inside), are replaced by those translations.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {
class CProjectTermMatcher;
}

namespace qelt::mt {

struct MT_TAGGED_TEXT {
    std::u16string folded_text;                // the sentence's words, folded, without separators
    std::map<std::int32_t, std::string> terms; // placeholder number -> the term's translation
    std::int32_t next_number = 0;
    std::string mt_text;                       // the sentence with the placeholders
};

// The next number whose placeholder text "{*N}" does not already stand in the sentence.
std::int32_t next_placeholder_number(MT_TAGGED_TEXT& tagged);

// Fills the record from a matcher that has just matched `text` over all positions: each chosen
// term span whose first candidate is a term with a translation (notes removed) becomes a
// placeholder; other tokens are written as they stand, separators as one space or a line feed.
// True when at least one term became a placeholder; otherwise nothing needs restoring.
bool prepare_mt_source(MT_TAGGED_TEXT& tagged, const CProjectTermMatcher& matcher, std::string_view text);

// The engine's output with every recognised placeholder whose number the record holds replaced
// by its translation, and up to two plain spaces on each side of it removed. An output without
// such a placeholder comes back unchanged.
std::string restore_mt_output(const MT_TAGGED_TEXT& tagged, std::string_view output);

}  // namespace qelt::mt
