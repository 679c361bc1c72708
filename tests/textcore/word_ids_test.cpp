/*
 * Turns short texts into word ids through vocabulary tables and checks the ids, the token kinds
 * and what the output holds after a failure. The dynamic table hands out ids from 1 in the order
 * words arrive, spaces take id 0, and the flag passed last decides whether a missing word is added
 * or ends the call. The static tables are first read from an image and then only looked up.
 */
#include "textcore/word_ids.h"

#include "text/word_list_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

constexpr TOKEN_KIND latin_kind = make_token_kind(TOKEN_LETTERS, SCRIPT_LATIN);
constexpr TOKEN_KIND space = make_token_kind(TOKEN_SPACES, SCRIPT_COMMON);

TEST(WordCodes, MarkWordsAddedDuringTheCall) {
  CDynamicVocabulyTable table;
  std::vector<WORD_CODE_PAIR> pairs;
  EXPECT_EQ(tokenize_to_word_codes("a b", pairs, table, true), 3u);
  EXPECT_EQ(pairs, (std::vector<WORD_CODE_PAIR>{
                       {1, latin_kind | TOKEN_NEW_WORD}, {0, space}, {2, latin_kind | TOKEN_NEW_WORD}}));
  // The same table now knows both words, so the new-word flag is gone, and the old pairs are
  // replaced rather than appended to.
  EXPECT_EQ(tokenize_to_word_codes("a b", pairs, table, true), 3u);
  EXPECT_EQ(pairs, (std::vector<WORD_CODE_PAIR>{{1, latin_kind}, {0, space}, {2, latin_kind}}));
}

// By the second x the table already holds the word, so the flag has to mean new in this call, not
// added at this token.
TEST(WordCodes, MarkEveryOccurrenceOfANewWord) {
  CDynamicVocabulyTable table;
  std::vector<WORD_CODE_PAIR> pairs;
  EXPECT_EQ(tokenize_to_word_codes("x x", pairs, table, true), 3u);
  EXPECT_EQ(pairs[0], (WORD_CODE_PAIR{1, latin_kind | TOKEN_NEW_WORD}));
  EXPECT_EQ(pairs[2], (WORD_CODE_PAIR{1, latin_kind | TOKEN_NEW_WORD}));
}

TEST(WordCodes, StopAtAWordThatMayNotBeAdded) {
  CDynamicVocabulyTable table;
  table.get_word_id("known", true);
  std::vector<WORD_CODE_PAIR> pairs;
  EXPECT_EQ(tokenize_to_word_codes("known unknown known", pairs, table, false), 0u);
  // The call returns 0, yet the pairs found before the missing word stay; text_to_word_ids empties
  // its output instead.
  EXPECT_EQ(pairs, (std::vector<WORD_CODE_PAIR>{{1, latin_kind}, {0, space}}));
  // The size is 1 without words, so 2 means that the refused word was not added.
  EXPECT_EQ(table.size(), 2u);
}

TEST(WordCodes, HandBackTheTokens) {
  CDynamicVocabulyTable table;
  std::vector<WORD_CODE_PAIR> pairs;
  std::vector<std::string_view> tokens;
  // The space after "stop" gives no token, hence 3 and not 4.
  EXPECT_EQ(tokenize_to_word_codes_ex("don't stop ", pairs, tokens, table, true), 3u);
  EXPECT_EQ(tokens, (std::vector<std::string_view>{"don't", " ", "stop"}));
  EXPECT_EQ(token_kind_number(pairs[0].kind), TOKEN_CONTRACTION);
  EXPECT_EQ(tokenize_simple_to_word_codes("don't", pairs, tokens, table, true), 3u);
  EXPECT_EQ(tokens, (std::vector<std::string_view>{"don", "'", "t"}));
  EXPECT_EQ(pairs[0].word_id, table.get_word_id("don", false));
}

TEST(WordCodes, GiveNothingForEmptyOrMalformedText) {
  CDynamicVocabulyTable table;
  std::vector<WORD_CODE_PAIR> pairs = {{7, 7}};
  EXPECT_EQ(tokenize_to_word_codes("", pairs, table, true), 0u);
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(tokenize_to_word_codes("   ", pairs, table, true), 0u);
  // E4 opens a three-byte UTF-8 sequence that the text cuts short; the whole text is refused and
  // "ab" is not added either.
  EXPECT_EQ(tokenize_to_word_codes("ab\xE4", pairs, table, true), 0u);
  EXPECT_EQ(table.size(), 1u);
}

TEST(WordIdStrings, PutOneZeroBetweenWords) {
  struct Case {
    const char* text;
    std::u32string ids;
  };
  const Case cases[] = {
      {"a b", {1, 0, 2}},
      {"  a", {1}},
      {"a  \r\n b", {1, 0, 2}},
      {"a b  ", {1, 0, 2}},
      {"a,b", {1, 3, 2}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh table for each case keeps a at 1 and b at 2, so the comma in "a,b" gets 3.
    CDynamicVocabulyTable table;
    table.get_word_id("a", true);
    table.get_word_id("b", true);
    std::u32string ids = U"old";
    EXPECT_EQ(text_to_word_ids(c.text, ids, table, true), c.ids.size());
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(WordIdStrings, FailWithAnEmptyStringOnAMissingWord) {
  CDynamicVocabulyTable table;
  table.get_word_id("a", true);
  std::u32string ids;
  EXPECT_EQ(text_to_word_ids("a b", ids, table, false), 0u);
  EXPECT_TRUE(ids.empty());
}

TEST(WordIdStrings, LookUpTheStaticTables) {
  const auto sorted = word_list_image(3, {"a", "b", "c"});
  CStaticVocabulyTable table;
  std::size_t position = 0;
  ASSERT_TRUE(table.read(sorted.data(), sorted.size(), position));
  std::u32string ids;
  EXPECT_EQ(tokenize_to_u32_string("c  a", ids, table), 3u);
  EXPECT_EQ(ids, (std::u32string{3, 0, 1}));
  EXPECT_EQ(tokenize_to_u32_string("a d", ids, table), 0u);
  EXPECT_TRUE(ids.empty());

  // Ids follow the position in the list, so here c is 1 and a is 2.
  const auto unordered = word_list_image(3, {"c", "a", "b"});
  CUnorderedStaticVocabulyTable by_id;
  position = 0;
  ASSERT_TRUE(by_id.read(unordered.data(), unordered.size(), position));
  EXPECT_EQ(tokenize_to_u32_string_ex("a c", ids, by_id), 3u);
  EXPECT_EQ(ids, (std::u32string{2, 0, 1}));
  EXPECT_EQ(tokenize_to_u32_string_ex("a z", ids, by_id), 0u);
  EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace qelt
