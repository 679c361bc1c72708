#include "wordtools/word_counting.h"

#include <algorithm>
#include <utility>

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

std::uint32_t left_neighbour(const std::vector<std::uint32_t>& ids, std::uint32_t start) {
    const std::uint32_t before = ids[start - 1];
    if (before == kRecordEnd) return 0;
    if (before != 0) return before;
    return ids[start - 2] == kRecordEnd ? 0 : ids[start - 2];
}

std::uint32_t right_neighbour(const std::vector<std::uint32_t>& ids, std::uint32_t end) {
    const std::uint32_t after = ids[end];
    if (after == kRecordEnd) return 0;
    if (after != 0) return after;
    return ids[end + 1] == kRecordEnd ? 0 : ids[end + 1];
}

bool keeps_collocation(const SEQUENCE_COUNT& data) {
    return data.left_variety > 1 || data.right_variety > 1 || (data.left_variety == 0 && data.right_variety == 0);
}

// The counts of the sequences found and which of them are results.
struct COUNTED_SEQUENCES {
    std::vector<SEQUENCE_COUNT> data;
    std::vector<std::uint32_t> words;
    std::vector<bool> result;
};

// The sequence without its last id, and without a white space before that.
std::uint32_t prefix_node(const CSequenceSearch& search, std::uint32_t node) {
    const std::uint32_t parent = search.parent(node);
    return search.last_id(parent) == 0 ? search.parent(parent) : parent;
}

// A shorter sequence that only ever occurs inside a longer kept one goes.
void prune_frequency(const CSequenceSearch& search, COUNTED_SEQUENCES& counted) {
    const std::vector<std::uint32_t> suffixes = search.suffix_nodes();
    std::vector<std::uint32_t> marked;
    for (std::uint32_t node = 0; node < search.node_count(); ++node) {
        if (!counted.result[node] || search.parent(node) == kNoNode) continue;
        for (const std::uint32_t part : {prefix_node(search, node), suffixes[node]}) {
            if (part != kNoNode && counted.result[part] && counted.data[part].count == counted.data[node].count)
                marked.push_back(part);
        }
    }
    for (const std::uint32_t node : marked) counted.data[node].count = 0;
}

// Each sequence against its prefix by right variety and against its suffix by left variety.
void prune_collocations(const CSequenceSearch& search, COUNTED_SEQUENCES& counted) {
    const std::vector<std::uint32_t> suffixes = search.suffix_nodes();
    std::vector<std::uint32_t> marked;
    for (std::uint32_t node = 0; node < search.node_count(); ++node) {
        if (!counted.result[node] || search.parent(node) == kNoNode) continue;
        const SEQUENCE_COUNT& data = counted.data[node];
        const std::uint32_t prefix = prefix_node(search, node);
        if (prefix != kNoNode && counted.result[prefix]) {
            if (data.right_variety >= counted.data[prefix].right_variety) marked.push_back(prefix);
            else if (data.right_variety != 0) marked.push_back(node);
        }
        const std::uint32_t suffix = suffixes[node];
        if (suffix != kNoNode && counted.result[suffix]) {
            if (data.left_variety >= counted.data[suffix].left_variety) marked.push_back(suffix);
            else if (data.left_variety != 0) marked.push_back(node);
        }
    }
    for (const std::uint32_t node : marked) counted.data[node].count = 0;
}

std::vector<bool> first_level(const TOKEN_TEXT& text, const CStringPool& pool, std::uint64_t min_frequency,
                              bool punctuation_first, COUNTED_SEQUENCES& counted) {
    std::vector<std::uint64_t> counts(pool.size(), 0);
    for (const std::uint32_t id : text.ids) {
        if (id != kRecordEnd) ++counts[id];
    }
    std::vector<bool> first(pool.size(), false);
    for (std::uint32_t id = 1; id < counts.size(); ++id) {
        first[id] = counts[id] >= min_frequency && (punctuation_first || may_start_sequence(pool, id));
        if (first[id]) {
            counted.data.push_back({counts[id], 0, 0});
            counted.words.push_back(1);
        }
    }
    return first;
}

// A mark per id for each side, the node last met beside it, which tells a new neighbour from one
// met before. Made once for the whole search (a long repeated text has thousands of levels); no
// node is met twice.
struct NEIGHBOUR_STAMPS {
    std::vector<std::uint32_t> left;
    std::vector<std::uint32_t> right;
};

// For each node of the level from `begin` on, how many distinct ids `neighbour(window)` gives
// over its windows; a side met only beside white space or the record's ends has no variety. The
// windows are first gathered node by node, each node's count telling where its run starts, and the
// side's stamps then tell a new neighbour from one met before. A sequence ending in white space is
// never a result, so its windows (half of all on the levels that add the space) are left out.
template <typename Neighbour>
std::vector<std::size_t> varieties(const CSequenceSearch& search, std::uint32_t begin,
                                   const std::vector<EXTENSION_COUNT>& counts, std::vector<std::uint32_t>& stamp,
                                   Neighbour&& neighbour) {
    std::vector<std::size_t> fill(counts.size() + 1, 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        fill[i + 1] = fill[i] + (static_cast<std::uint32_t>(counts[i].key) != 0 ? counts[i].count : 0);
    std::vector<std::uint32_t> gathered(fill.back());
    for (const WINDOW& window : search.windows()) {
        if (search.last_id(window.node) != 0) gathered[fill[window.node - begin]++] = neighbour(window);
    }
    std::vector<std::size_t> result(counts.size(), 0);
    std::size_t from = 0;
    for (std::uint32_t i = 0; i < counts.size(); ++i) {
        const std::uint32_t node = begin + i;
        const std::size_t to = fill[i];
        std::size_t distinct = 0;
        for (std::size_t k = from; k < to; ++k) {
            if (stamp[gathered[k]] == node) continue;
            stamp[gathered[k]] = node;
            ++distinct;
        }
        result[i] = distinct == 1 && stamp[0] == node ? 0 : distinct;
        from = to;
    }
    return result;
}

// Grows the search by one level and counts the new sequences.
void count_next_level(CSequenceSearch& search, std::uint64_t min_frequency, bool collocations,
                      NEIGHBOUR_STAMPS& stamps, COUNTED_SEQUENCES& counted) {
    const std::vector<EXTENSION_COUNT> frequent = search.frequent_extensions(min_frequency);
    std::vector<std::uint64_t> keys;
    keys.reserve(frequent.size());
    for (const EXTENSION_COUNT& extension : frequent) keys.push_back(extension.key);
    const std::uint32_t begin = search.node_count();
    search.grow(std::move(keys), [](const WINDOW&) {});
    std::vector<std::size_t> left(frequent.size(), 0);
    std::vector<std::size_t> right(frequent.size(), 0);
    if (collocations) {
        const std::vector<std::uint32_t>& ids = search.text().ids;
        const auto length = static_cast<std::uint32_t>(search.length());
        left = varieties(search, begin, frequent, stamps.left,
                         [&ids](const WINDOW& window) { return left_neighbour(ids, window.start); });
        right = varieties(search, begin, frequent, stamps.right,
                          [&](const WINDOW& window) { return right_neighbour(ids, window.start + length); });
    }
    for (std::size_t i = 0; i < frequent.size(); ++i) {
        const std::uint32_t node = begin + static_cast<std::uint32_t>(i);
        counted.data.push_back({frequent[i].count, left[i], right[i]});
        counted.words.push_back(counted.words[search.parent(node)] + (search.last_id(node) != 0 ? 1 : 0));
    }
}

// Reading the records takes the first half of the bar; each round of the count then takes a
// quarter of what is left, as the number of rounds is not known beforehand.
constexpr std::uint64_t kReadShare = 500;
constexpr std::uint64_t kProgressTotal = 1000;

bool stopped(const CTaskProgress* progress) { return progress != nullptr && progress->stop_requested(); }

TOKEN_TEXT read_records(const CWordFreqDataSource& source, CStringPool& pool, CTaskProgress* progress) {
    if (progress == nullptr) return tokenize_records(source, pool, false);
    progress->set_total(kProgressTotal);
    progress->set_position(0);
    return tokenize_records(source, pool, false, [progress](std::uint64_t done, std::uint64_t count) {
        progress->set_position(kReadShare * done / count);
        return !progress->stop_requested();
    });
}

void next_round(CTaskProgress* progress) {
    if (progress == nullptr) return;
    const std::uint64_t position = std::max(progress->position(), kReadShare);
    progress->set_position(position + (kProgressTotal - position) / 4);
}

std::uint64_t count_sequences(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                              std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                              bool collocations, CTaskProgress* progress) {
    rows.clear();
    CStringPool pool;
    const TOKEN_TEXT text = read_records(source, pool, progress);
    if (stopped(progress)) return 0;
    COUNTED_SEQUENCES counted;
    CSequenceSearch search(text, first_level(text, pool, min_frequency, punctuation_first, counted));
    NEIGHBOUR_STAMPS stamps;
    if (collocations) stamps = {std::vector(pool.size(), kNoNode), std::vector(pool.size(), kNoNode)};
    while (!search.empty()) {
        if (stopped(progress)) return 0;
        next_round(progress);
        counted.result.resize(search.node_count(), false);
        if (search.length() >= min_length) {
            for (std::uint32_t node = search.level_begin(); node < search.node_count(); ++node) {
                counted.result[node] = search.last_id(node) != 0 && counted.words[node] >= min_length &&
                                       (!collocations || keeps_collocation(counted.data[node]));
            }
        }
        count_next_level(search, min_frequency, collocations, stamps, counted);
    }
    counted.result.resize(search.node_count(), false);
    if (collocations) prune_collocations(search, counted);
    else prune_frequency(search, counted);
    for (const std::uint32_t node : search.sequence_order()) {
        if (!counted.result[node] || counted.data[node].count == 0) continue;
        rows.push_back({write_sequence(pool, search.ids(node)), {}, counted.data[node].count, 0});
    }
    if (progress != nullptr) progress->set_position(kProgressTotal);
    return rows.size();
}

}  // namespace

std::uint64_t count_word_frequency(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                   std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                                   CTaskProgress* progress) {
    return count_sequences(source, rows, min_frequency, min_length, punctuation_first, false, progress);
}

std::uint64_t count_collocations(const CWordFreqDataSource& source, std::vector<WORD_FREQ_RECORD>& rows,
                                 std::uint64_t min_frequency, std::uint64_t min_length, bool punctuation_first,
                                 CTaskProgress* progress) {
    return count_sequences(source, rows, min_frequency, min_length, punctuation_first, true, progress);
}

bool compare_by_frequency(const WORD_FREQ_RECORD& a, const WORD_FREQ_RECORD& b) {
    if (a.frequency != b.frequency) return a.frequency > b.frequency;
    return a.word < b.word;
}

}  // namespace qelt
