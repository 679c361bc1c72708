/*
 * Loads a list of UTF-16 words from a byte image into an ordered map and answers id and prefix
 * lookups from it. `read` fills the map and, beside it, a list that points at the map's own keys
 * by id. The lookups search the map only and change nothing.
 */
#include "text/wide_vocabulary_table.h"

namespace qelt {

namespace {

// Joins the bytes low first, so `data` needs no alignment; the caller makes sure two bytes are
// there.
char16_t unit_at(const uint8_t* data) { return char16_t(data[0] | data[1] << 8); }

}  // namespace

CDynamicWideVocabulyTable::CDynamicWideVocabulyTable() : words_(1, nullptr) {}

bool CDynamicWideVocabulyTable::read(const uint8_t* data, size_t size, size_t& pos) {
    word_ids_.clear();
    words_.assign(1, nullptr);
    if (pos > size || size - pos < 4)
        return false;
    const uint32_t count = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                           uint32_t(data[pos + 3]) << 24;
    size_t at = pos + 4;
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string word;
        for (;;) {
            if (size - at < 2)
                return false;
            const char16_t unit = unit_at(data + at);
            at += 2;
            if (unit == 0)
                break;
            word.push_back(unit);
        }
        // `words_` starts with the reserved entry 0, so its size is the next free id: 1 for the
        // first word.
        const auto [entry, added] = word_ids_.emplace(std::move(word), uint32_t(words_.size()));
        if (!added)
            return false;
        words_.push_back(&entry->first);
    }
    pos = at;
    return true;
}

uint32_t CDynamicWideVocabulyTable::get_id(std::u16string_view word) const {
    const auto found = word_ids_.find(word);
    return found == word_ids_.end() ? 0 : found->second;
}

const std::u16string* CDynamicWideVocabulyTable::find_prefix(std::u16string_view text) const {
    const auto found = word_ids_.lower_bound(text);
    // Words sharing a prefix sort together from the lower bound on, so testing this one entry
    // settles it.
    if (found == word_ids_.end() || !found->first.starts_with(text))
        return nullptr;
    return &found->first;
}

bool read_counted_wide_string(const uint8_t* data, size_t size, size_t& pos, std::u16string& out) {
    if (pos >= size)
        return false;
    const size_t count = data[pos];
    if ((size - pos - 1) / 2 < count)
        return false;
    out.clear();
    for (size_t i = 0; i < count; ++i)
        out.push_back(unit_at(data + pos + 1 + 2 * i));
    pos += 1 + 2 * count;
    return true;
}

}  // namespace qelt
