#pragma once
// The level-by-level search for frequent token sequences that word counting and phrase extraction
// share: texts as word-id sequences of one pool, sequences grown one token at a time from those
// of the level below. A sequence is a node of a tree (its one-id-shorter prefix and its last id),
// and every occurrence of a sequence of the current level is a window naming its node, so growing
// a window costs one lookup of the 64-bit key (node, next id) whatever the sequence's length.
// Records drop out of the search once none of their windows is frequent.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/vocabulary_table.h"
#include "wordtools/key_table.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

// Closes every record in TOKEN_TEXT, so that no window reaches into the next record.
inline constexpr std::uint32_t kRecordEnd = 0xFFFFFFFF;
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFF;

// The texts of the records that give words, as word ids (0 for each run of white space), one
// after the other in one array that begins with kRecordEnd and has kRecordEnd after each record.
struct TOKEN_TEXT {
    std::vector<std::uint32_t> ids{kRecordEnd};
    std::vector<std::uint32_t> record_starts;
    std::vector<std::uint64_t> record_indices;
};

// Told after each record how many of how many records were read; returning false stops reading.
using RECORD_STEP = std::function<bool(std::uint64_t done, std::uint64_t count)>;

// The records whose text gives words, tokenised into the pool in index order (which numbers the
// tokens in the order they first appear). `target` chooses the target texts. A step that stops
// the reading leaves the records read so far.
TOKEN_TEXT tokenize_records(const CWordFreqDataSource& source, CStringPool& pool, bool target,
                            const RECORD_STEP& step = {});

// Whether a sequence may start with the token: not when its first character is a punctuation
// mark or a dash, or is malformed.
bool may_start_sequence(const CStringPool& pool, std::uint32_t id);

// The token texts of the ids, one space for each 0.
std::string write_sequence(const CStringPool& pool, std::u32string_view ids);

// Tells the record a window lies in, quickly while the windows come in ascending order.
class CRecordCursor {
public:
    explicit CRecordCursor(const TOKEN_TEXT& text) : starts_(text.record_starts) {}
    std::size_t record_at(std::uint32_t position) {
        if (position < starts_[record_]) record_ = 0;
        while (record_ + 1 < starts_.size() && starts_[record_ + 1] <= position) ++record_;
        return record_;
    }

private:
    const std::vector<std::uint32_t>& starts_;
    std::size_t record_ = 0;
};

// One occurrence of a sequence of the current level: its first position in the text and its node.
struct WINDOW {
    std::uint32_t start;
    std::uint32_t node;
};

// An extension of a node by one id, as CSequenceSearch keys it, and how often it is met.
struct EXTENSION_COUNT {
    std::uint64_t key;
    std::uint32_t count;
};

// The frequent sequences found so far and the windows of the longest ones. Nodes are numbered
// level by level, each level in sequence order.
class CSequenceSearch {
public:
    // The first level: the ids for which `first[id]` holds, in ascending order.
    CSequenceSearch(const TOKEN_TEXT& text, const std::vector<bool>& first);

    // The number of ids in the sequences of the current level.
    std::size_t length() const { return length_; }
    bool empty() const { return level_begin_ == node_count(); }
    std::uint32_t level_begin() const { return level_begin_; }
    std::uint32_t node_count() const { return static_cast<std::uint32_t>(last_.size()); }
    std::uint32_t parent(std::uint32_t node) const { return parent_[node]; }
    std::uint32_t last_id(std::uint32_t node) const { return last_[node]; }
    std::u32string ids(std::uint32_t node) const;
    const std::vector<WINDOW>& windows() const { return windows_; }
    const TOKEN_TEXT& text() const { return text_; }

    // The extensions met more than `count` times, in key order, with how often each is met; the
    // key of an extension stands for a window's sequence followed by the next id.
    std::vector<EXTENSION_COUNT> frequent_extensions(std::uint64_t count);

    // Tallies the extensions met more than `count` times: tally(value, window) for each of their
    // windows, in text order. Returns the table of their values.
    template <typename Value, typename Tally>
    CKeyTable<Value> tally_extensions(std::uint64_t count, Tally&& tally) {
        CKeyTable<Value> table;
        for (const EXTENSION_COUNT& extension : frequent_extensions(count)) table[extension.key];
        for_each_prefetched_extension(table, [&](const WINDOW& window, std::uint64_t key) {
            if (Value* value = table.find(key)) tally(*value, window);
        });
        return table;
    }

    // The next level: the sequences of the keys become nodes, and the windows whose extension is
    // one of them now stand for it (visit(window) is called with each, already moved on); the
    // other windows go.
    template <typename Visit>
    void grow(std::vector<std::uint64_t> keys, Visit&& visit) {
        const CLevelNodes nodes = add_level(std::move(keys));
        std::size_t kept = 0;
        for_each_prefetched_extension(nodes, [&](const WINDOW& window, std::uint64_t key) {
            const std::uint32_t node = nodes.find(key);
            if (node == kNoNode) return;
            windows_[kept] = {window.start, node};
            visit(windows_[kept]);
            ++kept;
        });
        windows_.resize(kept);
        // A copy of nearly all windows would only raise the peak.
        if (2 * kept < windows_.capacity()) windows_.shrink_to_fit();
        ++length_;
    }

    // Every node, a sequence before the longer ones it begins and otherwise in ascending id order.
    std::vector<std::uint32_t> sequence_order() const;

    // The node of the sequence without its first id (and without a white space after it), or
    // kNoNode when that sequence was never frequent or is empty.
    std::vector<std::uint32_t> suffix_nodes() const;

private:
    static std::uint64_t extension_key(std::uint32_t node, std::uint32_t id) {
        return (static_cast<std::uint64_t>(node) << 32) | id;
    }
    // The nodes of a new level by the key of the extension that made each. White space follows
    // nearly every word, so the nodes that end in it are found by their parent, in an array.
    class CLevelNodes {
    public:
        CLevelNodes(std::uint32_t parent_begin, std::uint32_t parent_count)
            : parent_begin_(parent_begin), after_space_(parent_count, kNoNode) {}
        void add(std::uint64_t key, std::uint32_t node) {
            if (static_cast<std::uint32_t>(key) == 0) after_space_[parent_of(key)] = node;
            else by_key_[key] = node;
        }
        // The node made from the key, or kNoNode.
        std::uint32_t find(std::uint64_t key) const {
            if (static_cast<std::uint32_t>(key) == 0) return after_space_[parent_of(key)];
            const std::uint32_t* node = by_key_.find(key);
            return node != nullptr ? *node : kNoNode;
        }
        void prefetch(std::uint64_t key) const {
            if (static_cast<std::uint32_t>(key) != 0) by_key_.prefetch(key);
        }

    private:
        std::size_t parent_of(std::uint64_t key) const { return static_cast<std::uint32_t>(key >> 32) - parent_begin_; }

        std::uint32_t parent_begin_;
        std::vector<std::uint32_t> after_space_;
        CKeyTable<std::uint32_t> by_key_;
    };

    CLevelNodes add_level(std::vector<std::uint64_t> keys);

    // The nodes of a node's children: [first, end).
    std::pair<std::uint32_t, std::uint32_t> children(std::uint32_t node) const {
        return {first_child_[node], child_end_[node]};
    }

    // Calls visit(window, key) for every window that an id of its record follows, asking for the
    // table's slot of a window some steps ahead: a large table misses the cache on every key.
    // Windows move only to places already visited, so visit may overwrite them.
    template <typename Table, typename Visit>
    void for_each_prefetched_extension(const Table& table, Visit&& visit) const {
        constexpr std::size_t kAhead = 16;
        const std::size_t count = windows_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kAhead < count) {
                const WINDOW& ahead = windows_[i + kAhead];
                table.prefetch(extension_key(ahead.node, text_.ids[ahead.start + length_]));
            }
            const WINDOW window = windows_[i];
            const std::uint32_t next = text_.ids[window.start + length_];
            if (next != kRecordEnd) visit(window, extension_key(window.node, next));
        }
    }

    const TOKEN_TEXT& text_;
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> last_;
    // The nodes one id longer that extend each node, [first, end), for the walk in sequence order
    // and the search of suffixes.
    std::vector<std::uint32_t> first_child_;
    std::vector<std::uint32_t> child_end_;
    std::vector<WINDOW> windows_;
    // A counter per id for the extensions of one node, all 0 between nodes: made once, as a
    // search of a long repeated text has thousands of levels.
    std::vector<std::uint32_t> counters_;
    std::uint32_t first_level_end_ = 0;
    std::uint32_t level_begin_ = 0;
    std::size_t length_ = 1;
};

}  // namespace qelt
