#include "wordtools/related_candidates.h"

#include <algorithm>

#include "wordtools/key_table.h"

namespace qelt {
namespace {

// The candidates' sequences as a tree of ids: every prefix of a candidate is a node, the root 0
// the empty sequence.
class CSequenceTree {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    explicit CSequenceTree(const std::vector<PHRASE_CANDIDATE>& candidates) {
        for (std::uint32_t c = 0; c < candidates.size(); ++c) {
            std::uint32_t node = 0;
            for (const char32_t id : candidates[c].ids) {
                std::uint32_t& next = children_[key(node, id)];
                if (next == 0) {
                    next = static_cast<std::uint32_t>(candidate_of_.size());
                    candidate_of_.push_back(kNone);
                }
                node = next;
            }
            candidate_of_[node] = c;
        }
    }

    // The node of the sequence `node` followed by `id`, or kNone.
    std::uint32_t child(std::uint32_t node, char32_t id) const {
        const std::uint32_t* next = children_.find(key(node, id));
        return next != nullptr ? *next : kNone;
    }
    // The candidate whose sequence the node is, or kNone.
    std::uint32_t candidate_of(std::uint32_t node) const { return candidate_of_[node]; }

private:
    static std::uint64_t key(std::uint32_t node, char32_t id) {
        return (static_cast<std::uint64_t>(node) << 32) | static_cast<std::uint32_t>(id);
    }

    CKeyTable<std::uint32_t> children_;
    std::vector<std::uint32_t> candidate_of_{kNone};
};

}  // namespace

CHeldCandidates::CHeldCandidates(const std::vector<PHRASE_CANDIDATE>& candidates) {
    const CSequenceTree tree(candidates);
    lengths_.reserve(candidates.size());
    sets_.reserve(candidates.size());
    // A run met again (as in runs of one token) is taken once: seen[c] names the candidate whose
    // runs last gave c.
    std::vector<std::uint32_t> seen(candidates.size(), CSequenceTree::kNone);
    std::vector<std::uint32_t> held;
    for (std::uint32_t c = 0; c < candidates.size(); ++c) {
        const std::u32string& ids = candidates[c].ids;
        lengths_.push_back(static_cast<std::uint32_t>(ids.size()));
        held.clear();
        // Every run of the ids but the whole that the tree knows, by where it starts.
        for (std::size_t start = 0; start < ids.size(); ++start) {
            std::uint32_t node = 0;
            const std::size_t end = start == 0 ? ids.size() - 1 : ids.size();
            for (std::size_t i = start; i < end; ++i) {
                node = tree.child(node, ids[i]);
                if (node == CSequenceTree::kNone) break;
                const std::uint32_t run = tree.candidate_of(node);
                if (run == CSequenceTree::kNone || seen[run] == c) continue;
                seen[run] = c;
                held.push_back(run);
            }
        }
        keep_held(held, candidates.size());
    }
}

void CHeldCandidates::keep_held(const std::vector<std::uint32_t>& held, std::size_t candidates) {
    const std::size_t words = (candidates + 63) / 64;
    if (words * 2 <= held.size()) {
        sets_.push_back({true, bits_.size(), bits_.size() + words});
        bits_.resize(bits_.size() + words, 0);
        for (const std::uint32_t c : held) bits_[sets_.back().begin + c / 64] |= std::uint64_t{1} << (c % 64);
        return;
    }
    sets_.push_back({false, indices_.size(), indices_.size() + held.size()});
    indices_.insert(indices_.end(), held.begin(), held.end());
    std::sort(indices_.begin() + static_cast<std::ptrdiff_t>(sets_.back().begin), indices_.end());
}

bool CHeldCandidates::holds(std::uint32_t longer, std::uint32_t shorter) const {
    const HELD_SET& set = sets_[longer];
    if (set.bits) return (bits_[set.begin + shorter / 64] >> (shorter % 64) & 1) != 0;
    const auto begin = indices_.begin() + static_cast<std::ptrdiff_t>(set.begin);
    return std::binary_search(begin, indices_.begin() + static_cast<std::ptrdiff_t>(set.end), shorter);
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
