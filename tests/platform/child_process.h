#pragma once
// Runs a piece of a test in a forked child process, and passes signals between parent and child.

#include <functional>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qelt::platform {

// Starts the body in a child; the child exits with the body's result and never returns into the test.
inline pid_t start_child(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    return child;
}

// The child's exit code, or -1 when it did not exit normally.
inline int wait_child(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

inline int run_child(const std::function<int()>& body) { return wait_child(start_child(body)); }

// A one-way signal across fork: one side notifies, the other waits (at most ten seconds, so a
// child that died early fails the test instead of hanging it).
class CSignalPipe {
public:
    CSignalPipe() {
        if (::pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~CSignalPipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    void notify() {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(fds_[1], &byte, 1);
    }
    bool wait() {
        pollfd entry{fds_[0], POLLIN, 0};
        char byte = 0;
        return ::poll(&entry, 1, 10000) == 1 && ::read(fds_[0], &byte, 1) == 1;
    }

private:
    int fds_[2];
};

}  // namespace qelt::platform
