/*
 * Runs count_words and count_marked_characters over short UTF-32 texts whose expected counts pin
 * down what separates words and which code points are left out.
 */
#include "textcore/word_count.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(CountWords, CountsRunsAndSingleCharacterWords) {
  struct Case {
    const char* name;
    std::u32string text;
    std::size_t words;
    std::size_t characters;
  };
  // A zero-width space ends a word yet counts as a character, so the text with one between a and b
  // gives 2 words and 3 characters.
  const Case cases[] = {
      {"Latin with punctuation", U"Hello, world!", 2, 12},
      {"ideographs then letters", U"中文abc", 3, 5},
      {"em dash joins", U"one\u2014two", 1, 7},
      {"zero-width space breaks a run", U"a\u200Bb", 2, 3},
      {"supplementary character", U"\U0001F600", 1, 1},
      {"controls and spaces are skipped", U"\t a \x0C b\r\n", 2, 2},
      {"kana and Hangul are words each", U"あア한", 3, 3},
      {"empty", U"", 0, 0},
      {"full-width letters are words each", U"ＡＢ", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is no case's result, so a call that leaves the count unset fails, also on empty text.
    std::size_t characters = 99;
    const auto* codes = reinterpret_cast<const std::uint32_t*>(c.text.data());
    EXPECT_EQ(count_words(codes, c.text.size(), characters), c.words);
    EXPECT_EQ(characters, c.characters);
  }
}

TEST(CountMarkedCharacters, CountsHanHangulAndKana) {
  // 9 here against 8 for the same text without them means that just one of the two supplementary
  // code points counts.
  const std::u32string text = U"中文ひらカタ한국abc\U00020000\U00030000";
  EXPECT_EQ(count_marked_characters(reinterpret_cast<const std::uint32_t*>(text.data()), text.size()), 9u);
  const std::u32string eight = U"中文ひらカタ한국abc";
  EXPECT_EQ(count_marked_characters(reinterpret_cast<const std::uint32_t*>(eight.data()), eight.size()), 8u);
}

}  // namespace
}  // namespace qelt
