#pragma once
// The two searches behind align_sentences, for the tests that hold one against the other and the
// benchmark that tells how a chain was found.

#include <cstdint>
#include <vector>

#include "align/sentence_aligner.h"

namespace qelt {

enum class LATTICE_SEARCH {
    SWEEP_FIRST,  // the row sweep, and the heap search when the sweep cannot tell the heap's choice
    HEAP_ONLY,    // the best-first search over a heap alone
};

struct LATTICE_SEARCH_REPORT {
    bool heap = false;               // the heap search gave the pairs
    std::uint64_t swept_nodes = 0;   // nodes whose costs the sweep kept
    std::uint64_t heap_expansions = 0;  // nodes the heap search expanded, for ties or for all
};

// align_sentences with the search chosen and reported.
std::uint64_t align_sentences_by(LATTICE_SEARCH search, LATTICE_SEARCH_REPORT& report, std::vector<ALIGNED_PAIR>& pairs,
                                 const std::vector<SENTENCE_ROW>& rows, bool allow_merge, bool allow_two_to_two,
                                 const DICTIONARY_LOOKUP& lookup, const CTaskProgress* progress = nullptr,
                                 const ALIGN_ADVANCE& advanced = {}, CAlignerMemory* memory = nullptr);

}  // namespace qelt
