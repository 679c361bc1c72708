/*
 * Creates a pipe and runs a thread that, after a grace period, briefly opens the write end so that
 * a blocked reader sees end of file; destruction stops that thread before removing the path.
 */
#include "testing/named_pipe.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelt::testing {

CNamedPipe::CNamedPipe(std::filesystem::path path) : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0600);
    guard_ = std::thread([this] { release_waiting_readers(); });
}

CNamedPipe::~CNamedPipe() {
    stop_ = true;
    guard_.join();
    std::filesystem::remove(path_);
}

void CNamedPipe::release_waiting_readers() {
    using namespace std::chrono_literals;
    const auto patience = std::chrono::steady_clock::now() + 3s;
    while (!stop_) {
        std::this_thread::sleep_for(10ms);
        if (std::chrono::steady_clock::now() < patience) continue;
        // Opening for writing without blocking works only while a reader has the pipe open.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With no reader the open fails with ENXIO, and the loop tries again 10 ms later.
        if (fd < 0) continue;
        released_ = true;
        ::close(fd);
    }
}

}  // namespace qelt::testing
