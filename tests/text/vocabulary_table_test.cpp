/*
 * Tests three tables that map words to numeric ids and back: one that grows word by word and two
 * that are filled from a byte image. They share the image format, a four-byte little-endian count
 * followed by NUL-terminated words, and the convention that ids start at 1 while 0 means not
 * found. A read starts at a position passed in by the caller and, on success, moves it past the
 * words. Ids, positions and written bytes are compared, also after refused reads, where the
 * dynamic and the static table leave different states behind.
 */
#include "text/vocabulary_table.h"

#include "text/word_list_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qelt {
namespace {

TEST(DynamicVocabulary, AddsWordsWithConsecutiveIds) {
  CDynamicVocabulyTable table;
  // The reserved id 0 is included in size(), so an empty table reports 1.
  EXPECT_EQ(table.size(), 1u);
  // With false the call only looks up; "apple" stays unknown until the next call adds it.
  EXPECT_EQ(table.get_word_id("apple", false), 0u);
  EXPECT_EQ(table.get_word_id("apple", true), 1u);
  EXPECT_EQ(table.get_word_id("pear", true), 2u);
  EXPECT_EQ(table.get_word_id("apple", true), 1u);
  EXPECT_EQ(table.added_word_count(), 2u);
  EXPECT_EQ(table.get_word(2), "pear");
  // Id 0 and an id past the last word both give an empty word instead of an error.
  EXPECT_EQ(table.get_word(0), "");
  EXPECT_EQ(table.get_word(3), "");
  table.clear();
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get_word_id("apple", false), 0u);
  // Clearing drops the words and restarts the ids, so "pear" gets 1 where it had 2 before, but the
  // count of added words is not reset.
  EXPECT_EQ(table.added_word_count(), 2u);
  EXPECT_EQ(table.get_word_id("pear", true), 1u);
}

TEST(DynamicVocabulary, ReadsAnImage) {
  CDynamicVocabulyTable table;
  table.get_word_id("old", true);
  // The image begins with the two bytes "xx", which position 2 skips; the count must be taken from
  // there and not from the start.
  const auto image = word_list_image(3, {"b", "a", "中文"}, "xx");
  std::size_t position = 2;
  ASSERT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.get_word_id("b", false), 1u);
  EXPECT_EQ(table.get_word_id("a", false), 2u);
  EXPECT_EQ(table.get_word_id("中文", false), 3u);
  // Reading replaces what the table held. Words from an image do not count as added, and the
  // earlier count for "old" is gone as well.
  EXPECT_EQ(table.get_word_id("old", false), 0u);
  EXPECT_EQ(table.added_word_count(), 0u);
}

TEST(DynamicVocabulary, RefusesBadImages) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    std::size_t words_kept;
    std::size_t position_after;
  };
  // Counts two words but ends the second one, "bc", without its NUL.
  const auto unterminated = [] {
    auto image = word_list_image(2, {"a"});
    image.insert(image.end(), {'b', 'c'});
    return image;
  }();
  // Words before the refused one stay in the table, and position stops where the refused word
  // starts. For b, a repeated as a, b, a that is 4 bytes of count + 2 + 2 = 8, with two words
  // kept.
  const Case cases[] = {
      {"word without NUL", unterminated, 1, 6},
      {"repeated word", word_list_image(3, {"a", "b", "a"}), 2, 8},
      {"more words counted than stored", word_list_image(5, {"a"}), 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDynamicVocabulyTable table;
    std::size_t position = 0;
    EXPECT_FALSE(table.read(c.image.data(), c.image.size(), position));
    EXPECT_EQ(table.size(), 1 + c.words_kept);
    EXPECT_EQ(position, c.position_after);
  }
}

TEST(DynamicVocabulary, RefusesAMissingCountWithoutChanges) {
  CDynamicVocabulyTable table;
  table.get_word_id("kept", true);
  // Three bytes cannot hold the four-byte count, and the read fails before the old words are
  // dropped.
  const std::uint8_t image[] = {1, 0, 0};
  std::size_t position = 0;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(table.get_word_id("kept", false), 1u);
  // Position 5 lies beyond the 3-byte image. In size_t, 3 - 5 wraps to a huge number, so a reader
  // that subtracted without comparing first would believe there was plenty left.
  position = 5;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  EXPECT_EQ(table.get_word_id("kept", false), 1u);
}

TEST(DynamicVocabulary, ReadsAnEmptyList) {
  CDynamicVocabulyTable table;
  table.get_word_id("gone", true);
  const auto image = word_list_image(0, {});
  std::size_t position = 0;
  // A count of zero is a valid image and, unlike a missing count, does empty the table.
  EXPECT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(table.size(), 1u);
}

// The image a table writes, through a memory stream.
std::string written_image(const CDynamicVocabulyTable& table) {
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* stream = open_memstream(&buffer, &length);
  EXPECT_TRUE(table.write(stream));
  // The buffer and length are settled only once the stream is flushed or closed, so closing comes
  // before the copy. The buffer is allocated by the stream and has to be freed by the caller.
  std::fclose(stream);
  std::string image(buffer, length);
  std::free(buffer);
  return image;
}

TEST(DynamicVocabulary, WritesWhatItReads) {
  CDynamicVocabulyTable table;
  EXPECT_EQ(written_image(table), std::string("\0\0\0\0", 4));
  table.get_word_id("pear", true);
  table.get_word_id("", true);  // a zero-length word is a word like any other
  table.get_word_id("apple", true);
  const std::string image = written_image(table);
  // The count takes 4 bytes, "pear" with its NUL 5, the empty word 1 and "apple" 6, which makes
  // 16. The length is spelled out because the literal contains zero bytes.
  EXPECT_EQ(image, std::string("\x03\0\0\0pear\0\0apple\0", 16));

  CDynamicVocabulyTable reread;
  std::size_t position = 0;
  ASSERT_TRUE(reread.read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(reread.find_word_id(""), 2u);
  EXPECT_EQ(reread.find_word_id("apple"), 3u);
  EXPECT_EQ(reread.find_word_id("plum"), 0u);
}

TEST(DynamicVocabulary, RenumbersInByteOrder) {
  CDynamicVocabulyTable table;
  for (const char* word : {"pear", "\xE4\xB8\xAD", "apple", "Zebra"}) table.get_word_id(word, true);
  std::vector<std::uint32_t> old_to_new = {7, 7};
  table.renumber(old_to_new);
  // The old contents of the vector are discarded. The index is the old id and the value the new
  // one: "pear" goes from 1 to 3, the ideograph from 2 to 4, "apple" from 3 to 2 and "Zebra" from
  // 4 to 1, since capitals sort before small letters and 0xE4 after both. Id 0 maps to itself.
  EXPECT_EQ(old_to_new, (std::vector<std::uint32_t>{0, 3, 4, 2, 1}));
  EXPECT_EQ(written_image(table), std::string("\x04\0\0\0Zebra\0apple\0pear\0\xE4\xB8\xAD\0", 25));
  EXPECT_EQ(table.get_word(4), "\xE4\xB8\xAD");
  EXPECT_EQ(table.added_word_count(), 4u);
}

TEST(DynamicVocabulary, AssignsAnotherTable) {
  CDynamicVocabulyTable source;
  source.get_word_id("b", true);
  source.get_word_id("a", true);
  CDynamicVocabulyTable copy;
  copy.get_word_id("stale", true);
  ASSERT_TRUE(copy.assign(source));
  EXPECT_EQ(written_image(copy), written_image(source));
  EXPECT_EQ(copy.find_word_id("stale"), 0u);
  // Assigned words do not count as added: the table does not take over the source's count of 2.
  EXPECT_EQ(copy.added_word_count(), 1u);
  // Assigning a table to itself must keep its words; clearing the target first would lose them.
  ASSERT_TRUE(copy.assign(copy));
  EXPECT_EQ(copy.get_word(1), "b");

  // Moving keeps the words reachable through their ids.
  CDynamicVocabulyTable moved = std::move(copy);
  EXPECT_EQ(moved.get_word(2), "a");
  EXPECT_EQ(moved.get_word_id("a", false), 2u);
}

TEST(StaticVocabulary, FindsWordsOfASortedImage) {
  // The words stand in unsigned byte order, with 0xE4 after the letters, and are numbered in that
  // order.
  const auto image = word_list_image(4, {"apple", "banana", "cherry", "\xE4\xB8\xAD"}, "\x7F");
  CStaticVocabulyTable table;
  std::size_t position = 1;
  ASSERT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(table.size(), 5u);
  struct Case {
    std::string word;
    std::uint32_t id;
  };
  // Neither a prefix nor an extension of a stored word matches. The lookup ends at an embedded
  // NUL, so "banana\0tail" finds "banana"; the explicit length 11 is what carries the NUL into the
  // string.
  const Case cases[] = {
      {"apple", 1}, {"banana", 2}, {"cherry", 3}, {"\xE4\xB8\xAD", 4}, {"apples", 0},
      {"appl", 0},  {"", 0},       {"zzz", 0},    {std::string("banana\0tail", 11), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(table.get_word_id(c.word), c.id);
  }
  EXPECT_EQ(table.get_word(3), "cherry");
}

TEST(StaticVocabulary, RefusesTruncatedImages) {
  auto image = word_list_image(2, {"a"});
  image.push_back('b');
  CStaticVocabulyTable table;
  std::size_t position = 0;
  // A refusal leaves nothing behind here: position stays 0 and even the complete word "a" is not
  // found, whereas the dynamic table keeps the words it has read so far.
  EXPECT_FALSE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(table.get_word_id("a"), 0u);
  EXPECT_FALSE(table.read(image.data(), 3, position));
}

TEST(UnorderedStaticVocabulary, FindsWordsStoredInIdOrder) {
  // These are not in byte order. Ids follow the order of storage, so "pear" is 1 although "apple"
  // sorts before it.
  const auto image = word_list_image(4, {"pear", "apple", "\xC3\xA9t\xC3\xA9", "fig"});
  CUnorderedStaticVocabulyTable table;
  std::size_t position = 0;
  ASSERT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(table.get_word_id("pear"), 1u);
  EXPECT_EQ(table.get_word_id("apple"), 2u);
  EXPECT_EQ(table.get_word_id("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(table.get_word_id("fig"), 4u);
  EXPECT_EQ(table.get_word_id("grape"), 0u);
  EXPECT_EQ(table.get_word(2), "apple");
  EXPECT_EQ(table.get_word(9), "");
}

TEST(UnorderedStaticVocabulary, RefusesAnImageWithoutCount) {
  const std::uint8_t image[] = {0, 0};
  CUnorderedStaticVocabulyTable table;
  std::size_t position = 0;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  // After a failed read the table still answers lookups, with 0.
  EXPECT_EQ(table.get_word_id(""), 0u);
}

TEST(LessWordBytes, ComparesUnsignedBytes) {
  EXPECT_TRUE(less_word_bytes("abc", "abd"));
  EXPECT_TRUE(less_word_bytes("ab", "abc"));
  EXPECT_FALSE(less_word_bytes("abc", "ab"));
  // Equal words are not less than each other, which sorting and binary search require of a
  // comparison.
  EXPECT_FALSE(less_word_bytes("abc", "abc"));
  EXPECT_TRUE(less_word_bytes("z", "\xC3\xA9"));  // 0xC3 sorts after every ASCII byte
  EXPECT_TRUE(less_word_bytes("", "a"));
}

}  // namespace
}  // namespace qelt
