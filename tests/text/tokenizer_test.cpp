/*
 * Checks how UTF-8 text is cut into tokens, each a view of the text plus a kind that packs a token
 * number with a script. The simple form splits by character class and script; the full form also
 * reports stretches that match a pattern, such as a number, URL or contraction, as one token. The
 * table-driven tests go through a helper that copies the views into strings and compares them with
 * the expected tokens. The others call the tokenizer directly to examine its output vectors on
 * malformed input, its token counts on large input and the way the views lie in the text.
 */
#include "text/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Owns a copy of the text, so tokens compare by content and do not depend on the source staying
// alive. googletest picks up the stream operator to print both sides of a failed comparison.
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

// Joined tokens carry SCRIPT_UNKNOWN whatever their letters are: "don't" has it although its
// letters are Latin when they stand alone.
constexpr TOKEN_KIND pattern(std::uint32_t number) { return make_token_kind(number, SCRIPT_UNKNOWN); }

std::vector<TOKEN_TEXT> tokens_of(std::string_view text, bool drop_trailing_spaces = true, bool simple = false) {
  std::vector<std::string_view> views;
  std::vector<TOKEN_KIND> kinds;
  const std::size_t count = simple ? tokenize_simple(text, views, kinds, drop_trailing_spaces)
                                   : tokenize(text, views, kinds, drop_trailing_spaces);
  // Both vectors start empty here, so the returned count must equal the size of each, and index i
  // means the same token in both.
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
  // Letters and digits run together while class and script stay the same, full-width forms
  // included, and so do different spaces such as U+00A0 next to U+3000. Ideographs, half-width
  // kana and Thai letters come out one per token; vertical tab and form feed are neither spaces
  // nor line breaks. Some literals are written in two pieces because a hex escape swallows the hex
  // digits after it, as the b after \x0C would be.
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
  // Leading spaces and the one after the line break remain in both modes; only the run at the end
  // goes.
  const std::string text = "  a\r\n b  ";
  const std::vector<TOKEN_TEXT> dropped = {{"  ", spaces}, {"a", latin}, {"\r\n", breaks}, {" ", spaces}, {"b", latin}};
  EXPECT_EQ(tokens_of(text, true), dropped);
  auto kept = dropped;
  kept.push_back({"  ", spaces});
  EXPECT_EQ(tokens_of(text, false), kept);
  // Line breaks belong to the trailing run too, so a text of nothing but spaces and breaks yields
  // no tokens.
  EXPECT_TRUE(tokens_of("  \r\n ", true).empty());
  EXPECT_EQ(tokens_of("a's  ", true), (std::vector<TOKEN_TEXT>{{"a's", pattern(TOKEN_CONTRACTION)}}));
}

TEST(Tokenizer, RefusesMalformedText) {
  // In order: a three-byte sequence cut off by the end, a stray continuation byte, a byte that
  // UTF-8 never uses, and a sequence broken by an ASCII letter.
  for (const std::string text : {"abc\xE4", "a\x80" "b", "\xFF", "a\xE4\xB8" "b"}) {
    SCOPED_TRACE(text);
    std::vector<std::string_view> views = {"old"};
    std::vector<TOKEN_KIND> kinds = {42};
    // One bad byte refuses the whole text, including the good part before it. The views are
    // cleared but the kinds keep their old entry, so after a 0 the two vectors can differ in
    // length and the count is what to go by.
    EXPECT_EQ(tokenize(text, views, kinds, false), 0u);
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
  // The one-token cases need a match that spans the whole megabyte; a matcher that recursed per
  // character could exhaust the stack. "a中" is 1 + 3 bytes and two tokens, so 1,048,576 bytes give
  // 2 * 262,144 = 524,288 tokens.
  const Big cases[] = {
      {"one long word", std::string(size, 'a'), 1},
      {"one long number", std::string(size, '7'), 1},
      {"long URL", "http://" + std::string(size, 'a'), 1},
      {"alternating words and ideographs", [&] {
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
  // Trailing spaces are kept here, since the text ends in a line break that would otherwise be
  // missing from the joined result.
  tokenize(text, views, kinds, false);
  std::string joined;
  for (std::size_t i = 0; i < views.size(); ++i) {
    // Compares addresses, not characters: each view starts where the one before it ended, so the
    // views lie in one buffer without gaps or overlaps.
    if (i > 0) EXPECT_EQ(views[i - 1].data() + views[i - 1].size(), views[i].data());
    joined += views[i];
    // The middle sixteen bits of a kind stay zero; the token number and the script share the outer
    // two bytes.
    EXPECT_EQ(kinds[i] & 0x00FFFF00u, 0u);
  }
  // Catches text missing at the start or end, which the check between neighbours cannot see.
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace qelt
