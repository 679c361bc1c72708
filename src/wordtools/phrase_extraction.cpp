#include "wordtools/phrase_extraction.h"

#include <algorithm>
#include <unordered_map>

#include "wordtools/token_sequences.h"

namespace qelt {
namespace {

using RECORD_LIST = std::vector<std::uint64_t>;

SEQUENCE_LEVEL<RECORD_LIST> first_level(const std::vector<TOKEN_RECORD>& records, const CStringPool& pool,
                                        std::uint64_t min_frequency) {
    std::vector<RECORD_LIST> occurrences(pool.size());
    for (const TOKEN_RECORD& record : records) {
        for (const char32_t id : record.ids) {
            if (id != 0) occurrences[id].push_back(record.index);
        }
    }
    SEQUENCE_LEVEL<RECORD_LIST> level;
    for (std::uint32_t id = 1; id < occurrences.size(); ++id) {
        if (occurrences[id].size() >= min_frequency && may_start_sequence(pool, id))
            level.emplace(std::u32string(1, static_cast<char32_t>(id)), std::move(occurrences[id]));
    }
    return level;
}

// The candidates of one side that hold a record, with how often the record stands in each list.
class CRecordIndex {
public:
    explicit CRecordIndex(const std::vector<PHRASE_CANDIDATE>& candidates) {
        for (std::uint32_t c = 0; c < candidates.size(); ++c) {
            const RECORD_LIST& records = candidates[c].records;
            for (std::size_t i = 0; i < records.size();) {
                std::size_t j = i;
                while (j < records.size() && records[j] == records[i]) ++j;
                entries_[records[i]].push_back({c, static_cast<std::uint32_t>(j - i)});
                i = j;
            }
        }
    }

    // The candidates sharing records with the list, ascending, with the size of the multiset
    // intersection of their records and the list.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> shared_with(const RECORD_LIST& records) {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> shared;
        for (std::size_t i = 0; i < records.size();) {
            std::size_t j = i;
            while (j < records.size() && records[j] == records[i]) ++j;
            auto found = entries_.find(records[i]);
            if (found != entries_.end()) {
                for (const auto& [candidate, count] : found->second) {
                    if (shared_count_.size() <= candidate) shared_count_.resize(candidate + 1, 0);
                    if (shared_count_[candidate] == 0) touched_.push_back(candidate);
                    shared_count_[candidate] += std::min<std::uint64_t>(count, j - i);
                }
            }
            i = j;
        }
        std::sort(touched_.begin(), touched_.end());
        for (const std::uint32_t candidate : touched_) {
            shared.emplace_back(candidate, shared_count_[candidate]);
            shared_count_[candidate] = 0;
        }
        touched_.clear();
        return shared;
    }

private:
    struct ENTRY {
        std::uint32_t candidate;
        std::uint32_t count;
    };
    std::unordered_map<std::uint64_t, std::vector<ENTRY>> entries_;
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

struct RELATED {
    double score;
    std::size_t length;
    std::uint32_t candidate;
};

bool contains_run(std::u32string_view longer, std::u32string_view shorter) {
    return longer.find(shorter) != std::u32string_view::npos;
}

// Among sequences that contain one another only one stays: the longer one when it scores at
// least nearly as well, the shorter one when it scores clearly better.
void add_related(std::vector<RELATED>& related, const std::vector<PHRASE_CANDIDATE>& candidates, double score,
                 std::uint32_t candidate) {
    const std::u32string_view ids = candidates[candidate].ids;
    for (RELATED& entry : related) {
        const std::u32string_view other = candidates[entry.candidate].ids;
        const bool longer = other.size() < ids.size() && contains_run(ids, other);
        const bool shorter = ids.size() < other.size() && contains_run(other, ids);
        if (!longer && !shorter) continue;
        const double h = longer ? score + 0.02 : score - 0.02;
        if (h > entry.score) entry = {score, ids.size(), candidate};
        return;
    }
    related.push_back({score, ids.size(), candidate});
}

void sort_by_score(std::vector<RELATED>& related) {
    std::stable_sort(related.begin(), related.end(), [](const RELATED& a, const RELATED& b) { return a.score > b.score; });
}

class CPhrasePairing {
public:
    CPhrasePairing(const std::vector<PHRASE_CANDIDATE>& sources, const std::vector<PHRASE_CANDIDATE>& targets,
                   std::uint64_t min_frequency)
        : sources_(sources), targets_(targets), min_frequency_(min_frequency), source_index_(sources),
          target_index_(targets) {}

    // Marks the sources that score best (or within 0.01 of the best) against the target.
    void mark_best_sources(std::uint32_t target) {
        std::vector<RELATED> related;
        for (const auto& [source, shared] : source_index_.shared_with(targets_[target].records)) {
            const double score =
                score_of(shared, sources_[source].records.size(), targets_[target].records.size(), min_frequency_);
            if (score != 0.0) add_related(related, sources_, score, source);
        }
        if (related.empty()) return;
        sort_by_score(related);
        const double best = related.front().score;
        for (const RELATED& entry : related) {
            if (entry.score >= best - 0.01) pairs_.emplace(entry.candidate, target);
        }
    }

    // The target the source ranks best among those that ranked it (nearly) best.
    void add_best_target(std::uint32_t source, EXTRACT_PHRASE_OUTPUT& output) {
        std::vector<RELATED> related;
        for (const auto& [target, shared] : target_index_.shared_with(sources_[source].records)) {
            if (pairs_.count({source, target}) == 0) continue;
            const double score =
                score_of(shared, sources_[source].records.size(), targets_[target].records.size(), min_frequency_);
            if (score != 0.0) add_related(related, targets_, score, target);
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
    const std::vector<PHRASE_CANDIDATE>& sources_;
    const std::vector<PHRASE_CANDIDATE>& targets_;
    const std::uint64_t min_frequency_;
    CRecordIndex source_index_;
    CRecordIndex target_index_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs_;
};

}  // namespace

std::uint64_t extract_phrase_candidates(const CWordFreqDataSource& source, CStringPool& pool,
                                        std::vector<PHRASE_CANDIDATE>& candidates, std::uint64_t min_frequency,
                                        bool target, const CTaskProgress& progress) {
    candidates.clear();
    std::vector<TOKEN_RECORD> records = tokenize_records(source, pool, target);
    SEQUENCE_LEVEL<RECORD_LIST> current = first_level(records, pool, min_frequency);
    SEQUENCE_LEVEL<RECORD_LIST> results;
    if (progress.stop_requested()) return 0;
    for (std::size_t n = 1; !current.empty(); ++n) {
        for (const auto& [ids, list] : current) {
            if (ids.back() != 0) results.emplace(ids, list);
        }
        if (progress.stop_requested()) return 0;
        SEQUENCE_LEVEL<RECORD_LIST> next;
        slide_windows(records, n, current, [&](const TOKEN_RECORD& record, std::size_t start) {
            const std::u32string_view ids = std::u32string_view(record.ids).substr(start, n + 1);
            auto found = next.find(ids);
            if (found == next.end()) found = next.emplace(std::u32string(ids), RECORD_LIST{}).first;
            if (found->second.empty() || found->second.back() != record.index) found->second.push_back(record.index);
        });
        current.clear();
        for (auto& [ids, list] : next) {
            if (list.size() > min_frequency) current.emplace(ids, std::move(list));
        }
    }
    for (const auto* entry : sorted_entries(results)) candidates.push_back({entry->first, entry->second});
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
