#include "project/tm_search_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <thread>

#include "base/worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qelt {
namespace {

constexpr std::uint16_t kSaturatedCodes = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint8_t kSaturatedCount = std::numeric_limits<std::uint8_t>::max();
// Above every count, so a record needing it is never taken.
constexpr std::uint16_t kImpossible = std::numeric_limits<std::uint16_t>::max();
// A word occurring at least once per this many records gets a column: adding a whole column of
// counts costs far less than stepping through that many postings, and the column takes no more
// bytes than half the list it replaces.
constexpr std::size_t kDenseShare = 8;
// Records counted at once, so that their counts stay in the fastest cache while every query
// word adds to them and the filter reads them.
constexpr std::size_t kBlockRecords = 4096;
// Fewer records than this per part of a build take less time than starting its thread.
constexpr std::size_t kMinPartRecords = 50000;

// counts[i] + column[i] for each i, held at 255.
void add_saturated(std::uint8_t* counts, const std::uint8_t* column, std::size_t size) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i sum = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts + i), sum);
    }
#endif
    for (; i < size; ++i) counts[i] = static_cast<std::uint8_t>(std::min(counts[i] + column[i], int{kSaturatedCount}));
}

// FNV-1a over the word ids of the codes, folded to 32 bits: sequences with equal word ids have
// equal hashes, so the same hashes serve lookups by whole codes and by word ids alone.
std::uint32_t hash_codes(CRecordCodes codes) {
    std::uint64_t hash = 0xCBF29CE484222325u ^ codes.size();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        hash ^= codes[i] & WORD_CODE_ID_MASK;
        hash *= 0x100000001B3u;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::uint16_t saturated(std::size_t count) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(count, kSaturatedCodes));
}

template <typename Value>
std::size_t capacity_bytes(const std::vector<Value>& values) {
    return values.capacity() * sizeof(Value);
}

}  // namespace

void run_parts(std::size_t parts, const std::function<void(std::size_t)>& body) {
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(body, part);
    if (parts > 0) body(0);
}

std::size_t index_build_parts(std::size_t record_count) {
    return std::clamp<std::size_t>(record_count / kMinPartRecords, 1, usable_processor_count());
}

struct CTMSearchIndex::QUERY_WORD_LISTS {
    std::vector<const std::uint8_t*> columns;
    std::vector<std::pair<const std::uint32_t*, const std::uint32_t*>> lists;  // (next posting, end)
};

// Two passes over the records, counting then placing, so each posting list comes out in record
// order without sorting. Each pass runs over the parts at once; the parts are ranges of records
// in order, so whatever the parts, every list comes out the same.
CTMSearchIndex::CTMSearchIndex(std::size_t record_count, const RECORD_CODES_FUNCTION& source_of, std::size_t parts,
                               std::size_t word_ids) {
    built_.codes.resize(record_count);
    built_.plain_words.resize(record_count);
    built_.source_hashes.resize(record_count);
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(record_count, 1));
    std::vector<RECORD_RANGE> ranges;
    for (std::size_t part = 0; part < parts; ++part) {
        ranges.emplace_back(record_count * part / parts, record_count * (part + 1) / parts);
    }
    std::vector<RANGE_WORDS> words(parts);
    run_parts(parts, [&](std::size_t part) {
        for (std::size_t i = ranges[part].first; i < ranges[part].second; ++i) add_record(i, source_of(i), word_ids, words[part]);
    });
    for (const RANGE_WORDS& range_words : words) has_filler_word_ = has_filler_word_ || range_words.has_filler_word;
    sort_source_hashes(ranges);
    place_words(ranges, source_of, words);
    view_built_tables();
    find_greatest_counts();
}

void CTMSearchIndex::view_built_tables() {
    codes_ = built_.codes;
    plain_words_ = built_.plain_words;
    posting_begin_ = built_.posting_begin;
    postings_ = built_.postings;
    column_of_word_ = built_.column_of_word;
    columns_ = built_.columns;
    source_hashes_ = built_.source_hashes;
}

bool CTMSearchIndex::operator==(const CTMSearchIndex& other) const {
    const auto same = [](const auto& a, const auto& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); };
    return max_plain_words_ == other.max_plain_words_ && max_classed_codes_ == other.max_classed_codes_ &&
           has_filler_word_ == other.has_filler_word_ && column_count_ == other.column_count_ &&
           same(codes_, other.codes_) && same(plain_words_, other.plain_words_) &&
           same(posting_begin_, other.posting_begin_) && same(postings_, other.postings_) &&
           same(column_of_word_, other.column_of_word_) && same(columns_, other.columns_) &&
           same(source_hashes_, other.source_hashes_);
}

void CTMSearchIndex::find_greatest_counts() {
    max_plain_words_ = plain_words_.empty() ? 0 : *std::max_element(plain_words_.begin(), plain_words_.end());
    max_classed_codes_ = 0;
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        const auto classed = static_cast<std::uint16_t>(codes_[i] == kSaturatedCodes ? kSaturatedCodes : codes_[i] - plain_words_[i]);
        max_classed_codes_ = std::max(max_classed_codes_, classed);
    }
}

void CTMSearchIndex::add_record(std::size_t record, CRecordCodes codes, std::size_t word_ids, RANGE_WORDS& words) {
    std::vector<std::size_t>& occurrences = words.occurrences;
    std::size_t plain_words = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (!is_plain_word_code(codes[k])) continue;
        ++plain_words;
        const std::uint32_t id = codes[k] & WORD_CODE_ID_MASK;
        if (id == FILLER_WORD_ID) words.has_filler_word = true;
        if (id >= word_ids) continue;
        if (id >= occurrences.size()) occurrences.resize(std::max<std::size_t>(id + 1, 2 * occurrences.size()));
        ++occurrences[id];
    }
    built_.codes[record] = saturated(codes.size());
    built_.plain_words[record] = saturated(plain_words);
    built_.source_hashes[record] = {hash_codes(codes), static_cast<std::uint32_t>(record)};
}

void CTMSearchIndex::sort_source_hashes(const std::vector<RECORD_RANGE>& ranges) {
    const auto at = [this](std::size_t record) { return built_.source_hashes.begin() + static_cast<std::ptrdiff_t>(record); };
    run_parts(ranges.size(), [&](std::size_t part) { std::sort(at(ranges[part].first), at(ranges[part].second)); });
    // Merging sorted neighbours, pairs of runs at once, doubling the run each round.
    for (std::size_t width = 1; width < ranges.size(); width *= 2) {
        const std::size_t merges = (ranges.size() + 2 * width - 1) / (2 * width);
        run_parts(merges, [&](std::size_t merge) {
            const std::size_t left = 2 * width * merge;
            const std::size_t right = left + width;
            if (right >= ranges.size()) return;
            const std::size_t last = std::min(right + width, ranges.size()) - 1;
            std::inplace_merge(at(ranges[left].first), at(ranges[right].first), at(ranges[last].second));
        });
    }
}

void CTMSearchIndex::place_words(const std::vector<RECORD_RANGE>& ranges, const RECORD_CODES_FUNCTION& source_of,
                                 std::vector<RANGE_WORDS>& words) {
    std::vector<std::size_t> occurrences;
    for (RANGE_WORDS& range_words : words) {
        std::vector<std::size_t>& range_occurrences = range_words.occurrences;
        if (range_occurrences.size() > occurrences.size()) occurrences.resize(range_occurrences.size(), 0);
        for (std::size_t id = 0; id < range_occurrences.size(); ++id) occurrences[id] += range_occurrences[id];
    }
    // Up to the highest id held, whatever room the ranges' tallies grew to.
    while (!occurrences.empty() && occurrences.back() == 0) occurrences.pop_back();
    const std::size_t word_ids = occurrences.size();
    for (RANGE_WORDS& range_words : words) range_words.occurrences.resize(word_ids, 0);
    const std::size_t record_count = built_.codes.size();
    built_.column_of_word.assign(word_ids, 0);
    for (std::size_t id = 0; id < word_ids; ++id) {
        if (occurrences[id] == 0 || occurrences[id] < record_count / kDenseShare) continue;
        built_.column_of_word[id] = static_cast<std::uint32_t>(++column_count_);
        occurrences[id] = 0;
    }
    built_.columns.assign(column_count_ * record_count, 0);
    built_.posting_begin.assign(word_ids + 1, 0);
    for (std::size_t id = 0; id < word_ids; ++id) built_.posting_begin[id + 1] = built_.posting_begin[id] + occurrences[id];
    built_.postings.resize(built_.posting_begin.back());
    // A range's postings of a word follow those of the ranges before it.
    for (std::size_t id = 0; id < word_ids; ++id) {
        std::size_t next = built_.posting_begin[id];
        for (RANGE_WORDS& range_words : words) {
            const std::size_t count = range_words.occurrences[id];
            range_words.occurrences[id] = next;
            next += built_.column_of_word[id] == 0 ? count : 0;
        }
    }
    run_parts(ranges.size(), [&](std::size_t part) { place_range(ranges[part], source_of, words[part].occurrences); });
}

void CTMSearchIndex::place_range(RECORD_RANGE range, const RECORD_CODES_FUNCTION& source_of,
                                 std::vector<std::size_t>& next) {
    for (std::size_t i = range.first; i < range.second; ++i) {
        const CRecordCodes codes = source_of(i);
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (!is_plain_word_code(codes[k])) continue;
            const std::uint32_t id = codes[k] & WORD_CODE_ID_MASK;
            if (id >= built_.column_of_word.size()) continue;
            const std::uint32_t column = built_.column_of_word[id];
            if (column == 0) {
                built_.postings[next[id]++] = static_cast<std::uint32_t>(i);
                continue;
            }
            std::uint8_t& count = built_.columns[(column - 1) * built_.codes.size() + i];
            if (count != kSaturatedCount) ++count;
        }
    }
}

// What the lookups rely on without checking: per-record tables of the record count, offsets that
// rise and end at the postings' end, ascending records below the count in each list (counting
// indexes by record minus range start), columns that exist, and hashes sorted over each record
// once. The records and the postings are checked in parts at once.
bool CTMSearchIndex::holds_together(std::size_t word_ids) const {
    const std::size_t records = record_count();
    const std::size_t words = column_of_word_.size();
    const bool columns_fit = records == 0 ? columns_.empty()
                                          : columns_.size() % records == 0 && columns_.size() / records == column_count_;
    if (plain_words_.size() != records || source_hashes_.size() != records || !columns_fit || words > word_ids ||
        posting_begin_.size() != words + 1 || posting_begin_.front() != 0 || posting_begin_.back() != postings_.size() ||
        !std::is_sorted(posting_begin_.begin(), posting_begin_.end()))
        return false;
    const std::size_t parts = std::clamp<std::size_t>(records / kMinPartRecords, 1, usable_processor_count());
    std::vector<char> parts_hold(parts, 0);
    run_parts(parts, [&](std::size_t part) {
        // Words split where the postings do, so that the parts read about as many; the last part
        // takes every word to the end, those with empty lists past the last posting too.
        const auto first_word = [&](std::size_t at) {
            if (at == parts) return words;
            const std::uint64_t posting = postings_.size() * at / parts;
            return static_cast<std::size_t>(std::lower_bound(posting_begin_.begin(), posting_begin_.end() - 1, posting) -
                                            posting_begin_.begin());
        };
        parts_hold[part] = records_hold_together(records * part / parts, records * (part + 1) / parts) &&
                           words_hold_together(first_word(part), first_word(part + 1));
    });
    if (std::find(parts_hold.begin(), parts_hold.end(), 0) != parts_hold.end()) return false;
    std::vector<bool> seen(records, false);
    for (const SOURCE_HASH& hash : source_hashes_) {
        if (seen[hash.second]) return false;
        seen[hash.second] = true;
    }
    return true;
}

bool CTMSearchIndex::records_hold_together(std::size_t first, std::size_t end) const {
    for (std::size_t i = first; i < end; ++i) {
        if (plain_words_[i] > codes_[i] || source_hashes_[i].second >= record_count() ||
            (i > 0 && source_hashes_[i] < source_hashes_[i - 1]))
            return false;
    }
    return true;
}

bool CTMSearchIndex::words_hold_together(std::size_t first, std::size_t end) const {
    for (std::size_t id = first; id < end; ++id) {
        const std::size_t begin = posting_begin_[id];
        const std::size_t list_end = posting_begin_[id + 1];
        if (column_of_word_[id] > column_count_ || (column_of_word_[id] != 0 && list_end != begin)) return false;
        for (std::size_t k = begin; k < list_end; ++k) {
            if (postings_[k] >= record_count() || (k > begin && postings_[k] < postings_[k - 1])) return false;
        }
    }
    return true;
}

std::size_t CTMSearchIndex::memory_bytes() const {
    return sizeof *this + stored_size_ + capacity_bytes(built_.codes) + capacity_bytes(built_.plain_words) +
           capacity_bytes(built_.posting_begin) + capacity_bytes(built_.postings) + capacity_bytes(built_.source_hashes) +
           capacity_bytes(built_.column_of_word) + capacity_bytes(built_.columns);
}

void CTMSearchIndex::find_candidates(const CTMSearchEngine& engine, double threshold, std::size_t first,
                                     std::size_t end, std::vector<std::uint32_t>& out,
                                     std::vector<bool>* settled) const {
    out.clear();
    if (settled != nullptr) settled->clear();
    end = std::min(end, record_count());
    if (first >= end) return;
    std::vector<std::uint16_t> required = required_counts(engine.query_word_count());
    add_reaching_counts(engine, threshold, required);
    const std::uint16_t lowest = *std::min_element(required.begin(), required.end());
    if (lowest > kSaturatedCount) return;
    QUERY_WORD_LISTS words = query_word_lists(engine, first);
    std::uint8_t counts[kBlockRecords];
    std::uint32_t passing[kBlockRecords];
    for (std::size_t block = first; block < end; block += kBlockRecords) {
        const std::size_t block_end = std::min(end, block + kBlockRecords);
        count_query_words(words, block, block_end, counts);
        const std::size_t passed =
            pass_required(counts, block, block_end, required.data(), static_cast<std::uint8_t>(lowest), passing);
        for (std::size_t k = 0; k < passed; ++k) {
            const std::uint32_t i = passing[k];
            if (!may_reach(engine, threshold, i, counts[i - block])) continue;
            out.push_back(i);
            if (settled != nullptr) settled->push_back(is_settled(engine, i, counts[i - block]));
        }
    }
}

// Records below the lowest requirement of any length, most of them, are told sixteen at a time
// by one comparison; only the others read their own requirement. A record is written always and
// kept by the count: whether it passes is too even a guess for a branch.
std::size_t CTMSearchIndex::pass_required(const std::uint8_t* counts, std::size_t first, std::size_t end,
                                          const std::uint16_t* required, std::uint8_t lowest,
                                          std::uint32_t* passing) const {
    const std::uint16_t* const plain_words = plain_words_.data();
    std::size_t passed = 0;
    const auto check = [&](std::size_t i) {
        passing[passed] = static_cast<std::uint32_t>(i);
        passed += counts[i - first] >= required[plain_words[i]] ? 1 : 0;
    };
    std::size_t i = first;
#if defined(__SSE2__)
    const __m128i floor = _mm_set1_epi8(static_cast<char>(lowest));
    for (; i + 16 <= end; i += 16) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + (i - first)));
        auto reaching = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(group, floor), group)));
        for (; reaching != 0; reaching &= reaching - 1) check(i + static_cast<std::size_t>(std::countr_zero(reaching)));
    }
#endif
    for (; i < end; ++i) check(i);
    return passed;
}

bool CTMSearchIndex::may_reach(const CTMSearchEngine& engine, double threshold, std::size_t record,
                               std::uint8_t query_words) const {
    if (!engine.plain_scores_need_query_words() || has_filler_word_) return true;
    const std::uint16_t codes = codes_[record];
    if (query_words == kSaturatedCount || codes == kSaturatedCodes) return true;
    return engine.similarity_limit(codes, codes - plain_words_[record], query_words) >= threshold;
}

// Unsaturated counts are the engine's own: its filter needs the same number of query words, and
// its bound, without fillers, counts the same codes.
bool CTMSearchIndex::is_settled(const CTMSearchEngine& engine, std::size_t record, std::uint8_t query_words) const {
    return engine.plain_scores_need_query_words() && !has_filler_word_ && query_words != kSaturatedCount &&
           codes_[record] != kSaturatedCodes;
}

CTMSearchIndex::QUERY_WORD_LISTS CTMSearchIndex::query_word_lists(const CTMSearchEngine& engine,
                                                                  std::size_t first) const {
    QUERY_WORD_LISTS words;
    for (const auto& [id, query_word] : engine.id_pairs()) {
        if (query_word == 0 || id + std::size_t{1} >= posting_begin_.size()) continue;
        if (column_of_word_[id] != 0) {
            words.columns.push_back(columns_.data() + (column_of_word_[id] - std::size_t{1}) * record_count());
            continue;
        }
        const std::uint32_t* list_end = postings_.data() + posting_begin_[id + 1];
        const std::uint32_t* next =
            std::lower_bound(postings_.data() + posting_begin_[id], list_end, static_cast<std::uint32_t>(first));
        if (next != list_end) words.lists.emplace_back(next, list_end);
    }
    return words;
}

void CTMSearchIndex::count_query_words(QUERY_WORD_LISTS& words, std::size_t first, std::size_t end,
                                       std::uint8_t* counts) const {
    std::fill(counts, counts + (end - first), 0);
    for (const std::uint8_t* column : words.columns) add_saturated(counts, column + first, end - first);
    for (auto& [next, list_end] : words.lists) {
        for (; next != list_end && *next < end; ++next) {
            std::uint8_t& count = counts[*next - first];
            if (count != kSaturatedCount) ++count;
        }
    }
}

// A saturated count (255 or more) may reach any requirement, and a saturated plain-word count
// stands for an unknown number, so both leave the decision to the engine.
std::vector<std::uint16_t> CTMSearchIndex::required_counts(std::size_t query_words) const {
    std::vector<std::uint16_t> required(std::size_t{max_plain_words_} + 1);
    for (std::size_t plain_words = 0; plain_words < required.size(); ++plain_words) {
        const std::size_t words = required_query_words(plain_words, query_words);
        if (plain_words == kSaturatedCodes) {
            required[plain_words] = 0;
        } else if (words == NO_CANDIDATE) {
            required[plain_words] = kImpossible;
        } else {
            required[plain_words] = static_cast<std::uint16_t>(std::min<std::size_t>(words, kSaturatedCount));
        }
    }
    return required;
}

// The bound of may_reach grows with the query words, so the fewest that reach the threshold are
// found by bisection; a saturated count always passes may_reach, so no requirement exceeds 255.
// Only worth its cost, and only sound, while every record's classed codes are counted and few.
void CTMSearchIndex::add_reaching_counts(const CTMSearchEngine& engine, double threshold,
                                         std::vector<std::uint16_t>& required) const {
    constexpr std::uint16_t kMostClassedCodes = 32;
    if (!engine.plain_scores_need_query_words() || has_filler_word_ || max_classed_codes_ > kMostClassedCodes) return;
    for (std::size_t plain_words = 0; plain_words < required.size(); ++plain_words) {
        if (required[plain_words] == kImpossible || plain_words == kSaturatedCodes) continue;
        std::size_t fewest = kSaturatedCount;
        for (std::size_t classed = 0; classed <= max_classed_codes_ && fewest > required[plain_words]; ++classed) {
            std::size_t low = 0;
            std::size_t high = fewest;  // reaching is known or assumed at `high`
            while (low < high) {
                const std::size_t middle = (low + high) / 2;
                if (engine.similarity_limit(plain_words + classed, classed, middle) >= threshold) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            fewest = low;
        }
        required[plain_words] = std::max(required[plain_words], static_cast<std::uint16_t>(fewest));
    }
}

void CTMSearchIndex::find_same_source(const std::vector<WORD_CODE>& codes, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint32_t hash = hash_codes(codes);
    auto found = std::lower_bound(source_hashes_.begin(), source_hashes_.end(), std::make_pair(hash, std::uint32_t{0}));
    for (; found != source_hashes_.end() && found->first == hash; ++found) out.push_back(found->second);
}

void CTMSearchIndex::add_word_masks(std::span<const std::pair<std::uint32_t, std::uint32_t>> id_masks,
                                    std::uint32_t* found) const {
    for (const auto& [id, mask] : id_masks) {
        if (id + std::size_t{1} >= posting_begin_.size()) continue;
        if (column_of_word_[id] != 0) {
            const std::uint8_t* column = columns_.data() + (column_of_word_[id] - std::size_t{1}) * record_count();
            for (std::size_t i = 0; i < record_count(); ++i) found[i] |= column[i] != 0 ? mask : 0;
            continue;
        }
        const std::uint32_t* list_end = postings_.data() + posting_begin_[id + 1];
        for (const std::uint32_t* posting = postings_.data() + posting_begin_[id]; posting != list_end; ++posting)
            found[*posting] |= mask;
    }
}

CTMSearchIndexCache::~CTMSearchIndexCache() {
    if (builder_.joinable()) builder_.join();
}

void CTMSearchIndexCache::adopt_pending() const {
    if (!pending_.valid()) return;
    index_ = pending_.get();
    pending_ = {};
}

void CTMSearchIndexCache::reset() {
    std::shared_ptr<const CTMSearchIndex> dropped;
    {
        const std::lock_guard lock(mutex_);
        if (builder_.joinable()) builder_.join();
        pending_ = {};
        dropped = std::move(index_);
    }
    release_on_worker(std::move(dropped));
}

void CTMSearchIndexCache::build_ahead(std::size_t record_count, std::size_t word_ids, RECORD_CODES_FUNCTION source_of,
                                      INDEX_BUILT_FUNCTION built) {
    reset();
    const std::lock_guard lock(mutex_);
    std::promise<std::shared_ptr<const CTMSearchIndex>> promise;
    pending_ = promise.get_future().share();
    builder_ = std::thread([record_count, word_ids, source_of = std::move(source_of), built = std::move(built),
                            promise = std::move(promise)]() mutable {
        std::shared_ptr<const CTMSearchIndex> index;
        try {
            index = std::make_shared<const CTMSearchIndex>(record_count, source_of, index_build_parts(record_count),
                                                           word_ids);
        } catch (...) {
            // The lookup that waits for the build meets the failure.
            promise.set_exception(std::current_exception());
            return;
        }
        promise.set_value(index);
        if (built) built(*index);
    });
}

void CTMSearchIndexCache::set(std::shared_ptr<const CTMSearchIndex> index) {
    reset();
    const std::lock_guard lock(mutex_);
    index_ = std::move(index);
}

std::shared_ptr<const CTMSearchIndex> CTMSearchIndexCache::get(std::size_t record_count, std::size_t word_ids,
                                                               const RECORD_CODES_FUNCTION& source_of) const {
    const std::lock_guard lock(mutex_);
    // A lookup that comes while the build ahead runs waits for it: the rest of that build is
    // never longer than a build of its own.
    adopt_pending();
    if (index_ == nullptr || index_->record_count() != record_count) {
        index_ = std::make_shared<const CTMSearchIndex>(record_count, source_of, index_build_parts(record_count),
                                                        word_ids);
    }
    return index_;
}

}  // namespace qelt
