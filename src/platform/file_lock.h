#pragma once
// An advisory lock on a lock file (flock), held across processes and across threads of one
// process alike. The kernel drops it when its holder dies, so a crashed holder blocks nobody.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/file_descriptor.h"

namespace qelt::platform {

class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock() { close(); }
    CFileLock(CFileLock&& other) noexcept
        : fd_(std::move(other.fd_)), locked_(std::exchange(other.locked_, false)) {}
    CFileLock& operator=(CFileLock&& other) noexcept;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Opens (creating when missing, mode 0600) the lock file; its folder must exist.
    std::string open(const std::filesystem::path& file);
    // Opens the lock file and waits for the lock as long as it takes: the usual guard of a short
    // read-modify-write of a file shared between processes.
    std::string acquire(const std::filesystem::path& file);
    // Releases the lock when held and closes the file.
    void close();

    // Waits for the exclusive lock at most the timeout; false when it was not acquired in time.
    bool lock(std::chrono::milliseconds timeout);
    // Waits for the exclusive lock as long as it takes; false only when the file is not open.
    bool lock();
    void unlock();
    bool is_locked() const { return locked_; }

private:
    CFileDescriptor fd_;
    bool locked_ = false;
};

}  // namespace qelt::platform
