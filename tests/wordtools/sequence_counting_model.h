/*
 * Grows id sequences one id at a time: level n holds the frequent sequences of n ids, and each
 * scan of the records extends them to n + 1 until none is left. One search returns rows with
 * counts, the other candidates with the records that hold them. Pairing runs the candidate search
 * on both sides, scores by shared records, then lets targets choose sources and sources choose
 * among the targets that chose them. Id 0 is white space between words and doubles as "no
 * neighbour". Ids mean something only with the pool that tokenized them, so each sequence is
 * written with its own pool.
 */
#pragma once
// A plain model of the level-by-level sequence search, with ordered maps keyed by whole id
// sequences and records scanned window by window: slow, but close enough to the rules to check
// the fast search against on random texts.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "textcore/word_ids.h"
#include "wordtools/phrase_extraction.h"
#include "wordtools/token_sequences.h"
#include "wordtools/word_counting.h"

namespace qelt::model {

// The neighbour counts are filled only for collocations and only from two ids up; a single word
// keeps 0 and 0, which later tests read as "not measured".
struct COUNT {
    std::uint64_t count = 0;
    std::size_t left = 0;
    std::size_t right = 0;
};

// Records that yield no ids are skipped, so positions in the result can differ from record
// numbers; indices[r] gives the source's number for records[r], in ascending order.
inline std::vector<std::u32string> tokenized(const CWordFreqDataSource& source, CStringPool& pool, bool target,
                                             std::vector<std::uint64_t>& indices) {
    std::vector<std::u32string> records;
    for (std::uint64_t i = 0; i < source.get_record_count(); ++i) {
        std::u32string ids;
        if (text_to_word_ids(target ? source.get_target_text(i) : source.get_source_text(i), ids, pool, true) == 0)
            continue;
        records.push_back(ids);
        indices.push_back(i);
    }
    return records;
}

// Steps back one word, not one id: {5, 0, 7} gives {5}, since no result ends in white space and
// {5, 0} could never be found. Needs a non-empty sequence.
inline std::u32string prefix_of(std::u32string ids) {
    ids.pop_back();
    if (!ids.empty() && ids.back() == 0) ids.pop_back();
    return ids;
}

inline std::u32string suffix_of(std::u32string ids) {
    ids.erase(0, 1);
    if (!ids.empty() && ids.front() == 0) ids.erase(0, 1);
    return ids;
}

// A set holding only 0 means no neighbour was ever met and counts as 0. Beside real ids the 0
// counts as one more neighbour: {0, 5} gives 2.
inline std::size_t variety(const std::set<char32_t>& ids) {
    return ids.size() == 1 && *ids.begin() == 0 ? 0 : ids.size();
}

inline std::vector<WORD_FREQ_RECORD> count(const CWordFreqDataSource& source, std::uint64_t frequency,
                                           std::uint64_t length, bool punctuation_first, bool collocations) {
    CStringPool pool;
    std::vector<std::uint64_t> indices;
    std::vector<std::u32string> records = tokenized(source, pool, false, indices);
    std::map<std::u32string, COUNT> current;
    std::map<char32_t, std::uint64_t> unigrams;
    for (const auto& record : records) {
        for (const char32_t id : record) {
            if (id != 0) ++unigrams[id];
        }
    }
    // Single words need at least the frequency, longer sequences more than it: at frequency 2 a
    // word met twice stays, a pair must be met three times.
    for (const auto& [id, n] : unigrams) {
        if (n >= frequency && (punctuation_first || may_start_sequence(pool, id))) current[std::u32string(1, id)] = {n};
    }
    std::map<std::u32string, COUNT> results;
    for (std::size_t n = 1; !current.empty(); ++n) {
        for (const auto& [ids, data] : current) {
            // White space takes up a level but is no word, so {5, 0, 7} is reached at n = 3 and
            // has two words.
            const auto words = static_cast<std::uint64_t>(std::count_if(ids.begin(), ids.end(), [](char32_t id) { return id != 0; }));
            // Drops sequences with at most one distinct neighbour on either side, unless both
            // counts are 0, which lets single words through.
            const bool kept = data.left > 1 || data.right > 1 || (data.left == 0 && data.right == 0);
            // A sequence ending in white space is not reported but stays in current, as it is the
            // only way to reach the word after the space.
            if (n >= length && ids.back() != 0 && words >= length && (!collocations || kept)) results[ids] = data;
        }
        std::map<std::u32string, std::pair<std::uint64_t, std::pair<std::set<char32_t>, std::set<char32_t>>>> next;
        for (const auto& record : records) {
            for (std::size_t start = 0; start + n < record.size(); ++start) {
                // Only the first n ids must be frequent. The run from the second id may be missing
                // from current, for instance when its first id may not start a sequence.
                if (current.count(record.substr(start, n)) == 0) continue;
                auto& entry = next[record.substr(start, n + 1)];
                ++entry.first;
                const std::u32string before = record.substr(0, start);
                // The left search passes over any number of zeros, while the right one below looks
                // just one id beyond a 0.
                const auto left = std::find_if(before.rbegin(), before.rend(), [](char32_t id) { return id != 0; });
                entry.second.first.insert(left == before.rend() ? 0 : *left);
                const std::size_t end = start + n + 1;
                char32_t right = end < record.size() ? record[end] : 0;
                if (right == 0 && end + 1 < record.size()) right = record[end + 1];
                entry.second.second.insert(right);
            }
        }
        current.clear();
        for (const auto& [ids, entry] : next) {
            if (entry.first > frequency)
                current[ids] = {entry.first, collocations ? variety(entry.second.first) : 0,
                                collocations ? variety(entry.second.second) : 0};
        }
    }
    // Marks are gathered first and applied after the loop, so every comparison sees the original
    // counts whatever the map order.
    std::vector<std::u32string> marked;
    for (const auto& [ids, data] : results) {
        if (ids.size() < 2) continue;
        const auto prefix = results.find(prefix_of(ids));
        const auto suffix = results.find(suffix_of(ids));
        if (!collocations) {
            // With equal counts the shorter sequence adds nothing: if "new" and "new york" both
            // count 5, only "new york" remains.
            if (prefix != results.end() && prefix->second.count == data.count) marked.push_back(prefix->first);
            if (suffix != results.end() && suffix->second.count == data.count) marked.push_back(suffix->first);
            continue;
        }
        if (prefix != results.end()) {
            // The side with more distinct right neighbours wins, and a tie goes to the longer: 3
            // against 2 drops the prefix, 2 against 3 the longer sequence, 0 against 3 neither. A
            // single word has 0 here, so any longer result starting with it drops it.
            if (data.right >= prefix->second.right) marked.push_back(prefix->first);
            else if (data.right != 0) marked.push_back(ids);
        }
        if (suffix != results.end()) {
            if (data.left >= suffix->second.left) marked.push_back(suffix->first);
            else if (data.left != 0) marked.push_back(ids);
        }
    }
    // A count of 0 serves as the deletion mark; counted sequences have at least 1, so it can't
    // clash.
    for (const auto& ids : marked) results[ids].count = 0;
    std::vector<WORD_FREQ_RECORD> rows;
    // Rows follow the order of the ids, not of the counts, and the tests compare them in that
    // order.
    for (const auto& [ids, data] : results) {
        if (data.count != 0) rows.push_back({write_sequence(pool, ids), {}, data.count, 0});
    }
    return rows;
}

inline std::vector<PHRASE_CANDIDATE> phrase_candidates(const CWordFreqDataSource& source, std::uint64_t frequency,
                                                       bool target, CStringPool& pool) {
    std::vector<std::uint64_t> indices;
    std::vector<std::u32string> records = tokenized(source, pool, target, indices);
    std::map<std::u32string, std::vector<std::uint64_t>> current;
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (const char32_t id : records[r]) {
            // One entry per occurrence, so a word standing twice in a record lists that record
            // twice, and the threshold below counts occurrences.
            if (id != 0) current[std::u32string(1, id)].push_back(indices[r]);
        }
    }
    std::erase_if(current, [&](const auto& entry) {
        return entry.second.size() < frequency || !may_start_sequence(pool, entry.first[0]);
    });
    std::vector<PHRASE_CANDIDATE> candidates;
    std::map<std::u32string, std::vector<std::uint64_t>> results;
    for (std::size_t n = 1; !current.empty(); ++n) {
        for (const auto& [ids, list] : current) {
            if (ids.back() != 0) results[ids] = list;
        }
        std::map<std::u32string, std::vector<std::uint64_t>> next;
        for (std::size_t r = 0; r < records.size(); ++r) {
            for (std::size_t start = 0; start + n < records[r].size(); ++start) {
                if (current.count(records[r].substr(start, n)) == 0) continue;
                auto& list = next[records[r].substr(start, n + 1)];
                // Longer sequences list a record once, however often it holds them. Checking the
                // last entry is enough because records are visited in ascending order.
                if (list.empty() || list.back() != indices[r]) list.push_back(indices[r]);
            }
        }
        std::erase_if(next, [&](const auto& entry) { return entry.second.size() <= frequency; });
        current = std::move(next);
    }
    // The map mixes all levels in id order, so a prefix comes before its extensions; pairing
    // depends on this order, as related lists are built by it.
    for (const auto& [ids, list] : results) candidates.push_back({ids, list});
    return candidates;
}

// Pairing with every candidate of the other side scored against every one of this side.
struct PHRASE_PAIR {
    // The tests compare ids and score; the texts settle the order of equal scores.
    std::u32string source;
    std::u32string target;
    double score;
    std::string source_text;
    std::string target_text;
};

// Both lists must be sorted. Repeated entries match one for one: {1, 1, 2} and {1, 1, 3} share 2.
inline std::uint64_t shared_records(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::vector<std::uint64_t> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both.size();
}

inline double pair_score(const PHRASE_CANDIDATE& a, const PHRASE_CANDIDATE& b, std::uint64_t frequency) {
    const std::uint64_t g = shared_records(a.records, b.records);
    if (2 * g < frequency || g == 0) return 0.0;
    // Shared records over the union, times the shared part of each list: lists of 4 and 4 sharing
    // 3 give 27 / (5 * 16) = 0.3375, sharing 2 about 0.083, which falls to 0. Identical lists give
    // 1. The tests want exactly equal doubles, so regrouping the factors may break them.
    const double s = double(g) * double(g) * double(g) /
                     ((double(a.records.size()) + double(b.records.size()) - double(g)) * double(a.records.size()) *
                      double(b.records.size()));
    return s < 0.1 ? 0.0 : s;
}

// Candidate c of `others` with score s into a related list of (score, candidate): the first entry
// inside it or holding it decides between the two, else c is appended.
inline void add_related(std::vector<std::pair<double, std::size_t>>& related,
                        const std::vector<PHRASE_CANDIDATE>& others, double s, std::size_t c) {
    const std::u32string& ids = others[c].ids;
    for (auto& entry : related) {
        const std::u32string& other = others[entry.second].ids;
        const bool longer = other.size() < ids.size() && ids.find(other) != std::u32string::npos;
        const bool shorter = ids.size() < other.size() && other.find(ids) != std::u32string::npos;
        if (!longer && !shorter) continue;
        // Favours longer sequences by 0.02: against an entry of 0.30 a longer one replaces it at
        // 0.29, a shorter one not at 0.31 but at 0.33. The new entry keeps the old one's place.
        if ((longer ? s + 0.02 : s - 0.02) > entry.first) entry = {s, c};
        // Stops at the first related entry even if it was not replaced, so the outcome depends on
        // the order in which candidates are added.
        return;
    }
    related.emplace_back(s, c);
}

// The best-scoring candidates of `others` against `one`, a candidate inside another one counting as
// the same; (score, candidate) by score.
inline std::vector<std::pair<double, std::size_t>> ranked(const PHRASE_CANDIDATE& one,
                                                          const std::vector<PHRASE_CANDIDATE>& others,
                                                          std::uint64_t frequency, auto&& allowed) {
    std::vector<std::pair<double, std::size_t>> related;
    for (std::size_t c = 0; c < others.size(); ++c) {
        const double s = allowed(c) ? pair_score(one, others[c], frequency) : 0.0;
        if (s != 0.0) add_related(related, others, s, c);
    }
    // Stability matters: equal scores keep their list order, which decides the front entry that
    // pairing takes.
    std::stable_sort(related.begin(), related.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return related;
}

inline std::vector<PHRASE_PAIR> phrase_pairs(const CWordFreqDataSource& source, std::uint64_t frequency) {
    CStringPool source_pool;
    CStringPool target_pool;
    const std::vector<PHRASE_CANDIDATE> sources = phrase_candidates(source, frequency, false, source_pool);
    const std::vector<PHRASE_CANDIDATE> targets = phrase_candidates(source, frequency, true, target_pool);
    std::set<std::pair<std::size_t, std::size_t>> marked;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const auto related = ranked(targets[t], sources, frequency, [](std::size_t) { return true; });
        for (const auto& [s, c] : related) {
            // Sources within 0.01 of the target's best are marked too: with a best of 0.50, 0.495
            // passes and 0.48 does not.
            if (s >= related.front().first - 0.01) marked.emplace(c, t);
        }
    }
    std::vector<PHRASE_PAIR> pairs;
    for (std::size_t c = 0; c < sources.size(); ++c) {
        // Ranks only targets that marked this source, so a source yields at most one pair, while
        // one target may serve several sources.
        const auto related =
            ranked(sources[c], targets, frequency, [&](std::size_t t) { return marked.count({c, t}) != 0; });
        if (related.empty()) continue;
        const PHRASE_CANDIDATE& best = targets[related.front().second];
        pairs.push_back({sources[c].ids, best.ids, related.front().first, write_sequence(source_pool, sources[c].ids),
                         write_sequence(target_pool, best.ids)});
    }
    std::sort(pairs.begin(), pairs.end(), [](const PHRASE_PAIR& a, const PHRASE_PAIR& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.source_text != b.source_text) return a.source_text < b.source_text;
        return a.target_text < b.target_text;
    });
    return pairs;
}

}  // namespace qelt::model
