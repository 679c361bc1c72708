#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/tokenizer.h"

namespace qelt {

// The token patterns that join neighbouring tokens into URLs, e-mail addresses, contractions,
// hyphenated words, codes, dotted names, versions and numbers. Each is a hand-written matcher
// that finds exactly what an ECMAScript search for its expression finds (leftmost match,
// alternatives in order, greedy quantifiers with backtracking) over folded, lower-cased UTF-16
// text; `\b` and `\d` know only ASCII letters, digits and the underscore. Matching runs in linear
// time without recursion, so any length of text is safe.
//
//  1. URL                  \b(http|https|ftp|url|file)://[a-z_0-9@%&~+#=\-?./]*[a-z0-9]
//  2. e-mail address       \b[a-z_0-9\u4e00-\u9fa5]+@([a-z_0-9\-]+\.)+[a-z]+
//  3. contraction          \b[a-z]+'(s|t|m|d|ll|ve|re)?(?![a-z0-9])
//  4. hyphenated word      \b([a-z]+|\d+)(\-[a-z]+)+
//  5. letter-digit code    \b[a-z][0-9]+[a-z0-9]*
//  6. dotted name          \b[a-z]+(\.[a-z0-9]+)+
//  7. version number       [0-9]+(\.[0-9]+){2,}
//  8. decimal number       [0-9]+\.[0-9]+
//  9. grouped number       [0-9]{1,3}(,[0-9]{3})+

struct PATTERN_MATCH {
  std::size_t start = 0;   // in units
  std::size_t length = 0;  // in units
  friend bool operator==(const PATTERN_MATCH&, const PATTERN_MATCH&) = default;
};

// Units [start, end) of a maximal run of one character class.
struct UNIT_RUN {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The matching text with the runs the matchers start from.
struct MATCHING_TEXT {
  std::u16string_view units;
  // The runs of ASCII letters, digits and underscores where a `\b` pattern may start: those that
  // hold a digit or an underscore, or are followed by ':', '@', an apostrophe, '-', '.' or an
  // ideograph. A run of letters followed by anything else starts no match of any pattern.
  std::vector<UNIT_RUN> start_runs;
  std::vector<UNIT_RUN> digit_runs;  // runs of ASCII digits
  std::uint64_t ascii_present[2] = {0, 0};  // which ASCII units occur

  bool contains(char16_t ascii) const { return (ascii_present[ascii >> 6] >> (ascii & 63)) & 1; }
};

// Fills the runs and the ASCII units present of `text.units`.
void find_unit_runs(MATCHING_TEXT& text);

using PATTERN_FINDER = void (*)(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches);

struct TOKEN_PATTERN {
  TOKEN_KIND kind;
  char16_t required_unit;   // a unit every match holds, so a text without it needs no search; 0 for none
  PATTERN_FINDER find_all;  // appends every match, left to right, each search starting where the last match ended
};

inline constexpr std::size_t TOKEN_PATTERN_COUNT = 9;
extern const TOKEN_PATTERN token_pattern_table[TOKEN_PATTERN_COUNT];

}  // namespace qelt
