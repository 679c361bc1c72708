#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textcore/tokenizer.h"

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
  std::uint64_t ascii_present[2] = {0, 0};  // which ASCII units other than word characters occur

  bool contains(char16_t ascii) const { return (ascii_present[ascii >> 6] >> (ascii & 63)) & 1; }
};

// Fills the runs and the ASCII units present of `text.units`.
void find_unit_runs(MATCHING_TEXT& text);

// Whether a run of lower-case letters followed by `unit` may start a match.
inline bool may_follow_a_start_run(char16_t unit) {
  switch (unit) {
    case u':':
    case u'@':
    case u'\'':
    case u'-':
    case u'.':
      return true;
    default:
      return unit >= 0x4E00 && unit <= 0x9FA5;
  }
}

namespace token_pattern_detail {

// Character classes of the patterns, as bits per ASCII unit.
enum : std::uint16_t {
  WORD = 1 << 0,         // \w: a-z, A-Z, 0-9, _
  LOWER = 1 << 1,        // [a-z]
  DIGIT = 1 << 2,        // [0-9]
  URL_CHAR = 1 << 3,     // [a-z_0-9@%&~+#=\-?./]
  DOMAIN_CHAR = 1 << 4,  // [a-z_0-9\-]
  NAME_CHAR = 1 << 5,    // [a-z_0-9]
};

inline constexpr std::array<std::uint16_t, 128> ascii_classes = [] {
  std::array<std::uint16_t, 128> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = WORD | LOWER | URL_CHAR | DOMAIN_CHAR | NAME_CHAR;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = WORD;
  for (int c = '0'; c <= '9'; ++c) classes[c] = WORD | DIGIT | URL_CHAR | DOMAIN_CHAR | NAME_CHAR;
  classes['_'] = WORD | URL_CHAR | DOMAIN_CHAR | NAME_CHAR;
  classes['-'] = URL_CHAR | DOMAIN_CHAR;
  for (char c : std::string_view("@%&~+#=?./")) classes[static_cast<unsigned char>(c)] |= URL_CHAR;
  return classes;
}();

}  // namespace token_pattern_detail

// Finds the runs and the ASCII units present of a matching text unit by unit while it is being
// written, so that the writer needs no second pass over it. Units come in order from position 0.
// Inline with its state in locals of its own so that the writer's loop keeps it in registers.
class UNIT_RUN_FINDER {
 public:
  explicit UNIT_RUN_FINDER(MATCHING_TEXT& text) : text_(text) {
    text_.start_runs.clear();
    text_.digit_runs.clear();
  }

  [[gnu::always_inline]] void add(std::size_t position, char16_t unit) {
    using namespace token_pattern_detail;
    const std::uint16_t classes = unit < 128 ? ascii_classes[unit] : 0;
    if (!(classes & WORD)) {
      if (unit < 128) present_[unit >> 6] |= std::uint64_t{1} << (unit & 63);
      if (word_start_ != NONE) close_word_run(position, unit);
      return;
    }
    if (word_start_ == NONE) {
      word_start_ = position;
      word_classes_ = classes;
    }
    word_classes_ &= classes;
    if (classes & DIGIT) {
      if (digits_start_ == NONE) digits_start_ = position;
    } else if (digits_start_ != NONE) {
      close_digit_run(position);
    }
  }

  // Closes the runs open at the end of the text.
  void finish(std::size_t size) {
    text_.ascii_present[0] = present_[0];
    text_.ascii_present[1] = present_[1];
    if (word_start_ == NONE) return;
    if (digits_start_ != NONE) close_digit_run(size);
    if (!letters_only()) text_.start_runs.push_back({word_start_, size});
    word_start_ = NONE;
  }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

  bool letters_only() const { return word_classes_ & token_pattern_detail::LOWER; }

  void close_digit_run(std::size_t end) {
    text_.digit_runs.push_back({digits_start_, end});
    digits_start_ = NONE;
  }

  void close_word_run(std::size_t end, char16_t next_unit) {
    if (digits_start_ != NONE) close_digit_run(end);
    if (!letters_only() || may_follow_a_start_run(next_unit)) text_.start_runs.push_back({word_start_, end});
    word_start_ = NONE;
  }

  MATCHING_TEXT& text_;
  std::uint64_t present_[2] = {0, 0};
  std::size_t word_start_ = NONE;    // the start of the open run of word units, if any
  std::size_t digits_start_ = NONE;  // the start of the open run of digits, if any
  std::uint16_t word_classes_ = 0;  // the classes every unit of the open word run has
};

using PATTERN_FINDER = void (*)(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches);

struct TOKEN_PATTERN {
  TOKEN_KIND kind;
  char16_t required_unit;   // a unit every match holds, so a text without it needs no search; 0 for none
  PATTERN_FINDER find_all;  // appends every match, left to right, each search starting where the last match ended
};

inline constexpr std::size_t TOKEN_PATTERN_COUNT = 9;
extern const TOKEN_PATTERN token_pattern_table[TOKEN_PATTERN_COUNT];

}  // namespace qelt
