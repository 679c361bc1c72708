#pragma once
// Work of a document processor cut into stretches of items for the process-wide worker pool.

#include <cstddef>
#include <functional>

namespace qelt {

// How many cells, units, lines or strings one task of the worker pool takes: enough to outweigh
// handing it out.
inline constexpr std::size_t kItemsPerPoolTask = 2048;

// The tasks that `items` make.
inline std::size_t pool_task_count(std::size_t items) { return (items + kItemsPerPoolTask - 1) / kItemsPerPoolTask; }

// Runs body(0) .. body(count - 1) on the shared worker pool and the calling thread; what a call
// threw is thrown again once every call has returned, the first by index.
void run_pool_tasks(std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace qelt
