#include "align/sentence_aligner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "align/sparse_lattice.h"
#include "text/word_ids.h"

namespace qelt {
namespace {

constexpr double kVariance = 6.8;

enum MOVE : std::uint16_t {
    MOVE_NONE = 0,
    MOVE_INSERT = 2,        // 0:1
    MOVE_DELETE = 3,        // 1:0
    MOVE_ONE_TO_ONE = 4,    // 1:1
    MOVE_ONE_TO_TWO = 5,    // 1:2
    MOVE_TWO_TO_ONE = 6,    // 2:1
    MOVE_TWO_TO_TWO = 7,    // 2:2
};

// The cost the length formula gives for a standardised length difference z. The normal
// distribution is the approximation 26.2.17 of Abramowitz and Stegun, in exactly this order.
double raw_cost_of_z(double z) {
    const double t = 1.0 / (1.0 + 0.2316419 * z);
    const double p = 1.0 - 0.3989423 * std::exp(-z * z / 2.0) * t *
                               (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    const double pd = 2.0 * (1.0 - p);
    return pd > 0.0 ? -std::log(pd) : std::numeric_limits<double>::infinity();
}

struct COST_PEAK {
    double z = 0.0;
    double cost = 0.0;
};

// Beyond some z the approximation rounds the probability to exactly 1; charging a fixed small
// cost there would make wildly different lengths cheaper than merely different ones, so every z
// from the formula's largest value on costs that value.
COST_PEAK find_cost_peak() {
    COST_PEAK peak;
    for (double z = 7.5; z < 9.0; z += 1e-5) {
        const double cost = raw_cost_of_z(z);
        if (std::isfinite(cost) && cost > peak.cost) peak = {z, cost};
    }
    return peak;
}

double cost_of_z(double z) {
    static const COST_PEAK peak = find_cost_peak();
    if (z >= peak.z) return peak.cost;
    const double cost = raw_cost_of_z(z);
    return std::isfinite(cost) ? cost : peak.cost;
}

struct ALIGN_SOURCE {
    std::string_view text;
    std::vector<DICTIONARY_HIT> hits;
    std::uint64_t words = 0;
};

struct ALIGN_TARGET {
    std::string_view text;
    std::u32string ids;
};

struct SEARCH_NODE {
    double cost = 0.0;
    std::int32_t source = 0;
    std::int32_t target = 0;
};

// A binary heap ordered by cost alone; its exact push and pop decide between chains of equal cost,
// so the alignment of ties stays the same from run to run.
class CSearchHeap {
public:
    bool empty() const { return nodes_.empty(); }
    const SEARCH_NODE& top() const { return nodes_.front(); }

    void push(const SEARCH_NODE& node) {
        nodes_.push_back(node);
        std::size_t hole = nodes_.size() - 1;
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 2;
            if (!(nodes_[parent].cost > node.cost)) break;
            nodes_[hole] = nodes_[parent];
            hole = parent;
        }
        nodes_[hole] = node;
    }

    SEARCH_NODE pop() {
        const SEARCH_NODE top_node = nodes_.front();
        const SEARCH_NODE last = nodes_.back();
        nodes_.pop_back();
        if (nodes_.empty()) return top_node;
        const std::size_t size = nodes_.size();
        std::size_t hole = 0;
        for (;;) {
            const std::size_t left = 2 * hole + 1;
            if (left >= size) break;
            const std::size_t right = left + 1;
            const std::size_t child = (right < size && !(nodes_[right].cost > nodes_[left].cost)) ? right : left;
            nodes_[hole] = nodes_[child];
            hole = child;
        }
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 2;
            if (!(nodes_[parent].cost > last.cost)) break;
            nodes_[hole] = nodes_[parent];
            hole = parent;
        }
        nodes_[hole] = last;
        return top_node;
    }

private:
    std::vector<SEARCH_NODE> nodes_;
};

bool hit_less(const DICTIONARY_HIT& a, const DICTIONARY_HIT& b) {
    if (a.ids != b.ids) return a.ids < b.ids;
    return a.span < b.span;
}

struct DICTIONARY_MATCH {
    std::uint64_t span = 0;
    std::uint64_t last = 0;
    std::uint64_t first = 0;

    std::uint64_t size() const { return span + (last - first + 1); }
};

class CMatchFinder {
public:
    CMatchFinder(const std::vector<DICTIONARY_HIT>& hits, std::u32string_view target) : hits_(hits), target_(target) {}

    std::uint64_t count() {
        for (std::size_t i = 0; i < target_.size(); ++i) {
            if (begins_a_hit(target_[i])) match_hits_from(i, i);
        }
        if (matches_.empty()) return 0;
        if (matches_.size() == 1) return matches_.front().size();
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

class CSentenceAligner {
public:
    CSentenceAligner(bool allow_merge, bool allow_two_to_two, const DICTIONARY_LOOKUP& lookup)
        : lookup_(lookup),
          use_dictionary_(static_cast<bool>(lookup)),
          allow_merge_(allow_merge),
          allow_two_to_two_(allow_merge && allow_two_to_two) {}

    bool prepare(const std::vector<SENTENCE_ROW>& rows);
    bool search();
    std::uint64_t read_path(std::vector<ALIGNED_PAIR>& pairs) const;

private:
    LATTICE_CELL cell(std::int32_t a, std::int32_t b) const {
        return lattice_->get(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b + 1));
    }
    void expand(std::int32_t a, std::int32_t b, double cost);
    void reach(std::int32_t a, std::int32_t b, double cost, MOVE move);
    double bead_cost(MOVE move, std::int32_t a, std::int32_t b) const;
    double cost(std::int64_t l1, std::int64_t l2, std::uint64_t matched, std::uint64_t size) const;
    std::uint64_t matches(std::int32_t a, std::int32_t b) const;
    std::int64_t source_length(std::int32_t a) const { return static_cast<std::int64_t>(sources_[a].text.size()); }
    std::int64_t target_length(std::int32_t b) const { return static_cast<std::int64_t>(targets_[b].text.size()); }

    const DICTIONARY_LOOKUP& lookup_;
    const bool use_dictionary_;
    const bool allow_merge_;
    const bool allow_two_to_two_;
    std::vector<ALIGN_SOURCE> sources_;
    std::vector<ALIGN_TARGET> targets_;
    double length_ratio_ = 1.0;
    std::optional<CSparseLattice> lattice_;
    // The dictionary evidence of a source and a target, counted once although every bead around
    // the pair asks for it.
    static constexpr std::uint16_t kUnknownMatches = 0xFFFF;
    mutable std::optional<CBandRows<std::uint16_t>> match_counts_;
    CSearchHeap heap_;
};

bool CSentenceAligner::prepare(const std::vector<SENTENCE_ROW>& rows) {
    // Far larger inputs than any document are refused before any memory is taken for them.
    if (rows.empty() || rows.size() >= (std::uint64_t{1} << 23)) return false;
    CDynamicVocabulyTable words;
    std::uint64_t target_total = 0;
    targets_.reserve(rows.size());
    for (const SENTENCE_ROW& row : rows) {
        ALIGN_TARGET target{row.target, {}};
        if (use_dictionary_) text_to_word_ids(row.target, target.ids, words, true);
        target_total += row.target.size();
        targets_.push_back(std::move(target));
    }
    std::uint64_t source_total = 0;
    std::vector<DICTIONARY_SPAN> spans;
    std::u32string ids;
    sources_.reserve(rows.size());
    for (const SENTENCE_ROW& row : rows) {
        ALIGN_SOURCE source{row.source, {}, 0};
        if (use_dictionary_) {
            spans.clear();
            source.words = lookup_(row.source, spans);
            for (const DICTIONARY_SPAN& span : spans) {
                if (span.last < span.first || text_to_word_ids(span.translation, ids, words, false) == 0) continue;
                source.hits.push_back({ids, span.last - span.first + 1});
            }
            std::sort(source.hits.begin(), source.hits.end(), hit_less);
        }
        source_total += row.source.size();
        sources_.push_back(std::move(source));
    }
    if (source_total == 0 || target_total == 0) return false;
    length_ratio_ = static_cast<double>(target_total) / static_cast<double>(source_total);
    lattice_.emplace(rows.size() + 1, rows.size() + 1);
    if (use_dictionary_) match_counts_.emplace(rows.size(), rows.size(), kUnknownMatches);
    return true;
}

double CSentenceAligner::cost(std::int64_t l1, std::int64_t l2, std::uint64_t matched, std::uint64_t size) const {
    if (!use_dictionary_) return gale_church_cost(length_ratio_, l1, l2);
    double coverage = 0.0;
    if (matched != 0 && size != 0)
        coverage = std::min(1.0, static_cast<double>(matched) / static_cast<double>(size));
    return gale_church_cost_with_dictionary(length_ratio_, l1, l2, coverage);
}

std::uint64_t CSentenceAligner::matches(std::int32_t a, std::int32_t b) const {
    if (sources_[a].hits.empty()) return 0;
    std::uint16_t& known = match_counts_->at(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    if (known != kUnknownMatches) return known;
    const std::uint64_t count = CMatchFinder(sources_[a].hits, targets_[b].ids).count();
    if (count < kUnknownMatches) known = static_cast<std::uint16_t>(count);
    return count;
}

double CSentenceAligner::bead_cost(MOVE move, std::int32_t a, std::int32_t b) const {
    const auto ids = [this](std::int32_t t) { return static_cast<std::uint64_t>(targets_[t].ids.size()); };
    const auto words = [this](std::int32_t s) { return sources_[s].words; };
    const bool dictionary = use_dictionary_;
    switch (move) {
    case MOVE_INSERT:
        return cost(0, target_length(b), 0, 0);
    case MOVE_DELETE:
        return cost(source_length(a), 0, 0, 0);
    case MOVE_ONE_TO_ONE:
        if (sources_[a].text == targets_[b].text) return 0.0;
        return cost(source_length(a), target_length(b), dictionary ? matches(a, b) : 0,
                    dictionary ? ids(b) + words(a) : 0);
    case MOVE_ONE_TO_TWO:
        return cost(source_length(a), target_length(b) + target_length(b - 1),
                    dictionary ? matches(a, b) + matches(a, b - 1) : 0,
                    dictionary ? ids(b) + 2 * words(a) + ids(b - 1) : 0);
    case MOVE_TWO_TO_ONE:
        return cost(source_length(a) + source_length(a - 1), target_length(b),
                    dictionary ? matches(a, b) + matches(a - 1, b) : 0,
                    dictionary ? words(a) + 2 * ids(b) + words(a - 1) : 0);
    case MOVE_TWO_TO_TWO:
        return cost(source_length(a - 1) + source_length(a), target_length(b - 1) + target_length(b),
                    dictionary ? matches(a - 1, b - 1) + matches(a, b - 1) + matches(a - 1, b) + matches(a, b) : 0,
                    dictionary ? 2 * (ids(b - 1) + ids(b) + words(a - 1) + words(a)) : 0);
    case MOVE_NONE:
        break;
    }
    return 0.0;
}

void CSentenceAligner::reach(std::int32_t a, std::int32_t b, double cost, MOVE move) {
    const LATTICE_CELL reached = cell(a, b);
    if (reached.move != MOVE_NONE && !(cost < reached.cost)) return;
    lattice_->set(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b + 1), {cost, move});
    heap_.push({cost, a, b});
}

void CSentenceAligner::expand(std::int32_t a, std::int32_t b, double cost) {
    if (b >= 0) reach(a, b - 1, cost + bead_cost(MOVE_INSERT, a, b), MOVE_INSERT);
    if (a >= 0) reach(a - 1, b, cost + bead_cost(MOVE_DELETE, a, b), MOVE_DELETE);
    if (a >= 0 && b >= 0) reach(a - 1, b - 1, cost + bead_cost(MOVE_ONE_TO_ONE, a, b), MOVE_ONE_TO_ONE);
    if (allow_merge_ && a >= 0 && b >= 1) reach(a - 1, b - 2, cost + bead_cost(MOVE_ONE_TO_TWO, a, b), MOVE_ONE_TO_TWO);
    if (allow_merge_ && a >= 1 && b >= 0) reach(a - 2, b - 1, cost + bead_cost(MOVE_TWO_TO_ONE, a, b), MOVE_TWO_TO_ONE);
    if (allow_two_to_two_ && a >= 1 && b >= 1)
        reach(a - 2, b - 2, cost + bead_cost(MOVE_TWO_TO_TWO, a, b), MOVE_TWO_TO_TWO);
}

// Best-first from the end of both lists to their start; only the nodes the search reaches get a cell.
bool CSentenceAligner::search() {
    const auto last = static_cast<std::int32_t>(sources_.size()) - 1;
    SEARCH_NODE current{0.0, last, last};
    for (;;) {
        const LATTICE_CELL reached = cell(current.source, current.target);
        const bool stale = reached.move != MOVE_NONE && reached.cost < current.cost;
        if (!stale) expand(current.source, current.target, current.cost);
        if (heap_.empty()) return false;
        if (heap_.top().source == -1 && heap_.top().target == -1) return true;
        current = heap_.pop();
    }
}

std::uint64_t CSentenceAligner::read_path(std::vector<ALIGNED_PAIR>& pairs) const {
    pairs.clear();
    pairs.reserve(sources_.size());
    const auto last = static_cast<std::int32_t>(sources_.size()) - 1;
    std::int32_t d = -1;
    std::int32_t i = -1;
    while (d != last || i != last) {
        const std::uint16_t move = cell(d, i).move;
        std::int32_t sources = 0;
        std::int32_t targets = 0;
        switch (move) {
        case MOVE_INSERT: targets = 1; break;
        case MOVE_DELETE: sources = 1; break;
        case MOVE_ONE_TO_ONE: sources = targets = 1; break;
        case MOVE_ONE_TO_TWO: sources = 1; targets = 2; break;
        case MOVE_TWO_TO_ONE: sources = 2; targets = 1; break;
        case MOVE_TWO_TO_TWO: sources = targets = 2; break;
        default: return 0;
        }
        if (d + sources > last || i + targets > last) return 0;
        ALIGNED_PAIR pair;
        if (sources != 0) pair.source_first = d + 1, pair.source_last = d + sources;
        if (targets != 0) pair.target_first = i + 1, pair.target_last = i + targets;
        pairs.push_back(pair);
        d += sources;
        i += targets;
    }
    return pairs.size();
}

}  // namespace

double gale_church_cost(double c, std::int64_t l1, std::int64_t l2) {
    if (l1 <= 0 && l2 <= 0) return 0.0;
    const double mean = (static_cast<double>(l1) + static_cast<double>(l2) / c) / 2.0;
    const double z = std::fabs(c * static_cast<double>(l1) - static_cast<double>(l2)) / std::sqrt(kVariance * mean);
    return cost_of_z(z);
}

double gale_church_cost_with_dictionary(double c, std::int64_t l1, std::int64_t l2, double x) {
    if (l1 <= 0 && l2 <= 0) return 0.0;
    const double e = c * static_cast<double>(l1);
    const double target = static_cast<double>(l2);
    const double d = std::fabs(e - target);
    const double deviation = (std::max(e, target) - d) * (1.0 - x) + d;
    const double z =
        deviation / std::sqrt(kVariance * (static_cast<double>(l1) + static_cast<double>(l2) / c) / 2.0);
    return cost_of_z(z);
}

std::uint64_t count_dictionary_matches(const std::vector<DICTIONARY_HIT>& hits, std::u32string_view target_ids) {
    if (hits.empty()) return 0;
    return CMatchFinder(hits, target_ids).count();
}

std::uint64_t align_sentences(std::vector<ALIGNED_PAIR>& pairs, const std::vector<SENTENCE_ROW>& rows,
                              bool allow_merge, bool allow_two_to_two, const DICTIONARY_LOOKUP& lookup) {
    try {
        CSentenceAligner aligner(allow_merge, allow_two_to_two, lookup);
        if (aligner.prepare(rows) && aligner.search()) {
            const std::uint64_t count = aligner.read_path(pairs);
            if (count != 0) return count;
        }
    } catch (const std::bad_alloc&) {
        // The caller keeps its records as they were.
    }
    pairs.clear();
    return 0;
}

}  // namespace qelt
