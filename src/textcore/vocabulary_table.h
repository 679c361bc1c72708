#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// Word tables that turn words (UTF-8 byte strings) into u32 ids and back. Id 0 is never a word:
// it stands for "no word" in lookups and for separators in word-id strings.

// The editable table of memories, dictionaries and name lists: ids 1 to n in the order the words
// were added. Words are found through a hash index, so encoding a large memory costs one probe per
// word. Not locked: a table that receives words belongs to one thread at a time, while the const
// lookups may run on several threads at once.
class CDynamicVocabulyTable {
 public:
  CDynamicVocabulyTable();
  CDynamicVocabulyTable(const CDynamicVocabulyTable&) = delete;
  CDynamicVocabulyTable& operator=(const CDynamicVocabulyTable&) = delete;
  // Moving keeps the word bytes where they are, so views returned by get_word stay valid; a
  // moved-from table is cleared before it is used again.
  CDynamicVocabulyTable(CDynamicVocabulyTable&&) = default;
  CDynamicVocabulyTable& operator=(CDynamicVocabulyTable&&) = default;

  // Back to no words; the count of added words stays.
  void clear();

  // The word's id; a word not yet held gets the next id when `add` is set, else the result is 0.
  std::uint32_t get_word_id(std::string_view word, bool add);
  // The word's id, or 0 when the table does not hold it; never adds, so it may run on a shared table.
  std::uint32_t find_word_id(std::string_view word) const;

  // Replaces the words with those of an image: a u32 count N at `position`, then N words, each
  // ended by a NUL byte, which get the ids 1 to N. False when the count does not fit (nothing
  // changes), or when a word has no NUL before the end of the image or repeats an earlier word
  // (the words before it stay, and `position` is left at its start). On success `position` is
  // just past the last word and the count of added words is 0.
  bool read(const std::uint8_t* image, std::size_t size, std::size_t& position);

  // Writes the image `read` takes: the count, then the words in id order, each with its NUL.
  // False as soon as a write fails.
  bool write(std::FILE* stream) const;

  // Gives the words new ids in byte order; old_to_new[old id] is the new id (0 for entry 0).
  // The count of added words stays.
  void renumber(std::vector<std::uint32_t>& old_to_new);

  // Copies the words and ids of another table (itself included, which changes nothing). Always
  // true: a table's ids are 1 to n by construction. The count of added words is not copied.
  bool assign(const CDynamicVocabulyTable& other);

  // The length of the id-to-word list: the number of words plus the reserved entry 0.
  std::size_t size() const { return words_.size(); }
  // The word of an id; empty for 0 and for ids not in use.
  std::string_view get_word(std::uint32_t id) const;
  // Words added through `get_word_id` since construction or the last successful read.
  std::uint64_t added_word_count() const { return added_word_count_; }

 private:
  // A word's place in the hash index. Words of up to seven bytes are held whole in `key` (their
  // bytes and their length), so finding one reads a single slot; a longer word's key is the same
  // for all of them, and a slot that matches its hash sends the lookup to the word's bytes.
  struct WORD_SLOT {
    std::uint32_t id = 0;  // 0 for an empty slot
    std::uint32_t hash = 0;
    std::uint64_t key = 0;
  };
  struct WORD_PROBE {
    std::uint32_t hash;
    std::uint64_t key;
  };
  static WORD_PROBE probe_of(std::string_view word);

  std::uint32_t insert(std::string_view word, const WORD_PROBE& probe);
  // The slot that holds the word's id, or the empty slot where it would go.
  std::size_t find_slot(std::string_view word, const WORD_PROBE& probe) const;
  // Grows the slot array so that it stays at most half full with `count` words.
  void reserve_slots(std::size_t count);
  // Puts the filled slots into a slot array of the new size.
  void place_slots(std::size_t slot_count);
  // Copies the word and its NUL into the arena; the bytes never move afterwards.
  std::string_view store_bytes(std::string_view word);

  std::vector<std::unique_ptr<char[]>> blocks_;  // the arena of word bytes
  char* block_next_ = nullptr;                  // where the next word goes in the last block
  std::size_t block_free_ = 0;                  // bytes left there
  std::vector<std::string_view> words_;         // by id, entry 0 empty; each view is followed by a NUL
  std::vector<WORD_SLOT> slots_;                // open addressing
  std::uint64_t added_word_count_ = 0;
};

// Read-only table over a dictionary image whose words are stored in ascending byte order, so a
// word's id is its position. The image must outlive the table.
class CStaticVocabulyTable {
 public:
  // Reads a u32 count n and n NUL-terminated words at `position`. False when the count does not
  // fit or a word has no NUL before the end of the image; the table is then empty and `position`
  // unchanged. On success `position` is just past the last word.
  bool read(const std::uint8_t* image, std::size_t size, std::size_t& position);

  // The word's id (the word is taken up to its first NUL byte), or 0 when the table lacks it.
  std::uint32_t get_word_id(std::string_view word) const;

  std::size_t size() const { return words_.size(); }
  std::string_view get_word(std::uint32_t id) const;

 private:
  std::vector<std::string_view> words_;  // entry 0 empty and unused
};

// Read-only table over a reference dictionary's image, whose words are stored in id order.
class CUnorderedStaticVocabulyTable {
 public:
  // As CStaticVocabulyTable::read, for words in id order.
  bool read(const std::uint8_t* image, std::size_t size, std::size_t& position);

  std::uint32_t get_word_id(std::string_view word) const;

  std::size_t size() const { return words_.size(); }
  std::string_view get_word(std::uint32_t id) const;

 private:
  std::vector<std::string_view> words_;                            // by id; entry 0 empty and unused
  std::vector<std::pair<std::string_view, std::uint32_t>> sorted_;  // (word, id) in byte order
};

// Whether the NUL-terminated word `a` sorts before `b`, comparing bytes as unsigned values; a
// word that ends first sorts first.
bool less_word_bytes(const char* a, const char* b);

}  // namespace qelt
