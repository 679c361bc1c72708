/*
 * Holds an exclusive flock on a lock file through one owned descriptor. open() gets the
 * descriptor, either form of lock() takes the lock on it, and unlock() or close() gives it back.
 * locked_ records whether this object holds the lock, so a repeated lock() succeeds at once and a
 * needless unlock() does nothing.
 */
#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <utility>

namespace qelt::platform {

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        // Gives up this object's own lock and file before taking over the other's.
        close();
        fd_ = std::move(other.fd_);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

std::string CFileLock::open(const std::filesystem::path& file) {
    close();
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    fd_.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd_.is_open())
        return describe_failure("无法打开锁文件", file, errno);
    return {};
}

std::string CFileLock::acquire(const std::filesystem::path& file) {
    if (std::string error = open(file); !error.empty())
        return error;
    if (!lock())
        return describe_failure("无法锁定文件", file, errno);
    return {};
}

void CFileLock::close() {
    unlock();
    fd_.reset();
}

bool CFileLock::lock(std::chrono::milliseconds timeout) {
    if (!fd_.is_open())
        return false;
    if (locked_)
        return true;
    // flock has no timed form: poll without blocking, backing off from 1 ms to 10 ms.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0)
            return locked_ = true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Never sleeps past the deadline: with 3 ms left and a pause of 8 ms it sleeps 3 ms, then
        // tries once more.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
}

bool CFileLock::lock() {
    if (!fd_.is_open())
        return false;
    if (locked_)
        return true;
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return locked_ = true;
}

void CFileLock::unlock() {
    if (!locked_)
        return;
    ::flock(fd_.get(), LOCK_UN);
    locked_ = false;
}

}  // namespace qelt::platform
