#include "align/sentence_aligner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>

#include "align/length_costs.h"
#include "align/match_counts.h"
#include "align/sentence_aligner_search.h"
#include "align/sparse_lattice.h"
#include "base/task_runner.h"
#include "textcore/word_ids.h"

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

// The length deviation of a bead with dictionary coverage x, which falls as x grows, and the
// variance it is measured against.
double dictionary_deviation(double c, std::int64_t l1, std::int64_t l2, double x) {
    const double e = c * static_cast<double>(l1);
    const double target = static_cast<double>(l2);
    const double d = std::fabs(e - target);
    return (std::max(e, target) - d) * (1.0 - x) + d;
}

double bead_variance(double c, std::int64_t l1, std::int64_t l2) {
    return kVariance * (static_cast<double>(l1) + static_cast<double>(l2) / c) / 2.0;
}

double dictionary_z(double c, std::int64_t l1, std::int64_t l2, double x) {
    return dictionary_deviation(c, l1, l2, x) / std::sqrt(bead_variance(c, l1, l2));
}

// Lowers `least` to the z of a bead when that is below it; most beads are told apart without a root.
void lower_to_z(double& least, double c, std::int64_t l1, std::int64_t l2, double x) {
    const double deviation = dictionary_deviation(c, l1, l2, x);
    const double variance = bead_variance(c, l1, l2);
    if (deviation * deviation >= least * least * variance) return;
    least = std::min(least, deviation / std::sqrt(variance));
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

// A bead by its shape: the move code, and how many sources and targets it takes.
struct BEAD_SHAPE {
    MOVE move;
    std::int32_t sources;
    std::int32_t targets;
};

// In the order of the move codes, which is the order in which the heap search tries them.
constexpr BEAD_SHAPE kBeadShapes[] = {
    {MOVE_INSERT, 0, 1},     {MOVE_DELETE, 1, 0},     {MOVE_ONE_TO_ONE, 1, 1},
    {MOVE_ONE_TO_TWO, 1, 2}, {MOVE_TWO_TO_ONE, 2, 1}, {MOVE_TWO_TO_TWO, 2, 2},
};

constexpr double kUnreached = std::numeric_limits<double>::infinity();
constexpr std::int64_t kNoTarget = std::numeric_limits<std::int64_t>::max();

// The accumulated costs a sweep keeps of one lattice row (one source position): the run of target
// positions from `first` on; every other node of the row reads as unreached.
struct COST_ROW {
    std::int64_t first = 0;
    std::vector<double> costs;

    std::int64_t last() const { return first + static_cast<std::int64_t>(costs.size()) - 1; }
    double at(std::int64_t b) const {
        if (b < first || b > last()) return kUnreached;
        return costs[static_cast<std::size_t>(b - first)];
    }
};

}  // namespace

// The cost rows of the sweeps from the start and from the goal.
struct ALIGNER_ROWS {
    std::vector<COST_ROW> start;
    std::vector<COST_ROW> goal;
};

CAlignerMemory::CAlignerMemory() : rows_(std::make_unique<ALIGNER_ROWS>()) {}
CAlignerMemory::~CAlignerMemory() = default;

namespace {

// One pass over the lattice rows. From the start, a node's cost is the cheapest chain from the start
// to it; from the goal, the cheapest chain from it to the goal. A row keeps the nodes whose cost
// plus `estimate` is at most `limit`, or, with a `beam` above 0, those within `beam` positions of the
// row's cheapest node. The estimate of a node is its cost from the goal in `goal_costs` but at most
// `goal_cap`, which every node missing there costs more than (none without `goal_costs`), or the
// floor of its sources when that is more.
struct SWEEP {
    bool from_start = true;
    double limit = kUnreached;
    std::int64_t beam = 0;
    const std::vector<COST_ROW>* goal_costs = nullptr;
    double goal_cap = 0.0;
    // When not empty, the floor under what aligning the sources up to a costs, at a + 1.
    const std::vector<double>* source_floors = nullptr;
};

// Where a walk back from the goal ended: at the start, at a node whose cheapest predecessors tie,
// or nowhere (no predecessor gives the node's cost).
enum class WALK_END { START, TIED, LOST };

struct TIED_NODE {
    std::int64_t a = 0;
    std::int64_t b = 0;
    double cost = 0.0;  // the tied predecessors' cost
};

// Appends the pair of the bead that takes `sources` and `targets` sentences after the node (a, b).
void append_pair(std::vector<ALIGNED_PAIR>& pairs, std::int64_t a, std::int64_t b, std::int32_t sources,
                 std::int32_t targets) {
    ALIGNED_PAIR pair;
    if (sources != 0) {
        pair.source_first = static_cast<std::int32_t>(a + 1);
        pair.source_last = static_cast<std::int32_t>(a + sources);
    }
    if (targets != 0) {
        pair.target_first = static_cast<std::int32_t>(b + 1);
        pair.target_last = static_cast<std::int32_t>(b + targets);
    }
    pairs.push_back(pair);
}

// The least standardised difference that a bead without dictionary coverage can have when its
// source side has l1 bytes, over the byte counts its target side can have.
class CLeastDifferences {
public:
    CLeastDifferences(double c, std::vector<std::int64_t> lengths) : c_(c), lengths_(std::move(lengths)) {
        std::sort(lengths_.begin(), lengths_.end());
        lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
    }

    double operator()(std::int64_t l1) {
        const auto [known, added] = least_.try_emplace(l1, kUnreached);
        if (!added) return known->second;
        for (const std::int64_t l2 : lengths_) lower_to_z(known->second, c_, l1, l2, 0.0);
        return known->second;
    }

private:
    double c_;
    std::vector<std::int64_t> lengths_;
    std::unordered_map<std::int64_t, double> least_;
};

// The z of the beads holding one source sentence that a floor takes: of those that hold only it,
// and, halved with the other source, of those that hold it and a neighbour.
struct LEAST_Z {
    double alone = kUnreached;
    double shared = kUnreached;
};

class CSentenceAligner {
public:
    CSentenceAligner(bool allow_merge, bool allow_two_to_two, const DICTIONARY_LOOKUP& lookup,
                     const CTaskProgress* progress, const ALIGN_ADVANCE& advanced, CAlignerMemory* memory)
        : shared_rows_(memory != nullptr),
          rows_(memory != nullptr ? memory->rows().start : own_rows_.start),
          goal_rows_(memory != nullptr ? memory->rows().goal : own_rows_.goal),
          lookup_(lookup),
          progress_(progress),
          advanced_(advanced),
          use_dictionary_(static_cast<bool>(lookup)),
          allow_merge_(allow_merge),
          allow_two_to_two_(allow_merge && allow_two_to_two) {}

    bool prepare(const std::vector<SENTENCE_ROW>& rows);
    bool sweep(std::vector<ALIGNED_PAIR>& pairs, std::uint64_t& kept_nodes);
    bool search(double settle_up_to = kUnreached);
    std::uint64_t read_path(std::vector<ALIGNED_PAIR>& pairs) const;
    std::uint64_t expansions() const { return expansions_; }
    // Whether the task asked to stop at one of the checks so far; the work then ended unfinished.
    bool stopped() const { return stopped_; }

private:
    // Checked once per lattice row or sentence and every few thousand heap entries, so that a stop
    // request ends even a region of many thousand sentences within a fraction of a second.
    bool stopping() {
        stopped_ = stopped_ || (progress_ != nullptr && progress_->stop_requested());
        return stopped_;
    }
    // One sentence read or one lattice row swept; told every few hundred.
    void step() {
        ++steps_done_;
        if (advanced_ && steps_done_ % 256 == 0) advanced_(steps_done_, steps_total_);
    }
    std::int64_t last() const { return static_cast<std::int64_t>(sources_.size()) - 1; }
    bool allowed(MOVE move) const {
        if (move == MOVE_ONE_TO_TWO || move == MOVE_TWO_TO_ONE) return allow_merge_;
        return move != MOVE_TWO_TO_TWO || allow_two_to_two_;
    }
    bool some_bead_may_cost_below_zero() const;
    std::vector<double> source_floors();
    void lower_by_matches_alone(std::int64_t i, LEAST_Z& least);
    void lower_by_matches_shared(std::int64_t i, std::int64_t other, double& least);
    double coverage_bound(std::uint64_t matched, std::uint64_t size) const {
        if (matched == 0 || size == 0) return 0.0;
        return std::min(1.0, static_cast<double>(matched) / static_cast<double>(size));
    }
    void sweep_rows(const SWEEP& sweep, std::vector<COST_ROW>& rows);
    void sweep_row(std::int64_t a, const SWEEP& sweep, std::vector<COST_ROW>& rows);
    void keep_row(std::int64_t a, std::int64_t begin, const SWEEP& sweep, std::vector<COST_ROW>& rows);
    WALK_END walk_back(std::vector<ALIGNED_PAIR>& pairs, double limit, TIED_NODE& tie);
    bool append_path(std::vector<ALIGNED_PAIR>& pairs, std::int32_t d, std::int32_t i) const;
    COST_ROW& row(std::int64_t a) { return rows_[static_cast<std::size_t>(a + 1)]; }
    // Rows no longer needed are given back, unless a later alignment is to reuse them.
    void release(std::vector<COST_ROW>& rows) const {
        if (!shared_rows_) rows = {};
    }

    LATTICE_CELL cell(std::int32_t a, std::int32_t b) const {
        return lattice_->get(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b + 1));
    }
    void expand(std::int32_t a, std::int32_t b, double cost);
    void reach(std::int32_t a, std::int32_t b, double cost, MOVE move);
    double bead_cost(MOVE move, std::int64_t a, std::int64_t b);
    double cost(std::int64_t l1, std::int64_t l2, std::uint64_t matched, std::uint64_t size);
    std::uint64_t matches(std::int64_t a, std::int64_t b) {
        return match_counts_->count(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    }
    std::uint64_t words(std::int64_t a) const { return sources_[a].words; }
    std::uint64_t ids(std::int64_t b) const { return static_cast<std::uint64_t>(targets_[b].ids.size()); }
    std::int64_t source_length(std::int64_t a) const { return static_cast<std::int64_t>(sources_[a].text.size()); }
    std::int64_t target_length(std::int64_t b) const { return static_cast<std::int64_t>(targets_[b].text.size()); }

    ALIGNER_ROWS own_rows_;
    const bool shared_rows_;
    std::vector<COST_ROW>& rows_;
    std::vector<COST_ROW>& goal_rows_;
    const DICTIONARY_LOOKUP& lookup_;
    const CTaskProgress* progress_;
    const ALIGN_ADVANCE& advanced_;
    bool stopped_ = false;
    std::uint64_t steps_done_ = 0;
    // The sources read, then three sweeps over the lattice rows.
    std::uint64_t steps_total_ = 0;
    const bool use_dictionary_;
    const bool allow_merge_;
    const bool allow_two_to_two_;
    std::vector<ALIGN_SOURCE> sources_;
    std::vector<ALIGN_TARGET> targets_;
    double length_ratio_ = 1.0;
    std::optional<CLengthCosts> length_costs_;
    std::optional<CMatchCounts> match_counts_;
    std::vector<double> scratch_;
    std::optional<CSparseLattice> lattice_;
    CSearchHeap heap_;
    SEARCH_NODE current_;
    bool current_pending_ = false;
    std::uint64_t expansions_ = 0;
};

bool CSentenceAligner::prepare(const std::vector<SENTENCE_ROW>& rows) {
    // Far larger inputs than any document are refused before any memory is taken for them.
    if (rows.empty() || rows.size() >= (std::uint64_t{1} << 23)) return false;
    steps_total_ = rows.size() + 3 * (rows.size() + 1);
    CDynamicVocabulyTable word_table;
    std::uint64_t target_total = 0;
    targets_.reserve(rows.size());
    for (const SENTENCE_ROW& row : rows) {
        if (stopping()) return false;
        ALIGN_TARGET target{row.target, {}};
        if (use_dictionary_) text_to_word_ids(row.target, target.ids, word_table, true);
        target_total += row.target.size();
        targets_.push_back(std::move(target));
    }
    std::uint64_t source_total = 0;
    std::vector<DICTIONARY_SPAN> spans;
    std::u32string span_ids;
    sources_.reserve(rows.size());
    for (const SENTENCE_ROW& row : rows) {
        ALIGN_SOURCE source{row.source, {}, 0};
        if (stopping()) return false;
        step();
        if (use_dictionary_) {
            spans.clear();
            source.words = lookup_(row.source, spans);
            for (const DICTIONARY_SPAN& span : spans) {
                if (span.last < span.first || text_to_word_ids(span.translation, span_ids, word_table, false) == 0)
                    continue;
                source.hits.push_back({span_ids, span.last - span.first + 1});
            }
            std::sort(source.hits.begin(), source.hits.end(), hit_less);
        }
        source_total += row.source.size();
        sources_.push_back(std::move(source));
    }
    if (source_total == 0 || target_total == 0) return false;
    length_ratio_ = static_cast<double>(target_total) / static_cast<double>(source_total);
    std::int64_t longest_source = 0;
    std::int64_t longest_target = 0;
    for (std::int64_t i = 0; i <= last(); ++i) {
        longest_source = std::max(longest_source, source_length(i) + (i > 0 ? source_length(i - 1) : 0));
        longest_target = std::max(longest_target, target_length(i) + (i > 0 ? target_length(i - 1) : 0));
    }
    // A short text asks for few costs: its table is no larger than its lattice.
    const auto nodes = static_cast<std::int64_t>(rows.size() + 1) * static_cast<std::int64_t>(rows.size() + 1);
    length_costs_.emplace(length_ratio_, use_dictionary_, longest_source, longest_target, 4 * nodes);
    if (use_dictionary_) {
        std::vector<const std::vector<DICTIONARY_HIT>*> hits;
        std::vector<std::u32string_view> target_ids;
        for (const ALIGN_SOURCE& source : sources_) hits.push_back(&source.hits);
        for (const ALIGN_TARGET& target : targets_) target_ids.push_back(target.ids);
        match_counts_.emplace(std::move(hits), std::move(target_ids));
    }
    return true;
}

double CSentenceAligner::cost(std::int64_t l1, std::int64_t l2, std::uint64_t matched, std::uint64_t size) {
    if (matched == 0 || size == 0) return (*length_costs_)(l1, l2);
    const double coverage = std::min(1.0, static_cast<double>(matched) / static_cast<double>(size));
    return gale_church_cost_with_dictionary(length_ratio_, l1, l2, coverage);
}

double CSentenceAligner::bead_cost(MOVE move, std::int64_t a, std::int64_t b) {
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

// The normal approximation dips a hair below 0 where a bead's lengths keep the ratio exactly (the
// deviation is never below the plain difference, so coverage cannot make it dip elsewhere). Such a
// dip only touches lengths with c * l1 within a rounding of l2, so the nearest lengths tell.
bool CSentenceAligner::some_bead_may_cost_below_zero() const {
    std::set<std::int64_t> source_sides;
    std::set<std::int64_t> target_sides;
    for (std::int64_t i = 0; i <= last(); ++i) {
        source_sides.insert(source_length(i));
        target_sides.insert(target_length(i));
        if (allow_merge_ && i > 0) {
            source_sides.insert(source_length(i) + source_length(i - 1));
            target_sides.insert(target_length(i) + target_length(i - 1));
        }
    }
    const auto plain_cost = [this](std::int64_t l1, std::int64_t l2) {
        return use_dictionary_ ? gale_church_cost_with_dictionary(length_ratio_, l1, l2, 1.0)
                               : gale_church_cost(length_ratio_, l1, l2);
    };
    for (const std::int64_t l1 : source_sides) {
        const double expected = length_ratio_ * static_cast<double>(l1);
        for (const double l2 : {std::floor(expected), std::ceil(expected)}) {
            if (target_sides.contains(static_cast<std::int64_t>(l2)) && plain_cost(l1, static_cast<std::int64_t>(l2)) < 0.0)
                return true;
        }
    }
    // A lone sentence's cost grows with its length; the shortest ones cost least.
    const auto shortest = [](const std::set<std::int64_t>& sides) {
        const auto found = sides.upper_bound(0);
        return found == sides.end() ? std::int64_t{0} : *found;
    };
    return plain_cost(shortest(source_sides), 0) < 0.0 || plain_cost(0, shortest(target_sides)) < 0.0;
}

// With the dictionary, a bead without shared translations costs much more than the same bead with
// them, and a source shares translations with few targets. So the cheapest bead that can hold a
// source sentence, whatever its targets, costs about what its bead in the best chain costs: summed
// over the sources still to align, a floor under the cost of the rest of a chain from any node. The
// floor bounds a bead's coverage from above by the target positions where a match can begin times
// the largest match, and its z from below; the cost rises with z (a hair of slack for the
// approximation's wobble).
std::vector<double> CSentenceAligner::source_floors() {
    std::vector<std::int64_t> singles;
    std::vector<std::int64_t> pairs;
    std::unordered_set<std::string_view> target_texts;
    for (std::int64_t j = 0; j <= last(); ++j) {
        singles.push_back(target_length(j));
        if (j > 0) pairs.push_back(target_length(j) + target_length(j - 1));
        target_texts.insert(targets_[j].text);
    }
    CLeastDifferences against_one(length_ratio_, std::move(singles));
    CLeastDifferences against_two(length_ratio_, std::move(pairs));
    // The least z of the beads holding sources i and i + 1, at i.
    std::vector<double> least_shared(sources_.size(), kUnreached);
    for (std::int64_t i = 0; allow_merge_ && i < last(); ++i) {
        if (stopping()) return {};
        const std::int64_t length = source_length(i) + source_length(i + 1);
        double& least = least_shared[static_cast<std::size_t>(i)];
        least = against_one(length);
        if (allow_two_to_two_) least = std::min(least, against_two(length));
        lower_by_matches_shared(i, i + 1, least);
    }
    std::vector<double> floors(sources_.size() + 1, 0.0);
    for (std::int64_t i = 0; i <= last(); ++i) {
        if (stopping()) return floors;
        const std::int64_t length = source_length(i);
        double floor = 0.0;
        // An identical target makes a free bead; an empty source costs nothing on its own.
        if (!target_texts.contains(sources_[i].text) && length > 0) {
            LEAST_Z least;
            least.alone = std::min(dictionary_z(length_ratio_, length, 0, 0.0), against_one(length));
            if (allow_merge_) least.alone = std::min(least.alone, against_two(length));
            lower_by_matches_alone(i, least);
            if (i > 0) least.shared = least_shared[static_cast<std::size_t>(i - 1)];
            least.shared = std::min(least.shared, least_shared[static_cast<std::size_t>(i)]);
            floor = std::max(0.0, std::min(cost_of_z(least.alone), cost_of_z(least.shared) / 2.0) - 1e-5);
        }
        floors[static_cast<std::size_t>(i + 1)] = floors[static_cast<std::size_t>(i)] + floor;
    }
    return floors;
}

std::uint64_t largest_match(const std::vector<DICTIONARY_HIT>& hits) {
    std::uint64_t largest = 0;
    for (const DICTIONARY_HIT& hit : hits) largest = std::max<std::uint64_t>(largest, hit.span + hit.ids.size());
    return largest;
}

// Where the source's matches can begin in a target, or 0.
std::uint64_t match_starts(const CMatchCounts::STARTS& starts, std::int64_t target) {
    const std::vector<std::uint32_t>& targets = *starts.targets;
    const auto found = std::lower_bound(targets.begin(), targets.end(), static_cast<std::uint32_t>(target));
    if (found == targets.end() || *found != target) return 0;
    return (*starts.positions)[static_cast<std::size_t>(found - targets.begin())];
}

// Beads 1:1 and 1:2 with targets where a match of source i can begin.
void CSentenceAligner::lower_by_matches_alone(std::int64_t i, LEAST_Z& least) {
    const CMatchCounts::STARTS starts = match_counts_->starts(static_cast<std::size_t>(i));
    if (starts.unlisted) {
        least.alone = 0.0;
        return;
    }
    const std::vector<std::uint32_t>& targets = *starts.targets;
    const std::uint64_t largest = largest_match(sources_[i].hits);
    const std::int64_t length = source_length(i);
    const auto two_targets = [&](std::int64_t b, std::uint64_t matched) {
        const double x = coverage_bound(matched, ids(b) + 2 * words(i) + ids(b - 1));
        lower_to_z(least.alone, length_ratio_, length, target_length(b) + target_length(b - 1), x);
    };
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const std::int64_t b = targets[k];
        const std::uint64_t here = (*starts.positions)[k] * largest;
        lower_to_z(least.alone, length_ratio_, length, target_length(b), coverage_bound(here, ids(b) + words(i)));
        if (!allow_merge_) continue;
        const bool before_listed = k > 0 && targets[k - 1] + 1 == targets[k];
        if (b >= 1) two_targets(b, here + (before_listed ? (*starts.positions)[k - 1] * largest : 0));
        // The bead with the next target is that target's own turn when it is listed.
        const bool next_listed = k + 1 < targets.size() && targets[k + 1] == targets[k] + 1;
        if (!next_listed && b + 1 <= last()) two_targets(b + 1, here);
    }
}

// Lowers `least` by the beads 2:1 and 2:2 of sources i and `other` with targets where a match of
// either can begin.
void CSentenceAligner::lower_by_matches_shared(std::int64_t i, std::int64_t other, double& least) {
    const CMatchCounts::STARTS mine = match_counts_->starts(static_cast<std::size_t>(i));
    const CMatchCounts::STARTS theirs = match_counts_->starts(static_cast<std::size_t>(other));
    if (mine.unlisted || theirs.unlisted) {
        least = 0.0;
        return;
    }
    const std::uint64_t my_largest = largest_match(sources_[i].hits);
    const std::uint64_t their_largest = largest_match(sources_[other].hits);
    const std::uint64_t both_words = words(i) + words(other);
    const std::int64_t length = source_length(i) + source_length(other);
    const auto matched = [&](std::int64_t b) {
        return match_starts(mine, b) * my_largest + match_starts(theirs, b) * their_largest;
    };
    const std::vector<std::uint32_t>& my_targets = *mine.targets;
    const std::vector<std::uint32_t>& their_targets = *theirs.targets;
    std::size_t k = 0;
    std::size_t l = 0;
    while (k < my_targets.size() || l < their_targets.size()) {
        const std::int64_t b = std::min<std::int64_t>(k < my_targets.size() ? my_targets[k] : kNoTarget,
                                                      l < their_targets.size() ? their_targets[l] : kNoTarget);
        std::uint64_t here = 0;
        if (k < my_targets.size() && my_targets[k] == b) here += (*mine.positions)[k++] * my_largest;
        if (l < their_targets.size() && their_targets[l] == b) here += (*theirs.positions)[l++] * their_largest;
        lower_to_z(least, length_ratio_, length, target_length(b), coverage_bound(here, both_words + 2 * ids(b)));
        if (!allow_two_to_two_) continue;
        for (const std::int64_t pair_end : {b, b + 1}) {
            if (pair_end < 1 || pair_end > last()) continue;
            const double x = coverage_bound(matched(pair_end) + matched(pair_end - 1),
                                            2 * (ids(pair_end - 1) + ids(pair_end) + both_words));
            lower_to_z(least, length_ratio_, length, target_length(pair_end - 1) + target_length(pair_end), x);
        }
    }
}

// The lattice is acyclic: every bead leads from a row to the same or a lower one, and within a row
// to a lower position. Sweeping the rows from the start's down to the goal's, each node takes the
// cheapest of its predecessors' costs plus the bead's, summed as the heap search sums them, so every
// node the sweep keeps has exactly the heap search's cost. A sweep in a narrow beam gives the cost
// of some chain. A sweep from the goal, up to half of that, gives every node near the goal its cost
// to the goal, and any other node more than that half; with these estimates (never above a node's
// real cost to the goal, and never falling by more than a bead costs) the sweep from the start
// keeps only nodes whose cost and estimate stay within the chain's cost, which holds every node of
// every cheapest chain, each with its exact cost.
bool CSentenceAligner::sweep(std::vector<ALIGNED_PAIR>& pairs, std::uint64_t& kept_nodes) {
    if (some_bead_may_cost_below_zero()) return false;
    sweep_rows({.beam = 32}, rows_);
    const double chain_cost = row(-1).at(-1);
    if (stopped_ || !std::isfinite(chain_cost)) return false;
    // Rounding of sums in the two directions stays far within this margin.
    const double limit = chain_cost * (1.0 + 1e-7) + 1e-9;
    const double half = chain_cost / 2.0;
    // With the dictionary the sources' floors usually come so close to the cost of the rest of the
    // best chain that a sweep from the goal would cost more than it spares; not when few sources
    // have a floor (sources whose words stand in too many targets have none).
    const std::vector<double> floors = use_dictionary_ ? source_floors() : std::vector<double>{};
    const bool floors_suffice = !floors.empty() && floors.back() >= half;
    if (!floors_suffice) sweep_rows({.from_start = false, .limit = half}, goal_rows_);
    sweep_rows({.limit = limit, .goal_costs = floors_suffice ? nullptr : &goal_rows_, .goal_cap = half,
                .source_floors = floors.empty() ? nullptr : &floors}, rows_);
    if (stopped_) return false;
    kept_nodes = 0;
    for (const COST_ROW& kept : rows_) kept_nodes += kept.costs.size();
    // Goal rows not swept in this run may hold an earlier run's.
    if (!floors_suffice) {
        for (const COST_ROW& kept : goal_rows_) kept_nodes += kept.costs.size();
    }
    release(goal_rows_);
    TIED_NODE tie;
    const WALK_END end = walk_back(pairs, limit, tie);
    if (end != WALK_END::TIED) return end == WALK_END::START;
    // The rest of the walk costs at most the tied predecessors' cost. The heap search, run until it
    // has expanded every entry up to that cost, has settled all of it just as its full run would.
    release(rows_);
    if (!search(tie.cost)) return false;
    return append_path(pairs, static_cast<std::int32_t>(tie.a), static_cast<std::int32_t>(tie.b));
}

void CSentenceAligner::sweep_rows(const SWEEP& sweep, std::vector<COST_ROW>& rows) {
    // Every row reads as unreached; a row keeps the memory it had for the costs it is given now.
    rows.resize(static_cast<std::size_t>(last() + 2));
    for (COST_ROW& kept : rows) {
        kept.first = 0;
        kept.costs.clear();
    }
    for (std::int64_t i = -1; i <= last() && !stopping(); ++i) {
        sweep_row(sweep.from_start ? last() - 1 - i : i, sweep, rows);
        step();
    }
    scratch_ = {};
}

double estimate(const SWEEP& sweep, std::int64_t a, std::int64_t b) {
    const double floor = sweep.source_floors != nullptr ? (*sweep.source_floors)[static_cast<std::size_t>(a + 1)] : 0.0;
    if (sweep.goal_costs == nullptr) return floor;
    return std::max(floor, std::min((*sweep.goal_costs)[static_cast<std::size_t>(a + 1)].at(b), sweep.goal_cap));
}

// From the start, a row's positions run downwards (a 0:1 bead leads to the next lower one); from
// the goal, upwards.
void CSentenceAligner::sweep_row(std::int64_t a, const SWEEP& sweep, std::vector<COST_ROW>& rows) {
    const std::int64_t sign = sweep.from_start ? 1 : -1;
    const std::int64_t origin = sweep.from_start ? last() : -1;
    const auto kept = [&rows](std::int64_t row) -> const COST_ROW& { return rows[static_cast<std::size_t>(row + 1)]; };
    // The positions that beads from the rows swept before reach.
    std::int64_t low = a == origin ? origin : last() + 1;
    std::int64_t high = a == origin ? origin : -2;
    for (const BEAD_SHAPE& bead : kBeadShapes) {
        const std::int64_t from_a = a + sign * bead.sources;
        if (bead.sources == 0 || !allowed(bead.move) || from_a < -1 || from_a > last()) continue;
        const COST_ROW& from = kept(from_a);
        if (from.costs.empty()) continue;
        low = std::min(low, from.first - sign * bead.targets);
        high = std::max(high, from.last() - sign * bead.targets);
    }
    low = std::max<std::int64_t>(low, -1);
    high = std::min(high, last());
    if (low > high) return;
    const std::int64_t begin = sweep.from_start ? high : low;
    const std::int64_t reached_end = sweep.from_start ? low : high;
    // The beam's goal row must reach the goal, through 0:1 beads past the reached positions.
    const bool whole_row = sweep.beam != 0 && a == -1;
    scratch_.clear();
    for (std::int64_t b = begin; b >= -1 && b <= last(); b -= sign) {
        double best = (a == origin && b == origin) ? 0.0 : kUnreached;
        for (const BEAD_SHAPE& bead : kBeadShapes) {
            const std::int64_t from_a = a + sign * bead.sources;
            const std::int64_t from_b = b + sign * bead.targets;
            if (!allowed(bead.move) || from_a < -1 || from_a > last() || from_b < -1 || from_b > last()) continue;
            const double from =
                bead.sources != 0 ? kept(from_a).at(from_b) : scratch_.empty() ? kUnreached : scratch_.back();
            // No bead costs below 0 here, so a neighbour as dear as the best so far cannot beat it.
            if (!(from < best)) continue;
            best = std::min(best, from + (sweep.from_start ? bead_cost(bead.move, from_a, from_b)
                                                           : bead_cost(bead.move, a, b)));
        }
        const std::int64_t past = (reached_end - b) * sign;
        if (past > 0 && !whole_row) {
            if (sweep.beam != 0 ? past > sweep.beam : !(best + estimate(sweep, a, b) <= sweep.limit)) break;
        }
        scratch_.push_back(best);
    }
    keep_row(a, begin, sweep, rows);
}

// Keeps the part of the swept row (scratch_[k] is the position k steps from `begin`) that the sweep
// allows.
void CSentenceAligner::keep_row(std::int64_t a, std::int64_t begin, const SWEEP& sweep, std::vector<COST_ROW>& rows) {
    const std::int64_t step = sweep.from_start ? -1 : 1;
    const auto size = static_cast<std::int64_t>(scratch_.size());
    const auto allowed_at = [&](std::int64_t k) {
        return scratch_[k] + estimate(sweep, a, begin + step * k) <= sweep.limit;
    };
    std::int64_t first = 0;
    std::int64_t end = size - 1;
    if (sweep.beam != 0 && a != -1) {
        // Of equal costs the lowest position: free 0:1 beads over a side's empty tail come first.
        const auto cheapest = static_cast<std::int64_t>(
            std::min_element(scratch_.rbegin(), scratch_.rend()).base() - scratch_.begin() - 1);
        first = std::max<std::int64_t>(0, cheapest - sweep.beam);
        end = std::min(size - 1, cheapest + sweep.beam);
    } else if (sweep.beam == 0) {
        while (first < size && !allowed_at(first)) ++first;
        while (end >= first && !allowed_at(end)) --end;
    }
    COST_ROW& kept = rows[static_cast<std::size_t>(a + 1)];
    kept.costs.clear();
    if (first > end) return;
    if (step > 0) {
        kept.first = begin + first;
        kept.costs.assign(scratch_.begin() + first, scratch_.begin() + end + 1);
    } else {
        kept.first = begin - end;
        kept.costs.assign(scratch_.rbegin() + (size - 1 - end), scratch_.rbegin() + (size - first));
    }
}

// From the goal back to the start, each node's bead is the one the heap search settled on: among
// the predecessors whose cost plus the bead's gives the node's cost exactly, the heap search takes
// its cost first from the one it expanded first, which is the cheapest. Two such predecessors of
// equal cost leave the choice to the heap's inner order; the walk then stops at that node.
WALK_END CSentenceAligner::walk_back(std::vector<ALIGNED_PAIR>& pairs, double limit, TIED_NODE& tie) {
    pairs.clear();
    pairs.reserve(sources_.size());
    std::int64_t a = -1;
    std::int64_t b = -1;
    double here = row(a).at(b);
    while (a != last() || b != last()) {
        const BEAD_SHAPE* chosen = nullptr;
        double chosen_from = 0.0;
        bool tied = false;
        for (const BEAD_SHAPE& bead : kBeadShapes) {
            const std::int64_t from_a = a + bead.sources;
            const std::int64_t from_b = b + bead.targets;
            if (!allowed(bead.move) || from_a > last() || from_b > last()) continue;
            const double from = row(from_a).at(from_b);
            if (!(from <= limit) || from + bead_cost(bead.move, from_a, from_b) != here) continue;
            if (chosen != nullptr && from == chosen_from) tied = true;
            if (chosen == nullptr || from < chosen_from) chosen = &bead, chosen_from = from, tied = false;
        }
        if (chosen == nullptr) return WALK_END::LOST;
        if (tied) {
            tie = {a, b, chosen_from};
            return WALK_END::TIED;
        }
        append_pair(pairs, a, b, chosen->sources, chosen->targets);
        a += chosen->sources;
        b += chosen->targets;
        here = chosen_from;
    }
    return WALK_END::START;
}

void CSentenceAligner::reach(std::int32_t a, std::int32_t b, double cost, MOVE move) {
    const LATTICE_CELL reached = cell(a, b);
    if (reached.move != MOVE_NONE && !(cost < reached.cost)) return;
    lattice_->set(static_cast<std::size_t>(a + 1), static_cast<std::size_t>(b + 1), {cost, move});
    heap_.push({cost, a, b});
}

void CSentenceAligner::expand(std::int32_t a, std::int32_t b, double cost) {
    ++expansions_;
    if (b >= 0) reach(a, b - 1, cost + bead_cost(MOVE_INSERT, a, b), MOVE_INSERT);
    if (a >= 0) reach(a - 1, b, cost + bead_cost(MOVE_DELETE, a, b), MOVE_DELETE);
    if (a >= 0 && b >= 0) reach(a - 1, b - 1, cost + bead_cost(MOVE_ONE_TO_ONE, a, b), MOVE_ONE_TO_ONE);
    if (allow_merge_ && a >= 0 && b >= 1) reach(a - 1, b - 2, cost + bead_cost(MOVE_ONE_TO_TWO, a, b), MOVE_ONE_TO_TWO);
    if (allow_merge_ && a >= 1 && b >= 0) reach(a - 2, b - 1, cost + bead_cost(MOVE_TWO_TO_ONE, a, b), MOVE_TWO_TO_ONE);
    if (allow_two_to_two_ && a >= 1 && b >= 1)
        reach(a - 2, b - 2, cost + bead_cost(MOVE_TWO_TO_TWO, a, b), MOVE_TWO_TO_TWO);
}

// Best-first from the end of both lists to their start; only the nodes the search reaches get a cell.
// The search pauses once the cheapest entry left costs more than `settle_up_to` and a later call
// goes on from there; it ends when the goal is the cheapest entry.
bool CSentenceAligner::search(double settle_up_to) {
    if (!lattice_) {
        lattice_.emplace(sources_.size() + 1, sources_.size() + 1);
        current_ = {0.0, static_cast<std::int32_t>(last()), static_cast<std::int32_t>(last())};
        current_pending_ = true;
    }
    for (std::uint64_t popped = 0;; ++popped) {
        if (popped % 4096 == 0 && stopping()) return false;
        if (current_pending_) {
            const LATTICE_CELL reached = cell(current_.source, current_.target);
            const bool stale = reached.move != MOVE_NONE && reached.cost < current_.cost;
            if (!stale) expand(current_.source, current_.target, current_.cost);
            current_pending_ = false;
        }
        if (heap_.empty()) return false;
        if (heap_.top().source == -1 && heap_.top().target == -1) return true;
        if (heap_.top().cost > settle_up_to) return true;
        current_ = heap_.pop();
        current_pending_ = true;
    }
}

std::uint64_t CSentenceAligner::read_path(std::vector<ALIGNED_PAIR>& pairs) const {
    pairs.clear();
    pairs.reserve(sources_.size());
    return append_path(pairs, -1, -1) ? pairs.size() : 0;
}

// Appends the beads the lattice's moves give from the node (d, i) to the start.
bool CSentenceAligner::append_path(std::vector<ALIGNED_PAIR>& pairs, std::int32_t d, std::int32_t i) const {
    const auto last = static_cast<std::int32_t>(sources_.size()) - 1;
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
        default: return false;
        }
        if (d + sources > last || i + targets > last) return false;
        append_pair(pairs, d, i, sources, targets);
        d += sources;
        i += targets;
    }
    return true;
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
    return cost_of_z(dictionary_z(c, l1, l2, x));
}


std::uint64_t align_sentences_by(LATTICE_SEARCH search, LATTICE_SEARCH_REPORT& report, std::vector<ALIGNED_PAIR>& pairs,
                                 const std::vector<SENTENCE_ROW>& rows, bool allow_merge, bool allow_two_to_two,
                                 const DICTIONARY_LOOKUP& lookup, const CTaskProgress* progress,
                                 const ALIGN_ADVANCE& advanced, CAlignerMemory* memory) {
    report = {};
    try {
        CSentenceAligner aligner(allow_merge, allow_two_to_two, lookup, progress, advanced, memory);
        if (aligner.prepare(rows)) {
            if (search == LATTICE_SEARCH::SWEEP_FIRST && aligner.sweep(pairs, report.swept_nodes)) {
                report.heap_expansions = aligner.expansions();
                return pairs.size();
            }
            // A sweep that stopped on request leaves no search to the heap.
            report.heap = !aligner.stopped();
            const bool found = report.heap && aligner.search();
            report.heap_expansions = aligner.expansions();
            if (found) {
                const std::uint64_t count = aligner.read_path(pairs);
                if (count != 0) return count;
            }
        }
    } catch (const std::bad_alloc&) {
        // The caller keeps its records as they were.
    }
    pairs.clear();
    return 0;
}

std::uint64_t align_sentences(std::vector<ALIGNED_PAIR>& pairs, const std::vector<SENTENCE_ROW>& rows,
                              bool allow_merge, bool allow_two_to_two, const DICTIONARY_LOOKUP& lookup,
                              const CTaskProgress* progress, const ALIGN_ADVANCE& advanced, CAlignerMemory* memory) {
    LATTICE_SEARCH_REPORT report;
    return align_sentences_by(LATTICE_SEARCH::SWEEP_FIRST, report, pairs, rows, allow_merge, allow_two_to_two, lookup,
                              progress, advanced, memory);
}

}  // namespace qelt
