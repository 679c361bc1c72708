#include "textcore/token_patterns.h"

#include <array>

namespace qelt {
namespace {

using namespace token_pattern_detail;

// Reads units with everything outside the text as a unit that belongs to no class.
class Units {
 public:
  explicit Units(std::u16string_view units) : units_(units) {}

  std::size_t size() const { return units_.size(); }
  char16_t operator[](std::size_t i) const { return i < units_.size() ? units_[i] : u'\0'; }

  bool has(std::size_t i, std::uint16_t classes) const {
    const char16_t unit = (*this)[i];
    return unit < 128 && (ascii_classes[unit] & classes) != 0;
  }
  bool is_lower(std::size_t i) const { return has(i, LOWER); }
  bool is_digit(std::size_t i) const { return has(i, DIGIT); }
  bool is_lower_or_digit(std::size_t i) const { return has(i, LOWER | DIGIT); }
  bool is_ideograph(std::size_t i) const { return (*this)[i] >= 0x4E00 && (*this)[i] <= 0x9FA5; }

  // The end of the run of units with any of `classes` from `i` on.
  std::size_t skip(std::size_t i, std::uint16_t classes) const {
    while (has(i, classes)) ++i;
    return i;
  }
  std::size_t skip_lower(std::size_t i) const { return skip(i, LOWER); }
  std::size_t skip_digits(std::size_t i) const { return skip(i, DIGIT); }

  bool starts_with(std::size_t i, std::u16string_view text) const {
    return i <= units_.size() && units_.substr(i).starts_with(text);
  }

 private:
  std::u16string_view units_;
};

constexpr std::size_t NO_MATCH = 0;

// The outcome of one attempt at a start: the end of the match, or NO_MATCH and the first start
// worth trying next (every start before it fails the same way).
struct ATTEMPT {
  std::size_t end = NO_MATCH;
  std::size_t retry_from = 0;
};

// Searches from every start where a match may begin: the word-run starts (the only places where
// `\b` holds before a word character) that may start a pattern, with the search going on from
// the end of each match.
template <typename MatchAt>
void find_at_word_starts(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches, MatchAt match_at) {
  const Units units(text.units);
  std::size_t searched_to = 0;
  for (const auto& run : text.start_runs) {
    if (run.start < searched_to) continue;
    const std::size_t end = match_at(units, run.start);
    if (end == NO_MATCH) continue;
    matches.push_back({run.start, end - run.start});
    searched_to = end;
  }
}

// Searches from every digit position; an attempt that fails says how far to move on.
template <typename AttemptAt>
void find_at_digits(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches, AttemptAt attempt_at) {
  const Units units(text.units);
  std::size_t position = 0;
  for (const auto& run : text.digit_runs) {
    if (position < run.start) position = run.start;
    while (position < run.end) {
      const ATTEMPT attempt = attempt_at(units, position);
      if (attempt.end == NO_MATCH) {
        position = attempt.retry_from;
        continue;
      }
      matches.push_back({position, attempt.end - position});
      position = attempt.end;
    }
  }
}

// 1. \b(http|https|ftp|url|file)://[a-z_0-9@%&~+#=\-?./]*[a-z0-9]
std::size_t match_url(const Units& units, std::size_t start) {
  static constexpr std::u16string_view schemes[] = {u"http", u"https", u"ftp", u"url", u"file"};
  for (const auto scheme : schemes) {
    if (!units.starts_with(start, scheme) || !units.starts_with(start + scheme.size(), u"://")) continue;
    // The greedy run of URL characters gives back until it ends on a letter or digit.
    std::size_t end = NO_MATCH;
    for (std::size_t i = start + scheme.size() + 3; units.has(i, URL_CHAR); ++i) {
      if (units.is_lower_or_digit(i)) end = i + 1;
    }
    if (end != NO_MATCH) return end;
  }
  return NO_MATCH;
}

void find_urls(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_word_starts(text, matches, match_url);
}

// 2. \b[a-z_0-9\u4e00-\u9fa5]+@([a-z_0-9\-]+\.)+[a-z]+
// Every start inside one run of name characters shares the continuation after the run, so a
// failure moves on past the run.
ATTEMPT attempt_email(const Units& units, std::size_t start) {
  std::size_t at_sign = start;
  while (units.has(at_sign, NAME_CHAR) || units.is_ideograph(at_sign)) ++at_sign;
  if (at_sign == start || units[at_sign] != u'@') return {NO_MATCH, at_sign > start ? at_sign : start + 1};
  // Each repetition of the group is a whole run of domain characters and a dot; the letters
  // after the last repetition that has any decide, trying the longest repetition first.
  std::vector<std::size_t> group_ends;
  for (std::size_t i = at_sign + 1;;) {
    const std::size_t dot = units.skip(i, DOMAIN_CHAR);
    if (dot == i || units[dot] != u'.') break;
    i = dot + 1;
    group_ends.push_back(i);
  }
  for (auto it = group_ends.rbegin(); it != group_ends.rend(); ++it) {
    const std::size_t end = units.skip_lower(*it);
    if (end > *it) return {end, 0};
  }
  return {NO_MATCH, at_sign};
}

void find_emails(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  // `\b` holds at a word-run start and at an ideograph right after a word run.
  const Units units(text.units);
  std::size_t searched_to = 0;
  auto try_at = [&](std::size_t start) {
    if (start < searched_to) return;
    const ATTEMPT attempt = attempt_email(units, start);
    if (attempt.end == NO_MATCH) {
      searched_to = attempt.retry_from;
      return;
    }
    matches.push_back({start, attempt.end - start});
    searched_to = attempt.end;
  };
  for (const auto& run : text.start_runs) {
    try_at(run.start);
    if (units.is_ideograph(run.end)) try_at(run.end);
  }
}

// 3. \b[a-z]+'(s|t|m|d|ll|ve|re)?(?![a-z0-9])
std::size_t match_contraction(const Units& units, std::size_t start) {
  static constexpr std::u16string_view suffixes[] = {u"s", u"t", u"m", u"d", u"ll", u"ve", u"re"};
  const std::size_t apostrophe = units.skip_lower(start);
  if (apostrophe == start || units[apostrophe] != u'\'') return NO_MATCH;
  const std::size_t after = apostrophe + 1;
  for (const auto suffix : suffixes) {
    const std::size_t end = after + suffix.size();
    if (units.starts_with(after, suffix) && !units.is_lower_or_digit(end)) return end;
  }
  return units.is_lower_or_digit(after) ? NO_MATCH : after;
}

void find_contractions(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_word_starts(text, matches, match_contraction);
}

// The end of as many repetitions of `separator` followed by a non-empty run of `classes` as
// follow `position`, and how many there were.
std::pair<std::size_t, std::size_t> skip_repetitions(const Units& units, std::size_t position, char16_t separator,
                                                     std::uint16_t classes) {
  std::size_t count = 0;
  while (units[position] == separator && units.has(position + 1, classes)) {
    position = units.skip(position + 1, classes);
    ++count;
  }
  return {position, count};
}

// 4. \b([a-z]+|\d+)(\-[a-z]+)+
std::size_t match_hyphenated(const Units& units, std::size_t start) {
  const std::size_t first_end = units.is_lower(start) ? units.skip_lower(start) : units.skip_digits(start);
  if (first_end == start) return NO_MATCH;
  const auto [end, count] = skip_repetitions(units, first_end, u'-', LOWER);
  return count > 0 ? end : NO_MATCH;
}

void find_hyphenated(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_word_starts(text, matches, match_hyphenated);
}

// 5. \b[a-z][0-9]+[a-z0-9]*
std::size_t match_code(const Units& units, std::size_t start) {
  if (!units.is_lower(start) || !units.is_digit(start + 1)) return NO_MATCH;
  return units.skip(start + 1, LOWER | DIGIT);
}

void find_codes(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_word_starts(text, matches, match_code);
}

// 6. \b[a-z]+(\.[a-z0-9]+)+
std::size_t match_dotted_name(const Units& units, std::size_t start) {
  const std::size_t name_end = units.skip_lower(start);
  if (name_end == start) return NO_MATCH;
  const auto [end, count] = skip_repetitions(units, name_end, u'.', LOWER | DIGIT);
  return count > 0 ? end : NO_MATCH;
}

void find_dotted_names(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_word_starts(text, matches, match_dotted_name);
}

// 7. [0-9]+(\.[0-9]+){2,}
// The digits before the first dot are a whole run, so every start inside it fails alike.
ATTEMPT attempt_version(const Units& units, std::size_t start) {
  const std::size_t run_end = units.skip_digits(start);
  const auto [end, count] = skip_repetitions(units, run_end, u'.', DIGIT);
  return count >= 2 ? ATTEMPT{end, 0} : ATTEMPT{NO_MATCH, run_end};
}

void find_versions(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_digits(text, matches, attempt_version);
}

// 8. [0-9]+\.[0-9]+
ATTEMPT attempt_decimal(const Units& units, std::size_t start) {
  const std::size_t run_end = units.skip_digits(start);
  if (units[run_end] != u'.' || !units.is_digit(run_end + 1)) return {NO_MATCH, run_end};
  return {units.skip_digits(run_end + 1), 0};
}

void find_decimals(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_digits(text, matches, attempt_decimal);
}

// 9. [0-9]{1,3}(,[0-9]{3})+
// The leading digits must reach the comma, so only the last three digits of a run can start a match.
ATTEMPT attempt_grouped_number(const Units& units, std::size_t start) {
  constexpr std::size_t GROUP = 3;
  const std::size_t run_end = units.skip_digits(start);
  if (run_end - start > GROUP) return {NO_MATCH, run_end - GROUP};
  std::size_t end = run_end;
  while (units[end] == u',' && units.is_digit(end + 1) && units.is_digit(end + 2) && units.is_digit(end + 3)) {
    end += 1 + GROUP;
  }
  return end > run_end ? ATTEMPT{end, 0} : ATTEMPT{NO_MATCH, run_end};
}

void find_grouped_numbers(const MATCHING_TEXT& text, std::vector<PATTERN_MATCH>& matches) {
  find_at_digits(text, matches, attempt_grouped_number);
}

constexpr TOKEN_KIND pattern_kind(std::uint32_t number) { return make_token_kind(number, SCRIPT_UNKNOWN); }

}  // namespace

void find_unit_runs(MATCHING_TEXT& text) {
  UNIT_RUN_FINDER finder(text);
  for (std::size_t i = 0; i < text.units.size(); ++i) finder.add(i, text.units[i]);
  finder.finish(text.units.size());
}

const TOKEN_PATTERN token_pattern_table[TOKEN_PATTERN_COUNT] = {
    {pattern_kind(TOKEN_URL), u':', find_urls},
    {pattern_kind(TOKEN_EMAIL), u'@', find_emails},
    {pattern_kind(TOKEN_CONTRACTION), u'\'', find_contractions},
    {pattern_kind(TOKEN_HYPHENATED), u'-', find_hyphenated},
    {pattern_kind(TOKEN_CODE), 0, find_codes},
    {pattern_kind(TOKEN_CODE), u'.', find_dotted_names},
    {pattern_kind(TOKEN_VERSION), u'.', find_versions},
    {pattern_kind(TOKEN_NUMBER), u'.', find_decimals},
    {pattern_kind(TOKEN_NUMBER), u',', find_grouped_numbers},
};

}  // namespace qelt
