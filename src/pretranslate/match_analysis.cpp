/*
 * Rates source sentences either against the translation memories or against each other.
 * analyze_tm_matches sends one unit at a time to the lookup manager and keeps the highest
 * similarity reported. analyze_similarity first turns the units into lists of word ids, then
 * compares every pair of suitable length on several tasks, using the longest common subsequence.
 * Both fill the same record type and return false when stopped.
 */
#include "pretranslate/match_analysis.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <future>
#include <mutex>
#include <span>

#include "base/atomic_max.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace qelt {
namespace {

// The common subsequence length of one fixed list (the pattern) against many others, by the
// bit-parallel recurrence: one machine word carries 64 pattern positions, so a comparison costs
// a few operations per word of the other list instead of a table row. A pattern of one machine
// word, the common case, keeps its masks in a table indexed by word id: a word outside the
// pattern finds a zero mask, which leaves the row as it is, so the loop has no branch to miss.
class CCommonSubsequenceCounter {
public:
    void set_pattern(std::span<const std::uint32_t> pattern) {
        // The old pattern's entries must go first, since a nonzero slot or mask is taken below as
        // a word of this pattern.
        clear_pattern();
        length_ = pattern.size();
        // 64 words need one block, 65 need two. An empty pattern has no blocks, and count then
        // returns 0.
        blocks_ = (length_ + 63) / 64;
        if (blocks_ == 1) {
            set_single_pattern(pattern);
            return;
        }
        masks_.clear();
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            const std::uint32_t id = pattern[k];
            if (id >= slot_of_id_.size()) slot_of_id_.resize(id + 1, 0);
            if (slot_of_id_[id] == 0) {
                masks_.resize(masks_.size() + blocks_, 0);
                // Slots count from 1 because 0 marks a word outside the pattern; slot s owns
                // blocks_ masks starting at (s - 1) * blocks_.
                slot_of_id_[id] = static_cast<std::uint32_t>(masks_.size() / blocks_);
                used_ids_.push_back(id);
            }
            // Position 70 sets bit 6 of the word's second mask.
            masks_[(slot_of_id_[id] - 1) * blocks_ + k / 64] |= std::uint64_t{1} << (k % 64);
        }
    }

    std::size_t count(std::span<const std::uint32_t> other) {
        if (blocks_ == 1) return count_single(other);
        // A set bit is a pattern position not yet counted; each step clears at most one more, and
        // the cleared bits at the end are the common length.
        row_.assign(blocks_, ~std::uint64_t{0});
        for (const std::uint32_t id : other) {
            const std::uint64_t* mask = mask_of(id);
            if (mask == nullptr) continue;
            std::uint64_t carry = 0;
            for (std::size_t w = 0; w < blocks_; ++w) {
                const std::uint64_t v = row_[w];
                const std::uint64_t u = v & mask[w];
                const std::uint64_t partial = v + u;
                const std::uint64_t sum = partial + carry;
                // The row is one long number, so the addition carries from block to block. At most
                // one of the two additions can overflow, so the carry is 0 or 1.
                carry = static_cast<std::uint64_t>(partial < v) | static_cast<std::uint64_t>(sum < partial);
                row_[w] = sum | (v & ~mask[w]);
            }
        }
        std::size_t ones = 0;
        for (std::size_t w = 0; w < blocks_; ++w) ones += static_cast<std::size_t>(std::popcount(row_[w] & valid_bits(w)));
        return length_ - ones;
    }

private:
    void set_single_pattern(std::span<const std::uint32_t> pattern) {
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            const std::uint32_t id = pattern[k];
            // At least doubles the table, so steadily rising ids do not resize it each time.
            if (id >= single_masks_.size()) single_masks_.resize(std::max<std::size_t>(id + 1, 2 * single_masks_.size()), 0);
            // A zero mask means the word is new to the pattern, which lists a repeated word only
            // once for clearing.
            if (single_masks_[id] == 0) used_ids_.push_back(id);
            single_masks_[id] |= std::uint64_t{1} << k;
        }
    }

    std::size_t count_single(std::span<const std::uint32_t> other) const {
        const std::uint64_t* const masks = single_masks_.data();
        const std::size_t known = single_masks_.size();
        std::uint64_t v = ~std::uint64_t{0};
        for (const std::uint32_t id : other) {
            const std::uint64_t mask = id < known ? masks[id] : 0;
            // For pattern 5 7 9 and list 7 9 the low three bits go from 111 to 101 at word 7 and
            // to 001 at word 9. One bit is left, so the common length is 3 - 1 = 2.
            v = (v + (v & mask)) | (v & ~mask);
        }
        return length_ - static_cast<std::size_t>(std::popcount(v & valid_bits(0)));
    }

    const std::uint64_t* mask_of(std::uint32_t id) const {
        if (id >= slot_of_id_.size() || slot_of_id_[id] == 0) return nullptr;
        return &masks_[(slot_of_id_[id] - 1) * blocks_];
    }

    std::uint64_t valid_bits(std::size_t w) const {
        // Bits past the pattern's end stay set and must not be counted. Length 70 gives 64 bits
        // for block 0 and 6 for block 1; 64 is handled apart because shifting by the full width is
        // undefined.
        const std::size_t bits = std::min<std::size_t>(64, length_ - w * 64);
        return bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    }

    void clear_pattern() {
        // Only ids the last pattern used are reset, so the cost follows the pattern and not the
        // vocabulary. An id may be in either table, hence both bounds checks.
        for (const std::uint32_t id : used_ids_) {
            if (id < slot_of_id_.size()) slot_of_id_[id] = 0;
            if (id < single_masks_.size()) single_masks_[id] = 0;
        }
        used_ids_.clear();
    }

    std::size_t length_ = 0;
    std::size_t blocks_ = 0;
    std::vector<std::uint64_t> single_masks_;  // by word id, for a pattern of one block
    std::vector<std::uint32_t> slot_of_id_;    // 1 + the mask index of a pattern word, 0 for others
    std::vector<std::uint32_t> used_ids_;
    // blocks_ masks per distinct pattern word, used only for patterns of more than 64 words.
    std::vector<std::uint64_t> masks_;
    std::vector<std::uint64_t> row_;
};

// The word ids of every record end to end, so that a row's pass over all later records reads
// one array in order.
struct WORD_LISTS {
    std::vector<std::uint32_t> ids;
    std::vector<std::size_t> begin;  // list i is ids[begin[i] .. begin[i + 1])

    explicit WORD_LISTS(const std::vector<MATCH_ANALYSIS_RECORD>& records) {
        begin.reserve(records.size() + 1);
        // The extra leading 0 gives every list an end: lists of 3 and 2 words make begin 0, 3, 5,
        // and list(1) is ids[3..5).
        begin.push_back(0);
        for (const MATCH_ANALYSIS_RECORD& record : records) {
            ids.insert(ids.end(), record.word_ids.begin(), record.word_ids.end());
            begin.push_back(ids.size());
        }
    }
    std::span<const std::uint32_t> list(std::size_t i) const { return {ids.data() + begin[i], begin[i + 1] - begin[i]}; }
};

// Lengths 5 and 9 are comparable, 5 and 10 are not. A rejected pair could reach at most 0.5, as
// the common part is no longer than the shorter list. An empty list is comparable with nothing.
bool comparable_lengths(std::size_t a, std::size_t b) { return a < 2 * b && b < 2 * a; }

double likeness_of_common_length(std::size_t common, std::size_t a, std::size_t b) {
    const std::size_t longer = std::max(a, b);
    if (common == 0) return 0.0;
    // Only identical lists get here: the common part is as long as the longer list.
    if (common == longer) return 1.0;
    return static_cast<double>(common) / static_cast<double>(longer);
}

// Phase 1: the tokenisable units as records of word ids; returns the longest list.
void read_similarity_records(const CSentenceDatasource& source, std::vector<MATCH_ANALYSIS_RECORD>& records,
                             CTaskProgress& progress) {
    const std::uint64_t n = source.size();
    records.clear();
    records.reserve(n);
    // One vocabulary serves all units, so equal words get equal ids across records; the ids mean
    // nothing outside this run.
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> pairs;
    std::vector<std::string_view> tokens;
    MATCH_ANALYSIS_RECORD scratch;
    for (std::uint64_t i = 0; i < n; ++i) {
        const CSharedText* text = source.get_source_text(i);
        if (text == nullptr) continue;
        if (tokenize_simple_to_word_codes(*text, pairs, tokens, words, true) != 0) {
            scratch.text = *text;
            scratch.word_ids.clear();
            for (const WORD_CODE_PAIR& pair : pairs) {
                if (pair.word_id != 0) scratch.word_ids.push_back(pair.word_id);
            }
            // Units without a usable word make no record, so a record's index may differ from its
            // unit's index in the source.
            if (!scratch.word_ids.empty()) {
                scratch.characters = count_text_characters(*text);
                records.push_back(scratch);
            }
        }
        // Reading fills the first 100 steps of the progress; the comparison continues from there.
        progress.set_position(100 * i / n);
    }
}

// Phase 2: rows taken one at a time by each task; each task keeps its own maxima, merged after.
bool compare_similarity_records(std::vector<MATCH_ANALYSIS_RECORD>& records, CTaskProgress& progress,
                                CWorkerPool& pool, std::size_t threads) {
    const std::uint64_t m = records.size();
    // At least 1, so a single record does not lead to a division by zero.
    const std::uint64_t p = std::max<std::uint64_t>(m * (m - 1) / 2, 1);
    std::atomic<std::uint64_t> next_row = 0;
    std::atomic<std::uint64_t> pairs_done = 0;
    std::atomic<std::uint64_t> shown = 100;
    std::atomic<bool> stopped = false;
    const std::size_t tasks = std::max<std::size_t>(1, threads == 0 ? pool.thread_count() : threads);
    // A row also raises the maxima of later records, which other tasks may be raising too;
    // separate arrays avoid locking for each pair.
    std::vector<std::vector<double>> best(tasks, std::vector<double>(m, 0.0));
    const WORD_LISTS lists(records);
    const auto compare_rows = [&](std::vector<double>& local) {
        CCommonSubsequenceCounter counter;
        for (;;) {
            if (progress.stop_requested()) {
                stopped = true;
                return;
            }
            const std::uint64_t i = next_row.fetch_add(1);
            // The last record has no later partner, its pairs having been covered by the earlier
            // rows.
            if (i + 1 >= m) return;
            const std::span<const std::uint32_t> row = lists.list(i);
            counter.set_pattern(row);
            // Each pair is computed once and counts for both of its records.
            for (std::uint64_t j = i + 1; j < m; ++j) {
                const std::span<const std::uint32_t> other = lists.list(j);
                if (!comparable_lengths(row.size(), other.size())) continue;
                const double s = likeness_of_common_length(counter.count(other), row.size(), other.size());
                local[j] = std::max(local[j], s);
                local[i] = std::max(local[i], s);
            }
            // Pairs skipped for their lengths count as done, so the sum reaches p. With 5 records
            // p is 10, and finishing row 0 gives 4 * 900 / 10 + 100 = 460.
            const std::uint64_t done = pairs_done.fetch_add(m - (i + 1)) + (m - (i + 1));
            raise_atomic(shown, done * 900 / p + 100);
            progress.set_position(shown.load(std::memory_order_relaxed));
        }
    };
    std::vector<std::future<void>> running;
    for (std::size_t t = 1; t < tasks; ++t) running.push_back(pool.submit([&, t] { compare_rows(best[t]); }));
    // The calling thread works as task 0, so the rows get done even if the pool is slow to start
    // the others.
    compare_rows(best[0]);
    // The tasks refer to this function's locals, so all must have ended before the maxima are
    // merged or the function returns.
    for (std::future<void>& task : running) task.get();
    if (stopped) return false;
    for (std::uint64_t j = 0; j < m; ++j) {
        for (const std::vector<double>& local : best) records[j].similarity = std::max(records[j].similarity, local[j]);
    }
    progress.set_position(ANALYSIS_PROGRESS_TOTAL);
    return true;
}

}  // namespace

std::size_t common_subsequence_length(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.empty() || b.empty()) return 0;
    CCommonSubsequenceCounter counter;
    counter.set_pattern(a);
    return counter.count(b);
}

double word_list_likeness(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Applies the same length limit as the pairwise run. Lists 1 2 3 4 and 2 4 5 share two words,
    // giving 2 / 4 = 0.5.
    if (!comparable_lengths(a.size(), b.size())) return 0.0;
    return likeness_of_common_length(common_subsequence_length(a, b), a.size(), b.size());
}

bool analyze_tm_matches(CProjectFile& project, const CSentenceDatasource& source, CTMSearchTaskManager& lookup,
                        std::vector<MATCH_ANALYSIS_RECORD>& records, CTaskProgress& progress) {
    const std::uint64_t n = source.size();
    progress.set_total(ANALYSIS_PROGRESS_TOTAL);
    records.clear();
    records.reserve(n);
    std::mutex best_lock;
    MATCH_ANALYSIS_RECORD record;
    const MATCH_CALLBACK keep_best = [&](const CReferenceSentenceRecord& match) {
        // Matches may be reported from several lookup tasks at once, and all of them update the
        // one record.
        const std::lock_guard lock(best_lock);
        if (match.similarity > record.similarity) record.similarity = match.similarity;
        // Hands the best value so far to the lookup as its new minimum; at 1.0 no better match is
        // possible and the search is told to stop.
        lookup.raise_minimum(record.similarity);
        if (record.similarity >= 1.0) lookup.request_stop();
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        if (source.is_translated(i)) continue;
        const CSharedText* text = source.get_source_text(i);
        if (text != nullptr) {
            if (progress.stop_requested()) {
                lookup.cancel();
                return false;
            }
            if (!text->empty()) {
                record.text = *text;
                record.characters = count_text_characters(*text);
                // Must be reset before the search starts, or the last sentence's similarity would
                // hide weaker matches of this one.
                record.similarity = 0.0;
                lookup.search(project, *source.get_data_file(i), source.get_unit_index(i), keep_best);
                // No callback may still be changing the record when it is copied into the list. A
                // sentence without a match is stored too, with similarity 0.
                lookup.wait_all();
                records.push_back(record);
            }
        }
        progress.set_position(ANALYSIS_PROGRESS_TOTAL * i / n);
    }
    return true;
}

std::string tm_match_analysis_message(bool completed, const std::vector<MATCH_ANALYSIS_RECORD>& records) {
    // A stopped run can be empty as well, so the message needs a completed one.
    return completed && records.empty() ? NO_UNTRANSLATED_SENTENCES : "";
}

bool analyze_similarity(const CSentenceDatasource& source, std::vector<MATCH_ANALYSIS_RECORD>& records,
                        CTaskProgress& progress, CWorkerPool& pool, std::size_t threads) {
    progress.set_total(ANALYSIS_PROGRESS_TOTAL);
    read_similarity_records(source, records, progress);
    // With nothing to compare the run counts as completed, not as stopped.
    if (records.empty()) return true;
    return compare_similarity_records(records, progress, pool, threads);
}

}  // namespace qelt
