#pragma once
// The word index of the memory search over a large editable memory: per side, the records that
// hold each word (the lookups' CTMSearchIndex, over source codes and over target codes), so that
// a search reads only the records that may hold every word it asks for. Built over the records as
// they stood at one moment; the records added at the end since are read one by one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "project/tm_search_index.h"

namespace qelt {

class CTMSearchExpression;

// The codes of one side of every record and the size of that side's word table.
struct TM_SIDE_CODES {
    RECORD_CODES_FUNCTION codes_of;
    std::size_t word_ids = 0;
};

class CTMWordIndex {
public:
    // `source_words` is the lookups' index of the same records' sources, which both share.
    CTMWordIndex(std::shared_ptr<const CTMSearchIndex> source_words, const TM_SIDE_CODES& source,
                 const TM_SIDE_CODES& target);

    // The records it was built over: [0, record_count()).
    std::size_t record_count() const { return record_count_; }
    // The bytes the index occupies.
    std::size_t memory_bytes() const;

    // The records of [0, record_count()) that may hold every word of the expressions (null: no
    // expression for that side), ascending; every other record fails has_all_expression_words on
    // a side. Nothing when the index tells no record apart: every record may.
    std::optional<std::vector<std::uint32_t>> records_with_words(const CTMSearchExpression* source,
                                                                 const CTMSearchExpression* target) const;

private:
    struct SIDE {
        std::shared_ptr<const CTMSearchIndex> words;
        // Word ids the index does not list: held with class bits somewhere, which the lookups'
        // index leaves out. Sized to the side's word table at the build.
        std::vector<bool> unlisted_ids;
        // Whether a record holds an id from the word table's size on (a damaged image's stray id).
        bool has_stray_ids = false;

        bool lists(std::uint32_t id) const;
    };
    // The side over its index: marks the ids the index does not list.
    SIDE build_side(std::shared_ptr<const CTMSearchIndex> words, const TM_SIDE_CODES& side) const;
    // Keeps in `records` those whose side holds the words; `found` is scratch of record_count() values.
    void narrow(const SIDE& side, const CTMSearchExpression& expression, std::vector<std::uint32_t>& found,
                std::optional<std::vector<std::uint32_t>>& records) const;

    std::size_t record_count_ = 0;
    SIDE source_;
    SIDE target_;
};

// The word index of a memory: kept while records are only added at the end, dropped by any other
// change, and built again once the records added since its build make up more than an eighth of
// the memory. A copied memory starts without one. A build may also run to the side, over a copy
// of the records made in short steps, so that it never holds the memory's lock for long; while it
// runs, the cache builds nothing under that lock, and searches wait for it without the lock.
class CTMWordIndexCache {
public:
    CTMWordIndexCache() = default;
    CTMWordIndexCache(const CTMWordIndexCache&) {}
    CTMWordIndexCache& operator=(const CTMWordIndexCache&) {
        reset();
        return *this;
    }

    // Called by whatever changes or removes records the index was built over, while no search
    // reads the memory. A build to the side that is under way will not be taken. The old index
    // is freed on a worker.
    void reset();
    // Shares the other's index, for a memory whose records begin with those it was built over.
    // A build to the side that is under way will not be taken.
    void adopt(const CTMWordIndexCache& other);
    using BUILD_FUNCTION = std::function<std::shared_ptr<const CTMWordIndex>()>;
    // The index of the memory's current records, made now by `build` when there is none or when
    // it lags too far behind; while a build runs to the side, what the cache holds (null: the
    // search reads every record). Searches may call it from several threads at once.
    std::shared_ptr<const CTMWordIndex> get(std::size_t record_count, const BUILD_FUNCTION& build) const;

    // Marks a build to the side as under way, in place of any earlier one; its ticket.
    std::uint64_t start_build_aside();
    // Whether the records have stayed as they were when the ticket's build started, apart from
    // records added at the end.
    bool holds_ticket(std::uint64_t ticket) const;
    // Ends the ticket's build: its index (null: none was made) is taken if the ticket still
    // holds; true when it was.
    bool finish_build_aside(std::uint64_t ticket, std::shared_ptr<const CTMWordIndex> index);
    // Waits up to `limit` for a build to the side to end; true when none runs.
    bool wait_for_build_aside(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const CTMWordIndex> index_;
    // Moves on with every change that a build to the side cannot take into account.
    std::uint64_t generation_ = 0;
    bool building_aside_ = false;
    mutable std::condition_variable aside_ended_;
};

}  // namespace qelt
