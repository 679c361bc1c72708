/*
 * Maps words to numeric ids and back for three tables, and reads them from a memory image laid out
 * as a count followed by NUL-terminated words. Ids start at 1 and index the word list directly;
 * entry 0 is a placeholder, so 0 can mean "no such word". The dynamic table can grow, be
 * renumbered and be written back, while the two static ones are filled by reading and then
 * searched by bisection. Their word lists hold views into the image, so the image must outlive
 * them.
 */
#include "text/vocabulary_table.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace qelt {
namespace {

constexpr std::size_t COUNT_SIZE = 4;
constexpr std::uint32_t MAX_WORD_ID = std::numeric_limits<std::uint32_t>::max();

// Decodes four bytes, lowest first: 02 01 00 00 gives 258. Testing `position > size` first keeps
// the subtraction from wrapping round. The top byte is widened to unsigned before its shift, which
// could otherwise reach the sign bit of an int.
bool read_count(const std::uint8_t* image, std::size_t size, std::size_t position, std::uint32_t& count) {
  if (image == nullptr || position > size || size - position < COUNT_SIZE) return false;
  const std::uint8_t* bytes = image + position;
  count = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}

// The NUL-terminated word at `position` (without its NUL), or false when no NUL follows in the image.
bool read_word(const std::uint8_t* image, std::size_t size, std::size_t position, std::string_view& word) {
  const void* nul = std::memchr(image + position, 0, size - position);
  if (nul == nullptr) return false;
  word = {reinterpret_cast<const char*>(image + position),
          static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (image + position))};
  return true;
}

// Reads a count and that many words into `words` (entry 0 empty). Words cannot hold more entries
// than the image has bytes, so a huge count reserves no more than that.
bool read_word_list(const std::uint8_t* image, std::size_t size, std::size_t& position,
                    std::vector<std::string_view>& words) {
  words.clear();
  std::uint32_t count = 0;
  if (!read_count(image, size, position, count)) return false;
  std::size_t next = position + COUNT_SIZE;
  words.reserve(1 + std::min<std::size_t>(count, size - next));
  words.emplace_back();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view word;
    if (!read_word(image, size, next, word)) {
      words.clear();
      return false;
    }
    words.push_back(word);
    next += word.size() + 1;
  }
  // The caller's position moves only after the whole list has been read, so a failure leaves it
  // where it was.
  position = next;
  return true;
}

// Id 0 and ids past the end give an empty view, as does every id after a failed read, which leaves
// the list empty.
std::string_view word_at(const std::vector<std::string_view>& words, std::uint32_t id) {
  return id > 0 && id < words.size() ? words[id] : std::string_view();
}

// Lookups compare a word only up to its first NUL byte, as stored words end there.
std::string_view up_to_nul(std::string_view word) { return word.substr(0, word.find('\0')); }

}  // namespace

CDynamicVocabulyTable::CDynamicVocabulyTable() { words_.push_back(nullptr); }

void CDynamicVocabulyTable::clear() {
  word_ids_.clear();
  words_.assign(1, nullptr);
}

// The word must not be in the table yet: for a duplicate, emplace would keep the old id while the
// list still gained an entry. The list stores pointers to the map's own keys, so each word is held
// once.
std::uint32_t CDynamicVocabulyTable::insert(std::string_view word) {
  const auto id = static_cast<std::uint32_t>(words_.size());
  const auto entry = word_ids_.emplace(std::string(word), id).first;
  words_.push_back(&entry->first);
  return id;
}

std::uint32_t CDynamicVocabulyTable::find_word_id(std::string_view word) const {
  const auto found = word_ids_.find(word);
  return found != word_ids_.end() ? found->second : 0;
}

std::uint32_t CDynamicVocabulyTable::get_word_id(std::string_view word, bool add) {
  if (const std::uint32_t id = find_word_id(word)) return id;
  // The next id is the list's size, so adding stops once that no longer fits 32 bits.
  if (!add || words_.size() > MAX_WORD_ID) return 0;
  ++added_word_count_;
  return insert(word);
}

// Ids follow the order in the image. A bad count leaves the table as it was; a cut-off or repeated
// word stops the reading with the earlier words kept and `position` at the failing word.
bool CDynamicVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  std::uint32_t count = 0;
  if (!read_count(image, size, position, count)) return false;
  clear();
  position += COUNT_SIZE;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view word;
    if (!read_word(image, size, position, word) || word_ids_.find(word) != word_ids_.end()) return false;
    insert(word);
    position += word.size() + 1;
  }
  added_word_count_ = 0;
  return true;
}

bool CDynamicVocabulyTable::write(std::FILE* stream) const {
  // Entry 0 is not counted. Words go out in id order, so reading them back gives the same ids.
  const auto count = static_cast<std::uint32_t>(words_.size() - 1);
  const std::uint8_t bytes[COUNT_SIZE] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                          static_cast<std::uint8_t>(count >> 16),
                                          static_cast<std::uint8_t>(count >> 24)};
  if (std::fwrite(bytes, 1, COUNT_SIZE, stream) != COUNT_SIZE) return false;
  for (std::size_t id = 1; id < words_.size(); ++id) {
    // c_str() ends in the NUL that the image keeps after every word.
    const std::string& word = *words_[id];
    if (std::fwrite(word.c_str(), 1, word.size() + 1, stream) != word.size() + 1) return false;
  }
  return true;
}

// Gives new ids in the map's iteration order and reports the mapping, so that ids stored elsewhere
// can be translated. If iteration meets old ids 3, 1, 2, `old_to_new` becomes {0, 2, 3, 1}.
void CDynamicVocabulyTable::renumber(std::vector<std::uint32_t>& old_to_new) {
  old_to_new.assign(words_.size(), 0);
  words_.assign(1, nullptr);
  for (auto& [word, id] : word_ids_) {
    const auto new_id = static_cast<std::uint32_t>(words_.size());
    if (id < old_to_new.size()) old_to_new[id] = new_id;
    id = new_id;
    words_.push_back(&word);
  }
}

bool CDynamicVocabulyTable::assign(const CDynamicVocabulyTable& other) {
  if (other.words_.size() != other.word_ids_.size() + 1) return false;
  const std::size_t size = other.words_.size();
  if (&other != this) word_ids_ = other.word_ids_;
  // The pointers are rebuilt rather than copied, since the other table's point at its own keys.
  words_.assign(size, nullptr);
  for (const auto& [word, id] : word_ids_) {
    // With n words, n ids within 1..n and no slot taken twice, every slot ends up filled.
    if (id == 0 || id >= words_.size() || words_[id] != nullptr) return false;
    words_[id] = &word;
  }
  return true;
}

std::string_view CDynamicVocabulyTable::get_word(std::uint32_t id) const {
  return id > 0 && id < words_.size() ? std::string_view(*words_[id]) : std::string_view();
}

bool CStaticVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  return read_word_list(image, size, position, words_);
}

// Bisection needs the image's words in ascending byte order, which `read` does not check. The
// position found is itself the id.
std::uint32_t CStaticVocabulyTable::get_word_id(std::string_view word) const {
  // A failed read leaves no entry 0, and `begin() + 1` would then pass the end.
  if (words_.size() < 2) return 0;
  word = up_to_nul(word);
  const auto found = std::lower_bound(words_.begin() + 1, words_.end(), word);
  return found != words_.end() && *found == word ? static_cast<std::uint32_t>(found - words_.begin()) : 0;
}

std::string_view CStaticVocabulyTable::get_word(std::uint32_t id) const { return word_at(words_, id); }

bool CUnorderedStaticVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  // Cleared before reading, so that a failure leaves no entries viewing an earlier image.
  sorted_.clear();
  if (!read_word_list(image, size, position, words_)) return false;
  sorted_.reserve(words_.size() - 1);
  for (std::size_t id = 1; id < words_.size(); ++id) sorted_.emplace_back(words_[id], static_cast<std::uint32_t>(id));
  // Pairs order by word, then by id, so a repeated word finds its first id.
  std::sort(sorted_.begin(), sorted_.end());
  return true;
}

// Comparing by word alone lands on the first of equal entries: for the words b, a, b the sorted
// pairs are (a,2), (b,1), (b,3), and b gives 1.
std::uint32_t CUnorderedStaticVocabulyTable::get_word_id(std::string_view word) const {
  word = up_to_nul(word);
  const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), word,
                                      [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != sorted_.end() && found->first == word ? found->second : 0;
}

std::string_view CUnorderedStaticVocabulyTable::get_word(std::uint32_t id) const { return word_at(words_, id); }

// strcmp compares bytes as unsigned, the same order the string_view comparisons of the lookups
// use. Both arguments must be NUL-terminated.
bool less_word_bytes(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

}  // namespace qelt
