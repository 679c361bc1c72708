#pragma once
// The translator's own threads: a loop's range is cut into one share per thread, the calling
// thread takes the first share, and the call returns when every share is done.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qelt::seq2seq {

class CWorkerTeam {
public:
    // `size` threads in all, the caller included; 0 means one per processor core.
    explicit CWorkerTeam(std::size_t size);
    ~CWorkerTeam();
    CWorkerTeam(const CWorkerTeam&) = delete;
    CWorkerTeam& operator=(const CWorkerTeam&) = delete;

    std::size_t size() const { return workers.size() + 1; }

    // Calls body(begin, end) over [0, count) in consecutive shares of at least `grain` items.
    void parallel_for(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

private:
    void work(std::size_t index);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(std::size_t, std::size_t)>* job = nullptr;
    std::size_t job_count = 0;
    std::size_t job_shares = 0;
    std::size_t generation = 0;
    std::size_t pending = 0;
    bool stopping = false;
};

}  // namespace qelt::seq2seq
