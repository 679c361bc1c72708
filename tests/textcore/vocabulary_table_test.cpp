/*
 * Checks the tables that number words from 1 and turn words into ids and ids back into words, with
 * 0 standing for a word that is not there. The dynamic table grows through get_word_id, and its
 * words travel through write into an image and through read back into a table; the other two kinds
 * get their words from an image. An image is a four-byte count, lowest byte first, followed by the
 * words in id order, each ended by a NUL. A failed read leaves different traces in the dynamic and
 * the static table, and the tests fix both. An ordered map that follows the same rules provides
 * the expected results for random calls.
 */
#include "textcore/vocabulary_table.h"

#include "text/word_list_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qelt {
namespace {

// The size is one more than the number of words because id 0 is taken. A lookup without adding
// changes nothing, and adding a known word returns its old id without raising the count of added
// words. clear() starts the ids again at 1 but leaves that count alone, so it still stands at 2
// afterwards.
TEST(DynamicVocabulary, AddsWordsWithConsecutiveIds) {
  CDynamicVocabulyTable table;
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get_word_id("apple", false), 0u);
  EXPECT_EQ(table.get_word_id("apple", true), 1u);
  EXPECT_EQ(table.get_word_id("pear", true), 2u);
  EXPECT_EQ(table.get_word_id("apple", true), 1u);
  EXPECT_EQ(table.added_word_count(), 2u);
  EXPECT_EQ(table.get_word(2), "pear");
  EXPECT_EQ(table.get_word(0), "");
  EXPECT_EQ(table.get_word(3), "");
  table.clear();
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get_word_id("apple", false), 0u);
  EXPECT_EQ(table.added_word_count(), 2u);
  EXPECT_EQ(table.get_word_id("pear", true), 1u);
}

// A cleared table writes its next words over the bytes it kept; texts that fill more than one
// block, or whose single word outgrows a block, come back whole text after text.
TEST(DynamicVocabulary, ReusesItsBytesTextAfterText) {
  CDynamicVocabulyTable table;
  const std::vector<std::vector<std::string>> texts = {
      {"alpha", "beta"},
      {std::string(100'000, 'x'), "gamma"},
      {"delta", std::string(70'000, 'y')},
      {},
      {"epsilon"},
  };
  // The second round starts with a table that has already held all the texts, so even the first
  // small text is written over bytes left by larger ones.
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<std::string>& words : texts) {
      table.clear();
      std::vector<std::string> many = words;
      // Adding the round shifts the numbers, so in the second round a given id stands for another
      // word than before, and a leftover from the first round would show. The words of one text
      // are all different, which is what makes i + 1 the expected id.
      for (int i = 0; i < 20'000; ++i) many.push_back("word" + std::to_string(i + round));
      for (std::size_t i = 0; i < many.size(); ++i) ASSERT_EQ(table.get_word_id(many[i], true), i + 1);
      // Reads back after all words are in, so it also shows that growth did not disturb the words
      // stored early.
      for (std::size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(table.get_word(static_cast<std::uint32_t>(i + 1)), many[i]);
        ASSERT_EQ(table.find_word_id(many[i]), i + 1);
      }
    }
  }
}

// Short words are matched by their bytes and length held in the index, longer ones by their bytes
// in the arena. Words that differ only in trailing NUL bytes or beyond the seventh byte, and pairs
// whose hashes are equal (of six, seven and nine bytes: found by search for the table's present
// hash), must stay apart, through growth, copies and renumbering alike.
TEST(DynamicVocabulary, KeepsWordsApartThatShareTheirFirstBytesOrHash) {
  using namespace std::string_literals;
  // The s suffix makes the NULs part of the word: "a"s has one byte and "a\0"s has two. No word
  // occurs twice, so the word at index i gets id i + 1, which the loop below relies on.
  const std::string words[] = {""s,        "\0"s,      "\0\0"s,      "a"s,       "a\0"s,       "ab\0\0\0\0\0"s,
                               "ab"s,      "abcdefg"s, "abcdefgh"s,  "abcdefgi"s, "abcdefg\0"s, "abcdefghijklmnop"s,
                               "\xE4\xB8\xAD"s, "\xE4\xB8\xAD\0"s, "abcdef\0"s, "abcdef"s,
                               "cxxaaa"s,  "gokhaa"s,  "bzobaaa"s,   "riqcaaa"s,  "emocaaaaa"s,  "jgddaaaaa"s};
  CDynamicVocabulyTable table;
  for (const std::string& word : words) table.get_word_id(word, true);
  CDynamicVocabulyTable copy;
  ASSERT_TRUE(copy.assign(table));
  std::vector<std::uint32_t> old_to_new;
  CDynamicVocabulyTable renumbered;
  ASSERT_TRUE(renumbered.assign(table));
  // Works on a copy because renumbering changes ids in place, and the original is still needed
  // with its old ones.
  renumbered.renumber(old_to_new);
  for (std::uint32_t id = 1; id <= std::size(words); ++id) {
    const std::string& word = words[id - 1];
    SCOPED_TRACE(id);
    EXPECT_EQ(table.get_word(id), word);
    EXPECT_EQ(table.find_word_id(word), id);
    EXPECT_EQ(copy.find_word_id(word), id);
    EXPECT_EQ(renumbered.find_word_id(word), old_to_new[id]);
  }
  // Neither word was added, though each has close relatives in the table: the first shares seven
  // bytes with "abcdefgh", and the second lies between "ab" and "ab" with five NULs.
  EXPECT_EQ(table.find_word_id("abcdefgj"), 0u);
  EXPECT_EQ(table.find_word_id("ab\0"s), 0u);
}

// Reading starts at the position passed in, here behind the two bytes "xx", and moves it to the
// end of the list. The former words go, and the count of added words returns to 0, as words from
// an image do not count as added.
TEST(DynamicVocabulary, ReadsAnImage) {
  CDynamicVocabulyTable table;
  table.get_word_id("old", true);
  const auto image = word_list_image(3, {"b", "a", "中文"}, "xx");
  std::size_t position = 2;
  ASSERT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.get_word_id("b", false), 1u);
  EXPECT_EQ(table.get_word_id("a", false), 2u);
  EXPECT_EQ(table.get_word_id("中文", false), 3u);
  EXPECT_EQ(table.get_word_id("old", false), 0u);
  EXPECT_EQ(table.added_word_count(), 0u);
}

// A failed read keeps the words before the bad one and leaves the position where that word starts.
// In the second row the count takes 4 bytes and "a" and "b" take 2 each with their NULs, so two
// words are kept and the position is 8.
TEST(DynamicVocabulary, RefusesBadImages) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    std::size_t words_kept;
    std::size_t position_after;
  };
  // The helper ends its words with a NUL, so the unfinished word "bc" is put on by hand.
  const auto unterminated = [] {
    auto image = word_list_image(2, {"a"});
    image.insert(image.end(), {'b', 'c'});
    return image;
  }();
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

// Without a full four-byte count the table keeps its old words, unlike after a failure further on.
// The second call starts behind the end of the image, where a test by size minus position would
// wrap round to a huge number.
TEST(DynamicVocabulary, RefusesAMissingCountWithoutChanges) {
  CDynamicVocabulyTable table;
  table.get_word_id("kept", true);
  const std::uint8_t image[] = {1, 0, 0};
  std::size_t position = 0;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(table.get_word_id("kept", false), 1u);
  position = 5;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  EXPECT_EQ(table.get_word_id("kept", false), 1u);
}

// A count of 0 is a success and not a failure: the old word goes, and the position moves past the
// four bytes of the count.
TEST(DynamicVocabulary, ReadsAnEmptyList) {
  CDynamicVocabulyTable table;
  table.get_word_id("gone", true);
  const auto image = word_list_image(0, {});
  std::size_t position = 0;
  EXPECT_TRUE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(table.size(), 1u);
}

// The image a table writes, through a memory stream.
std::string written_image(const CDynamicVocabulyTable& table) {
  char* buffer = nullptr;
  std::size_t length = 0;
  // The stream allocates the buffer and sets both variables reliably only once it is flushed or
  // closed, so fclose must come before they are read. The buffer then belongs to the caller, hence
  // the free. The string is built with the length because the image contains NULs.
  std::FILE* stream = open_memstream(&buffer, &length);
  EXPECT_TRUE(table.write(stream));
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
  // The 16 bytes are 4 for the count, 5 for "pear", 1 for the zero-length word, which is just its
  // NUL, and 6 for "apple".
  EXPECT_EQ(image, std::string("\x03\0\0\0pear\0\0apple\0", 16));

  CDynamicVocabulyTable reread;
  std::size_t position = 0;
  ASSERT_TRUE(reread.read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position));
  EXPECT_EQ(position, image.size());
  EXPECT_EQ(reread.find_word_id(""), 2u);
  EXPECT_EQ(reread.find_word_id("apple"), 3u);
  EXPECT_EQ(reread.find_word_id("plum"), 0u);
}

// The order follows unsigned bytes, so "Zebra" (5A) comes before "apple" (61) and the Han
// character (E4) comes last. old_to_new is indexed by the old id and loses its former content:
// "pear" had id 1 and now has 3. Place 0 stays 0, so the id for "not found" survives a
// translation. The count of added words does not change.
TEST(DynamicVocabulary, RenumbersInByteOrder) {
  CDynamicVocabulyTable table;
  for (const char* word : {"pear", "\xE4\xB8\xAD", "apple", "Zebra"}) table.get_word_id(word, true);
  std::vector<std::uint32_t> old_to_new = {7, 7};
  table.renumber(old_to_new);
  EXPECT_EQ(old_to_new, (std::vector<std::uint32_t>{0, 3, 4, 2, 1}));
  EXPECT_EQ(written_image(table), std::string("\x04\0\0\0Zebra\0apple\0pear\0\xE4\xB8\xAD\0", 25));
  EXPECT_EQ(table.get_word(4), "\xE4\xB8\xAD");
  EXPECT_EQ(table.find_word_id("apple"), 2u);
  EXPECT_EQ(table.get_word_id("Zebra", true), 1u);
  EXPECT_EQ(table.added_word_count(), 4u);
}

// The words are replaced by those of the source, but the count of added words stays the table's
// own: 1 for "stale", not the 2 of the source. Assigning a table to itself must leave its words in
// place.
TEST(DynamicVocabulary, AssignsAnotherTable) {
  CDynamicVocabulyTable source;
  source.get_word_id("b", true);
  source.get_word_id("a", true);
  CDynamicVocabulyTable copy;
  copy.get_word_id("stale", true);
  ASSERT_TRUE(copy.assign(source));
  EXPECT_EQ(written_image(copy), written_image(source));
  EXPECT_EQ(copy.find_word_id("stale"), 0u);
  EXPECT_EQ(copy.added_word_count(), 1u);
  ASSERT_TRUE(copy.assign(copy));
  EXPECT_EQ(copy.get_word(1), "b");

  // Moving keeps the words reachable through their ids.
  CDynamicVocabulyTable moved = std::move(copy);
  EXPECT_EQ(moved.get_word(2), "a");
  EXPECT_EQ(moved.get_word_id("a", false), 2u);
}

// What the table does, told the plainest way: an ordered map from word to id. The table must
// give the same ids, images and renumbering for any sequence of calls.
class CReferenceVocabulary {
 public:
  // Words are not removed here, so the ids run from 1 to the number of words without gaps, and the
  // size plus one is the next free id.
  std::uint32_t get_word_id(const std::string& word, bool add) {
    const auto found = ids_.find(word);
    if (found != ids_.end()) return found->second;
    if (!add) return 0;
    const auto id = static_cast<std::uint32_t>(ids_.size() + 1);
    ids_.emplace(word, id);
    return id;
  }

  // Turns the map round by placing each word at id - 1, which fills every place because the ids
  // have no gaps.
  std::string image() const {
    std::vector<std::string> words(ids_.size());
    for (const auto& [word, id] : ids_) words[id - 1] = word;
    const auto count = static_cast<std::uint32_t>(words.size());
    // Lowest byte first, whatever the byte order of the machine: a count of 3 gives 03 00 00 00.
    std::string image = {static_cast<char>(count), static_cast<char>(count >> 8), static_cast<char>(count >> 16),
                         static_cast<char>(count >> 24)};
    for (const std::string& word : words) image.append(word).push_back('\0');
    return image;
  }

  // The map is walked in the order of its keys, and std::string compares char as unsigned bytes,
  // so handing out ids along the way gives byte order. The keys stay untouched, which is why the
  // ids can be changed during the walk.
  std::vector<std::uint32_t> renumber() {
    std::vector<std::uint32_t> old_to_new(ids_.size() + 1, 0);
    std::uint32_t next = 1;
    for (auto& [word, id] : ids_) {
      old_to_new[id] = next;
      id = next++;
    }
    return old_to_new;
  }

 private:
  std::map<std::string, std::uint32_t> ids_;
};

// Words of a few letters so that they repeat, now and then with a control or non-ASCII byte,
// empty, longer than a hash step or longer than a storage block.
std::string random_word(std::mt19937_64& random) {
  // One word in 100 is empty and one is huge, with nine possible huge words so that even these
  // repeat. Eight in 100 have up to 24 bytes and the rest up to 4. No NUL is drawn, since in an
  // image it would end the word early.
  const std::uint64_t shape = random() % 100;
  if (shape == 0) return {};
  if (shape == 1) return std::string(70'000 + random() % 3, static_cast<char>('a' + random() % 3));
  std::string word;
  const std::size_t length = 1 + random() % (shape < 10 ? 24 : 4);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t pick = random() % 40;
    word.push_back(pick == 0 ? '\x01' : pick == 1 ? '\xE4' : static_cast<char>('a' + pick % 8));
  }
  return word;
}

TEST(DynamicVocabulary, MatchesAnOrderedMapOnRandomWords) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937_64 random(seed);
    CDynamicVocabulyTable table;
    CReferenceVocabulary reference;
    for (int call = 0; call < 30'000; ++call) {
      const std::string word = random_word(random);
      const bool add = random() % 4 != 0;
      // Looks the word up before the call that may add it, so both answers are compared: whether
      // it was there, and which id it has afterwards.
      ASSERT_EQ(table.find_word_id(word), reference.get_word_id(word, false));
      ASSERT_EQ(table.get_word_id(word, add), reference.get_word_id(word, add));
    }
    const std::string image = written_image(table);
    ASSERT_EQ(image, reference.image());

    CDynamicVocabulyTable copy;
    ASSERT_TRUE(copy.assign(table));
    EXPECT_EQ(written_image(copy), image);
    CDynamicVocabulyTable reread;
    std::size_t position = 0;
    ASSERT_TRUE(reread.read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position));
    // Ids run up to size() - 1, as the size includes id 0. This has to happen before the
    // renumbering below, while the three tables still agree on their ids.
    for (std::uint32_t id = 1; id < table.size(); ++id) {
      ASSERT_EQ(reread.find_word_id(table.get_word(id)), id);
      ASSERT_EQ(copy.find_word_id(table.get_word(id)), id);
    }

    std::vector<std::uint32_t> old_to_new;
    table.renumber(old_to_new);
    // This call also renumbers the reference itself, so the image comparison has to come after it.
    EXPECT_EQ(old_to_new, reference.renumber());
    EXPECT_EQ(written_image(table), reference.image());
    for (std::uint32_t id = 1; id < table.size(); ++id) ASSERT_EQ(table.find_word_id(table.get_word(id)), id);
  }
}

// Reading starts behind the one-byte prefix. A lookup here ends at the first NUL, so the 11 bytes
// "banana\0tail" find "banana"; the dynamic table would treat them as a word of their own. Neither
// a prefix of a stored word nor a longer word matches.
TEST(StaticVocabulary, FindsWordsOfASortedImage) {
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

// Unlike the dynamic table, this one keeps nothing of a list it refuses: the position stays at 0
// and even the complete word "a" is not found. The last call offers three bytes, too few for the
// count.
TEST(StaticVocabulary, RefusesTruncatedImages) {
  auto image = word_list_image(2, {"a"});
  image.push_back('b');
  CStaticVocabulyTable table;
  std::size_t position = 0;
  EXPECT_FALSE(table.read(image.data(), image.size(), position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(table.get_word_id("a"), 0u);
  EXPECT_FALSE(table.read(image.data(), 3, position));
}

// The words are out of byte order on purpose: the ids must follow the order of storage, and a
// lookup cannot count on a sorted list. An id beyond the last word gives an empty word.
TEST(UnorderedStaticVocabulary, FindsWordsStoredInIdOrder) {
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

// A table whose read failed can still be asked and answers 0.
TEST(UnorderedStaticVocabulary, RefusesAnImageWithoutCount) {
  const std::uint8_t image[] = {0, 0};
  CUnorderedStaticVocabulyTable table;
  std::size_t position = 0;
  EXPECT_FALSE(table.read(image, sizeof image, position));
  EXPECT_EQ(table.get_word_id(""), 0u);
}

// As a strict order it must give false for equal words, which sorting relies on. A word that is
// the beginning of another comes first.
TEST(LessWordBytes, ComparesUnsignedBytes) {
  EXPECT_TRUE(less_word_bytes("abc", "abd"));
  EXPECT_TRUE(less_word_bytes("ab", "abc"));
  EXPECT_FALSE(less_word_bytes("abc", "ab"));
  EXPECT_FALSE(less_word_bytes("abc", "abc"));
  EXPECT_TRUE(less_word_bytes("z", "\xC3\xA9"));  // 0xC3 sorts after every ASCII byte
  EXPECT_TRUE(less_word_bytes("", "a"));
}

}  // namespace
}  // namespace qelt
