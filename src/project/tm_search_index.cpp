#include "project/tm_search_index.h"

#include <algorithm>
#include <limits>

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

struct CTMSearchIndex::QUERY_WORD_LISTS {
    std::vector<const std::uint8_t*> columns;
    std::vector<std::pair<const std::uint32_t*, const std::uint32_t*>> lists;  // (next posting, end)
};

// Two passes over the records, counting then placing, so each posting list comes out in record
// order without sorting.
CTMSearchIndex::CTMSearchIndex(std::size_t record_count, const RECORD_CODES_FUNCTION& source_of) {
    codes_.resize(record_count);
    plain_words_.resize(record_count);
    source_hashes_.reserve(record_count);
    std::vector<std::size_t> occurrences;  // per word id
    for (std::size_t i = 0; i < record_count; ++i) add_record(i, source_of(i), occurrences);
    std::sort(source_hashes_.begin(), source_hashes_.end());
    place_words(record_count, source_of, occurrences);
}

void CTMSearchIndex::add_record(std::size_t record, CRecordCodes codes, std::vector<std::size_t>& occurrences) {
    std::size_t plain_words = 0;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (!is_plain_word_code(codes[k])) continue;
        ++plain_words;
        const std::uint32_t id = codes[k] & WORD_CODE_ID_MASK;
        if (id == FILLER_WORD_ID) has_filler_word_ = true;
        if (id >= occurrences.size()) occurrences.resize(std::max<std::size_t>(id + 1, 2 * occurrences.size()));
        ++occurrences[id];
    }
    codes_[record] = saturated(codes.size());
    plain_words_[record] = saturated(plain_words);
    max_plain_words_ = std::max(max_plain_words_, plain_words_[record]);
    source_hashes_.emplace_back(hash_codes(codes), static_cast<std::uint32_t>(record));
}

void CTMSearchIndex::place_words(std::size_t record_count, const RECORD_CODES_FUNCTION& source_of,
                                 std::vector<std::size_t>& occurrences) {
    column_of_word_.assign(occurrences.size(), 0);
    for (std::size_t id = 0; id < occurrences.size(); ++id) {
        if (occurrences[id] == 0 || occurrences[id] < record_count / kDenseShare) continue;
        columns_.emplace_back(record_count, 0);
        column_of_word_[id] = static_cast<std::uint32_t>(columns_.size());
        occurrences[id] = 0;
    }
    posting_begin_.assign(occurrences.size() + 1, 0);
    for (std::size_t id = 0; id < occurrences.size(); ++id) posting_begin_[id + 1] = posting_begin_[id] + occurrences[id];
    postings_.resize(posting_begin_.back());
    std::vector<std::size_t>& next = occurrences;
    std::copy(posting_begin_.begin(), posting_begin_.end() - 1, next.begin());
    for (std::size_t i = 0; i < record_count; ++i) {
        const CRecordCodes codes = source_of(i);
        for (std::size_t k = 0; k < codes.size(); ++k) {
            if (!is_plain_word_code(codes[k])) continue;
            const std::uint32_t id = codes[k] & WORD_CODE_ID_MASK;
            if (column_of_word_[id] == 0) {
                postings_[next[id]++] = static_cast<std::uint32_t>(i);
                continue;
            }
            std::uint8_t& count = columns_[column_of_word_[id] - 1][i];
            if (count != kSaturatedCount) ++count;
        }
    }
}

std::size_t CTMSearchIndex::memory_bytes() const {
    return sizeof *this + capacity_bytes(codes_) + capacity_bytes(plain_words_) + capacity_bytes(posting_begin_) + capacity_bytes(postings_) +
           capacity_bytes(source_hashes_) + capacity_bytes(column_of_word_) + columns_.size() * record_count();
}

void CTMSearchIndex::find_candidates(const CTMSearchEngine& engine, double threshold, std::size_t first,
                                     std::size_t end, std::vector<std::uint32_t>& out) const {
    out.clear();
    end = std::min(end, record_count());
    if (first >= end) return;
    QUERY_WORD_LISTS words = query_word_lists(engine, first);
    const std::vector<std::uint16_t> required = required_counts(engine.query_word_count());
    std::uint8_t counts[kBlockRecords];
    std::uint32_t passing[kBlockRecords];
    for (std::size_t block = first; block < end; block += kBlockRecords) {
        const std::size_t block_end = std::min(end, block + kBlockRecords);
        count_query_words(words, block, block_end, counts);
        // Written always and kept by the count: whether a record passes is too even a guess
        // for a branch.
        std::size_t passed = 0;
        for (std::size_t i = block; i < block_end; ++i) {
            passing[passed] = static_cast<std::uint32_t>(i);
            passed += counts[i - block] >= required[plain_words_[i]] ? 1 : 0;
        }
        for (std::size_t k = 0; k < passed; ++k) {
            const std::uint32_t i = passing[k];
            if (may_reach(engine, threshold, i, counts[i - block])) out.push_back(i);
        }
    }
}

bool CTMSearchIndex::may_reach(const CTMSearchEngine& engine, double threshold, std::size_t record,
                               std::uint8_t query_words) const {
    if (!engine.plain_scores_need_query_words() || has_filler_word_) return true;
    const std::uint16_t codes = codes_[record];
    if (query_words == kSaturatedCount || codes == kSaturatedCodes) return true;
    return engine.similarity_limit(codes, codes - plain_words_[record], query_words) >= threshold;
}

CTMSearchIndex::QUERY_WORD_LISTS CTMSearchIndex::query_word_lists(const CTMSearchEngine& engine,
                                                                  std::size_t first) const {
    QUERY_WORD_LISTS words;
    for (const auto& [id, query_word] : engine.id_pairs()) {
        if (query_word == 0 || id + std::size_t{1} >= posting_begin_.size()) continue;
        if (column_of_word_[id] != 0) {
            words.columns.push_back(columns_[column_of_word_[id] - 1].data());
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

void CTMSearchIndex::find_same_source(const std::vector<WORD_CODE>& codes, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint32_t hash = hash_codes(codes);
    auto found = std::lower_bound(source_hashes_.begin(), source_hashes_.end(), std::make_pair(hash, std::uint32_t{0}));
    for (; found != source_hashes_.end() && found->first == hash; ++found) out.push_back(found->second);
}

CTMSearchIndexCache::~CTMSearchIndexCache() {
    if (pending_.valid()) pending_.wait();
}

void CTMSearchIndexCache::adopt_pending() const {
    if (!pending_.valid()) return;
    index_ = pending_.get();
    pending_ = {};
}

void CTMSearchIndexCache::reset() {
    const std::lock_guard lock(mutex_);
    if (pending_.valid()) pending_.wait();
    pending_ = {};
    index_.reset();
}

void CTMSearchIndexCache::build_ahead(std::size_t record_count, RECORD_CODES_FUNCTION source_of) {
    reset();
    const std::lock_guard lock(mutex_);
    pending_ = std::async(std::launch::async, [record_count, source_of = std::move(source_of)] {
                   return std::shared_ptr<const CTMSearchIndex>(std::make_shared<CTMSearchIndex>(record_count, source_of));
               }).share();
}

std::shared_ptr<const CTMSearchIndex> CTMSearchIndexCache::get(std::size_t record_count,
                                                               const RECORD_CODES_FUNCTION& source_of) const {
    const std::lock_guard lock(mutex_);
    // A lookup that comes while the build ahead runs waits for it: the rest of that build is
    // never longer than a build of its own.
    adopt_pending();
    if (index_ == nullptr || index_->record_count() != record_count) {
        index_ = std::make_shared<const CTMSearchIndex>(record_count, source_of);
    }
    return index_;
}

}  // namespace qelt
