/*
 * Checks the tokenizer against fixed cases, large inputs and a plain second implementation. Text
 * is first split by the script and class of its characters; then the token patterns are matched on
 * a folded, lower-case UTF-16 form, and the tokens under an accepted match become one.
 * tokenize_simple leaves out the patterns, and tokenize_both gives both results in one call.
 * Tokens are views into the source text with their kinds in a parallel list, so the text has to
 * outlive them. The reference namespace splits, drops trailing separators and then merges, in that
 * order.
 */
#include "textcore/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "textcore/case_mapping.h"
#include "textcore/token_patterns.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

struct TOKEN_TEXT {
  std::string text;
  TOKEN_KIND kind;
  friend bool operator==(const TOKEN_TEXT&, const TOKEN_TEXT&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TOKEN_TEXT& token) {
    return out << '"' << token.text << "\" " << token_kind_number(token.kind) << '/' << int(token_script(token.kind));
  }
};

constexpr TOKEN_KIND latin = make_token_kind(TOKEN_LETTERS, SCRIPT_LATIN);
constexpr TOKEN_KIND digits = make_token_kind(TOKEN_DIGITS, SCRIPT_COMMON);
constexpr TOKEN_KIND punct = make_token_kind(TOKEN_PUNCT, SCRIPT_COMMON);
constexpr TOKEN_KIND spaces = make_token_kind(TOKEN_SPACES, SCRIPT_COMMON);
constexpr TOKEN_KIND breaks = make_token_kind(TOKEN_LINE_BREAKS, SCRIPT_COMMON);
constexpr TOKEN_KIND han = make_token_kind(TOKEN_CJK, SCRIPT_HAN);

// A joined token carries SCRIPT_UNKNOWN, whatever the script of its characters.
constexpr TOKEN_KIND pattern(std::uint32_t number) { return make_token_kind(number, SCRIPT_UNKNOWN); }

std::vector<TOKEN_TEXT> tokens_of(std::string_view text, bool drop_trailing_spaces = true, bool simple = false) {
  std::vector<std::string_view> views;
  std::vector<TOKEN_KIND> kinds;
  const std::size_t count = simple ? tokenize_simple(text, views, kinds, drop_trailing_spaces)
                                   : tokenize(text, views, kinds, drop_trailing_spaces);
  EXPECT_EQ(count, views.size());
  EXPECT_EQ(count, kinds.size());
  std::vector<TOKEN_TEXT> tokens;
  for (std::size_t i = 0; i < views.size(); ++i) tokens.push_back({std::string(views[i]), kinds[i]});
  return tokens;
}

struct Case {
  const char* text;
  std::vector<TOKEN_TEXT> tokens;
};

TEST(Tokenizer, SplitsByCharacterClasses) {
  // Letters, digits, spaces and line breaks join while the kind, script included, stays the same,
  // so Latin followed by Cyrillic splits. Ideographs, kana and characters of the other kind stay
  // single even when neighbours share a kind. A combining accent has the inherited script and
  // therefore cuts a word in two.
  const Case cases[] = {
      {"Hello, world", {{"Hello", latin}, {",", punct}, {" ", spaces}, {"world", latin}}},
      {"a\r\nb", {{"a", latin}, {"\r\n", breaks}, {"b", latin}}},
      {"中文", {{"中", han}, {"文", han}}},
      {"abcпривет", {{"abc", latin}, {"привет", make_token_kind(TOKEN_LETTERS, SCRIPT_CYRILLIC)}}},
      {"ＡＢＣ", {{"ＡＢＣ", latin}}},
      {"１２３", {{"１２３", digits}}},
      {"ﾃｽﾄ",
       {{"ﾃ", make_token_kind(TOKEN_CJK, SCRIPT_KATAKANA)},
        {"ｽ", make_token_kind(TOKEN_CJK, SCRIPT_KATAKANA)},
        {"ﾄ", make_token_kind(TOKEN_CJK, SCRIPT_KATAKANA)}}},
      {"กข",
       {{"ก", make_token_kind(TOKEN_OTHER, SCRIPT_THAI)}, {"ข", make_token_kind(TOKEN_OTHER, SCRIPT_THAI)}}},
      {"e\xCC\x81" "t", {{"e", latin}, {"\xCC\x81", make_token_kind(TOKEN_OTHER, SCRIPT_INHERITED)}, {"t", latin}}},
      {"a\x0B\x0C" "b",
       {{"a", latin},
        {"\x0B", make_token_kind(TOKEN_OTHER, SCRIPT_COMMON)},
        {"\x0C", make_token_kind(TOKEN_OTHER, SCRIPT_COMMON)},
        {"b", latin}}},
      {"a\xC2\xA0\xE3\x80\x80" "b", {{"a", latin}, {"\xC2\xA0\xE3\x80\x80", spaces}, {"b", latin}}},
      {"x\xF0\x9F\x98\x80", {{"x", latin}, {"\xF0\x9F\x98\x80", make_token_kind(TOKEN_OTHER, SCRIPT_COMMON)}}},
      {"\xF0\xA0\x80\x80", {{"\xF0\xA0\x80\x80", han}}},
      {"\xF3\xB0\x80\x80", {{"\xF3\xB0\x80\x80", make_token_kind(TOKEN_OTHER, SCRIPT_UNKNOWN)}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens_of(c.text), c.tokens);
  }
}

TEST(Tokenizer, JoinsTokensByThePatterns) {
  const Case cases[] = {
      {"don't", {{"don't", pattern(TOKEN_CONTRACTION)}}},
      {"students'", {{"students'", pattern(TOKEN_CONTRACTION)}}},
      {"well-known", {{"well-known", pattern(TOKEN_HYPHENATED)}}},
      {"3-year", {{"3-year", pattern(TOKEN_HYPHENATED)}}},
      {"3.14", {{"3.14", pattern(TOKEN_NUMBER)}}},
      {"1,234,567", {{"1,234,567", pattern(TOKEN_NUMBER)}}},
      {"1.2.3", {{"1.2.3", pattern(TOKEN_VERSION)}}},
      {"url://a.b/c", {{"url://a.b/c", pattern(TOKEN_URL)}}},
      {"a1", {{"a1", pattern(TOKEN_CODE)}}},
      {"x86", {{"x86", pattern(TOKEN_CODE)}}},
      {"x86-64", {{"x86", pattern(TOKEN_CODE)}, {"-", punct}, {"64", digits}}},
      {"abc123", {{"abc", latin}, {"123", digits}}},
      {"e.g.", {{"e.g", pattern(TOKEN_CODE)}, {".", punct}}},
      {"FILE://A/B", {{"FILE://A/B", pattern(TOKEN_URL)}}},
      {"1,2345", {{"1", digits}, {",", punct}, {"2345", digits}}},
      {"mail me@example.com now",
       {{"mail", latin}, {" ", spaces}, {"me@example.com", pattern(TOKEN_EMAIL)}, {" ", spaces}, {"now", latin}}},
      {"see https://example.org/a?b=c.",
       {{"see", latin}, {" ", spaces}, {"https://example.org/a?b=c", pattern(TOKEN_URL)}, {".", punct}}},
      {"ＤＯＮ’Ｔ", {{"ＤＯＮ", latin}, {"’", punct}, {"Ｔ", latin}}},
      {"ＤＯＮ＇Ｔ", {{"ＤＯＮ＇Ｔ", pattern(TOKEN_CONTRACTION)}}},
      {"v1.2 it's",
       {{"v1", pattern(TOKEN_CODE)}, {".", punct}, {"2", digits}, {" ", spaces}, {"it's", pattern(TOKEN_CONTRACTION)}}},
      {"中文@x.cn", {{"中", han}, {"文", han}, {"@", punct}, {"x.cn", pattern(TOKEN_CODE)}}},
      {"a中@x.cn", {{"a中@x.cn", pattern(TOKEN_EMAIL)}}},
      {"价格3.5元", {{"价", han}, {"格", han}, {"3.5", pattern(TOKEN_NUMBER)}, {"元", han}}},
      // Characters above U+FFFF take two matching units, those above U+EFFFF none at all.
      {"\xF0\x9F\x98\x80" "don't",
       {{"\xF0\x9F\x98\x80", make_token_kind(TOKEN_OTHER, SCRIPT_COMMON)}, {"don't", pattern(TOKEN_CONTRACTION)}}},
      {"don\xF3\xB0\x80\x80't", {{"don\xF3\xB0\x80\x80't", pattern(TOKEN_CONTRACTION)}}},
      {"x1\xF3\xB0\x80\x80 a",
       {{"x1\xF3\xB0\x80\x80", pattern(TOKEN_CODE)}, {" ", spaces}, {"a", latin}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens_of(c.text), c.tokens);
  }
}

TEST(Tokenizer, SimpleFormLeavesPatternsOut) {
  EXPECT_EQ(tokens_of("don't", true, true), (std::vector<TOKEN_TEXT>{{"don", latin}, {"'", punct}, {"t", latin}}));
}

TEST(Tokenizer, DropsTrailingSpacesOnlyWhenAsked) {
  const std::string text = "  a\r\n b  ";
  const std::vector<TOKEN_TEXT> dropped = {{"  ", spaces}, {"a", latin}, {"\r\n", breaks}, {" ", spaces}, {"b", latin}};
  EXPECT_EQ(tokens_of(text, true), dropped);
  auto kept = dropped;
  kept.push_back({"  ", spaces});
  EXPECT_EQ(tokens_of(text, false), kept);
  // Line breaks count as trailing separators too, so whitespace alone leaves no token.
  EXPECT_TRUE(tokens_of("  \r\n ", true).empty());
  EXPECT_EQ(tokens_of("a's  ", true), (std::vector<TOKEN_TEXT>{{"a's", pattern(TOKEN_CONTRACTION)}}));
}

// The QA checks tokenize a source once for the term matcher and for their own checks.
TEST(Tokenizer, BothAtOnceGiveWhatEachGivesAlone) {
  const std::string texts[] = {"don't stop at http://x.y/z, 1,000.5 or A12 ", "a's  \r\n", "  ", "", "中文。（A1）",
                               "abc\xE4", "a\x80" "b"};
  for (const std::string& text : texts) {
    for (const bool drop : {true, false}) {
      SCOPED_TRACE(::testing::Message() << '"' << text << "\" drop " << drop);
      // Both calls start from the same old entries, so the comparison also covers whether a call
      // replaces or keeps what the lists held.
      std::vector<std::string_view> views = {"old"};
      std::vector<TOKEN_KIND> kinds = {42};
      TOKEN_LISTS simple{{"old"}, {42}};
      const std::size_t count = tokenize_both(text, views, kinds, simple, drop);
      std::vector<std::string_view> expected_views = {"old"};
      std::vector<TOKEN_KIND> expected_kinds = {42};
      EXPECT_EQ(count, tokenize(text, expected_views, expected_kinds, drop));
      EXPECT_EQ(views, expected_views);
      EXPECT_EQ(kinds, expected_kinds);
      expected_views = {"old"};
      expected_kinds = {42};
      tokenize_simple(text, expected_views, expected_kinds, drop);
      EXPECT_EQ(simple.tokens, expected_views);
      EXPECT_EQ(simple.kinds, expected_kinds);
    }
  }
}

TEST(Tokenizer, RefusesMalformedText) {
  for (const std::string text : {"abc\xE4", "a\x80" "b", "\xFF", "a\xE4\xB8" "b"}) {
    SCOPED_TRACE(text);
    std::vector<std::string_view> views = {"old"};
    std::vector<TOKEN_KIND> kinds = {42};
    EXPECT_EQ(tokenize(text, views, kinds, false), 0u);
    // A refused text clears the views but leaves the kinds as they were, so after a count of zero
    // the two lists may differ in size.
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(kinds, std::vector<TOKEN_KIND>{42});
  }
}

TEST(Tokenizer, HandlesMegabyteInputsInOnePiece) {
  struct Big {
    const char* name;
    std::string text;
    std::size_t tokens;
  };
  const std::size_t size = 1 << 20;
  const Big cases[] = {
      {"one long word", std::string(size, 'a'), 1},
      {"one long number", std::string(size, '7'), 1},
      {"long URL", "http://" + std::string(size, 'a'), 1},
      {"alternating words and ideographs", [&] {
         // Each round adds one byte for the letter and three for the ideograph, so size / 4 rounds
         // give two tokens each.
         std::string text;
         while (text.size() < size) text += "a中";
         return text;
       }(), 2 * (size / 4)},
      {"digit groups", [&] {
         std::string text = "1";
         while (text.size() < size) text += ",234";
         return text;
       }(), 1},
      {"hyphen chain", [&] {
         std::string text = "a";
         while (text.size() < size) text += "-b";
         return text;
       }(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> views;
    std::vector<TOKEN_KIND> kinds;
    EXPECT_EQ(tokenize(c.text, views, kinds, true), c.tokens);
  }
}

TEST(Tokenizer, TokensCoverTheWholeText) {
  const std::string text = "Mixed 文本 with e-mail a.b@c.de, 3.14 and URLs: http://x.y/z; 1,000,000!\r\n";
  std::vector<std::string_view> views;
  std::vector<TOKEN_KIND> kinds;
  tokenize(text, views, kinds, false);
  std::string joined;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) {
      // The next token begins right after the last byte of the previous one, so there is neither a
      // gap nor an overlap.
      EXPECT_EQ(views[i - 1].data() + views[i - 1].size(), views[i].data());
    }
    joined += views[i];
    EXPECT_EQ(kinds[i] & 0x00FFFF00u, 0u);
  }
  EXPECT_EQ(joined, text);
}

// The tokenizer's steps written out plainly, one character at a time, to compare the fast path with.
namespace reference {

struct CHARACTER {
  std::size_t offset;
  std::size_t length;
  std::uint32_t code;
};

// Holds byte ranges rather than views, so that merge can find tokens by offset and widen one in
// place.
struct TOKEN {
  std::size_t offset;
  std::size_t length;
  TOKEN_KIND kind;
};

TOKEN_KIND kind_of(std::uint32_t code) {
  if (code >= SCRIPT_TABLE_SIZE) return make_token_kind(TOKEN_OTHER, SCRIPT_UNKNOWN);
  const SCRIPT_ID script = script_table[code];
  // Codes past the end of the unit tables get no flags and fold to themselves, so a character of
  // the Common script there ends up as TOKEN_OTHER.
  const std::uint32_t flags = code < UNIT_TABLE_SIZE ? char_flags[code] : 0;
  const std::uint32_t folded = code < UNIT_TABLE_SIZE ? folding_table[code] : code;
  static const SCRIPT_ID letter_scripts[] = {4, 28, 30, 39, 43, 46, 62, 131};
  static const SCRIPT_ID cjk_scripts[] = {42, 47, 55};
  std::uint32_t number = TOKEN_OTHER;
  // Script comes before class: a letter or CJK script settles the kind, and the flags count for
  // the Common script alone. A digit whose script is neither listed nor Common therefore stays
  // TOKEN_OTHER.
  if (std::find(std::begin(letter_scripts), std::end(letter_scripts), script) != std::end(letter_scripts)) {
    number = TOKEN_LETTERS;
  } else if (std::find(std::begin(cjk_scripts), std::end(cjk_scripts), script) != std::end(cjk_scripts)) {
    number = TOKEN_CJK;
  } else if (script == SCRIPT_COMMON && (flags & CHAR_SPACE)) {
    // The folded code is compared, so a space character that folds to a line feed or carriage
    // return also counts as a line break.
    number = folded == 10 || folded == 13 ? TOKEN_LINE_BREAKS : TOKEN_SPACES;
  } else if (script == SCRIPT_COMMON && (flags & CHAR_DIGIT)) {
    number = TOKEN_DIGITS;
  } else if (script == SCRIPT_COMMON && (flags & CHAR_PUNCT)) {
    number = TOKEN_PUNCT;
  }
  return make_token_kind(number, script);
}

bool forms_runs(TOKEN_KIND kind) {
  const auto number = token_kind_number(kind);
  return number == TOKEN_SPACES || number == TOKEN_LINE_BREAKS || number == TOKEN_LETTERS || number == TOKEN_DIGITS;
}

std::vector<TOKEN> class_tokens(const std::vector<CHARACTER>& characters) {
  std::vector<TOKEN> tokens;
  // Stays false until a run kind has been pushed, which keeps back() away from an empty list. It
  // is false again after a single-character kind, so two ideographs of equal kind remain separate.
  bool run_open = false;
  for (const auto& character : characters) {
    const TOKEN_KIND kind = kind_of(character.code);
    if (run_open && tokens.back().kind == kind) {
      tokens.back().length += character.length;
      continue;
    }
    tokens.push_back({character.offset, character.length, kind});
    run_open = forms_runs(kind);
  }
  return tokens;
}

// Units and, per unit, the index of its character (-1 for the second unit of a pair).
void build_matching_text(const std::vector<CHARACTER>& characters, std::u16string& units,
                         std::vector<std::ptrdiff_t>& unit_map) {
  // Characters above U+EFFFF add neither a unit nor a map entry, so a match runs across them as if
  // they were absent. Both outputs grow together, one map entry per unit.
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::uint32_t code = characters[i].code;
    if (code <= 0xFFFF) {
      // Folding comes first, then lower case, so a full-width capital D ends as the plain d that
      // the patterns look for.
      units += static_cast<char16_t>(to_lower_char(folding_table[code]));
      unit_map.push_back(static_cast<std::ptrdiff_t>(i));
    } else if (code <= 0xEFFFF) {
      // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give 0xD83D, and its lower ten
      // bits 0x200 give 0xDE00.
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      unit_map.push_back(static_cast<std::ptrdiff_t>(i));
      unit_map.push_back(-1);
    }
  }
}

struct ACCEPTED {
  PATTERN_MATCH match;
  TOKEN_KIND kind;
};

std::vector<ACCEPTED> accepted_matches(const std::u16string& units) {
  MATCHING_TEXT text;
  text.units = units;
  find_unit_runs(text);
  std::vector<ACCEPTED> accepted;
  // Table order is precedence: a match is kept only if no accepted one overlaps it. On "1.2.3" the
  // version pattern takes units 0 to 5, so the number pattern's "1.2" is dropped.
  for (const auto& pattern : token_pattern_table) {
    std::vector<PATTERN_MATCH> found;
    pattern.find_all(text, found);
    for (const auto& match : found) {
      // Ranges are half open, so two matches that merely touch are both kept.
      const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const ACCEPTED& other) {
        return other.match.start < match.start + match.length && match.start < other.match.start + other.match.length;
      });
      if (!overlaps) accepted.push_back({match, pattern.kind});
    }
  }
  // Matches were gathered pattern by pattern; sorting puts them in text order for the merge.
  std::sort(accepted.begin(), accepted.end(),
            [](const ACCEPTED& a, const ACCEPTED& b) { return a.match.start < b.match.start; });
  return accepted;
}

// Needs an exact start; the list size as result means that no token begins at this offset.
std::size_t token_at(const std::vector<TOKEN>& tokens, std::size_t offset) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].offset == offset) return i;
  }
  return tokens.size();
}

// Replaces the tokens under an accepted match by one token of the pattern's kind. The list must
// not be empty, since its last token marks the end. The characters still cover the whole text,
// while the tokens may already lack the trailing separators.
void merge(const std::vector<CHARACTER>& characters, std::vector<TOKEN>& tokens) {
  std::u16string units;
  std::vector<std::ptrdiff_t> unit_map;
  build_matching_text(characters, units, unit_map);
  for (const auto& [match, kind] : accepted_matches(units)) {
    // The second half of a surrogate pair has no byte offset of its own, so a match that begins
    // there cannot be placed.
    if (unit_map[match.start] < 0) continue;
    const std::size_t start = characters[static_cast<std::size_t>(unit_map[match.start])].offset;
    const std::size_t last_end = tokens.back().offset + tokens.back().length;
    std::size_t end = last_end;
    const std::size_t end_unit = match.start + match.length;
    if (end_unit < units.size()) {
      if (unit_map[end_unit] < 0) continue;
      // The end is where the next unit's character starts, so a character without units after the
      // match is taken in: "x1" followed by U+F0000 becomes one token.
      end = characters[static_cast<std::size_t>(unit_map[end_unit])].offset;
    }
    const std::size_t first = token_at(tokens, start);
    const std::size_t next = end == last_end ? tokens.size() : token_at(tokens, end);
    // Both ends have to fall on token boundaries; a match that reaches the end of the last token
    // needs no token after it.
    if (first == tokens.size() || (end != last_end && next == tokens.size())) continue;
    tokens[first] = {start, end - start, kind};
    const auto first_joined = tokens.begin() + static_cast<std::ptrdiff_t>(first);
    // For "don't" first is 0 and next is 3: the first token already spans the match, so tokens 1
    // and 2 go. Later matches are looked up by offset, so the shifted indices do no harm.
    tokens.erase(first_joined + 1, tokens.begin() + static_cast<std::ptrdiff_t>(next));
  }
}

std::vector<TOKEN_TEXT> tokens_of(std::string_view text, bool drop_trailing_spaces) {
  std::vector<CHARACTER> characters;
  for (std::size_t offset = 0; offset < text.size();) {
    const auto sequence = decode_utf8_sequence(text.data() + offset, text.size() - offset);
    if (sequence.length == 0) return {};
    characters.push_back({offset, sequence.length, sequence.code});
    offset += sequence.length;
  }
  auto tokens = class_tokens(characters);
  while (drop_trailing_spaces && !tokens.empty() && is_separator_token(tokens.back().kind)) tokens.pop_back();
  // Dropping separators may have left nothing, and merge needs a last token.
  if (tokens.empty()) return {};
  merge(characters, tokens);
  std::vector<TOKEN_TEXT> texts;
  for (const auto& token : tokens) texts.push_back({std::string(text.substr(token.offset, token.length)), token.kind});
  return texts;
}

}  // namespace reference

TEST(Tokenizer, AgreesWithAPlainRenderingOnRandomTexts) {
  // Pieces that make every pattern, its near misses, every token kind, characters of one to four
  // bytes, characters without matching units and malformed bytes.
  const std::string pieces[] = {
      "a",    "Z",     "s",   "t",    "ll",   "don",  "e",    "x",     "1",        "23",       "456",
      ",",    ".",     "'",   "-",    "@",    "_",    ":",    "/",     "?",        "=",        "://",
      "http", "HTTPS", "ftp", "file", "中",   "文",   "é",    "п",     "ﾃ",        "。",       "，",
      "Ｄ",   "１",    "＇",  "．",   " ",    "  ",   "\r\n", "\t",    "\xC2\xA0", "\xE3\x80\x80",
      "\xCC\x81",     "\xF0\x9F\x98\x80", "\xF0\xA0\x80\x80", "\xF3\xB0\x80\x80", "\xE4",
  };
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 30);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) {
      const auto& chosen = pieces[piece(random)];
      // One malformed byte makes the whole text refused, so when drawn it is kept about one time
      // in eight; otherwise far fewer rounds would compare real tokens.
      if (chosen != "\xE4" || random() % 8 == 0) text += chosen;
    }
    for (const bool drop : {true, false}) {
      const auto expected = reference::tokens_of(text, drop);
      const auto found = tokens_of(text, drop);
      if (found != expected) {
        ADD_FAILURE() << "\"" << text << "\" drop " << drop << ": found " << ::testing::PrintToString(found)
                      << ", expected " << ::testing::PrintToString(expected);
        return;
      }
    }
  }
}

}  // namespace
}  // namespace qelt
