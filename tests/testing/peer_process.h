#pragma once
// A test peer (one of the servers under tools/) run as a process of its own: started from the
// program folder, its "port <n> ..." lines read as it prints them, and stopped by its process id
// when the object goes away. Everything else it prints is kept, so tests can see what it received.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelt::testing {

class CPeerProcess {
public:
    // Starts `program` from the program folder and waits (at most 10 s) until it has printed
    // `port_count` port lines; throws std::runtime_error when it does not.
    CPeerProcess(std::string_view program, std::vector<std::string> arguments, std::size_t port_count = 1);
    ~CPeerProcess();
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    // The n-th port it printed.
    std::uint16_t port(std::size_t index = 0) const;
    pid_t id() const { return pid_; }

    // Every line printed so far, in order.
    std::vector<std::string> lines() const;
    // The rest of each line that starts with `prefix` and a space ("recv" gives what it received).
    std::vector<std::string> lines_after(std::string_view prefix) const;
    // Waits until `count` lines start with `prefix` and a space; false after the timeout.
    bool wait_for_lines(std::string_view prefix, std::size_t count, std::chrono::milliseconds timeout) const;

    // Stops the process (SIGTERM, then waits for it). Further calls do nothing.
    void stop();

private:
    void read_output(int descriptor);
    // Takes in whatever the peer has printed by now, so a test sees every line printed before
    // the peer answered it. False once the output has ended. Called with lock_ held.
    bool drain_locked() const;

    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex lock_;
    mutable std::condition_variable printed_;
    mutable int descriptor_ = -1;
    mutable std::string pending_;
    mutable std::vector<std::string> lines_;
    mutable std::vector<std::uint16_t> ports_;
    bool ended_ = false;
};

}  // namespace qelt::testing
