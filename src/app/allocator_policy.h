#pragma once
// How the C library's allocator serves the program's threads, set once when the program starts.

namespace qelt::app {

// Long work (an alignment, a pre-translation) runs as a task on a thread of its own; every thread
// allocates from one arena, so a task reuses the memory the program already holds instead of
// faulting fresh pages in at every run. Called before any other thread starts; the window benchmarks
// call it too, so that they measure what the program does.
void set_allocator_policy();

}  // namespace qelt::app
