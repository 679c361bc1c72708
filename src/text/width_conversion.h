#pragma once
// Conversion of translations between full-width and half-width digits, letters and symbols,
// with the inline tag codes kept on the characters they point at.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "text/tag_offset.h"

namespace qelt {

// Bit 1 digits, bit 2 letters, bit 4 symbols (1 << WIDTH_CLASS); 0 converts nothing.
using WIDTH_CLASS_MASK = uint16_t;
inline constexpr WIDTH_CLASS_MASK WIDTH_MASK_DIGITS = 1;
inline constexpr WIDTH_CLASS_MASK WIDTH_MASK_LETTERS = 2;
inline constexpr WIDTH_CLASS_MASK WIDTH_MASK_SYMBOLS = 4;

// Convert in place the units whose class is in the mask; true when a unit was replaced. The
// space falls into the symbols and turns into the ideographic space and back.
bool to_halfwidth(std::u16string& text, WIDTH_CLASS_MASK mask);
bool to_fullwidth(std::u16string& text, WIDTH_CLASS_MASK mask);

enum class WIDTH_CONVERSION {
    unchanged,
    changed,
    // Left as it was: a converted tag offset would not fit in its 18 bits, or the text holds
    // bytes that are not UTF-8 and would be lost on the way through UTF-16.
    skipped,
};

// Converts a UTF-8 text and moves its tag codes with the characters; the tags come out ordered
// by offset. Text and tags change only with the result `changed`.
WIDTH_CONVERSION convert_text_width(std::string& text, std::vector<uint32_t>& tags, bool to_full,
                                    WIDTH_CLASS_MASK mask);

// One translation of a document: its target text and the target's tag codes.
struct WIDTH_CONVERSION_TARGET {
    std::string* text;
    std::vector<uint32_t>* tags;
};

struct WIDTH_CONVERSION_COUNTS {
    size_t changed = 0;
    size_t skipped = 0;
};

// Converts every non-empty target.
WIDTH_CONVERSION_COUNTS convert_target_widths(std::span<const WIDTH_CONVERSION_TARGET> targets, bool to_full,
                                              WIDTH_CLASS_MASK mask);

// What the user is told when some targets were left unconverted.
std::string width_conversion_skipped_message(size_t skipped);

// ASCII punctuation to its full-width form (U+0021..U+007E less digits and letters, plus 0xFEE0).
const std::map<char16_t, char16_t>& fullwidth_punctuation_map();

// Turns the ASCII punctuation of the text's punctuation tokens into full-width marks, so a
// translation taken from elsewhere reads as Chinese; characters inside URLs, numbers, codes and
// other tokens keep their form. True when something changed; otherwise the text is untouched
// (malformed UTF-8, which the tokenizer refuses, is left alone too).
bool convert_punctuation_to_fullwidth(std::string& text);

}  // namespace qelt
