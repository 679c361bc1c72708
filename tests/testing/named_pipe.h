#pragma once
// A named pipe for tests of readers that must refuse one. A reader that opens it anyway would wait
// for a writer for ever; after a few seconds a writer comes and goes, so such a reader sees an
// empty file and the test fails instead of hanging.

#include <atomic>
#include <filesystem>
#include <thread>

namespace qelt::testing {

class CNamedPipe {
public:
    explicit CNamedPipe(std::filesystem::path path);
    ~CNamedPipe();
    CNamedPipe(const CNamedPipe&) = delete;
    CNamedPipe& operator=(const CNamedPipe&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether a reader was found waiting on the pipe and had to be released.
    bool released_a_reader() const { return released_; }

private:
    void release_waiting_readers();

    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::thread guard_;
};

}  // namespace qelt::testing
