#include "wordtools/word_counting.h"

#include <algorithm>

#include "wordtools/token_sequences.h"

namespace qelt {
namespace {

// What a kept sequence carries: its count and, for collocations, how many distinct tokens stand
// before and after it.
struct SEQUENCE_COUNT {
    std::uint64_t count = 0;
    std::size_t left_variety = 0;
    std::size_t right_variety = 0;
};

// Distinct neighbour ids, deduplicated whenever the list has doubled, so a frequent sequence
// costs memory by its distinct neighbours rather than by its occurrences.
class CNeighbours {
public:
    void add(std::uint32_t id) {
        ids_.push_back(id);
        if (ids_.size() >= 2 * std::max<std::size_t>(distinct_, 8)) deduplicate();
    }
    // A side met only beside white space or the record's ends has no variety.
    std::size_t variety() {
        deduplicate();
        return ids_.size() == 1 && ids_.front() == 0 ? 0 : ids_.size();
    }

private:
    void deduplicate() {
        std::sort(ids_.begin(), ids_.end());
        ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
        distinct_ = ids_.size();
    }

    std::vector<std::uint32_t> ids_;
    std::size_t distinct_ = 0;
};

struct EXTENSION {
    std::uint64_t count = 0;
    CNeighbours left;
    CNeighbours right;
};

std::uint32_t left_neighbour(std::u32string_view ids, std::size_t start) {
    if (start == 0) return 0;
    if (ids[start - 1] != 0) return ids[start - 1];
    return start >= 2 ? ids[start - 2] : 0;
}

std::uint32_t right_neighbour(std::u32string_view ids, std::size_t end) {
    if (end >= ids.size()) return 0;
    if (ids[end] != 0) return ids[end];
    return end + 1 < ids.size() ? ids[end + 1] : 0;
}

std::size_t word_count(std::u32string_view ids) {
    return static_cast<std::size_t>(std::count_if(ids.begin(), ids.end(), [](char32_t id) { return id != 0; }));
}

bool keeps_collocation(const SEQUENCE_COUNT& data) {
    return data.left_variety > 1 || data.right_variety > 1 || (data.left_variety == 0 && data.right_variety == 0);
}

std::u32string_view prefix_of(std::u32string_view ids) {
    ids.remove_suffix(1);
    if (!ids.empty() && ids.back() == 0) ids.remove_suffix(1);
    return ids;
}

std::u32string_view suffix_of(std::u32string_view ids) {
    ids.remove_prefix(1);
    if (!ids.empty() && ids.front() == 0) ids.remove_prefix(1);
    return ids;
}

using RESULTS = SEQUENCE_LEVEL<SEQUENCE_COUNT>;

// A shorter sequence that only ever occurs inside a longer kept one goes.
void prune_frequency(RESULTS& results) {
    std::vector<SEQUENCE_COUNT*> marked;
    for (const auto& [ids, data] : results) {
        if (ids.size() < 2) continue;
        for (const std::u32string_view part : {prefix_of(ids), suffix_of(ids)}) {
            auto found = results.find(part);
            if (found != results.end() && found->second.count == data.count) marked.push_back(&found->second);
        }
    }
    for (SEQUENCE_COUNT* data : marked) data->count = 0;
}

// Each sequence against its prefix by right variety and against its suffix by left variety.
void prune_collocations(RESULTS& results) {
    std::vector<SEQUENCE_COUNT*> marked;
    for (auto& [ids, data] : results) {
        if (ids.size() < 2) continue;
        auto prefix = results.find(prefix_of(ids));
        if (prefix != results.end()) {
            if (data.right_variety >= prefix->second.right_variety) marked.push_back(&prefix->second);
            else if (data.right_variety != 0) marked.push_back(&data);
        }
        auto suffix = results.find(suffix_of(ids));
        if (suffix != results.end()) {
            if (data.left_variety >= suffix->second.left_variety) marked.push_back(&suffix->second);
            else if (data.left_variety != 0) marked.push_back(&data);
        }
    }
    for (SEQUENCE_COUNT* data : marked) data->count = 0;
}

SEQUENCE_LEVEL<SEQUENCE_COUNT> first_level(const std::vector<TOKEN_RECORD>& records, const CStringPool& pool,
                                           std::uint64_t min_frequency, bool punctuation_first) {
    std::vector<std::uint64_t> counts(pool.size(), 0);
    for (const TOKEN_RECORD& record : records) {
        for (const char32_t id : record.ids) ++counts[id];
    }
    SEQUENCE_LEVEL<SEQUENCE_COUNT> level;
    for (std::uint32_t id = 1; id < counts.size(); ++id) {
        if (counts[id] >= min_frequency && (punctuation_first || may_start_sequence(pool, id)))
            level.emplace(std::u32string(1, static_cast<char32_t>(id)), SEQUENCE_COUNT{counts[id], 0, 0});
    }
    return level;
}

std::uint64_t count_sequences(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                              std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                              bool collocations) {
    rows.clear();
    CStringPool pool;
    std::vector<TOKEN_RECORD> records = tokenize_records(source, pool, false);
    SEQUENCE_LEVEL<SEQUENCE_COUNT> current = first_level(records, pool, min_frequency, punctuation_first);
    RESULTS results;
    for (std::size_t n = 1; !current.empty(); ++n) {
        if (n >= min_length) {
            for (const auto& [ids, data] : current) {
                if (ids.back() != 0 && word_count(ids) >= min_length && (!collocations || keeps_collocation(data)))
                    results.emplace(ids, data);
            }
        }
        SEQUENCE_LEVEL<EXTENSION> next;
        slide_windows(records, n, current, [&](const TOKEN_RECORD& record, std::size_t start) {
            const std::u32string_view ids = std::u32string_view(record.ids).substr(start, n + 1);
            auto found = next.find(ids);
            if (found == next.end()) found = next.emplace(std::u32string(ids), EXTENSION{}).first;
            ++found->second.count;
            if (!collocations) return;
            found->second.left.add(left_neighbour(record.ids, start));
            found->second.right.add(right_neighbour(record.ids, start + n + 1));
        });
        current.clear();
        for (auto& [ids, extension] : next) {
            if (extension.count <= min_frequency) continue;
            const std::size_t left = collocations ? extension.left.variety() : 0;
            const std::size_t right = collocations ? extension.right.variety() : 0;
            current.emplace(ids, SEQUENCE_COUNT{extension.count, left, right});
        }
    }
    if (collocations) prune_collocations(results);
    else prune_frequency(results);
    for (const auto* entry : sorted_entries(results)) {
        if (entry->second.count == 0) continue;
        rows.push_back({write_sequence(pool, entry->first), {}, entry->second.count, 0});
    }
    return rows.size();
}

}  // namespace

std::uint64_t count_word_frequency(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                   std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first) {
    return count_sequences(source, rows, min_frequency, min_length, punctuation_first, false);
}

std::uint64_t count_collocations(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                 std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first) {
    return count_sequences(source, rows, min_frequency, min_length, punctuation_first, true);
}

bool compare_by_frequency(const WORD_FREQ_RECORD& a, const WORD_FREQ_RECORD& b) {
    if (a.frequency != b.frequency) return a.frequency > b.frequency;
    return a.word < b.word;
}

}  // namespace qelt
