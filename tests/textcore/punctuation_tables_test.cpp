/*
 * Checks the fixed punctuation tables: the pairs of equivalent sentence ends, the characters that
 * end a sentence, and the full-width and half-width maps. Exact sizes are checked beside sample
 * entries, so adding or removing an entry means updating the count here.
 */
#include "textcore/punctuation_tables.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(SentenceEndEquivalents, HoldEachPairBothWays) {
  const auto& equivalents = sentence_end_equivalents();
  // Three pairs, each stored in both directions.
  EXPECT_EQ(equivalents.size(), 6u);
  for (const auto& [key, value] : equivalents) {
    SCOPED_TRACE(key);
    // Stops the test here when the reverse entry is missing, before at() looks it up.
    ASSERT_TRUE(equivalents.count(value));
    EXPECT_EQ(equivalents.at(value), key);
  }
  EXPECT_EQ(equivalents.at("."), "。");
  EXPECT_EQ(equivalents.at("\""), "\xE2\x80\x9D");
  EXPECT_EQ(equivalents.count("！"), 0u);  // a source ending in "." accepts "。" only
}

TEST(SentenceFinalChars, ListTheCharactersThatEndSentences) {
  const auto& chars = sentence_final_chars();
  EXPECT_EQ(chars.size(), 11u);
  for (const char32_t c : {U'.', U'。', U'?', U'？', U'!', U'！', U'”', U'’', U'"', U'\''}) {
    EXPECT_NE(chars.find(c), std::u32string::npos) << static_cast<std::uint32_t>(c);
  }
  for (const char32_t c : {U'…', U'．', U',', U';'}) {
    EXPECT_EQ(chars.find(c), std::u32string::npos) << static_cast<std::uint32_t>(c);
  }
}

// The 52 letters are 26 in each case, and the 33 symbols include the space. Full-width forms lie
// 0xFEE0 above ASCII, as 0xFF17 - 0x37 shows, except the space, which pairs with 0x3000.
TEST(WidthConversionTables, MapEachClass) {
  const auto& tables = width_conversion_tables();
  EXPECT_EQ(tables.full_to_half(WIDTH_DIGITS).size(), 10u);
  EXPECT_EQ(tables.full_to_half(WIDTH_LETTERS).size(), 52u);
  EXPECT_EQ(tables.full_to_half(WIDTH_SYMBOLS).size(), 33u);
  for (int width_class = 0; width_class < WIDTH_CLASS_COUNT; ++width_class) {
    const auto cls = static_cast<WIDTH_CLASS>(width_class);
    EXPECT_EQ(tables.half_to_full(cls).size(), tables.full_to_half(cls).size());
  }
  EXPECT_EQ(tables.full_to_half(WIDTH_SYMBOLS).at(0x3000), u' ');
  EXPECT_EQ(tables.half_to_full(WIDTH_SYMBOLS).at(u' '), 0x3000);
  EXPECT_EQ(tables.full_to_half(WIDTH_LETTERS).at(0xFF41), u'a');
  EXPECT_EQ(tables.full_to_half(WIDTH_SYMBOLS).at(0xFF0D), u'-');
  EXPECT_EQ(tables.full_to_half(WIDTH_DIGITS).count(0xFF0D), 0u);
  EXPECT_EQ(tables.half_to_full(WIDTH_DIGITS).at(u'7'), 0xFF17);
  EXPECT_EQ(tables.half_to_full(WIDTH_DIGITS).count(u' '), 0u);
  EXPECT_EQ(tables.half_to_full(WIDTH_LETTERS).count(u' '), 0u);
}

}  // namespace
}  // namespace qelt
