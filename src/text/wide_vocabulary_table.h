#pragma once
// A word table over UTF-16 words, read from an image and then only looked up.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CDynamicWideVocabulyTable {
public:
    CDynamicWideVocabulyTable();
    CDynamicWideVocabulyTable(const CDynamicWideVocabulyTable&) = delete;
    CDynamicWideVocabulyTable& operator=(const CDynamicWideVocabulyTable&) = delete;

    // Replaces the words with a u32 count N and N UTF-16LE words each ended by a 0 unit, giving
    // ids 1 to N. False when the count does not fit, a word has no terminator inside the image
    // or a word repeats; the words read before stay. On success pos is past the last terminator.
    bool read(const uint8_t* data, size_t size, size_t& pos);

    // The word's id, 0 when the table does not hold it.
    uint32_t get_id(std::u16string_view word) const;
    // The first word, in table order, that is not below text, when it begins with text; else null.
    const std::u16string* find_prefix(std::u16string_view text) const;

    // The number of words plus the reserved entry 0.
    size_t size() const { return words_.size(); }

private:
    std::map<std::u16string, uint32_t, std::less<>> word_ids_;
    std::vector<const std::u16string*> words_;  // by id; entry 0 empty
};

// Reads a u8 unit count n and n UTF-16LE units at pos; false when they are not all inside.
bool read_counted_wide_string(const uint8_t* data, size_t size, size_t& pos, std::u16string& out);

}  // namespace qelt
