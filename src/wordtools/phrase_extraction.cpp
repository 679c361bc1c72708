#include "wordtools/phrase_extraction.h"

#include <algorithm>

#include "wordtools/key_table.h"
#include "wordtools/related_candidates.h"
#include "wordtools/token_sequences.h"

namespace qelt {
namespace {

using RECORD_LIST = std::vector<std::uint64_t>;

// The first level: the tokens met at least `min_frequency` times, each with an entry per occurrence.
std::vector<bool> first_level(const TOKEN_TEXT& text, const CStringPool& pool, std::uint64_t min_frequency) {
    std::vector<std::uint64_t> counts(pool.size(), 0);
    for (const std::uint32_t id : text.ids) {
        if (id != kRecordEnd && id != 0) ++counts[id];
    }
    std::vector<bool> first(pool.size(), false);
    for (std::uint32_t id = 1; id < counts.size(); ++id)
        first[id] = counts[id] >= min_frequency && may_start_sequence(pool, id);
    return first;
}

// The records a window lies in, as the data source numbers them.
class CWindowRecords {
public:
    explicit CWindowRecords(const TOKEN_TEXT& text) : text_(text), cursor_(text) {}
    std::size_t number(const WINDOW& window) { return cursor_.record_at(window.start); }
    std::uint64_t index(const WINDOW& window) { return text_.record_indices[number(window)]; }

private:
    const TOKEN_TEXT& text_;
    CRecordCursor cursor_;
};

// How many distinct records an extension is met in, and the last of them plus one.
struct RECORD_TALLY {
    std::uint32_t records = 0;
    std::uint32_t last = 0;
};

// Grows the search by the extensions met in more than `min_frequency` records, with their lists.
void grow_candidates(CSequenceSearch& search, std::uint64_t min_frequency, std::vector<RECORD_LIST>& lists) {
    std::vector<std::uint64_t> keys;
    {
        CWindowRecords records(search.text());
        const CKeyTable<RECORD_TALLY> tallies =
            search.tally_extensions<RECORD_TALLY>(min_frequency, [&](RECORD_TALLY& tally, const WINDOW& window) {
                const auto record = static_cast<std::uint32_t>(records.number(window) + 1);
                if (tally.last == record) return;
                tally.last = record;
                ++tally.records;
            });
        tallies.for_each([&](std::uint64_t key, const RECORD_TALLY& tally) {
            if (tally.records > min_frequency) keys.push_back(key);
        });
    }
    lists.resize(search.node_count() + keys.size());
    CWindowRecords records(search.text());
    search.grow(std::move(keys), [&](const WINDOW& window) {
        RECORD_LIST& list = lists[window.node];
        const std::uint64_t index = records.index(window);
        if (list.empty() || list.back() != index) list.push_back(index);
    });
}

// Whether a pair of candidates with record lists of these sizes can score: the shared records
// are at most the smaller list, so the score is at most (smaller / larger)^2, and a pair further
// apart than the square root of 0.105 stays below the least score of 0.1 whatever it shares.
bool sizes_may_score(std::uint64_t a, std::uint64_t b) {
    const double smaller = static_cast<double>(std::min(a, b));
    const double larger = static_cast<double>(std::max(a, b));
    return 21.0 * smaller * smaller >= 2.0 * larger * larger;
}

// The candidates of one side that hold a record, with how often the record stands in each list;
// each record's entries by the sizes of the candidates' lists, so that a query passes over those
// that cannot score against it.
class CRecordIndex {
public:
    explicit CRecordIndex(const std::vector<PHRASE_CANDIDATE>& candidates) : shared_count_(candidates.size(), 0) {
        std::uint64_t record_end = 0;
        for (const PHRASE_CANDIDATE& candidate : candidates) {
            if (!candidate.records.empty()) record_end = std::max(record_end, candidate.records.back() + 1);
        }
        starts_.assign(record_end + 1, 0);
        for_each_run(candidates, [&](std::uint32_t, std::uint64_t record, std::uint32_t) { ++starts_[record + 1]; });
        for (std::size_t r = 0; r < record_end; ++r) starts_[r + 1] += starts_[r];
        entries_.resize(starts_.back());
        std::vector<std::uint64_t> fill(starts_.begin(), starts_.end() - 1);
        for_each_run(candidates, [&](std::uint32_t candidate, std::uint64_t record, std::uint32_t count) {
            entries_[fill[record]++] = {static_cast<std::uint32_t>(candidates[candidate].records.size()), candidate,
                                        count};
        });
        for (std::size_t r = 0; r < record_end; ++r) {
            std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(starts_[r]),
                      entries_.begin() + static_cast<std::ptrdiff_t>(starts_[r + 1]),
                      [](const ENTRY& a, const ENTRY& b) { return a.size < b.size; });
        }
    }

    // The candidates sharing records with the list that may score against it, ascending, with the
    // size of the multiset intersection of their records and the list.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> shared_with(const RECORD_LIST& records) {
        const std::uint64_t size = records.size();
        // A little wider than the sizes that may score; sizes_may_score decides.
        const auto lowest = static_cast<std::uint64_t>(static_cast<double>(size) * 0.3);
        for (std::size_t i = 0; i < records.size();) {
            std::size_t j = i;
            while (j < records.size() && records[j] == records[i]) ++j;
            if (records[i] + 1 < starts_.size()) add_shared(records[i], lowest, size, j - i);
            i = j;
        }
        std::vector<std::pair<std::uint32_t, std::uint64_t>> shared;
        shared.reserve(touched_.size());
        // Many touched candidates are fetched faster in one pass over all of them than sorted.
        if (touched_.size() > shared_count_.size() / 8) {
            for (std::uint32_t candidate = 0; candidate < shared_count_.size(); ++candidate) {
                if (shared_count_[candidate] != 0) shared.emplace_back(candidate, shared_count_[candidate]);
            }
        } else {
            std::sort(touched_.begin(), touched_.end());
            for (const std::uint32_t candidate : touched_) shared.emplace_back(candidate, shared_count_[candidate]);
        }
        for (const std::uint32_t candidate : touched_) shared_count_[candidate] = 0;
        touched_.clear();
        return shared;
    }

private:
    struct ENTRY {
        std::uint32_t size;
        std::uint32_t candidate;
        std::uint32_t count;
    };

    // Calls visit(candidate, record, times) for each record of each candidate's list.
    template <typename Visit>
    static void for_each_run(const std::vector<PHRASE_CANDIDATE>& candidates, Visit&& visit) {
        for (std::uint32_t c = 0; c < candidates.size(); ++c) {
            const RECORD_LIST& records = candidates[c].records;
            for (std::size_t i = 0; i < records.size();) {
                std::size_t j = i;
                while (j < records.size() && records[j] == records[i]) ++j;
                visit(c, records[i], static_cast<std::uint32_t>(j - i));
                i = j;
            }
        }
    }

    void add_shared(std::uint64_t record, std::uint64_t lowest, std::uint64_t size, std::uint64_t times) {
        const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(starts_[record + 1]);
        auto entry = std::partition_point(entries_.begin() + static_cast<std::ptrdiff_t>(starts_[record]), end,
                                          [lowest](const ENTRY& e) { return e.size < lowest; });
        for (; entry != end; ++entry) {
            if (!sizes_may_score(entry->size, size)) {
                if (entry->size > size) break;
                continue;
            }
            if (shared_count_[entry->candidate] == 0) touched_.push_back(entry->candidate);
            shared_count_[entry->candidate] += std::min<std::uint64_t>(entry->count, times);
        }
    }

    std::vector<std::uint64_t> starts_;
    std::vector<ENTRY> entries_;
    std::vector<std::uint64_t> shared_count_;
    std::vector<std::uint32_t> touched_;
};

double score_of(std::uint64_t shared, std::uint64_t a, std::uint64_t b, std::uint64_t min_frequency) {
    if (2 * shared < min_frequency || shared == 0) return 0.0;
    const double g = static_cast<double>(shared);
    const double score = g * g * g / ((static_cast<double>(a) + static_cast<double>(b) - g) * static_cast<double>(a) *
                                      static_cast<double>(b));
    return score < 0.1 ? 0.0 : score;
}

void sort_by_score(std::vector<RELATED>& related) {
    std::stable_sort(related.begin(), related.end(), [](const RELATED& a, const RELATED& b) { return a.score > b.score; });
}

class CPhrasePairing {
public:
    CPhrasePairing(const std::vector<PHRASE_CANDIDATE>& sources, const std::vector<PHRASE_CANDIDATE>& targets,
                   std::uint64_t min_frequency)
        : sources_(sources), targets_(targets), min_frequency_(min_frequency), source_index_(sources),
          target_index_(targets), held_sources_(sources), held_targets_(targets) {}

    // Marks the sources that score best (or within 0.01 of the best) against the target.
    void mark_best_sources(std::uint32_t target) {
        std::vector<RELATED> related;
        for (const auto& [source, shared] : source_index_.shared_with(targets_[target].records)) {
            const double score =
                score_of(shared, sources_[source].records.size(), targets_[target].records.size(), min_frequency_);
            if (score != 0.0) add_related(related, held_sources_, score, source);
        }
        if (related.empty()) return;
        sort_by_score(related);
        const double best = related.front().score;
        for (const RELATED& entry : related) {
            if (entry.score >= best - 0.01) pairs_[pair_key(entry.candidate, target)] = true;
        }
    }

    // The target the source ranks best among those that ranked it (nearly) best.
    void add_best_target(std::uint32_t source, EXTRACT_PHRASE_OUTPUT& output) {
        std::vector<RELATED> related;
        for (const auto& [target, shared] : target_index_.shared_with(sources_[source].records)) {
            if (pairs_.find(pair_key(source, target)) == nullptr) continue;
            const double score =
                score_of(shared, sources_[source].records.size(), targets_[target].records.size(), min_frequency_);
            if (score != 0.0) add_related(related, held_targets_, score, target);
        }
        if (related.empty()) return;
        sort_by_score(related);
        const PHRASE_CANDIDATE& best = targets_[related.front().candidate];
        CExtractPhraseResult result;
        result.source_ids = sources_[source].ids;
        result.target_ids = best.ids;
        result.source_text = write_sequence(output.source_words, result.source_ids);
        result.target_text = write_sequence(output.target_words, result.target_ids);
        result.score = related.front().score;
        output.results.push_back(std::move(result));
    }

private:
    static std::uint64_t pair_key(std::uint32_t source, std::uint32_t target) {
        return (static_cast<std::uint64_t>(source) << 32) | target;
    }

    const std::vector<PHRASE_CANDIDATE>& sources_;
    const std::vector<PHRASE_CANDIDATE>& targets_;
    const std::uint64_t min_frequency_;
    CRecordIndex source_index_;
    CRecordIndex target_index_;
    const CHeldCandidates held_sources_;
    const CHeldCandidates held_targets_;
    // The (source, target) pairs the first pass marked, looked up for every pair the second scores.
    CKeyTable<bool> pairs_;
};

}  // namespace

std::uint64_t extract_phrase_candidates(const CWordFreqDataSource& source, CStringPool& pool,
                                        std::vector<PHRASE_CANDIDATE>& candidates, std::uint64_t min_frequency,
                                        bool target, const CTaskProgress& progress) {
    candidates.clear();
    const TOKEN_TEXT text =
        tokenize_records(source, pool, target, [&progress](std::uint64_t, std::uint64_t) { return !progress.stop_requested(); });
    if (progress.stop_requested()) return 0;
    CSequenceSearch search(text, first_level(text, pool, min_frequency));
    std::vector<RECORD_LIST> lists(search.node_count());
    CWindowRecords first_records(text);
    for (const WINDOW& window : search.windows()) lists[window.node].push_back(first_records.index(window));
    if (progress.stop_requested()) return 0;
    while (!search.empty()) {
        if (progress.stop_requested()) return 0;
        const std::uint32_t begin = search.level_begin();
        const std::uint32_t end = search.node_count();
        grow_candidates(search, min_frequency, lists);
        // A sequence ending in white space is no candidate: its records served only its extensions.
        for (std::uint32_t node = begin; node < end; ++node) {
            if (search.last_id(node) == 0) lists[node] = {};
        }
    }
    for (const std::uint32_t node : search.sequence_order()) {
        if (search.last_id(node) != 0) candidates.push_back({search.ids(node), std::move(lists[node])});
    }
    return candidates.size();
}

bool extract_phrases(const CWordFreqDataSource& source, std::uint64_t min_frequency, EXTRACT_PHRASE_OUTPUT& output,
                     CTaskProgress& progress) {
    progress.set_total(1000);
    progress.set_position(0);
    std::vector<PHRASE_CANDIDATE> sources;
    std::vector<PHRASE_CANDIDATE> targets;
    if (extract_phrase_candidates(source, output.source_words, sources, min_frequency, false, progress) == 0)
        return false;
    progress.set_position(100);
    if (extract_phrase_candidates(source, output.target_words, targets, min_frequency, true, progress) == 0)
        return false;
    progress.set_position(200);
    CPhrasePairing pairing(sources, targets, min_frequency);
    for (std::uint32_t k = 0; k < targets.size(); ++k) {
        pairing.mark_best_sources(k);
        if (progress.stop_requested()) return false;
        progress.set_position(200 + 400 * (k + 1) / targets.size());
    }
    for (std::uint32_t k = 0; k < sources.size(); ++k) {
        pairing.add_best_target(k, output);
        if (progress.stop_requested()) return false;
        progress.set_position(600 + 300 * (k + 1) / sources.size());
    }
    std::sort(output.results.begin(), output.results.end(), [](const auto& a, const auto& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.source_text != b.source_text) return a.source_text < b.source_text;
        return a.target_text < b.target_text;
    });
    progress.set_position(1000);
    return true;
}

}  // namespace qelt
