#include "app/allocator_policy.h"

#include <malloc.h>

namespace qelt::app {

// Every thread allocates from the first thread's arena. A task thread's own arena gives its memory
// back to the kernel as soon as the task frees it, and faulting those pages in again made an
// alignment of 10,000 sentences cost twice its work; the shared arena keeps them as its thresholds
// adapt. Measured against keeping freed memory in every arena (fixed trim and mapping thresholds),
// it gives the same alignment figure with the least memory. Threads that allocate at the same time
// now share one lock; their caches of small blocks take most of that.
void set_allocator_policy() { mallopt(M_ARENA_MAX, 1); }

}  // namespace qelt::app
