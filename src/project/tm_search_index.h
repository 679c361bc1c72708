#pragma once
// An index over the source codes of one memory that lets a lookup skip the records that cannot
// match: for every word the records that hold it, each record's code counts, and the records by a
// hash of their whole source. What it yields is exactly what reading every record yields.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "project/tm_search_engine.h"
#include "project/word_codes.h"

namespace qelt {

// Below this many records a memory is read record by record: one scan there costs about what
// building the index costs, and a data file's memory, which changes with every commit, would
// rebuild its index before nearly every lookup.
inline constexpr std::size_t TM_INDEX_MIN_RECORDS = 5000;

// The source codes of record i of a memory.
using RECORD_CODES_FUNCTION = std::function<CRecordCodes(std::size_t)>;

// Runs body(0) .. body(parts - 1) at once, each on a thread of its own (the calling thread takes
// part 0). Threads of their own rather than the worker pool's: the first lookups after opening a
// memory wait for its index on the pool's threads, and would keep the parts from starting.
void run_parts(std::size_t parts, const std::function<void(std::size_t)>& body);

// The ranges of records an index build splits into: one per processor the process may run on,
// none below a size whose thread would cost more than it saves.
std::size_t index_build_parts(std::size_t record_count);

struct TM_INDEX_IDENTITY;

class CTMSearchIndex {
public:
    // Builds over `parts` ranges of records at once, each on a thread of its own; the index is the
    // same for any number of parts. source_of is called from those threads. Word ids from
    // `word_ids` on, which no word of the memory's table has and so no query asks for, are left
    // out: a damaged image's stray ids do not size the index.
    CTMSearchIndex(std::size_t record_count, const RECORD_CODES_FUNCTION& source_of, std::size_t parts = 1,
                   std::size_t word_ids = WORD_CODE_ID_MASK + std::size_t{1});

    // The tables are viewed where they lie, in the index or in its stored bytes.
    CTMSearchIndex(const CTMSearchIndex&) = delete;
    CTMSearchIndex& operator=(const CTMSearchIndex&) = delete;

    // Equal indexes answer every question alike.
    bool operator==(const CTMSearchIndex& other) const;

    std::size_t record_count() const { return codes_.size(); }
    // The bytes the index occupies.
    std::size_t memory_bytes() const;

    // The records of [first, end) that may pass the engine's candidate filter and reach the
    // threshold, ascending; every other record of the range fails one of them. The engine's
    // similarity must be prepared. With `settled`, settled[k] tells whether out[k] surely passes
    // the filter and the engine's similarity_limit at this threshold, as the index's counts of
    // it are exact: the engine need not check the record again.
    void find_candidates(const CTMSearchEngine& engine, double threshold, std::size_t first, std::size_t end,
                         std::vector<std::uint32_t>& out, std::vector<bool>* settled = nullptr) const;
    // The records whose source may be exactly these codes, ascending; every other record's differs,
    // also in its word ids alone.
    void find_same_source(const std::vector<WORD_CODE>& codes, std::vector<std::uint32_t>& out) const;
    // For each (word id, mask) pair, ORs the mask into found[i] of every record i that holds the
    // id as a plain word; `found` holds record_count() values. Ids held only with class bits, or
    // from the build's `word_ids` on, add nothing.
    void add_word_masks(std::span<const std::pair<std::uint32_t, std::uint32_t>> id_masks, std::uint32_t* found) const;

private:
    // The stored form reads and writes the tables (tm_search_index_file.cpp).
    friend class CStoredIndexReader;
    friend std::string stored_index_bytes(const CTMSearchIndex& index, const TM_INDEX_IDENTITY& identity);
    CTMSearchIndex() = default;
    // Points the tables lookups read at those the build filled.
    void view_built_tables();
    // The greatest plain-word and classed-code counts, from the per-record counts.
    void find_greatest_counts();
    // Whether every count, offset and record number of an index read back lies where the
    // lookups will use it, for a memory whose word table has `word_ids` ids.
    bool holds_together(std::size_t word_ids) const;
    // The per-record checks of records [first, end), and the lists' checks of words [first, end).
    bool records_hold_together(std::size_t first, std::size_t end) const;
    bool words_hold_together(std::size_t first, std::size_t end) const;

    using RECORD_RANGE = std::pair<std::size_t, std::size_t>;  // [first, end)
    // What one range of records holds: its occurrences per word id and whether the filler's id
    // is among them.
    struct RANGE_WORDS {
        std::vector<std::size_t> occurrences;
        bool has_filler_word = false;
    };
    // Counts, hash and word occurrences of one record.
    void add_record(std::size_t record, CRecordCodes codes, std::size_t word_ids, RANGE_WORDS& words);
    // The hashes of the whole sources, sorted: each range sorts its own, then neighbours merge.
    void sort_source_hashes(const std::vector<RECORD_RANGE>& ranges);
    // Gives the words held by at least one record in kDenseShare a column of counts, the others
    // their posting lists. Each range's occurrences turn into where its postings start.
    void place_words(const std::vector<RECORD_RANGE>& ranges, const RECORD_CODES_FUNCTION& source_of,
                     std::vector<RANGE_WORDS>& words);
    // Fills the postings and columns of the records of one range.
    void place_range(RECORD_RANGE range, const RECORD_CODES_FUNCTION& source_of, std::vector<std::size_t>& next);
    struct QUERY_WORD_LISTS;
    // The columns and posting lists of the query words, the lists from record `first` on.
    QUERY_WORD_LISTS query_word_lists(const CTMSearchEngine& engine, std::size_t first) const;
    // Per record of [first, end): how many of its plain words are query words, up to 255. The
    // lists' positions move past `end`.
    void count_query_words(QUERY_WORD_LISTS& words, std::size_t first, std::size_t end, std::uint8_t* counts) const;
    // Writes to `passing` the records of [first, end) whose count reaches the requirement of
    // their plain-word count, ascending, and returns their number; `lowest` is the lowest
    // requirement of the table.
    std::size_t pass_required(const std::uint8_t* counts, std::size_t first, std::size_t end,
                              const std::uint16_t* required, std::uint8_t lowest, std::uint32_t* passing) const;
    // Per stored plain-word count: the query words a record of that count needs, kImpossible
    // when it can never pass.
    std::vector<std::uint16_t> required_counts(std::size_t query_words) const;
    // Raises each requirement to the fewest query words with which a record of that plain-word
    // count may reach the threshold, when the records' classed codes are known to be few.
    void add_reaching_counts(const CTMSearchEngine& engine, double threshold, std::vector<std::uint16_t>& required) const;
    // Whether the record, with this many query words, may reach the threshold.
    bool may_reach(const CTMSearchEngine& engine, double threshold, std::size_t record, std::uint8_t query_words) const;
    // Whether the counts that passed the record are exact, so that the engine would find the same.
    bool is_settled(const CTMSearchEngine& engine, std::size_t record, std::uint8_t query_words) const;

    using SOURCE_HASH = std::pair<std::uint32_t, std::uint32_t>;  // (hash of the source codes, record)
    // What a build fills; an index read back leaves them empty and keeps its stored bytes instead.
    struct BUILT_TABLES {
        std::vector<std::uint16_t> codes;
        std::vector<std::uint16_t> plain_words;
        std::vector<std::uint64_t> posting_begin;
        std::vector<std::uint32_t> postings;
        std::vector<std::uint32_t> column_of_word;
        std::vector<std::uint8_t> columns;
        std::vector<SOURCE_HASH> source_hashes;
    };
    BUILT_TABLES built_;
    std::shared_ptr<const void> stored_;  // keeps the stored bytes the tables view
    std::size_t stored_size_ = 0;

    // The tables, in built_ or in the stored bytes.
    // Codes and plain words per record, saturated at 0xFFFF (a saturated count tells nothing).
    std::span<const std::uint16_t> codes_;
    std::span<const std::uint16_t> plain_words_;
    std::uint16_t max_plain_words_ = 0;
    // The most codes with class bits in a record, kSaturatedCodes when some record's codes are saturated.
    std::uint16_t max_classed_codes_ = 0;
    // Whether some record holds the filler's id, which the engine may score like a query word.
    bool has_filler_word_ = false;
    // The records holding word id w, once per occurrence and ascending:
    // postings_[posting_begin_[w] .. posting_begin_[w + 1]); empty for a word with a column.
    std::span<const std::uint64_t> posting_begin_;
    std::span<const std::uint32_t> postings_;
    // For the words of the most records, which would make the longest lists: the word's count
    // in each record, up to 255, in column column_of_word_[w] - 1 (0: the word has a list);
    // column k holds records' counts from columns_[k * record_count()] on.
    std::span<const std::uint32_t> column_of_word_;
    std::span<const std::uint8_t> columns_;
    std::size_t column_count_ = 0;
    // Sorted.
    std::span<const SOURCE_HASH> source_hashes_;
};

// Called on the build's thread with an index built ahead, once lookups may use it.
using INDEX_BUILT_FUNCTION = std::function<void(const CTMSearchIndex&)>;

// The index of a memory, built on first use (or ahead of it, or read back, when the memory is
// opened) and dropped by every change of the memory. A copied memory starts without one.
class CTMSearchIndexCache {
public:
    CTMSearchIndexCache() = default;
    CTMSearchIndexCache(const CTMSearchIndexCache&) {}
    CTMSearchIndexCache& operator=(const CTMSearchIndexCache&) {
        reset();
        return *this;
    }
    // Waits for a build started by build_ahead, which reads the memory, and for what it called.
    ~CTMSearchIndexCache();

    // Called by whatever changes the memory's records, while no lookup reads the memory. Waits
    // for a build started by build_ahead. The old index is freed on a worker.
    void reset();
    // Starts building the index on a thread of its own, so that the first lookup finds it ready
    // or waits only for the rest of the build. For memories that nothing changes while the build
    // runs (loaded images): the build reads the records without a lock.
    // `built` then runs on that thread, so what it does (storing the index) never holds up a lookup.
    void build_ahead(std::size_t record_count, std::size_t word_ids, RECORD_CODES_FUNCTION source_of,
                     INDEX_BUILT_FUNCTION built = {});
    // Takes an index of the memory's current records that was made elsewhere (read back from
    // where it was stored).
    void set(std::shared_ptr<const CTMSearchIndex> index);
    // The index of the memory's current records, built now when there is none or when the record
    // count shows that it is out of date. Lookups may call it from several threads at once.
    std::shared_ptr<const CTMSearchIndex> get(std::size_t record_count, std::size_t word_ids,
                                              const RECORD_CODES_FUNCTION& source_of) const;

private:
    using PENDING_INDEX = std::shared_future<std::shared_ptr<const CTMSearchIndex>>;
    // Takes over the index of a finished or waited-for build; under the lock.
    void adopt_pending() const;

    mutable std::mutex mutex_;
    mutable std::shared_ptr<const CTMSearchIndex> index_;
    mutable PENDING_INDEX pending_;  // the build started ahead, until adopted
    std::thread builder_;            // the build started ahead, until it and `built` return
};

}  // namespace qelt
