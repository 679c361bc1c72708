#pragma once

#include <cstddef>
#include <cstdint>

namespace qelt {

// Word and character counts of the statistics, over decoded code points.

// Runs of letters, ASCII punctuation and dashes make one word each, every ideograph, kana and
// Hangul syllable is a word of its own, and every code point from U+10000 up is one word too.
// `non_space_count` receives the number of characters other than controls and whitespace.
std::size_t count_words(const std::uint32_t* codes, std::size_t count, std::size_t& non_space_count);

// The number of Han, Hangul, Hiragana and Katakana characters.
std::size_t count_marked_characters(const std::uint32_t* codes, std::size_t count);

}  // namespace qelt
