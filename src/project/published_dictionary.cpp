#include "project/published_dictionary.h"

#include "base/worker_pool.h"

#include <malloc.h>

#include <cstddef>

namespace qelt {

CPublishedDictionary::CPublishedDictionary() : current_(std::make_shared<const CDynamicDictionaryDatabase>()) {}

DICTIONARY_SNAPSHOT CPublishedDictionary::snapshot() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

void CPublishedDictionary::replace(DICTIONARY_SNAPSHOT dictionary) {
    // The old snapshot is released outside the lock and off this thread: when this was its last
    // holder, freeing a large dictionary must hold up neither readers nor the window.
    DICTIONARY_SNAPSHOT old;
    {
        const std::lock_guard lock(mutex_);
        old = std::exchange(current_, std::move(dictionary));
    }
    release_elsewhere(std::move(old));
}

void CPublishedDictionary::release_elsewhere(DICTIONARY_SNAPSHOT dictionary) {
    if (!dictionary) return;
    CWorkerPool::shared().submit([dictionary = std::move(dictionary)]() mutable {
        // The allocator keeps the small blocks of freed entries in quick lists of the arena they
        // came from, the editing thread's, and merges them all at that arena's next large
        // allocation: after a change of every entry of a large dictionary, the next one-cell edit
        // took tens of milliseconds of the window thread. Merging them here, once a snapshot that
        // held many entries of its own is gone, leaves that work on this thread. An edit of a few
        // entries frees too little to be worth the walk over the heap.
        constexpr std::size_t many_entries = 4096;
        const bool frees_many = dictionary.use_count() == 1 && dictionary->entries.unshared_records() >= many_entries;
        dictionary.reset();
        if (frees_many) ::malloc_trim(0);
    });
}

}  // namespace qelt
