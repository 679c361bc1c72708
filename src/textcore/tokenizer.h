#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textcore/character_tables.h"

namespace qelt {

// What a token is: the kind number in bits 24-27 and, for tokens made from character classes,
// the script of their characters in bits 0-7. Bit 31 marks a word that received its id while
// the text was being turned into word ids.
using TOKEN_KIND = std::uint32_t;

inline constexpr std::uint32_t TOKEN_OTHER = 0;        // one character of no other kind
inline constexpr std::uint32_t TOKEN_SPACES = 1;       // run of spaces
inline constexpr std::uint32_t TOKEN_LINE_BREAKS = 2;  // run of line breaks
inline constexpr std::uint32_t TOKEN_CJK = 3;          // one Han, Hiragana or Katakana character
inline constexpr std::uint32_t TOKEN_LETTERS = 4;      // run of letters of one script
inline constexpr std::uint32_t TOKEN_DIGITS = 5;       // run of digits
inline constexpr std::uint32_t TOKEN_PUNCT = 6;        // one punctuation character
inline constexpr std::uint32_t TOKEN_CONTRACTION = 7;
inline constexpr std::uint32_t TOKEN_HYPHENATED = 8;
inline constexpr std::uint32_t TOKEN_NUMBER = 9;  // decimal number or number with digit groups
inline constexpr std::uint32_t TOKEN_URL = 10;
inline constexpr std::uint32_t TOKEN_EMAIL = 11;
inline constexpr std::uint32_t TOKEN_VERSION = 12;
inline constexpr std::uint32_t TOKEN_CODE = 13;  // letter-digit code or dotted name

inline constexpr int TOKEN_KIND_SHIFT = 24;
inline constexpr TOKEN_KIND TOKEN_NEW_WORD = 0x80000000u;

constexpr TOKEN_KIND make_token_kind(std::uint32_t number, SCRIPT_ID script) {
  return (number << TOKEN_KIND_SHIFT) | script;
}
constexpr std::uint32_t token_kind_number(TOKEN_KIND kind) { return (kind >> TOKEN_KIND_SHIFT) & 0xF; }
constexpr SCRIPT_ID token_script(TOKEN_KIND kind) { return static_cast<SCRIPT_ID>(kind & 0xFF); }
constexpr bool is_separator_token(TOKEN_KIND kind) {
  const auto number = token_kind_number(kind);
  return number == TOKEN_SPACES || number == TOKEN_LINE_BREAKS;
}

// Splits UTF-8 text into tokens: views into `text` in text order, without gaps, and one kind per
// token. Letters of one script, digits, spaces and line breaks form runs; CJK characters,
// punctuation and other characters are tokens of their own; then the token patterns join
// neighbouring tokens into URLs, e-mail addresses, contractions, hyphenated words, codes, dotted
// names, versions and numbers. With `drop_trailing_spaces` the space and line-break tokens at the
// end are left out. Returns the number of tokens; malformed UTF-8 (or a sequence cut off by the
// end) gives 0 with `tokens` emptied and `kinds` left as they were.
std::size_t tokenize(std::string_view text, std::vector<std::string_view>& tokens, std::vector<TOKEN_KIND>& kinds,
                     bool drop_trailing_spaces);

// The same without the token patterns.
std::size_t tokenize_simple(std::string_view text, std::vector<std::string_view>& tokens,
                            std::vector<TOKEN_KIND>& kinds, bool drop_trailing_spaces);

// Tokens and their kinds, one kind per token.
struct TOKEN_LISTS {
  std::vector<std::string_view> tokens;
  std::vector<TOKEN_KIND> kinds;
};

// `tokenize` and, into `simple`, `tokenize_simple` of the same text from one pass over it, for a
// caller that needs both. Returns what `tokenize` returns; on malformed UTF-8 both token lists
// are emptied and both kind lists left as they were.
std::size_t tokenize_both(std::string_view text, std::vector<std::string_view>& tokens, std::vector<TOKEN_KIND>& kinds,
                          TOKEN_LISTS& simple, bool drop_trailing_spaces);

}  // namespace qelt
