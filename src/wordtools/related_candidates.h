#pragma once
// The related lists of phrase pairing: of candidates that hold one another as a run of ids, a
// list keeps one. Whether two candidates hold one another is looked up in a structure built once
// per side, so that texts made of long runs of one token, whose candidates nearly all hold
// others, cost no search through the ids for each pair.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wordtools/phrase_extraction.h"

namespace qelt {

// The candidates of one side as a tree of their id sequences, with, for each candidate, how far
// each of its suffixes leads down the tree: a shorter candidate is a run of a longer one exactly
// when it lies on the way to one of those places.
class CHeldCandidates {
public:
    explicit CHeldCandidates(const std::vector<PHRASE_CANDIDATE>& candidates);

    // Whether one of the two candidates is shorter than the other and a run of its ids.
    bool related(std::uint32_t a, std::uint32_t b) const;
    std::size_t length(std::uint32_t candidate) const { return lengths_[candidate]; }

private:
    // A node as its number in depth-first order and the size of its subtree, so that the nodes
    // below it (itself included) are the numbers from `first` to `first + size`.
    struct SUBTREE {
        std::uint32_t first;
        std::uint32_t size;
    };

    // Appends to reached_ the numbers of the nodes reached that are not on the way to another.
    void keep_deepest(std::vector<SUBTREE>& reached);
    bool holds(std::uint32_t longer, std::uint32_t shorter) const;

    std::vector<std::uint32_t> lengths_;
    std::vector<SUBTREE> subtrees_;
    // The places the suffixes of candidate c reach, by number, ascending, none on the way to
    // another: reached_[reached_starts_[c]] to reached_[reached_starts_[c + 1]].
    std::vector<std::size_t> reached_starts_;
    std::vector<std::uint32_t> reached_;
};

// A candidate of the other side in a related list: its score, the length of its ids, its index.
struct RELATED {
    double score;
    std::size_t length;
    std::uint32_t candidate;
};

// Among sequences that contain one another only one stays: the longer one when it scores at
// least nearly as well, the shorter one when it scores clearly better. The first entry related to
// the candidate decides; a candidate related to none is appended.
void add_related(std::vector<RELATED>& related, const CHeldCandidates& held, double score, std::uint32_t candidate);

}  // namespace qelt
