/*
 * Narrows a memory search to the records that can still match, and keeps the index that does so.
 * An index is fixed once built: each side pairs a word index with marks for the ids it cannot
 * answer for, and a query turns word masks into a shrinking list of records, source side first.
 * The cache guards the current index with one mutex and hands it out as a shared pointer, so a
 * search can go on with an index that has since been replaced. A generation number ties a build to
 * the side to the state it started from.
 */
#include "project/tm_word_index.h"

#include <algorithm>

#include "base/worker_pool.h"
#include "project/memory_search_expression.h"

namespace qelt {
namespace {

// The records added since the build are read one by one until they make up this share.
constexpr std::size_t kMostUnlistedShare = 8;

}  // namespace

// Relies on the order in which the members are declared: the count is read before `source_words`
// is moved away, and both build_side calls use it.
CTMWordIndex::CTMWordIndex(std::shared_ptr<const CTMSearchIndex> source_words, const TM_SIDE_CODES& source,
                           const TM_SIDE_CODES& target)
    : record_count_(source_words->record_count()),
      source_(build_side(std::move(source_words), source)),
      target_(build_side(std::make_shared<const CTMSearchIndex>(record_count_, target.codes_of,
                                                                index_build_parts(record_count_), target.word_ids),
                         target)) {}

// The marks take one bit per id, hence the division by 8. The source index is counted in full
// although it is shared.
std::size_t CTMWordIndex::memory_bytes() const {
    return sizeof *this + source_.words->memory_bytes() + target_.words->memory_bytes() +
           (source_.unlisted_ids.capacity() + target_.unlisted_ids.capacity()) / 8;
}

// An id past the table had no record at the build unless a stray one was seen. Without strays the
// index may therefore rule out all its records for that id.
bool CTMWordIndex::SIDE::lists(std::uint32_t id) const {
    if (id >= unlisted_ids.size()) return !has_stray_ids;
    return !unlisted_ids[id];
}

CTMWordIndex::SIDE CTMWordIndex::build_side(std::shared_ptr<const CTMSearchIndex> words,
                                            const TM_SIDE_CODES& side) const {
    SIDE built;
    // The marks only add what the index leaves out; the index itself is not changed.
    built.words = std::move(words);
    const std::size_t parts = index_build_parts(record_count_);
    // Each part marks the ids of its records' classed codes, then the marks are joined.
    std::vector<std::vector<bool>> classed(parts, std::vector<bool>(side.word_ids, false));
    // One char per part, not a bit: neighbouring bits of a vector<bool> share storage, and parts
    // writing them at once would race. The id marks are kept per part for the same reason.
    std::vector<char> stray(parts, 0);
    run_parts(parts, [&](std::size_t part) {
        // The bounds meet without gaps or overlap: 10 records in 3 parts give [0, 3), [3, 6) and
        // [6, 10).
        for (std::size_t i = record_count_ * part / parts; i < record_count_ * (part + 1) / parts; ++i) {
            const CRecordCodes codes = side.codes_of(i);
            for (std::size_t k = 0; k < codes.size(); ++k) {
                const std::uint32_t id = codes[k] & WORD_CODE_ID_MASK;
                // A stray id has no place in the marks, so it is only noted for the part.
                if (id >= side.word_ids) {
                    stray[part] = 1;
                } else if (!is_plain_word_code(codes[k])) {
                    classed[part][id] = true;
                }
            }
        }
    });
    // One classed use in a single record is enough to make the id unlisted for the whole side.
    built.unlisted_ids.assign(side.word_ids, false);
    for (const std::vector<bool>& marks : classed) {
        for (std::size_t id = 0; id < marks.size(); ++id) {
            if (marks[id]) built.unlisted_ids[id] = true;
        }
    }
    built.has_stray_ids = std::find(stray.begin(), stray.end(), 1) != stray.end();
    return built;
}

// An empty list means that no record can match, while no list means that nothing was ruled out.
// The second call to narrow filters what the first one kept.
std::optional<std::vector<std::uint32_t>> CTMWordIndex::records_with_words(const CTMSearchExpression* source,
                                                                           const CTMSearchExpression* target) const {
    std::optional<std::vector<std::uint32_t>> records;
    std::vector<std::uint32_t> found;
    if (source != nullptr) narrow(source_, *source, found, records);
    if (target != nullptr) narrow(target_, *target, found, records);
    return records;
}

// A record passes the full test when the masks of all its ids give every word's bit. The index
// answers for the bits of listed ids only; a bit that an unlisted id carries is left to the full
// test, so what is kept is never less than what passes it.
void CTMWordIndex::narrow(const SIDE& side, const CTMSearchExpression& expression, std::vector<std::uint32_t>& found,
                          std::optional<std::vector<std::uint32_t>>& records) const {
    std::vector<CTMSearchExpression::MASK_PAIR> listed;
    std::uint32_t unlisted = 0;
    for (const CTMSearchExpression::MASK_PAIR& pair : expression.mask_table()) {
        if (side.lists(pair.first)) {
            listed.push_back(pair);
        } else {
            unlisted |= pair.second;
        }
    }
    // If two words have the bits 01 and 10 and an unlisted id carries 10, only 01 is required
    // here. When no bit is left, this side rules out nothing and `records` stays as it was.
    const std::uint32_t required = expression.all_words_mask() & ~unlisted;
    if (required == 0) return;
    // Clears the masks the other side may have left in the scratch.
    found.assign(record_count_, 0);
    side.words->add_word_masks(listed, found.data());
    const auto holds_words = [&](std::uint32_t record) { return (found[record] & required) == required; };
    std::vector<std::uint32_t> kept;
    if (records) {
        std::copy_if(records->begin(), records->end(), std::back_inserter(kept), holds_words);
    } else {
        for (std::uint32_t record = 0; record < record_count_; ++record) {
            if (holds_words(record)) kept.push_back(record);
        }
    }
    // Set even when nothing was kept, which tells the caller that no record matches. Both ways of
    // filling it keep ascending order.
    records = std::move(kept);
}

// The index is only moved out under the lock and let go after it, so searches do not wait while it
// is freed. Ending the side build here also wakes those waiting for it.
void CTMWordIndexCache::reset() {
    std::shared_ptr<const CTMWordIndex> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped = std::move(index_);
        ++generation_;
        building_aside_ = false;
        aside_ended_.notify_all();
    }
    release_on_worker(std::move(dropped));
}

// The two locks are taken one after the other, never together, so two caches adopting each other
// cannot deadlock.
void CTMWordIndexCache::adopt(const CTMWordIndexCache& other) {
    if (&other == this) return;
    std::shared_ptr<const CTMWordIndex> index;
    {
        const std::lock_guard lock(other.mutex_);
        index = other.index_;
    }
    const std::lock_guard lock(mutex_);
    index_ = std::move(index);
    ++generation_;
    building_aside_ = false;
    aside_ended_.notify_all();
}

// `build` runs with the mutex held: searches arriving together wait for one build instead of each
// making their own, and `build` must not call back into this cache.
std::shared_ptr<const CTMWordIndex> CTMWordIndexCache::get(std::size_t record_count, const BUILD_FUNCTION& build) const {
    const std::lock_guard lock(mutex_);
    // An index over more records than the memory has is out of date; dropping it also keeps the
    // unsigned subtraction below from wrapping.
    if (index_ != nullptr && index_->record_count() > record_count) index_.reset();
    // With 800 records, an index over 700 is kept, as 100 is not more than 800 / 8; one over 699
    // is built again.
    const bool lags = index_ == nullptr || record_count - index_->record_count() > record_count / kMostUnlistedShare;
    // Building here would hold the memory's lock, which the build to the side exists to avoid.
    if (lags && !building_aside_) index_ = build();
    return index_;
}

std::uint64_t CTMWordIndexCache::start_build_aside() {
    const std::lock_guard lock(mutex_);
    building_aside_ = true;
    // Moving the generation on makes any earlier ticket void: from 4 the new ticket is 5, and a
    // later reset makes it 6.
    return ++generation_;
}

// The answer may be out of date once the lock is released, so finish_build_aside compares the
// ticket again.
bool CTMWordIndexCache::holds_ticket(std::uint64_t ticket) const {
    const std::lock_guard lock(mutex_);
    return ticket == generation_;
}

bool CTMWordIndexCache::finish_build_aside(std::uint64_t ticket, std::shared_ptr<const CTMWordIndex> index) {
    const std::lock_guard lock(mutex_);
    // A void ticket leaves the flag alone, since a newer build may be the one under way.
    if (ticket != generation_) return false;
    building_aside_ = false;
    aside_ended_.notify_all();
    // A build that made nothing still ends and wakes the waiters, but the index held so far stays.
    if (index == nullptr) return false;
    index_ = std::move(index);
    return true;
}

// Releases the mutex while it waits. True says only that no side build runs, not that there is an
// index.
bool CTMWordIndexCache::wait_for_build_aside(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return aside_ended_.wait_for(lock, limit, [this] { return !building_aside_; });
}

}  // namespace qelt
