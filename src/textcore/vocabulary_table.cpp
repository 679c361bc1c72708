#include "textcore/vocabulary_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace qelt {
namespace {

constexpr std::size_t COUNT_SIZE = 4;
constexpr std::uint32_t MAX_WORD_ID = std::numeric_limits<std::uint32_t>::max();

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
  position = next;
  return true;
}

std::string_view word_at(const std::vector<std::string_view>& words, std::uint32_t id) {
  return id > 0 && id < words.size() ? words[id] : std::string_view();
}

constexpr std::size_t kInitialSlots = 16;  // a power of two, as the slot mask needs
constexpr std::size_t kBlockSize = 64 * 1024;

std::uint64_t mix_bits(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// Words of at most this many bytes are held whole in their slot's key; the key's top byte is their
// length, and a longer word's key has a top byte no length reaches.
constexpr std::size_t kInlineWordBytes = 7;
constexpr std::uint64_t kLongWordKey = std::uint64_t{0xFF} << 56;

// The last `size` bytes (at most 7) of a word, zero-padded, little-endian; loads of two or four
// bytes that overlap where the size is not their sum.
std::uint64_t load_tail(const char* bytes, std::size_t size) {
  const auto byte = [bytes](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])}; };
  if (size >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + size - 4, 4);
    return low | (std::uint64_t{high} << ((size - 4) * 8));
  }
  if (size == 0) return 0;
  return byte(0) | byte(size / 2) << (size / 2 * 8) | byte(size - 1) << ((size - 1) * 8);
}

// Lookups compare a word only up to its first NUL byte, as stored words end there.
std::string_view up_to_nul(std::string_view word) { return word.substr(0, word.find('\0')); }

}  // namespace

CDynamicVocabulyTable::CDynamicVocabulyTable() { clear(); }

void CDynamicVocabulyTable::clear() {
  // The first block stays for the next words: a table cleared text after text would otherwise
  // allocate and free a block per text. It holds at least kBlockSize bytes.
  if (blocks_.size() > 1) blocks_.resize(1);
  block_next_ = blocks_.empty() ? nullptr : blocks_.front().get();
  block_free_ = blocks_.empty() ? 0 : kBlockSize;
  words_.assign(1, std::string_view());
  slots_.assign(kInitialSlots, WORD_SLOT{});
}

// The hash mixes the word's bytes eight at a time; only this table's layout depends on it.
CDynamicVocabulyTable::WORD_PROBE CDynamicVocabulyTable::probe_of(std::string_view word) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ word.size();
  const char* bytes = word.data();
  std::size_t left = word.size();
  for (; left >= 8; bytes += 8, left -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, bytes, 8);
    hash = mix_bits(hash ^ chunk);
  }
  const std::uint64_t tail = load_tail(bytes, left);
  const std::uint64_t key = word.size() <= kInlineWordBytes ? tail | std::uint64_t{word.size()} << 56 : kLongWordKey;
  return {static_cast<std::uint32_t>(mix_bits(hash ^ tail)), key};
}

std::size_t CDynamicVocabulyTable::find_slot(std::string_view word, const WORD_PROBE& probe) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = probe.hash & mask;; slot = (slot + 1) & mask) {
    const WORD_SLOT& entry = slots_[slot];
    if (entry.id == 0) return slot;
    if (entry.hash != probe.hash || entry.key != probe.key) continue;
    if (probe.key != kLongWordKey || words_[entry.id] == word) return slot;
  }
}

void CDynamicVocabulyTable::reserve_slots(std::size_t count) {
  if (count * 2 <= slots_.size()) return;
  std::size_t slot_count = slots_.size();
  while (count * 2 > slot_count) slot_count *= 2;
  place_slots(slot_count);
}

void CDynamicVocabulyTable::place_slots(std::size_t slot_count) {
  std::vector<WORD_SLOT> placed(slot_count);
  const std::size_t mask = slot_count - 1;
  for (const WORD_SLOT& entry : slots_) {
    if (entry.id == 0) continue;
    std::size_t slot = entry.hash & mask;
    while (placed[slot].id != 0) slot = (slot + 1) & mask;
    placed[slot] = entry;
  }
  slots_ = std::move(placed);
}

std::string_view CDynamicVocabulyTable::store_bytes(std::string_view word) {
  const std::size_t needed = word.size() + 1;
  if (needed > block_free_) {
    const std::size_t block_size = std::max(kBlockSize, needed);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
    block_next_ = blocks_.back().get();
    block_free_ = block_size;
  }
  char* const stored = block_next_;
  if (!word.empty()) std::memcpy(stored, word.data(), word.size());
  stored[word.size()] = '\0';
  block_next_ += needed;
  block_free_ -= needed;
  return {stored, word.size()};
}

std::uint32_t CDynamicVocabulyTable::insert(std::string_view word, const WORD_PROBE& probe) {
  const auto id = static_cast<std::uint32_t>(words_.size());
  words_.push_back(store_bytes(word));
  reserve_slots(words_.size());
  slots_[find_slot(word, probe)] = {id, probe.hash, probe.key};
  return id;
}

std::uint32_t CDynamicVocabulyTable::find_word_id(std::string_view word) const {
  return slots_[find_slot(word, probe_of(word))].id;
}

std::uint32_t CDynamicVocabulyTable::get_word_id(std::string_view word, bool add) {
  const WORD_PROBE probe = probe_of(word);
  if (const std::uint32_t id = slots_[find_slot(word, probe)].id) return id;
  if (!add || words_.size() > MAX_WORD_ID) return 0;
  ++added_word_count_;
  return insert(word, probe);
}

bool CDynamicVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  std::uint32_t count = 0;
  if (!read_count(image, size, position, count)) return false;
  clear();
  position += COUNT_SIZE;
  // Sized once for the whole list: growing word by word copied the lists and placed every word
  // again at each doubling. Each word takes at least its NUL, so a false count reserves no more
  // than the image could hold.
  const std::size_t expected = std::min<std::size_t>(count, size - position);
  words_.reserve(expected + 1);
  reserve_slots(expected + 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view word;
    if (!read_word(image, size, position, word)) return false;
    const WORD_PROBE probe = probe_of(word);
    if (slots_[find_slot(word, probe)].id != 0) return false;
    insert(word, probe);
    position += word.size() + 1;
  }
  added_word_count_ = 0;
  return true;
}

bool CDynamicVocabulyTable::write(std::FILE* stream) const {
  const auto count = static_cast<std::uint32_t>(words_.size() - 1);
  const std::uint8_t bytes[COUNT_SIZE] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                          static_cast<std::uint8_t>(count >> 16),
                                          static_cast<std::uint8_t>(count >> 24)};
  if (std::fwrite(bytes, 1, COUNT_SIZE, stream) != COUNT_SIZE) return false;
  for (std::size_t id = 1; id < words_.size(); ++id) {
    // Every stored word is followed by the NUL that the image keeps after it.
    const std::string_view word = words_[id];
    if (std::fwrite(word.data(), 1, word.size() + 1, stream) != word.size() + 1) return false;
  }
  return true;
}

void CDynamicVocabulyTable::renumber(std::vector<std::uint32_t>& old_to_new) {
  std::vector<std::uint32_t> byte_order(words_.size() - 1);
  std::iota(byte_order.begin(), byte_order.end(), 1u);
  std::sort(byte_order.begin(), byte_order.end(),
            [this](std::uint32_t a, std::uint32_t b) { return words_[a] < words_[b]; });
  old_to_new.assign(words_.size(), 0);
  std::vector<std::string_view> words(1);
  words.reserve(words_.size());
  for (const std::uint32_t old_id : byte_order) {
    old_to_new[old_id] = static_cast<std::uint32_t>(words.size());
    words.push_back(words_[old_id]);
  }
  words_ = std::move(words);
  // A word keeps its slot: only the id it holds changes.
  for (WORD_SLOT& entry : slots_) entry.id = old_to_new[entry.id];
}

bool CDynamicVocabulyTable::assign(const CDynamicVocabulyTable& other) {
  if (&other == this) return true;
  clear();
  words_.reserve(other.words_.size());
  for (std::uint32_t id = 1; id < other.words_.size(); ++id) words_.push_back(store_bytes(other.words_[id]));
  slots_ = other.slots_;
  return true;
}

std::string_view CDynamicVocabulyTable::get_word(std::uint32_t id) const {
  return id > 0 && id < words_.size() ? words_[id] : std::string_view();
}

bool CStaticVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  return read_word_list(image, size, position, words_);
}

std::uint32_t CStaticVocabulyTable::get_word_id(std::string_view word) const {
  if (words_.size() < 2) return 0;
  word = up_to_nul(word);
  const auto found = std::lower_bound(words_.begin() + 1, words_.end(), word);
  return found != words_.end() && *found == word ? static_cast<std::uint32_t>(found - words_.begin()) : 0;
}

std::string_view CStaticVocabulyTable::get_word(std::uint32_t id) const { return word_at(words_, id); }

bool CUnorderedStaticVocabulyTable::read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
  sorted_.clear();
  if (!read_word_list(image, size, position, words_)) return false;
  sorted_.reserve(words_.size() - 1);
  for (std::size_t id = 1; id < words_.size(); ++id) sorted_.emplace_back(words_[id], static_cast<std::uint32_t>(id));
  // Pairs order by word, then by id, so a repeated word finds its first id.
  std::sort(sorted_.begin(), sorted_.end());
  return true;
}

std::uint32_t CUnorderedStaticVocabulyTable::get_word_id(std::string_view word) const {
  word = up_to_nul(word);
  const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), word,
                                      [](const auto& entry, std::string_view key) { return entry.first < key; });
  return found != sorted_.end() && found->first == word ? found->second : 0;
}

std::string_view CUnorderedStaticVocabulyTable::get_word(std::uint32_t id) const { return word_at(words_, id); }

bool less_word_bytes(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

}  // namespace qelt
