#include "mt/local/seq2seq/worker_team.h"

#include <algorithm>

namespace qelt::seq2seq {

namespace {

std::size_t share_begin(std::size_t count, std::size_t shares, std::size_t index) { return count * index / shares; }

}  // namespace

CWorkerTeam::CWorkerTeam(std::size_t size) {
    if (size == 0)
        size = std::max(1u, std::thread::hardware_concurrency());
    workers.reserve(size - 1);
    for (std::size_t i = 1; i < size; ++i)
        workers.emplace_back([this, i] { work(i); });
}

CWorkerTeam::~CWorkerTeam() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void CWorkerTeam::parallel_for(std::size_t count, std::size_t grain,
                               const std::function<void(std::size_t, std::size_t)>& body) {
    const std::size_t shares = std::min(size(), std::max<std::size_t>(1, count / std::max<std::size_t>(1, grain)));
    if (shares <= 1) {
        if (count > 0)
            body(0, count);
        return;
    }
    {
        std::lock_guard lock(mutex);
        job = &body;
        job_count = count;
        job_shares = shares;
        pending = shares - 1;
        ++generation;
    }
    wake.notify_all();
    body(0, share_begin(count, shares, 1));
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return pending == 0; });
    job = nullptr;
}

void CWorkerTeam::work(std::size_t index) {
    std::size_t seen = 0;
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping)
            return;
        seen = generation;
        if (index >= job_shares)
            continue;
        const auto* body = job;
        const std::size_t begin = share_begin(job_count, job_shares, index);
        const std::size_t end = share_begin(job_count, job_shares, index + 1);
        lock.unlock();
        (*body)(begin, end);
        lock.lock();
        if (--pending == 0)
            done.notify_one();
    }
}

}  // namespace qelt::seq2seq
