#pragma once
// The project dictionary as every thread sees it: an immutable snapshot that an edit replaces
// whole. Readers on other threads take a snapshot per piece of work and keep it while they use
// entries of it; an edit copies the dictionary, changes the copy and publishes it, so a reader
// sees the dictionary before or after an edit, never during one. The copy shares the entries it
// does not change with the snapshot, and an old snapshot is freed off the editing thread, so an
// edit of a large dictionary costs the window little.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "project/dictionary_database.h"

namespace qelt {

using DICTIONARY_SNAPSHOT = std::shared_ptr<const CDynamicDictionaryDatabase>;

class CPublishedDictionary {
public:
    CPublishedDictionary();
    CPublishedDictionary(const CPublishedDictionary&) = delete;
    CPublishedDictionary& operator=(const CPublishedDictionary&) = delete;

    // Any thread: the dictionary as last published.
    DICTIONARY_SNAPSHOT snapshot() const;

    // Runs the change on a copy of the published dictionary and publishes the copy when the change
    // returns true or marked it modified; the project's dictionary is then modified. Edits run one
    // at a time; a change must not edit this dictionary itself. Returns whether it published.
    template <typename Change>
    bool edit(Change&& change) {
        const std::lock_guard edit_lock(edit_mutex_);
        // Held while the change runs, so every entry the copy shares with it stays shared and a
        // change of one is made on a copy of that entry.
        DICTIONARY_SNAPSHOT base = snapshot();
        auto copy = std::make_shared<CDynamicDictionaryDatabase>(*base);
        copy->modified = false;
        const bool changed = std::forward<Change>(change)(*copy);
        base.reset();
        if (!changed && !copy->modified) {
            release_elsewhere(std::move(copy));
            return false;
        }
        replace(std::move(copy));
        modified = true;
        return true;
    }

    // Publishes another dictionary in place of the current one (a loaded image, a new project);
    // the modified mark stays as it is.
    void replace(DICTIONARY_SNAPSHOT dictionary);

    // Whether the project's dictionary changed since it was loaded or saved.
    std::atomic<bool> modified = false;

private:
    // Drops a reference to a dictionary on a worker: when it is the last one, freeing the
    // entries does not hold up the editing thread.
    static void release_elsewhere(DICTIONARY_SNAPSHOT dictionary);

    mutable std::mutex mutex_;  // guards current_
    std::mutex edit_mutex_;     // one edit at a time, so none is lost
    DICTIONARY_SNAPSHOT current_;
};

}  // namespace qelt
