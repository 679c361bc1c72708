#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// Word tables that turn words (UTF-8 byte strings) into u32 ids and back. Id 0 is never a word:
// it stands for "no word" in lookups and for separators in word-id strings.

// The editable table of memories, dictionaries and name lists: ids 1 to n in the order the words
// were added. Not locked: a table that receives words belongs to one thread at a time.
class CDynamicVocabulyTable {
 public:
  CDynamicVocabulyTable();
  CDynamicVocabulyTable(const CDynamicVocabulyTable&) = delete;
  CDynamicVocabulyTable& operator=(const CDynamicVocabulyTable&) = delete;
  // Moving keeps the map's entries where they are, so the id-to-word pointers stay valid.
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

  // Copies the words and ids of another table (itself included, which rebuilds the id-to-word
  // list). False when the other table's ids are not exactly 1 to n; this table is then unusable
  // until it is cleared or read again. The count of added words is not copied.
  bool assign(const CDynamicVocabulyTable& other);

  // The length of the id-to-word list: the number of words plus the reserved entry 0.
  std::size_t size() const { return words_.size(); }
  // The word of an id; empty for 0 and for ids not in use.
  std::string_view get_word(std::uint32_t id) const;
  // Words added through `get_word_id` since construction or the last successful read.
  std::uint64_t added_word_count() const { return added_word_count_; }

 private:
  std::uint32_t insert(std::string_view word);

  std::map<std::string, std::uint32_t, std::less<>> word_ids_;
  std::vector<const std::string*> words_;  // points into word_ids_, whose entries never move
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
