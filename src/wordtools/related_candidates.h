#pragma once
// The related lists of phrase pairing: of candidates that hold one another as a run of ids, a
// list keeps one. Whether two candidates hold one another is looked up in a table built once per
// side, so that texts made of long runs of one token, whose candidates nearly all hold others,
// cost no search through the ids for each pair.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wordtools/phrase_extraction.h"

namespace qelt {

// For each candidate of one side, the shorter candidates that stand in its ids as a run.
class CHeldCandidates {
public:
    explicit CHeldCandidates(const std::vector<PHRASE_CANDIDATE>& candidates);

    // Whether one of the two candidates is shorter than the other and a run of its ids.
    bool related(std::uint32_t a, std::uint32_t b) const;
    std::size_t length(std::uint32_t candidate) const { return lengths_[candidate]; }

private:
    // Where the candidates one candidate holds are kept: a bit for every candidate when that takes
    // less room than their indices, which texts of runs of one token give, else their indices.
    struct HELD_SET {
        bool bits;
        std::size_t begin;
        std::size_t end;
    };

    void keep_held(const std::vector<std::uint32_t>& held, std::size_t candidates);
    bool holds(std::uint32_t longer, std::uint32_t shorter) const;

    std::vector<std::uint32_t> lengths_;
    std::vector<HELD_SET> sets_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint64_t> bits_;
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
