/*
 * Runs a command with one memory file as its standard input and another as its standard output,
 * and waits for it under a time limit. run_limited_child() fills the input file before the spawn
 * and reads the output file only after the child has exited by itself. Until a child has started,
 * the result stays not_started.
 */
#include "platform/limited_child.h"

#include "platform/file_descriptor.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qelt::platform {

namespace {

using END = LIMITED_CHILD_RESULT::END;

// A memory file closed on exec, so that children started by other threads never inherit it.
CFileDescriptor make_memory_file(const char* name) { return CFileDescriptor(::memfd_create(name, MFD_CLOEXEC)); }

bool write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the loop goes on with the rest.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The child's descriptor shares this file offset; without the rewind it would start reading at
    // the end of its input.
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool spawn(const std::vector<std::string>& command, int input, int output, pid_t& child) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    // The copies made by dup2 stay open across exec, while the close-on-exec originals do not
    // reach the new program.
    const bool prepared = ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
                          ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
                          ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn finds the end of the argument list by this null pointer.
    arguments.push_back(nullptr);
    const bool started =
        prepared && ::posix_spawn(&child, arguments.front(), &actions, nullptr, arguments.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    return started;
}

// Waits for the child until the deadline, polling more slowly as it takes longer (a conversion
// usually ends within milliseconds); kills it at the deadline. The child is always reaped.
END wait_for(pid_t child, std::chrono::milliseconds time_limit, int& exit_code) {
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    auto pause = std::chrono::microseconds(200);
    int status = 0;
    bool killed = false;
    for (;;) {
        // Polls while time remains; once the child is killed, a blocking wait is enough to reap
        // it.
        const pid_t ended = ::waitpid(child, &status, killed ? 0 : WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return END::crashed;
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            killed = true;
            continue;
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 200 microseconds up to 20 milliseconds, which is also about how
        // late the deadline may be noticed.
        pause = std::min(pause * 2, std::chrono::microseconds(20'000));
    }
    // A child killed here counts as timed out whatever its status says, even if it ended just
    // before the signal.
    if (killed) return END::timed_out;
    if (!WIFEXITED(status)) return END::crashed;
    exit_code = WEXITSTATUS(status);
    return END::exited;
}

}  // namespace

LIMITED_CHILD_RESULT run_limited_child(const std::vector<std::string>& command, std::string_view input,
                                       std::chrono::milliseconds time_limit) {
    LIMITED_CHILD_RESULT result;
    if (command.empty()) return result;
    const CFileDescriptor input_file = make_memory_file("child-input");
    const CFileDescriptor output_file = make_memory_file("child-output");
    pid_t child = -1;
    if (!input_file.is_open() || !output_file.is_open() || !write_whole(input_file.get(), input) ||
        !spawn(command, input_file.get(), output_file.get(), child))
        return result;
    result.end = wait_for(child, time_limit, result.exit_code);
    // The child's writes moved the shared offset, and read_all() starts from the current position,
    // so rewind first. Output that cannot be read back turns a normal exit into crashed, though
    // exit_code stays set.
    if (result.end == END::exited &&
        (::lseek(output_file.get(), 0, SEEK_SET) != 0 || !read_all(output_file.get(), "child-output", result.output).empty()))
        result.end = END::crashed;
    return result;
}

}  // namespace qelt::platform
