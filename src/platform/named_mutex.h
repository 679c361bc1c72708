#pragma once
// A mutex that every process of this user finds by its name ("MutexToProtectQELTCommunicationData"),
// with a timed wait. It is a lock file <runtime folder>/<shared name prefix><name>.lock held with
// flock: the kernel releases it when the holder dies, so a crashed holder blocks nobody. Two
// objects exclude each other whether they live in two processes or in two threads of one.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace qelt::platform {

class CNamedMutex {
public:
    // Creates the mutex, or opens the one that exists; not owned afterwards.
    std::string open(std::string_view name);
    void close() { lock_.close(); }

    // Waits at most the timeout; false when the mutex was not acquired (or never opened).
    bool wait(std::chrono::milliseconds timeout) { return lock_.lock(timeout); }
    void release() { lock_.unlock(); }
    bool is_owned() const { return lock_.is_locked(); }

private:
    CFileLock lock_;
};

// Whether a name can name a shared object: not empty, no "/", not "." or "..", and short enough
// for the system's name limits.
bool is_valid_shared_name(std::string_view name);

}  // namespace qelt::platform
