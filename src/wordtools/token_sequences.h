#pragma once
// The level-by-level search for frequent token sequences that word counting and phrase extraction
// share: texts as word-id sequences of one pool, sequences grown one token at a time from those
// of the level below, and records dropped once none of their windows is frequent.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/vocabulary_table.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

// One record's text as word ids (0 for each run of white space).
struct TOKEN_RECORD {
    std::u32string ids;
    std::uint64_t index = 0;
    bool active = true;
};

struct SEQUENCE_HASH {
    using is_transparent = void;
    std::size_t operator()(std::u32string_view ids) const { return std::hash<std::u32string_view>{}(ids); }
};

// Sequences of one level, looked up by views into the records while windows slide.
template <typename Data>
using SEQUENCE_LEVEL = std::unordered_map<std::u32string, Data, SEQUENCE_HASH, std::equal_to<>>;

// The records whose text gives words, tokenised into the pool in index order (which numbers the
// tokens in the order they first appear). `target` chooses the target texts.
std::vector<TOKEN_RECORD> tokenize_records(const CWordFreqDataSource& source, CStringPool& pool, bool target);

// Whether a sequence may start with the token: not when its first character is a punctuation
// mark or a dash, or is malformed.
bool may_start_sequence(const CStringPool& pool, std::uint32_t id);

// The token texts of the ids, one space for each 0.
std::string write_sequence(const CStringPool& pool, std::u32string_view ids);

// Calls extend(record, start) for every window of n ids, followed by at least one more id, that the
// level holds; a record without such a window, or not longer than n, becomes inactive.
template <typename Data, typename Extend>
void slide_windows(std::vector<TOKEN_RECORD>& records, std::size_t n, const SEQUENCE_LEVEL<Data>& level,
                   Extend&& extend) {
    for (TOKEN_RECORD& record : records) {
        if (!record.active) continue;
        bool found = false;
        const std::u32string_view ids = record.ids;
        for (std::size_t start = 0; start + n < ids.size(); ++start) {
            if (level.find(ids.substr(start, n)) == level.end()) continue;
            found = true;
            extend(record, start);
        }
        record.active = found;
    }
}

// Sequences in ascending id order, a sequence before the longer ones it begins.
template <typename Map>
std::vector<typename Map::const_pointer> sorted_entries(const Map& map) {
    std::vector<typename Map::const_pointer> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

}  // namespace qelt
