#pragma once
// A project's copies of the group records it has seen, by id, with the version the server gave
// each. Lookups name records by (id, version); the client fetches only what a cache lacks in that
// version. Records are handed out as shared constant copies: a later fetch replaces the stored
// record, never changes one a reader holds.

#include "server/group_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace qelt::server {

template <typename Record>
class CRemoteRecordCache {
public:
    std::shared_ptr<const Record> find_record(std::uint32_t id) const {
        std::shared_lock hold(lock_);
        const auto found = records_.find(id);
        return found == records_.end() ? nullptr : found->second;
    }

    // Stores the record; one held in the same version stays as it is.
    std::shared_ptr<const Record> insert(Record record) {
        std::unique_lock hold(lock_);
        auto& slot = records_[record.id];
        if (!slot || slot->version != record.version) slot = std::make_shared<const Record>(std::move(record));
        return slot;
    }

    // Drops from `keys` those held in the same version; returns how many are left.
    std::size_t prune(std::vector<REMOTE_RECORD_KEY>& keys) const {
        std::shared_lock hold(lock_);
        std::erase_if(keys, [this](const REMOTE_RECORD_KEY& key) {
            const auto found = records_.find(key.first);
            return found != records_.end() && found->second->version == key.second;
        });
        return keys.size();
    }

    std::size_t size() const {
        std::shared_lock hold(lock_);
        return records_.size();
    }

private:
    mutable std::shared_mutex lock_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Record>> records_;
};

using CRemoteDictionayDatabase = CRemoteRecordCache<REMOTE_TERM_RECORD>;
using CRemoteTMDatabase = CRemoteRecordCache<REMOTE_TM_RECORD>;

}  // namespace qelt::server
