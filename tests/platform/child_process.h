#pragma once
// Runs a piece of a test in a forked child process and reports how the child ended.

#include <functional>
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

}  // namespace qelt::platform
