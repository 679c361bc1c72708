/*
 * Gives each closed project to the worker pool and keeps a future for it, so that the program's
 * end can wait for the frees. One mutex guards both the futures and the hook.
 */
#include "app/released_projects.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "project/project_file.h"

namespace qelt::app {
namespace {

struct RELEASES {
    std::mutex lock;
    std::vector<std::future<void>> pending;
    std::function<void(CProjectFile&)> hook;
};

RELEASES& releases() {
    static RELEASES state;
    return state;
}

bool is_done(const std::future<void>& release) {
    return release.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void release_project(std::unique_ptr<CProjectFile> project) {
    if (!project) return;
    project->end_group_client();
    RELEASES& state = releases();
    const std::lock_guard guard(state.lock);
    // Finished futures are dropped at each release, so the list does not grow through a long
    // session.
    std::erase_if(state.pending, is_done);
    state.pending.push_back(CWorkerPool::shared().submit(
        [project = std::shared_ptr<CProjectFile>(std::move(project)), hook = state.hook]() mutable {
            if (hook) hook(*project);
            // Frees the project inside the task, so its future becomes ready only after the
            // project is gone.
            project.reset();
        }));
}

void wait_for_released_projects() {
    std::vector<std::future<void>> pending;
    {
        RELEASES& state = releases();
        const std::lock_guard guard(state.lock);
        // Swapping the futures out lets the wait run without the lock, so other releases are not
        // held up; those arriving after the swap are not waited for.
        pending.swap(state.pending);
    }
    for (std::future<void>& release : pending) release.wait();
}

void set_project_release_hook(std::function<void(CProjectFile&)> hook) {
    RELEASES& state = releases();
    const std::lock_guard guard(state.lock);
    state.hook = std::move(hook);
}

}  // namespace qelt::app
