#pragma once
// The dictionary evidence of the (source, target) pairs of one alignment, counted when first asked.
// A match can only begin at a target word that begins one of the source's dictionary translations,
// so each source lists the few targets holding such a word; every other pair counts 0 at once,
// and only listed pairs keep a count. The lattice asks about a few sources at a time, each against
// target after target, so the list of such a source is spread out over a block of targets, where
// finding a target's place takes no search.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "align/sentence_aligner.h"

namespace qelt {

class CMatchCounts {
public:
    // One hit list per source (ordered as count_dictionary_matches takes it) and one id string per
    // target; both must outlive the counts.
    CMatchCounts(std::vector<const std::vector<DICTIONARY_HIT>*> hits, std::vector<std::u32string_view> targets);

    // count_dictionary_matches of the source's hits in the target's ids.
    std::uint64_t count(std::size_t source, std::size_t target);

    // The targets in which a match of the source can begin, in order, each with the number of its
    // positions that begin one of the source's hits (up to 0xFFFF); `unlisted` when there are too
    // many such targets to list.
    struct STARTS {
        bool unlisted = false;
        const std::vector<std::uint32_t>* targets = nullptr;
        const std::vector<std::uint16_t>* positions = nullptr;
    };
    STARTS starts(std::size_t source);

private:
    struct CANDIDATES {
        bool listed = false;
        bool too_many = false;
        std::vector<std::uint32_t> targets;
        std::vector<std::uint16_t> positions;
        std::vector<std::uint16_t> counts;
    };
    // A target holding a word, and how many times.
    struct HOLDER {
        std::uint32_t target = 0;
        std::uint16_t positions = 0;
    };

    // Where the source's list holds each target of one block: its index, or -1.
    struct WINDOW {
        std::size_t source = SIZE_MAX;
        std::size_t block = 0;
        std::array<std::int32_t, 1024> places;
    };

    void list_candidates(std::size_t source);
    const WINDOW& window(std::size_t source, std::size_t block);

    std::vector<const std::vector<DICTIONARY_HIT>*> hits_;
    std::vector<std::u32string_view> targets_;
    // The targets holding each word that begins some hit, in target order.
    std::unordered_map<char32_t, std::vector<HOLDER>> holders_;
    std::vector<CANDIDATES> candidates_;
    std::array<WINDOW, 16> windows_;
};

}  // namespace qelt
