#include "project/published_dictionary.h"

#include "base/worker_pool.h"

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
    CWorkerPool::shared().submit([dictionary = std::move(dictionary)]() mutable { dictionary.reset(); });
}

}  // namespace qelt
