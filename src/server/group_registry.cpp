/*
 * Shares one listed connection per server name among all who ask for it. A request looks in the
 * list, makes and starts a connection if there is none, and then waits until it is ready. A
 * background thread drops connections that nobody but the list has held for several sweeps. The
 * list sits in a shared object of its own, which connections reach through a weak pointer when
 * they end, and its lock guards every access.
 */
#include "server/group_registry.h"

#include "project/project_file.h"

#include <atomic>
#include <vector>

namespace qelt::server {

struct CCorperativeServerRegistry::ENTRIES {
    struct ENTRY {
        std::shared_ptr<CCorperativeServerConnection> connection;
        // Sweeps in a row that found no reference besides the list's own.
        unsigned idle_sweeps = 0;
    };

    // The caller must hold the lock; the returned reference then keeps the connection alive after
    // it is released.
    std::shared_ptr<CCorperativeServerConnection> find(std::string_view server_name) const {
        for (const ENTRY& entry : list)
            if (entry.connection->server_name() == server_name) return entry.connection;
        return nullptr;
    }

    // The reference leaves the list under the lock and is dropped after it, because dropping it
    // may destroy the connection, which tells the list again.
    void remove(const CCorperativeServerConnection* connection) {
        std::shared_ptr<CCorperativeServerConnection> removed;
        {
            std::lock_guard hold(lock);
            for (auto at = list.begin(); at != list.end(); ++at) {
                // Compared by address and not by name, so a late notice from an old connection
                // can't remove its successor. A second removal finds nothing and does nothing.
                if (at->connection.get() == connection) {
                    removed = std::move(at->connection);
                    list.erase(at);
                    break;
                }
            }
        }
    }

    mutable std::mutex lock;
    std::list<ENTRY> list;
};

CCorperativeServerRegistry::CCorperativeServerRegistry(GROUP_SERVER_DIRECTORY directory, GROUP_SERVER_TIMING timing)
    : directory_(std::move(directory)), timing_(timing), entries_(std::make_shared<ENTRIES>()) {
    // Started in the body, when every member the thread uses has been constructed.
    sweep_thread_ = std::jthread([this](std::stop_token stop) { sweep(stop); });
}

CCorperativeServerRegistry::~CCorperativeServerRegistry() {
    // The sweep has to end first, since it uses the members that are about to go.
    sweep_thread_.request_stop();
    sweep_thread_.join();
    std::list<ENTRIES::ENTRY> dropped;
    {
        std::lock_guard hold(entries_->lock);
        // Only the swap happens under the lock. The connections are released when `dropped` goes
        // out of scope, as one that ends may call remove, which takes this same non-recursive
        // lock.
        dropped.swap(entries_->list);
    }
}

// The override matters only when a connection has to be made; one already listed under the name is
// used whatever its address.
GROUP_CONNECTION_RESULT CCorperativeServerRegistry::get_group_server_connection(std::string_view server_name,
                                                                                std::string_view address_override) {
    std::shared_ptr<CCorperativeServerConnection> connection;
    {
        std::lock_guard hold(entries_->lock);
        connection = entries_->find(server_name);
    }
    if (!connection) {
        COOPERATIVE_SERVER_INFO info;
        // The directory must know the server even when an override is given, because token and
        // number come from it.
        if (std::string error = directory_.server_info(server_name, info); !error.empty()) return {nullptr, error};
        const std::string address = address_override.empty() ? info.address : std::string(address_override);
        GROUP_SERVER_ENDPOINT endpoint{std::string(server_name), {}, 0, directory_.account_name(), info.token,
                                       info.number};
        // A port that is not a number or does not fit is as unusable as no address at all.
        if (address.empty() || !split_server_address(address, endpoint.host, endpoint.port))
            return {nullptr, std::string(group_address_unknown_text)};
        std::lock_guard hold(entries_->lock);
        // Looked up again because another thread may have added the same server while the lock was
        // free. From here the lock is held until the entry is in the list, so two threads can't
        // both add one.
        connection = entries_->find(server_name);
        if (!connection) {
            // A strong reference would form a cycle: the list holds the connection, and its
            // callback would hold the list.
            const std::weak_ptr<ENTRIES> entries = entries_;
            auto made = std::make_shared<CCorperativeServerConnection>(
                endpoint, timing_, [entries](CCorperativeServerConnection* ended) {
                    if (const auto list = entries.lock()) list->remove(ended);
                });
            if (std::string error = made->start(); !error.empty()) return {nullptr, error};
            entries_->list.push_back({made, 0});
            connection = std::move(made);
        }
    }
    // Waits without the lock, so a slow server doesn't hold up requests for others. Callers who
    // found an existing entry wait here too. After a failure the entry goes, and the next request
    // starts afresh.
    if (std::string error = connection->wait_until_ready(timing_.ready_wait); !error.empty()) {
        entries_->remove(connection.get());
        return {nullptr, error};
    }
    return {connection, {}};
}

// Includes connections that are still waiting to become ready.
std::size_t CCorperativeServerRegistry::connection_count() const {
    std::lock_guard hold(entries_->lock);
    return entries_->list.size();
}

void CCorperativeServerRegistry::sweep(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock hold(sweep_lock_);
            // The predicate is always false, so only the end of the period or a stop request ends
            // the wait, not a spurious wake-up.
            sweep_signal_.wait_for(hold, stop, timing_.sweep_period, [] { return false; });
            if (stop.stop_requested()) return;
        }
        // Declared outside the locked block, so the connections moved here are released only after
        // the lock is.
        std::vector<std::shared_ptr<CCorperativeServerConnection>> unused;
        {
            std::lock_guard hold(entries_->lock);
            for (auto at = entries_->list.begin(); at != entries_->list.end();) {
                // use_count() is exact here: new references are only made under this lock.
                if (at->connection.use_count() > 1) {
                    at->idle_sweeps = 0;
                } else if (++at->idle_sweeps >= timing_.idle_sweeps) {
                    // With a limit of 3, two idle sweeps leave the entry in place and the third
                    // drops it.
                    unused.push_back(std::move(at->connection));
                    // erase already gives the next entry, so the step at the end of the loop must
                    // be skipped.
                    at = entries_->list.erase(at);
                    continue;
                }
                ++at;
            }
        }
    }
}

namespace {
std::atomic<CCorperativeServerRegistry*> installed_registry{nullptr};
}

CCorperativeServerRegistry* group_server_registry() { return installed_registry.load(); }

// The pointer is borrowed and the registry's destructor doesn't clear it, so whoever installs one
// must store null before destroying it.
void install_group_server_registry(CCorperativeServerRegistry* registry) { installed_registry.store(registry); }

}  // namespace qelt::server
