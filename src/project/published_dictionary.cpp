#include "project/published_dictionary.h"

namespace qelt {

CPublishedDictionary::CPublishedDictionary() : current_(std::make_shared<const CDynamicDictionaryDatabase>()) {}

DICTIONARY_SNAPSHOT CPublishedDictionary::snapshot() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

void CPublishedDictionary::replace(DICTIONARY_SNAPSHOT dictionary) {
    // The old snapshot is released outside the lock: when this was its last holder, freeing a
    // large dictionary must not hold up readers taking the new one.
    DICTIONARY_SNAPSHOT old;
    {
        const std::lock_guard lock(mutex_);
        old = std::exchange(current_, std::move(dictionary));
    }
}

}  // namespace qelt
