/*
 * Runs numbered calls in parallel and holds back what they throw until all are done.
 */
#include "formats/pool_tasks.h"

#include <exception>
#include <vector>

#include "base/worker_pool.h"

namespace qelt {

void run_pool_tasks(std::size_t count, const std::function<void(std::size_t)>& body) {
    // One slot for each task, written by that task alone, so no lock is needed.
    std::vector<std::exception_ptr> thrown(count);
    CWorkerPool& pool = CWorkerPool::shared();
    pool.run_parallel(count, pool.thread_count(), [&](std::size_t task) {
        try {
            body(task);
        } catch (...) {
            thrown[task] = std::current_exception();
        }
    });
    for (const std::exception_ptr& error : thrown)
        if (error)
            std::rethrow_exception(error);
}

}  // namespace qelt
