#pragma once
// Looks one sentence up in every memory the project reaches, in parallel on the worker pool, and
// hands each match to a callback on the task threads. A new request stops and waits for the
// tasks of the previous one.

#include <atomic>
#include <cstddef>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "project/memory_lookup.h"

namespace qelt {

class CLanguageSupport;

// The record ranges [first, end) of the tasks a memory is split into: one range up to `chunk`
// records, else ceil(records / chunk) ranges of records / tasks, the last one taking the rest.
std::vector<std::pair<std::size_t, std::size_t>> split_task_ranges(std::size_t records, std::size_t chunk);
// The chunk that splits a memory into one task per thread, but none below `min_records`.
std::size_t task_chunk_size(std::size_t records, std::size_t threads, std::size_t min_records);

class CTMSearchTaskManager {
public:
    // Fewer records than this per task cost more in scheduling than they save; above it a memory
    // is split into one task per thread of the pool, so that every thread finishes at once.
    static constexpr std::size_t min_task_records = 20000;

    // The language support gives the word forms; it may be null (words stand for themselves).
    explicit CTMSearchTaskManager(const CLanguageSupport* language, CWorkerPool& pool = CWorkerPool::shared());
    CTMSearchTaskManager(const CTMSearchTaskManager&) = delete;
    CTMSearchTaskManager& operator=(const CTMSearchTaskManager&) = delete;

    // Starts the lookup of unit `index` of the file and returns at once. Matches and their
    // descriptors stay valid until the next request.
    void search(CProjectFile& project, const CDataFile& file, std::size_t index, const MATCH_CALLBACK& callback);
    // Stops the current request and waits until none of its tasks runs any more.
    void cancel();
    // Asks the tasks of the current request to stop and returns at once; their late matches
    // are the caller's to drop.
    void request_stop() { stop_ = true; }
    // Raises, for the rest of the current request, the similarity a match needs above the
    // project's minimum: for callers that keep only the best match, which the records below it
    // cannot change. Callable from the callback; returns at once.
    void raise_minimum(double similarity);
    // Returns when every task of the current request, tasks started by tasks included, has finished.
    void wait_all();
    bool is_finished();

    // The word-forms callback bound into every engine: the cached forms, or the word itself.
    void get_word_forms(std::set<std::string>& forms, const char* word) const;

private:
    void start(std::function<void()> task);
    const STORE_DESCRIPTOR* add_descriptor(STORE_KIND kind, const void* store);
    void cache_word_forms();
    void search_store(const LOOKUP_STORE& store, bool in_place);
    void search_editable(const LOOKUP_STORE& store, bool in_place);
    void search_reference_file(const REFERENCE_DATA_FILE& file, std::uint32_t origin);
    template <typename Memory>
    void fuzzy_pass(const Memory& memory, std::uint32_t origin, const STORE_DESCRIPTOR* descriptor, bool locked);
    template <typename Memory>
    void scan(const Memory& memory, std::size_t first, std::size_t end, std::uint32_t origin,
              const STORE_DESCRIPTOR* descriptor);

    const CLanguageSupport* language_;
    CWorkerPool& pool_;
    CProjectFile* project_ = nullptr;
    MATCH_CALLBACK callback_;
    LOOKUP_QUERY query_;
    std::map<std::string, std::set<std::string>, std::less<>> word_forms_;
    std::atomic<bool> stop_ = false;
    std::mutex task_mutex_;
    std::vector<std::future<void>> tasks_;
    double threshold_ = 0.5;
    std::atomic<double> minimum_ = 0.0;  // raised by the caller, 0 at each request
    std::mutex descriptor_mutex_;
    std::deque<STORE_DESCRIPTOR> descriptors_;  // results point into it, so it must not move
};

}  // namespace qelt
