/*
 * Joins the tokenized records of one side into a single run of ids and searches it for sequences
 * that occur often, held as a tree that grows by one id per level. The constructor makes the first
 * level and a window wherever one of its ids stands; frequent_extensions counts what follows the
 * windows of the newest level, and add_level turns a set of keys into the next level. Nodes are
 * numbered level by level and, within a level, in sequence order; the child ranges and the binary
 * search in suffix_nodes depend on that.
 */
#include "wordtools/token_sequences.h"

#include <algorithm>
#include <limits>
#include <span>
#include <stdexcept>

#include "textcore/character_tables.h"
#include "textcore/utf8.h"
#include "textcore/word_ids.h"

namespace qelt {

TOKEN_TEXT tokenize_records(const CWordFreqDataSource& source, CStringPool& pool, bool target,
                            const RECORD_STEP& step) {
    TOKEN_TEXT text;
    std::u32string ids;
    const std::uint64_t count = source.get_record_count();
    for (std::uint64_t i = 0; i < count; ++i) {
        // A step that returns false ends the loop early; the text then holds the records before
        // this one, each complete with its end mark.
        if (step && !step(i, count)) break;
        const std::string record = target ? source.get_target_text(i) : source.get_source_text(i);
        if (text_to_word_ids(record, ids, pool, true) == 0) continue;
        // Windows name their place with 32 bits.
        if (text.ids.size() + ids.size() + 1 >= std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("too many tokens to count");
        // The two lists run in parallel because records without ids are left out: records of 3, 0
        // and 2 ids give starts 0 and 4 and indices 0 and 2.
        text.record_starts.push_back(static_cast<std::uint32_t>(text.ids.size()));
        text.record_indices.push_back(i);
        text.ids.insert(text.ids.end(), ids.begin(), ids.end());
        // The mark also follows the last record, so looking one id past a window that lies inside
        // a record stays within the text.
        text.ids.push_back(kRecordEnd);
    }
    return text;
}

bool may_start_sequence(const CStringPool& pool, std::uint32_t id) {
    const std::string_view word = pool.get_word(id);
    if (word.empty()) return false;
    const UTF8_SEQUENCE first = decode_utf8_sequence(word.data(), word.size());
    if (first.length == 0) return false;
    // Must come before the table lookup, which covers only codes below UNIT_TABLE_SIZE.
    if (first.code >= UNIT_TABLE_SIZE) return true;
    return (char_flags[first.code] & (CHAR_PUNCT | CHAR_HYPHEN)) == 0;
}

std::string write_sequence(const CStringPool& pool, std::u32string_view ids) {
    std::string text;
    for (const char32_t id : ids) {
        if (id == 0) {
            text.push_back(' ');
            continue;
        }
        // Ids outside the pool, such as a record end, are dropped from the text.
        if (id < pool.size()) text += pool.get_word(id);
    }
    return text;
}

CSequenceSearch::CSequenceSearch(const TOKEN_TEXT& text, const std::vector<bool>& first)
    : text_(text), counters_(first.size(), 0) {
    std::vector<std::uint32_t> node_of(first.size(), kNoNode);
    // Going through the ids in ascending order leaves the first level sorted by id, as
    // suffix_nodes needs for its search.
    for (std::uint32_t id = 0; id < first.size(); ++id) {
        if (!first[id]) continue;
        node_of[id] = node_count();
        parent_.push_back(kNoNode);
        last_.push_back(id);
        first_child_.push_back(kNoNode);
        child_end_.push_back(kNoNode);
    }
    const auto first_level_id = [&node_of](std::uint32_t id) { return id < node_of.size() && node_of[id] != kNoNode; };
    windows_.reserve(static_cast<std::size_t>(std::count_if(text.ids.begin(), text.ids.end(), first_level_id)));
    for (std::uint32_t position = 0; position < text.ids.size(); ++position) {
        const std::uint32_t id = text.ids[position];
        if (first_level_id(id)) windows_.push_back({position, node_of[id]});
    }
    first_level_end_ = node_count();
}

std::u32string CSequenceSearch::ids(std::uint32_t node) const {
    std::u32string ids;
    for (; node != kNoNode; node = parent_[node]) ids.push_back(static_cast<char32_t>(last_[node]));
    std::reverse(ids.begin(), ids.end());
    return ids;
}

// Each key holds the parent node in its upper 32 bits and the added id in its lower ones. The
// returned table covers the level that was newest until now, so it is made before level_begin_
// moves on.
CSequenceSearch::CLevelNodes CSequenceSearch::add_level(std::vector<std::uint64_t> keys) {
    // Keys order by parent, and the parents of the level are in sequence order: so are the keys.
    std::sort(keys.begin(), keys.end());
    CLevelNodes nodes(level_begin_, node_count() - level_begin_);
    level_begin_ = node_count();
    for (const std::uint64_t key : keys) {
        const auto parent = static_cast<std::uint32_t>(key >> 32);
        // Sorted keys put the children of one parent side by side. With 5 nodes so far, keys
        // (3,7), (2,9), (3,4) become nodes 5 for (2,9), 6 for (3,4) and 7 for (3,7), and node 3
        // gets the range 6 to 8.
        if (first_child_[parent] == kNoNode) first_child_[parent] = node_count();
        child_end_[parent] = node_count() + 1;
        nodes.add(key, node_count());
        parent_.push_back(parent);
        last_.push_back(static_cast<std::uint32_t>(key));
        first_child_.push_back(kNoNode);
        child_end_.push_back(kNoNode);
    }
    return nodes;
}

std::vector<EXTENSION_COUNT> CSequenceSearch::frequent_extensions(std::uint64_t count) {
    // The next ids of the windows, gathered node by node: a node's windows are then one run, in
    // which a counter per id counts each extension without a table of every distinct one (on a
    // large text, millions of rare ones). `run_end[n]` first counts node n's windows, then
    // becomes where the run of node n begins, and while the ids are placed, where it ends. White
    // space, which follows nearly every word, is only counted per node.
    const std::uint32_t level_size = node_count() - level_begin_;
    std::vector<std::uint32_t> spaces(level_size, 0);
    std::vector<std::uint32_t> run_end(level_size + 1, 0);
    for (const WINDOW& window : windows_) {
        const std::uint32_t next = text_.ids[window.start + length_];
        if (next == 0) ++spaces[window.node - level_begin_];
        else if (next != kRecordEnd) ++run_end[window.node - level_begin_ + 1];
    }
    // Counts of 2, 0 and 3 make run_end 0, 2, 2, 5 here, the beginnings; placing the ids turns it
    // into 2, 2, 5, 5, the ends.
    for (std::uint32_t n = 1; n <= level_size; ++n) run_end[n] += run_end[n - 1];
    std::vector<std::uint32_t> next_ids(run_end[level_size]);
    for (const WINDOW& window : windows_) {
        const std::uint32_t next = text_.ids[window.start + length_];
        if (next != 0 && next != kRecordEnd) next_ids[run_end[window.node - level_begin_]++] = next;
    }
    std::vector<EXTENSION_COUNT> frequent;
    std::uint32_t run_begin = 0;
    for (std::uint32_t n = 0; n < level_size; ++n) {
        // The key with id 0 is the smallest of its node, so pushing it first and sorting only what
        // follows keeps the whole result ascending.
        if (spaces[n] > count) frequent.push_back({extension_key(level_begin_ + n, 0), spaces[n]});
        const auto run = std::span(next_ids).subspan(run_begin, run_end[n] - run_begin);
        run_begin = run_end[n];
        for (const std::uint32_t id : run) ++counters_[id];
        const std::size_t found = frequent.size();
        for (const std::uint32_t id : run) {
            if (counters_[id] > count) frequent.push_back({extension_key(level_begin_ + n, id), counters_[id]});
            // Zeroing at the first occurrence keeps a repeated id from being reported twice and
            // leaves the shared counters clear for the next node. With count 2, the run 5, 9, 5, 5
            // reports id 5 once, with 3.
            counters_[id] = 0;
        }
        std::sort(frequent.begin() + static_cast<std::ptrdiff_t>(found), frequent.end(),
                  [](const EXTENSION_COUNT& a, const EXTENSION_COUNT& b) { return a.key < b.key; });
    }
    return frequent;
}

// Walks the tree depth first with its own stack, giving each sequence before its extensions and
// siblings by ascending id. Children are pushed last to first so that the smallest id is popped
// first.
std::vector<std::uint32_t> CSequenceSearch::sequence_order() const {
    std::vector<std::uint32_t> order;
    order.reserve(node_count());
    std::vector<std::uint32_t> pending;
    for (std::uint32_t node = first_level_end_; node-- > 0;) pending.push_back(node);
    while (!pending.empty()) {
        const std::uint32_t node = pending.back();
        pending.pop_back();
        order.push_back(node);
        const auto [first, end] = children(node);
        if (first == kNoNode) continue;
        for (std::uint32_t child = end; child-- > first;) pending.push_back(child);
    }
    return order;
}

std::vector<std::uint32_t> CSequenceSearch::suffix_nodes() const {
    // The node extending `node` by `id`, found among its children, which are in id order.
    const auto child = [this](std::uint32_t node, std::uint32_t id) {
        const auto [first, end] = node == kNoNode ? std::pair{0u, first_level_end_} : children(node);
        if (first == kNoNode) return kNoNode;
        const auto begin = last_.begin() + first;
        const auto found = std::lower_bound(begin, last_.begin() + end, id);
        return found != last_.begin() + end && *found == id ? static_cast<std::uint32_t>(found - last_.begin())
                                                             : kNoNode;
    };
    // kEmpty stands for the empty sequence, the suffix of a sequence of one id or of an id and a
    // white space.
    constexpr std::uint32_t kEmpty = kNoNode - 1;
    std::vector<std::uint32_t> suffix(node_count(), kEmpty);
    // Parents have lower numbers than their children, so suffix[parent] is final when a node needs
    // it.
    for (std::uint32_t node = 0; node < node_count(); ++node) {
        const std::uint32_t parent = parent_[node];
        if (parent == kNoNode) continue;
        const std::uint32_t id = last_[node];
        if (parent_[parent] == kNoNode) {
            suffix[node] = id == 0 ? kEmpty : child(kNoNode, id);
        } else if (suffix[parent] == kEmpty) {
            // After an id and a white space the suffix starts afresh: for the ids 5, 0, 8 it is
            // the first-level node of 8. A second white space has no suffix node.
            suffix[node] = id == 0 ? kNoNode : child(kNoNode, id);
        } else {
            // A missing suffix has to be passed on here, since child would take kNoNode as a
            // request for the first level.
            suffix[node] = suffix[parent] == kNoNode ? kNoNode : child(suffix[parent], id);
        }
    }
    for (std::uint32_t& node : suffix) {
        if (node == kEmpty) node = kNoNode;
    }
    return suffix;
}

}  // namespace qelt
