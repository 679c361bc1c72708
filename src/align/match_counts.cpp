/*
 * Counts how strongly a source's dictionary hits show up in a target's word ids, and remembers the
 * counts for the pairs that can match. The constructor indexes the targets by the words that begin
 * some hit. The first request about a source turns that index into its own sorted candidate list.
 * A count request then finds the target's place through a cached window over that list, answers 0
 * when it has none, and runs the matcher only for a listed pair not yet counted, or on each
 * request when the source has too many candidates.
 */
#include "align/match_counts.h"

#include <algorithm>

namespace qelt {
namespace {

// Marks a listed pair whose count is still to be worked out, so a stored count must stay below it.
constexpr std::uint16_t kNotCounted = 0xFFFF;
// A source whose first words stand in more targets than an eighth of them, or than this (a very
// common word), is counted afresh on every request rather than given a list as long as the
// document: the lists of all sources stay within a few bytes per lattice row and column.
constexpr std::size_t kMaxListed = 4096;

// The sum is taken in 32 bits and capped, so 0xFFFF plus 1 stays 0xFFFF instead of wrapping to 0.
std::uint16_t saturated_sum(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, std::uint32_t{a} + b));
}

// One hit found at target positions first to last, both inclusive. Its size adds both sides: a
// span of 2 matched at positions 5 to 7 gives 2 + 3 = 5.
struct DICTIONARY_MATCH {
    std::uint64_t span = 0;
    std::uint64_t last = 0;
    std::uint64_t first = 0;

    std::uint64_t size() const { return span + (last - first + 1); }
};

class CMatchFinder {
public:
    CMatchFinder(const std::vector<DICTIONARY_HIT>& hits, std::u32string_view target) : hits_(hits), target_(target) {}

    // Collects every match, then takes them greedily from the largest down, dropping those that
    // overlap one already taken. Matches of size 4 at 0..1, 2 at 1..1 and 2 at 3..3 total 6, since
    // the second overlaps the first.
    std::uint64_t count() {
        for (std::size_t i = 0; i < target_.size(); ++i) {
            if (begins_a_hit(target_[i])) match_hits_from(i, i);
        }
        if (matches_.empty()) return 0;
        if (matches_.size() == 1) return matches_.front().size();
        // Stability settles equal sizes by the order found: earlier start first, then the shorter
        // run of target ids.
        std::stable_sort(matches_.begin(), matches_.end(),
                         [](const DICTIONARY_MATCH& a, const DICTIONARY_MATCH& b) { return a.size() > b.size(); });
        std::vector<bool> dropped(matches_.size(), false);
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < matches_.size(); ++i) {
            if (dropped[i]) continue;
            total += matches_[i].size();
            for (std::size_t j = i + 1; j < matches_.size(); ++j) {
                if (matches_[j].first <= matches_[i].last && matches_[j].last >= matches_[i].first) dropped[j] = true;
            }
        }
        return total;
    }

private:
    // Most target words begin no hit; telling so by first ids alone spares the whole-string search.
    bool begins_a_hit(char32_t id) const {
        // Empty id strings sort first and count as below every id, so front() is never called on
        // one.
        const auto it = std::partition_point(hits_.begin(), hits_.end(),
                                             [id](const DICTIONARY_HIT& hit) { return hit.ids.empty() || hit.ids.front() < id; });
        return it != hits_.end() && it->ids.front() == id;
    }

    // Every hit equal to the prefix that ends at `position` is a match from `start`; a longer hit
    // that begins with the prefix makes the prefix grow by the next target id.
    void match_hits_from(std::size_t start, std::size_t position) {
        prefix_.push_back(target_[position]);
        auto it = std::lower_bound(hits_.begin(), hits_.end(), prefix_,
                                   [](const DICTIONARY_HIT& hit, const std::u32string& key) { return hit.ids < key; });
        // Hits sharing the prefix are adjacent. Those equal to it come first and each gives a
        // match, even when only their spans differ; the first longer one recurses once, which
        // covers all the longer ones, so the loop ends there.
        for (; it != hits_.end() && it->ids.starts_with(prefix_); ++it) {
            if (it->ids.size() == prefix_.size()) {
                matches_.push_back({it->span, position, start});
                continue;
            }
            if (position + 1 < target_.size()) match_hits_from(start, position + 1);
            break;
        }
        prefix_.pop_back();
    }

    const std::vector<DICTIONARY_HIT>& hits_;
    std::u32string_view target_;
    std::u32string prefix_;
    std::vector<DICTIONARY_MATCH> matches_;
};

}  // namespace

// The hits must be sorted by ids, because the matcher finds them by binary search.
std::uint64_t count_dictionary_matches(const std::vector<DICTIONARY_HIT>& hits, std::u32string_view target_ids) {
    if (hits.empty()) return 0;
    return CMatchFinder(hits, target_ids).count();
}

// candidates_ is sized from the member hits_, which is declared before it and so already holds the
// moved list.
CMatchCounts::CMatchCounts(std::vector<const std::vector<DICTIONARY_HIT>*> hits, std::vector<std::u32string_view> targets)
    : hits_(std::move(hits)), targets_(std::move(targets)), candidates_(hits_.size()) {
    for (const std::vector<DICTIONARY_HIT>* source_hits : hits_) {
        for (const DICTIONARY_HIT& hit : *source_hits) {
            if (!hit.ids.empty()) holders_.try_emplace(hit.ids.front());
        }
    }
    for (std::size_t t = 0; t < targets_.size(); ++t) {
        for (const char32_t id : targets_[t]) {
            const auto found = holders_.find(id);
            if (found == holders_.end()) continue;
            std::vector<HOLDER>& holders = found->second;
            // Targets are visited in ascending order, so looking at the last holder is enough to
            // keep one entry per target.
            if (holders.empty() || holders.back().target != t) holders.push_back({static_cast<std::uint32_t>(t), 0});
            holders.back().positions = saturated_sum(holders.back().positions, 1);
        }
    }
}

void CMatchCounts::list_candidates(std::size_t source) {
    CANDIDATES& candidates = candidates_[source];
    candidates.listed = true;
    std::vector<HOLDER> listed;
    const DICTIONARY_HIT* previous = nullptr;
    for (const DICTIONARY_HIT& hit : *hits_[source]) {
        // Hits are in id order: those sharing a first word follow each other.
        if (hit.ids.empty() || (previous != nullptr && previous->ids.front() == hit.ids.front())) continue;
        previous = &hit;
        const std::vector<HOLDER>& holders = holders_.at(hit.ids.front());
        listed.insert(listed.end(), holders.begin(), holders.end());
        // The size is tested before merging, so a target holding two first words counts twice. The
        // limit is 64 for 80 targets, 1000 for 8000 and 4096 for 100000.
        if (listed.size() > std::clamp<std::size_t>(targets_.size() / 8, 64, kMaxListed)) {
            candidates.too_many = true;
            return;
        }
    }
    std::sort(listed.begin(), listed.end(), [](const HOLDER& a, const HOLDER& b) { return a.target < b.target; });
    for (const HOLDER& holder : listed) {
        if (!candidates.targets.empty() && candidates.targets.back() == holder.target) {
            candidates.positions.back() = saturated_sum(candidates.positions.back(), holder.positions);
            continue;
        }
        candidates.targets.push_back(holder.target);
        candidates.positions.push_back(holder.positions);
    }
    candidates.counts.assign(candidates.targets.size(), kNotCounted);
}

// The returned pointers lead into candidates_, which is never resized after construction. A source
// without hits gives empty lists.
CMatchCounts::STARTS CMatchCounts::starts(std::size_t source) {
    CANDIDATES& candidates = candidates_[source];
    if (!candidates.listed && !hits_[source]->empty()) list_candidates(source);
    return {candidates.too_many, &candidates.targets, &candidates.positions};
}

// The source must be listed already. The reference holds only until another source and block take
// the same slot: source 0 and source 4 share one for block 0.
const CMatchCounts::WINDOW& CMatchCounts::window(std::size_t source, std::size_t block) {
    const std::size_t size = std::tuple_size_v<decltype(WINDOW::places)>;
    // Neighbouring sources and blocks take different windows.
    WINDOW& spread = windows_[(source * 4 + block) % windows_.size()];
    if (spread.source == source && spread.block == block) return spread;
    spread.source = source;
    spread.block = block;
    spread.places.fill(-1);
    const std::vector<std::uint32_t>& targets = candidates_[source].targets;
    auto it = std::lower_bound(targets.begin(), targets.end(), block * size);
    for (; it != targets.end() && *it < (block + 1) * size; ++it)
        spread.places[*it - block * size] = static_cast<std::int32_t>(it - targets.begin());
    return spread;
}

std::uint64_t CMatchCounts::count(std::size_t source, std::size_t target) {
    const std::vector<DICTIONARY_HIT>& hits = *hits_[source];
    if (hits.empty()) return 0;
    CANDIDATES& candidates = candidates_[source];
    if (!candidates.listed) list_candidates(source);
    if (candidates.too_many) return count_dictionary_matches(hits, targets_[target]);
    const std::size_t size = std::tuple_size_v<decltype(WINDOW::places)>;
    // With 1024 places to a block, target 2050 is place 2 of block 2.
    const std::int32_t place = window(source, target / size).places[target % size];
    if (place < 0) return 0;
    std::uint16_t& known = candidates.counts[static_cast<std::size_t>(place)];
    if (known != kNotCounted) return known;
    const std::uint64_t count = count_dictionary_matches(hits, targets_[target]);
    // A count of 0xFFFF or more is returned but not stored, so it is worked out again on each
    // request.
    if (count < kNotCounted) known = static_cast<std::uint16_t>(count);
    return count;
}

}  // namespace qelt
