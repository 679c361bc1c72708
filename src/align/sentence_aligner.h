#pragma once
// Pairs the sentences of a text with the sentences of its translation by their lengths (and,
// optionally, by the dictionary translations they share), keeping both orders. The aligner is a
// pure computation over views: it owns its working memory for one call, or borrows the memory of
// earlier calls, and returns row ranges.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CTaskProgress;

// One input row: the source list of the aligner is every row's source in order, the target list
// every row's target; either may be empty.
struct SENTENCE_ROW {
    std::string_view source;
    std::string_view target;
};

// One bead, in text order: inclusive row ranges of each side, -1 for a side without sentences.
struct ALIGNED_PAIR {
    std::int32_t source_first = -1;
    std::int32_t source_last = -1;
    std::int32_t target_first = -1;
    std::int32_t target_last = -1;

    friend bool operator==(const ALIGNED_PAIR&, const ALIGNED_PAIR&) = default;
};

// A run of a source sentence's word positions (white space between words holds a position of its
// own) that a dictionary entry covers, with the entry's translation.
struct DICTIONARY_SPAN {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::string_view translation;
};

// Fills the spans of one source sentence and returns its number of words; empty means no dictionary.
using DICTIONARY_LOOKUP = std::function<std::uint64_t(std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans)>;

// Told now and then how far an alignment got: `done` of `total` steps (sentences read, lattice rows
// swept); a run may end before `done` reaches `total`.
using ALIGN_ADVANCE = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct ALIGNER_ROWS;

// The largest part of an alignment's working memory (the cost rows of the lattice), kept from one
// alignment to the next. A task's thread frees into an allocator arena that gives large freed runs
// back to the kernel, so each alignment of a large region on a new task would have its pages
// faulted in afresh; alignments that share this memory reuse them. One alignment at a time.
class CAlignerMemory {
public:
    CAlignerMemory();
    ~CAlignerMemory();
    CAlignerMemory(const CAlignerMemory&) = delete;
    CAlignerMemory& operator=(const CAlignerMemory&) = delete;

    ALIGNER_ROWS& rows() { return *rows_; }

private:
    std::unique_ptr<ALIGNER_ROWS> rows_;
};

// Aligns the rows into `pairs` (replaced) and returns their number; 0 when there is nothing to align
// on either side, the working memory cannot be had or `progress` asked to stop, and the pairs are
// then empty. Beads 1:2 and 2:1 only with `allow_merge`, 2:2 only with both flags. With `memory`
// the cost rows stay there for the next alignment; the pairs are the same either way.
std::uint64_t align_sentences(std::vector<ALIGNED_PAIR>& pairs, const std::vector<SENTENCE_ROW>& rows,
                              bool allow_merge, bool allow_two_to_two, const DICTIONARY_LOOKUP& lookup,
                              const CTaskProgress* progress = nullptr, const ALIGN_ADVANCE& advanced = {},
                              CAlignerMemory* memory = nullptr);

// The cost of a bead whose sides have l1 and l2 bytes, at the target-to-source length ratio c:
// minus the log of the two-sided probability of so large a length difference. Never above the
// formula's largest value, which it keeps for every larger difference.
double gale_church_cost(double c, std::int64_t l1, std::int64_t l2);
// The same when dictionary coverage x (0 to 1) is known: a bead without shared translations is
// charged as if its lengths differed by the larger length, full coverage by the plain difference.
double gale_church_cost_with_dictionary(double c, std::int64_t l1, std::int64_t l2, double x);

// The word ids of one dictionary translation, found in the targets of the call, and the length of
// the source span it translates.
struct DICTIONARY_HIT {
    std::u32string ids;
    std::uint64_t span = 0;
};

// The size of the dictionary evidence that a source sentence (its hits in id order) finds in a
// target's word ids: every occurrence of every hit, larger matches first, overlaps counted once.
std::uint64_t count_dictionary_matches(const std::vector<DICTIONARY_HIT>& hits, std::u32string_view target_ids);

}  // namespace qelt
