/*
 * Splits one lookup into pool tasks: search prepares the query and starts a task per store, and a
 * fuzzy pass over a large memory starts further tasks of its own. Editable memories and reference
 * files get an exact pass first, then the fuzzy scan; the static kinds get the fuzzy scan alone.
 * The query, the word forms, the threshold and the callback are written only while no task runs
 * and are then read without a lock, so cancel has to come before any of them changes. Task futures
 * and descriptors grow while tasks run, each under its own mutex.
 */
#include "project/tm_search_task_manager.h"

#include <algorithm>
#include <shared_mutex>

#include "base/atomic_max.h"
#include "project/project_file.h"
#include "text/language_support.h"

namespace qelt {

// Rounds the number of tasks up, then shares the records evenly, so no range is longer than
// `chunk` apart from what rounding leaves to the last. With 50000 records and a chunk of 20000
// there are 3 tasks of 16666: [0, 16666), [16666, 33332) and [33332, 50000). No records give the
// single empty range [0, 0); with records, `chunk` must not be 0, as it divides.
std::vector<std::pair<std::size_t, std::size_t>> split_task_ranges(std::size_t records, std::size_t chunk) {
    if (records <= chunk) return {{0, records}};
    const std::size_t tasks = (records + chunk - 1) / chunk;
    const std::size_t size = records / tasks;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t task = 0; task + 1 < tasks; ++task) ranges.emplace_back(task * size, (task + 1) * size);
    ranges.emplace_back((tasks - 1) * size, records);
    return ranges;
}

// Rounds up, so the split never makes more tasks than threads. For 8 threads, 1000000 records give
// a chunk of 125000 and 8 tasks; 100000 records would give 12500, which a minimum of 20000 raises,
// leaving 5 tasks.
std::size_t task_chunk_size(std::size_t records, std::size_t threads, std::size_t min_records) {
    // A count of 0 threads would divide by zero below.
    threads = std::max<std::size_t>(threads, 1);
    return std::max(min_records, (records + threads - 1) / threads);
}

CTMSearchTaskManager::CTMSearchTaskManager(const CLanguageSupport* language, CWorkerPool& pool)
    : language_(language), pool_(pool) {}

void CTMSearchTaskManager::search(CProjectFile& project, const CDataFile& file, std::size_t index,
                                  const MATCH_CALLBACK& callback) {
    // The old tasks read the members set below without a lock, so they must have ended first.
    cancel();
    project_ = &project;
    threshold_ = project.min_match_rate;
    std::vector<LOOKUP_STORE> stores;
    {
        // Held only while the query and the store list are made; the tasks that read editable
        // memories take the lock themselves.
        const std::shared_lock lock(project.memories_mutex);
        // Without a usable query no task starts, and the request counts as finished at once.
        if (!query_.prepare(file, index)) return;
        stores = collect_lookup_stores(project, file);
    }
    // cancel left the flag set; it is cleared before the first task can look at it.
    stop_ = false;
    minimum_ = 0.0;
    callback_ = callback;
    // Ends the life of the descriptors that the previous request's matches point to.
    descriptors_.clear();
    cache_word_forms();
    for (const LOOKUP_STORE& store : stores) {
        const bool own_file = store.origin == ORIGIN_OWN_FILE;
        // The store is captured by value because `stores` ends with this call, before the tasks
        // do.
        start([this, store, own_file] { search_store(store, own_file); });
    }
}

// Must not be called from the match callback: that runs inside a task, which would then wait for
// its own future.
void CTMSearchTaskManager::cancel() {
    stop_ = true;
    wait_all();
    const std::lock_guard lock(task_mutex_);
    tasks_.clear();
}

// Looks again from the start after each wait, because a task may have added others. A task records
// those it starts before it ends, so once none is found unfinished, none can still appear.
void CTMSearchTaskManager::wait_all() {
    for (;;) {
        std::future<void> unfinished;
        {
            const std::lock_guard lock(task_mutex_);
            const auto found = std::find_if(tasks_.begin(), tasks_.end(), [](const std::future<void>& task) {
                return task.valid() && task.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
            });
            if (found == tasks_.end()) return;
            // Moved out so that the wait happens without the lock, which running tasks need in
            // start. The slot left behind is no longer valid() and is passed over from then on.
            unfinished = std::move(*found);
        }
        unfinished.get();
    }
}

bool CTMSearchTaskManager::is_finished() {
    const std::lock_guard lock(task_mutex_);
    return std::all_of(tasks_.begin(), tasks_.end(), [](const std::future<void>& task) {
        return !task.valid() || task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void CTMSearchTaskManager::raise_minimum(double similarity) { raise_atomic(minimum_, similarity); }

// Reads the cache without a lock, from several tasks at once; this holds because it is filled
// before the first task starts.
void CTMSearchTaskManager::get_word_forms(std::set<std::string>& forms, const char* word) const {
    const auto found = word_forms_.find(std::string_view(word));
    if (found != word_forms_.end()) {
        forms = found->second;
        return;
    }
    forms.clear();
    forms.emplace(word);
}

// Called by search and also by running tasks, hence the lock around the list.
void CTMSearchTaskManager::start(std::function<void()> task) {
    std::future<void> future = pool_.submit(std::move(task));
    const std::lock_guard lock(task_mutex_);
    tasks_.push_back(std::move(future));
}

// Several tasks may register stores at once. Adding at the end of a deque leaves the earlier
// elements where they are, so pointers already handed out stay good.
const STORE_DESCRIPTOR* CTMSearchTaskManager::add_descriptor(STORE_KIND kind, const void* store) {
    const std::lock_guard lock(descriptor_mutex_);
    return &descriptors_.emplace_back(STORE_DESCRIPTOR{kind, store});
}

void CTMSearchTaskManager::cache_word_forms() {
    word_forms_.clear();
    if (language_ == nullptr) return;
    for (const WORD_CODE_PAIR& token : query_.tokens) {
        const std::uint32_t kind = token_kind_number(token.kind);
        // Only these kinds are looked up in the language support; any other token falls back to
        // the word itself in get_word_forms.
        if (kind != TOKEN_LETTERS && kind != TOKEN_CONTRACTION && kind != TOKEN_HYPHENATED) continue;
        const std::string_view word = query_.vocabulary.get_word(token.word_id);
        if (word_forms_.contains(word)) continue;
        std::set<std::string> forms;
        language_->get_word_forms(forms, word);
        // The word as written is kept among its forms even if the language support leaves it out.
        forms.emplace(word);
        word_forms_.emplace(std::string(word), std::move(forms));
    }
}

// The kind decides which type the untyped store pointer is cast to, so the two must agree. Only
// the editable kinds use `in_place`.
void CTMSearchTaskManager::search_store(const LOOKUP_STORE& store, bool in_place) {
    switch (store.kind) {
    case STORE_FILE_MEMORY:
    case STORE_PROJECT_MEMORY:
        search_editable(store, in_place);
        break;
    case STORE_STATIC_MEMORY:
        if (stop_) return;
        fuzzy_pass(*static_cast<const CStaticTMDatabase*>(store.store), store.origin,
                   add_descriptor(store.kind, store.store), false);
        break;
    case STORE_UNORDERED_MEMORY:
        if (stop_) return;
        fuzzy_pass(*static_cast<const CUnorderedStaticTMDatabase*>(store.store), store.origin,
                   add_descriptor(store.kind, store.store), false);
        break;
    case STORE_REFERENCE_FILE:
        if (stop_) return;
        search_reference_file(*static_cast<const REFERENCE_DATA_FILE*>(store.store), store.origin);
        break;
    }
}

// Editable memories change on other threads (commits, imports, merges): every read holds the
// project's memory lock shared.
void CTMSearchTaskManager::search_editable(const LOOKUP_STORE& store, bool in_place) {
    const std::shared_lock lock(project_->memories_mutex);
    const STORE_DESCRIPTOR* descriptor = add_descriptor(store.kind, store.store);
    // A file store points to the whole file, a project store to the memory itself; the file is
    // also what the bonus units are made from.
    const CDataFile* file = store.kind == STORE_FILE_MEMORY ? static_cast<const CDataFile*>(store.store) : nullptr;
    const CDynamicTMDatabase& memory =
        file != nullptr ? file->memory : *static_cast<const CDynamicTMDatabase*>(store.store);
    std::vector<WORD_CODE> codes;
    if (encode_query_codes(memory.source_words, query_, codes)) {
        const CBonusUnits units = file != nullptr ? CBonusUnits(file) : CBonusUnits();
        // The temporary shared pointer lives to the end of this statement and so keeps the index
        // alive during the pass.
        exact_pass(memory, search_index_of(memory).get(), codes, query_, store.origin, units, descriptor, callback_);
    }
    if (stop_) return;
    // The project's own file is scanned whole in this task and never split.
    if (in_place) {
        scan(memory, 0, memory.records.size(), store.origin, descriptor);
        return;
    }
    fuzzy_pass(memory, store.origin, descriptor, true);
}

void CTMSearchTaskManager::search_reference_file(const REFERENCE_DATA_FILE& file, std::uint32_t origin) {
    const STORE_DESCRIPTOR* descriptor = add_descriptor(STORE_REFERENCE_FILE, &file);
    std::vector<WORD_CODE> codes;
    if (encode_query_codes(file.memory.source_words, query_, codes)) {
        exact_pass(file.memory, search_index_of(file.memory).get(), codes, query_, origin, CBonusUnits(&file),
                   descriptor, callback_);
    }
    if (stop_) return;
    scan(file.memory, 0, file.memory.records.size(), origin, descriptor);
}

template <typename Memory>
void CTMSearchTaskManager::fuzzy_pass(const Memory& memory, std::uint32_t origin, const STORE_DESCRIPTOR* descriptor,
                                      bool locked) {
    // Callers that pass `locked` hold the memory lock here, so a single range is scanned under it
    // directly.
    const std::size_t records = memory.records.size();
    const auto ranges =
        split_task_ranges(records, task_chunk_size(records, pool_.thread_count(), min_task_records));
    if (ranges.size() == 1) {
        scan(memory, 0, memory.records.size(), origin, descriptor);
        return;
    }
    for (const auto& range : ranges) {
        // The memory is captured by reference and must outlive the task; the range is copied, as
        // `ranges` ends with this call.
        start([this, &memory, range, origin, descriptor, locked] {
            // The starting task's lock does not cover this one, which may run after it has ended,
            // so each part of an editable memory locks for itself.
            std::shared_lock lock(project_->memories_mutex, std::defer_lock);
            if (locked) lock.lock();
            scan(memory, range.first, range.second, origin, descriptor);
        });
    }
}

// Runs under the lock the memory needs, so the index it takes is the one of the records it reads.
template <typename Memory>
void CTMSearchTaskManager::scan(const Memory& memory, std::size_t first, std::size_t end, std::uint32_t origin,
                                const STORE_DESCRIPTOR* descriptor) {
    // An editable memory may have shrunk between the split and this task.
    end = std::min(end, memory.records.size());
    // Shares ownership for the whole scan, so the index stays even if the memory drops its own.
    const std::shared_ptr<const CTMSearchIndex> index = search_index_of(memory);
    const WORD_FORMS_CALLBACK forms = [this](std::set<std::string>& out, const char* word) {
        get_word_forms(out, word);
    };
    // The minimum goes in by address, not by value, since raise_minimum may change it while the
    // scan runs.
    fuzzy_scan(memory, index.get(), query_.tokens, query_.vocabulary, forms, threshold_, first, end, origin, descriptor, stop_,
               callback_, &minimum_);
}

}  // namespace qelt
