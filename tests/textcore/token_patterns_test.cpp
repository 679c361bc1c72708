/*
 * Compares the token matchers with regular expressions for the same patterns, run by Boost.Regex.
 * A text is held as UTF-16 units, find_unit_runs prepares it, and the matcher at one index of
 * token_pattern_table collects pairs of start and length; the engine does the same on a widened
 * copy. Random texts look for differences between the two, and fixed cases show expected matches.
 * The expressions have to stay in table order, because one index selects both sides.
 */
#include "textcore/token_patterns.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <random>
#include <string>
#include <vector>

namespace qelt {

// GoogleTest looks for PrintTo in the namespace of the printed type, so this stands outside the
// unnamed namespace.
void PrintTo(const PATTERN_MATCH& match, std::ostream* out) { *out << '(' << match.start << ", " << match.length << ')'; }

namespace {

// The expressions the matchers stand for, as a regular-expression engine reads them.
const wchar_t* const pattern_expressions[TOKEN_PATTERN_COUNT] = {
    LR"(\b(http|https|ftp|url|file)://[a-z_0-9@%&~+#=\-?./]*[a-z0-9])",
    LR"(\b[a-z_0-9\x{4e00}-\x{9fa5}]+@([a-z_0-9\-]+\.)+[a-z]+)",
    LR"(\b[a-z]+'(s|t|m|d|ll|ve|re)?(?![a-z0-9]))",
    LR"(\b([a-z]+|\d+)(\-[a-z]+)+)",
    LR"(\b[a-z][0-9]+[a-z0-9]*)",
    LR"(\b[a-z]+(\.[a-z0-9]+)+)",
    LR"([0-9]+(\.[0-9]+){2,})",
    LR"([0-9]+\.[0-9]+)",
    LR"([0-9]{1,3}(,[0-9]{3})+)",
};

std::vector<PATTERN_MATCH> matches_of(std::size_t pattern, const std::u16string& units) {
  MATCHING_TEXT text;
  text.units = units;
  // The runs are derived from units, so this comes after the assignment and before the search.
  find_unit_runs(text);
  std::vector<PATTERN_MATCH> matches;
  token_pattern_table[pattern].find_all(text, matches);
  return matches;
}

std::vector<PATTERN_MATCH> engine_matches_of(std::size_t pattern, const std::u16string& units) {
  // Compiled once on first use, as the random test calls this for each pattern in up to 20000
  // rounds.
  static const std::vector<boost::wregex> expressions = [] {
    std::vector<boost::wregex> compiled;
    for (const auto* expression : pattern_expressions) compiled.emplace_back(expression, boost::regex::ECMAScript);
    return compiled;
  }();
  const auto& expression = expressions[pattern];
  // Each unit becomes one wide character, so a surrogate pair still takes two places and the
  // engine's positions agree with the matcher's.
  const std::wstring text(units.begin(), units.end());
  std::vector<PATTERN_MATCH> matches;
  for (boost::wsregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
    matches.push_back({static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length())});
  }
  return matches;
}

TEST(TokenPatterns, KindsFollowTheTableOrder) {
  const std::uint32_t numbers[] = {TOKEN_URL,  TOKEN_EMAIL,   TOKEN_CONTRACTION, TOKEN_HYPHENATED, TOKEN_CODE,
                                   TOKEN_CODE, TOKEN_VERSION, TOKEN_NUMBER,      TOKEN_NUMBER};
  for (std::size_t i = 0; i < TOKEN_PATTERN_COUNT; ++i) {
    EXPECT_EQ(token_pattern_table[i].kind, make_token_kind(numbers[i], SCRIPT_UNKNOWN));
  }
}

TEST(TokenPatterns, FindWhatAnEcmaScriptSearchFinds) {
  // Pieces chosen so that random texts hit every pattern, its near misses and its backtracking.
  const std::u16string pieces[] = {
      u"a",  u"b",   u"e",     u"s",   u"t",   u"ll",   u"ve",  u"re",   u"d",  u"m",  u"x",  u"z",
      u"1",  u"2",   u"0",     u"9",   u"123", u",456", u"'",   u"-",    u".",  u",",  u"@",  u"_",
      u"/",  u":",   u"?",     u"=",   u"中",  u" ",    u"http", u"https", u"ftp", u"url", u"file", u"://",
      u"é",  u"\xD83D\xDE00",
  };
  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 24);
  for (int round = 0; round < 20000; ++round) {
    std::u16string units;
    for (std::size_t n = length(random); n > 0; --n) units += pieces[piece(random)];
    for (std::size_t pattern = 0; pattern < TOKEN_PATTERN_COUNT; ++pattern) {
      const auto expected = engine_matches_of(pattern, units);
      const auto found = matches_of(pattern, units);
      if (found != expected) {
        ADD_FAILURE() << "pattern " << pattern + 1 << " on \"" << std::string(units.begin(), units.end())
                      << "\": found " << found.size() << ", expected " << expected.size();
        return;
      }
    }
  }
}

TEST(TokenPatterns, FindDocumentedMatches) {
  struct Case {
    std::size_t pattern;
    std::u16string text;
    std::vector<PATTERN_MATCH> matches;
  };
  const Case cases[] = {
      {0, u"see http://a.b/c.", {{4, 12}}},
      {0, u"http://...", {}},
      {1, u"me@a.b.cn", {{0, 9}}},
      {1, u"me@a.b.1", {{0, 6}}},
      {2, u"students'", {{0, 9}}},
      {2, u"we'll", {{0, 5}}},
      {2, u"it'sx", {}},
      {2, u"o'clock", {}},
      {3, u"3-year-old", {{0, 10}}},
      {4, u"abc123 x86", {{7, 3}}},
      {6, u"1.2.3 and 1.2", {{0, 5}}},
      {7, u"1.2.3", {{0, 3}}},
      {8, u"1234,567", {{1, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(matches_of(c.pattern, c.text), c.matches);
  }
}

}  // namespace
}  // namespace qelt
