/*
 * Runs a helper program as a child process and collects its standard output line by line. A reader
 * thread sleeps in poll and drains the pipe under lock_, while lines() and lines_after() drain it
 * themselves first, so both sides share the descriptor, the partial line and the parsed results.
 * The constructor returns once enough ports are known; stop() ends the child, whose closed pipe in
 * turn ends the reader.
 */
#include "testing/peer_process.h"

#include "platform/folders.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace qelt::testing {

namespace {

// Starts the peer with its output into `output`. A peer never outlives the test that started it
// (a test ended by a crash or a time limit would leave it serving, and holding whatever descriptors
// it inherited, such as a lock of the calling shell); it inherits nothing but its standard streams.
// Between fork and exec only async-signal-safe calls.
pid_t spawn_peer(const char* path, char* const argv[], int output) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // If the parent died before prctl took effect, no signal would come; the changed parent id
    // reveals that, and the child exits.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // dup2 leaves close-on-exec off on the copy, so standard output survives execve while the
    // original pipe ends do not.
    if (dup2(output, STDOUT_FILENO) < 0) _exit(127);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    execve(path, argv, environ);
    _exit(127);
}

}  // namespace

CPeerProcess::CPeerProcess(std::string_view program, std::vector<std::string> arguments, std::size_t port_count) {
    const std::string path = (platform::program_folder() / program).string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The parent gives up its write end right after the fork; while that stayed open, the reader
    // would never see the end of the output.
    pid_ = spawn_peer(path.c_str(), argv.data(), output[1]);
    ::close(output[1]);
    if (pid_ < 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot start " + path);
    }
    descriptor_ = output[0];
    // Non-blocking, so drain_locked() returns on an empty pipe instead of sleeping with lock_
    // held.
    fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this, descriptor = output[0]] { read_output(descriptor); });

    std::unique_lock lock(lock_);
    const bool ready = printed_.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return ports_.size() >= port_count || ended_; });
    if (!ready || ports_.size() < port_count) {
        // A throwing constructor runs no destructor, so child and thread are ended here. The lock
        // goes first because the reader needs it to finish before stop() can join it.
        lock.unlock();
        stop();
        throw std::runtime_error(path + " did not print its ports");
    }
}

CPeerProcess::~CPeerProcess() { stop(); }

void CPeerProcess::read_output(int descriptor) {
    for (;;) {
        pollfd ready{descriptor, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) break;
        std::lock_guard lock(lock_);
        if (!drain_locked()) break;
    }
    // The descriptor is closed and set to -1 under lock_, so a later drain cannot read from a
    // number the system has reused.
    std::lock_guard lock(lock_);
    ::close(descriptor_);
    descriptor_ = -1;
    ended_ = true;
    printed_.notify_all();
}

bool CPeerProcess::drain_locked() const {
    if (descriptor_ < 0) return false;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (count <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(count));
        std::size_t end;
        // An unfinished line stays in pending_: after "recv a" with its newline and then "re", the
        // "re" waits for more bytes.
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // stoul stops at the first non-digit, so "port 8080 tls" yields 8080.
            if (line.rfind("port ", 0) == 0) ports_.push_back(static_cast<std::uint16_t>(std::stoul(line.substr(5))));
            lines_.push_back(std::move(line));
        }
        printed_.notify_all();
    }
}

std::uint16_t CPeerProcess::port(std::size_t index) const {
    std::lock_guard lock(lock_);
    return index < ports_.size() ? ports_[index] : 0;
}

std::vector<std::string> CPeerProcess::lines() const {
    std::lock_guard lock(lock_);
    drain_locked();
    return lines_;
}

std::vector<std::string> CPeerProcess::lines_after(std::string_view prefix) const {
    // The space keeps "recv" from matching "received 1"; "recv abc" gives "abc".
    const std::string start = std::string(prefix) + ' ';
    std::vector<std::string> found;
    std::lock_guard lock(lock_);
    drain_locked();
    for (const std::string& line : lines_)
        if (line.rfind(start, 0) == 0) found.push_back(line.substr(start.size()));
    return found;
}

bool CPeerProcess::wait_for_lines(std::string_view prefix, std::size_t count, std::chrono::milliseconds timeout) const {
    const std::string start = std::string(prefix) + ' ';
    std::unique_lock lock(lock_);
    return printed_.wait_for(lock, timeout, [&] {
        std::size_t found = 0;
        for (const std::string& line : lines_) found += line.rfind(start, 0) == 0 ? 1 : 0;
        return found >= count;
    });
}

void CPeerProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Clearing the id keeps a second call from signalling a process that reused it.
        pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
}

}  // namespace qelt::testing
