#include "wordtools/related_candidates.h"

#include <algorithm>

#include "wordtools/key_table.h"

namespace qelt {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The candidates' sequences as a tree of ids: every prefix of a candidate is a node, node 0 the
// empty sequence; a node is made after its parent.
class CSequenceTree {
public:
    explicit CSequenceTree(const std::vector<PHRASE_CANDIDATE>& candidates) {
        node_of_.reserve(candidates.size());
        for (const PHRASE_CANDIDATE& candidate : candidates) {
            std::uint32_t node = 0;
            for (const char32_t id : candidate.ids) {
                std::uint32_t& next = children_[key(node, id)];
                if (next == 0) {
                    next = static_cast<std::uint32_t>(parents_.size());
                    parents_.push_back(node);
                }
                node = next;
            }
            node_of_.push_back(node);
        }
    }

    std::uint32_t node_count() const { return static_cast<std::uint32_t>(parents_.size()); }
    std::uint32_t parent(std::uint32_t node) const { return parents_[node]; }
    std::uint32_t node_of(std::uint32_t candidate) const { return node_of_[candidate]; }

    // The node of the sequence `node` followed by `id`, or kNone.
    std::uint32_t child(std::uint32_t node, char32_t id) const {
        const std::uint32_t* next = children_.find(key(node, id));
        return next != nullptr ? *next : kNone;
    }

private:
    static std::uint64_t key(std::uint32_t node, char32_t id) {
        return (static_cast<std::uint64_t>(node) << 32) | static_cast<std::uint32_t>(id);
    }

    CKeyTable<std::uint32_t> children_;
    std::vector<std::uint32_t> parents_{kNone};
    std::vector<std::uint32_t> node_of_;
};

// The nodes numbered in a depth-first order, each with the size of its subtree. Parents come
// before their children, so sizes add up from the last node back and each child takes the next
// free numbers inside its parent's range.
struct TREE_NUMBERS {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> size;

    explicit TREE_NUMBERS(const CSequenceTree& tree) : first(tree.node_count(), 0), size(tree.node_count(), 1) {
        for (std::uint32_t node = tree.node_count(); node-- > 1;) size[tree.parent(node)] += size[node];
        std::vector<std::uint32_t> next_free(tree.node_count(), 1);
        for (std::uint32_t node = 1; node < tree.node_count(); ++node) {
            const std::uint32_t parent = tree.parent(node);
            first[node] = next_free[parent];
            next_free[parent] += size[node];
            next_free[node] = first[node] + 1;
        }
    }
};

}  // namespace

CHeldCandidates::CHeldCandidates(const std::vector<PHRASE_CANDIDATE>& candidates) {
    const CSequenceTree tree(candidates);
    const TREE_NUMBERS numbers(tree);
    lengths_.reserve(candidates.size());
    subtrees_.reserve(candidates.size());
    reached_starts_.reserve(candidates.size() + 1);
    reached_starts_.push_back(0);
    std::vector<SUBTREE> reached;
    for (std::uint32_t c = 0; c < candidates.size(); ++c) {
        const std::u32string& ids = candidates[c].ids;
        lengths_.push_back(static_cast<std::uint32_t>(ids.size()));
        const std::uint32_t own = tree.node_of(c);
        subtrees_.push_back({numbers.first[own], numbers.size[own]});
        reached.clear();
        for (std::size_t start = 0; start < ids.size(); ++start) {
            std::uint32_t node = 0;
            for (std::size_t i = start; i < ids.size(); ++i) {
                const std::uint32_t next = tree.child(node, ids[i]);
                if (next == kNone) break;
                node = next;
            }
            if (node != 0) reached.push_back({numbers.first[node], numbers.size[node]});
        }
        keep_deepest(reached);
        reached_starts_.push_back(reached_.size());
    }
}

void CHeldCandidates::keep_deepest(std::vector<SUBTREE>& reached) {
    std::sort(reached.begin(), reached.end(), [](const SUBTREE& a, const SUBTREE& b) { return a.first < b.first; });
    // The nodes below a node follow it in the numbering, so a node lies on the way to another
    // one reached exactly when the next one reached is below it; it then adds nothing. Runs of
    // one token reach a chain of such nodes.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        if (i + 1 < reached.size() && reached[i + 1].first - reached[i].first < reached[i].size) continue;
        reached_.push_back(reached[i].first);
    }
}

bool CHeldCandidates::holds(std::uint32_t longer, std::uint32_t shorter) const {
    // A run of the longer one is a prefix of one of its suffixes, so the shorter one's node lies
    // on the way to where that suffix leads: that place is in the shorter one's subtree.
    const SUBTREE& below = subtrees_[shorter];
    const auto end = reached_.begin() + static_cast<std::ptrdiff_t>(reached_starts_[longer + 1]);
    const auto place =
        std::lower_bound(reached_.begin() + static_cast<std::ptrdiff_t>(reached_starts_[longer]), end, below.first);
    return place != end && *place - below.first < below.size;
}

bool CHeldCandidates::related(std::uint32_t a, std::uint32_t b) const {
    if (lengths_[a] < lengths_[b]) return holds(b, a);
    if (lengths_[b] < lengths_[a]) return holds(a, b);
    return false;
}

void add_related(std::vector<RELATED>& related, const CHeldCandidates& held, double score, std::uint32_t candidate) {
    for (RELATED& entry : related) {
        if (!held.related(entry.candidate, candidate)) continue;
        const double h = entry.length < held.length(candidate) ? score + 0.02 : score - 0.02;
        if (h > entry.score) entry = {score, held.length(candidate), candidate};
        return;
    }
    related.push_back({score, held.length(candidate), candidate});
}

}  // namespace qelt
